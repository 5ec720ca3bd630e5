#pragma once
// The summaries "Přehledy": a header row of PRZaklad and the cell tables of a pattern. A
// value cell is typed by hand (manual) or computed from a condition tree kept in the
// condition store under the summary's number and the cell's key, over the persons list or a
// flight book.
#include "framework/Extend_DM.h"
#include "platform/data/Fields.h"
#include <functional>
#include <memory>
#include <vector>

class QWidget;
class TDM_SearchCondStoreBDE;
class TFilterQuery;
class TField;
namespace engine { class Database; class Engine; }

// Callbacks of a walk over the cells; a starts cell travels with its hours cell.
struct TFltFieldProcessEvts {
    std::function<void(TTableCopy& table, TField& cell, TField* partner)> OnCell;
    std::function<void(int group)> OnBeginGroup, OnEndGroup;
    std::function<void(int list)> OnBeginList, OnEndList;
};

// The cell definitions of pattern 1: groups, lists in a group, definitions in a list.
struct TSummaryValueDef {
    TField* Field = nullptr;
    bool Manual = true;
};

class TSummaryValueDefs {
public:
    void AddGroup() { Groups.emplace_back(); }
    void AddList();
    void AddDef(TField* field, bool manual);
    TSummaryValueDef* Get(int group, int list, int index);
    TSummaryValueDef* Find(const TField* field);
    bool IsEmpty() const { return Groups.empty(); }
    void Clear() { Groups.clear(); }

private:
    std::vector<std::vector<std::vector<TSummaryValueDef>>> Groups;
};

class TDM_Summary : public TDM_Extend {
    Q_OBJECT
public:
    TDM_Summary(QObject* owner, int pattern);
    ~TDM_Summary() override;

    TDM_SearchCondStoreBDE* Store;
    TFilterQuery* Q_MoKn;
    TFilterQuery* Q_PlKn;
    TFilterQuery* Q_Persons;
    const int Pattern;
    bool Recomputing = false;
    // Some flight cell of the summary in work has a stored condition: its book is fixed.
    bool BookCellsHaveConditions = false;
    std::function<void()> OnBookConditionsChanged;

    void DM_FinEvCreate() override;
    QString GetCaption() override;
    QString GetDocumentReportName() override;
    QString GetListReportName() override { return GetDocumentReportName(); }
    void CollectDetails() override;
    void OpenDetails(bool enable) override;
    void CloseDetails(bool disable) override;
    void CreateDetailTables() override;
    void CreateTables() override;
    void TransferDetailsToNew(const QString& sourceDatabase) override;
    void CancelRecord() override;
    void PostDetails() override;
    void BeforePost() override;
    void AfterPost() override;
    void AfterCopy() override;
    void T_MasterBeforeDelete(TDataSet& ds) override;
    void BeforePrint() override;
    void AfterPrint() override;

    // The summary in work.
    int SummaryId() const;

    // The cells.
    virtual void ForEachValueField(const TFltFieldProcessEvts& events) = 0;
    virtual QString GetConditionKey(TTableCopy& table, const QString& field) = 0;
    virtual bool IsValueField(const QString& field) const = 0;
    virtual bool IsCellManual(TTableCopy& table, const QString& field) = 0;
    virtual void SetCellManual(TTableCopy& table, const QString& field, bool manual) = 0;
    // The keys of every cell of a stored summary.
    virtual QStringList CellKeys(engine::Database& db, int summaryId) = 0;
    // 'C' the persons list, 'M' the motor book, 'P' the glider book.
    virtual QChar CellSource(TTableCopy& table, const QString& field) = 0;
    // The column of the sum query that gives the cell's value.
    virtual QString PrepareCellQuery(TTableCopy& table, const QString& field);
    virtual void BeginCellGroup(int group) = 0;
    virtual void EndCellGroup(int group);

    // The cell module of the source, with its sum query; created once per group.
    void CreateCellModule(TTableCopy& table, const QString& field);
    void FreeCellModule(const QString& field);
    TDM_Main* CellModule() const { return FCellModule.get(); }
    void LoadCellCondition(TTableCopy& table, const QString& field);
    void ApplyCellCondition();
    void ComputeCell(TTableCopy& table, TField& cell);
    // "Aktualizovat": every computed cell again; manual cells keep their values.
    void RecomputeAll();
    // The "..." of a cell: the cell module's conditions go to edit (the filter dialog; true
    // on OK), then the cell is computed and the condition stored.
    bool EditCellCondition(TTableCopy& table, const QString& field, const std::function<bool(TDM_Main&)>& edit);
    bool EditCellCondition(QWidget* owner, TTableCopy& table, const QString& field);
    // Deletes the cell's stored condition.
    void ProcessCellCondition(TTableCopy& table, const QString& field);
    void CopyCellConditions(int sourceId, int targetId);

protected:
    // The cell tables: each physical table once, parents first (created, copied and carried
    // in this order, deleted in the reverse).
    QList<TTableCopy*> CellTables;
    // Every data set of the pattern the module opens and closes itself.
    QList<TTableCopy*> OwnTables;
    // A data set of the pattern in its working order; key: the table's primary key when
    // it differs from the order.
    TTableCopy* NewCellTable(const QString& name, const QString& tableName, const QList<FieldSpec>& fields,
                             const QString& order, const QString& key = {});
    // The pattern's rows of the summary in work: put into edit (or inserted when missing).
    virtual void EditCellRows() {}
    // Rows of the print table: block, item, value, starts, hours.
    virtual void WritePrintRows(int summaryId, const std::function<void(const QString&, const QString&, const QString&,
                                                                        const QVariant&, const QVariant&)>& row) = 0;
    void NotifyBookConditions(bool on);
    void MinutesText(TField& field, bool marksManual);
    void NumberText(TField& field);

private:
    void DeleteCellRows(int summaryId);
    void CopyCellRows(int sourceId, int targetId);
    TFilterQuery* NewSumQuery(const char* name);
    std::unique_ptr<TDM_Main> FCellModule;
    QChar CellModuleSource;
    TFilterQuery* CellQuery = nullptr;
    TTable* T_Print = nullptr;
    TDataSource* DS_Print = nullptr;
};

// The summaries of both patterns carried into a new year: the header and cell tables from
// the old year's database, then every cell's stored condition into the new year's store.
void TransferSummaries(engine::Engine* engine, const QString& newDatabase, const QString& oldDatabase);
// Creates PRZaklad and the cell tables of both patterns (the condition store's tables come
// with the data set).
void CreateSummaryTables(engine::Database& year);
