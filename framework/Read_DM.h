#pragma once
// The data module behind every list window: the list query, its search conditions, the
// selected rows, per-row actions, printing, export and the key filter.
#include "framework/ModuleHooks.h"
#include "platform/data/DataSet.h"
#include <QObject>
#include <QStringList>
#include <functional>

class QColor;
class QFont;
class TDataSource;
class TDBDataSet;
class TField;
class TFilterQuery;
class TSearchConditions;
class TSearchCondSQLAdaptor;
class TTable;
namespace engine { class Engine; class Database; }

// A per-row action: may set stop to end the run.
using TRowAction = std::function<void(bool& stop)>;
using TProgressEvent = std::function<void(int kind, int value, const QString& text)>;
// Cell colouring of a list grid: the field of the cell, its font, font colour and background.
using TDrawFieldCellEvent = std::function<void(TField* field, QFont& font, QColor& fontColor, QColor& background)>;

class TDM_Read : public QObject {
    Q_OBJECT
public:
    explicit TDM_Read(QObject* owner = nullptr);
    ~TDM_Read() override;

    TFilterQuery* Q_Read;
    TDataSource* DS_Read;
    TSearchConditions* Sc_Read;
    TSearchCondSQLAdaptor* ScSQLA_Read;

    QList<TDataSet*> Details;
    TBookmarkList* Selection = nullptr; // the list window's grid selection (not owned)
    QStringList* KeyList = nullptr;
    bool KeyFilterActive = false;
    QString ModuleDatabaseName;
    int AccessObject = -1;
    TProgressEvent OnProgress;
    bool KeepControlsEnabled = false;
    // The engine (session) of the module's data sets; the process's engine when none.
    engine::Engine* Engine = nullptr;

    // The create handler; descendants call the inherited one first. Run by NewDataModule.
    virtual void DM_FinEvCreate();

    virtual bool CanModify();
    virtual void BeforePrint() {}
    virtual void AfterPrint() {}
    virtual void CollectDetails();
    virtual TFilterClass GetFilterClass() { return {}; }
    virtual QString GetCaption() = 0;
    virtual TDataDlgClass GetDataDlgClass() { return {}; }
    virtual TDrawFieldCellEvent GetDrawFieldCellEvent() { return {}; }
    virtual bool ProcessRecord(const TRowAction& action);
    virtual void OpenDetails(bool enable);
    virtual void CloseDetails(bool disable);
    virtual void PrintReport(TDM_Report& report, const QString& reportName, bool list, const QStringList* params);
    virtual void DrawFieldCell(TField* field, QFont& font, QColor& fontColor, QColor& background);
    virtual QString GetDocumentReportName() { return {}; }
    virtual QString GetListReportName() { return {}; }
    // Writes the rows a report, export or mailing covers into a selection table: with the
    // flag every row unless several are selected (as a list report prints).
    virtual void StoreSelection(bool all) { Q_UNUSED(all); }
    virtual void ForEachSelected(const TRowAction& action);
    virtual void CreateTables() {}
    virtual void Print(const QString& reportName, bool list, const QStringList* params);
    virtual void PrintDefault(bool list, const QStringList* params);
    virtual void OpenDatasets(bool enable);
    virtual void CloseDatasets(bool disable);
    virtual void Export(const QString& directory, const QString& fileName, int reserved = 0);
    virtual void RefreshRead();

    void DoProgress(int kind, int value, const QString& text) { if (OnProgress) OnProgress(kind, value, text); }
    void DisableControls();
    void EnableControls();
    void SetKeyFilter(QStringList* keyList);
    void SetOrderBy(const QString& orderList);
    void ClearOrderBy();
    bool LocateKey(const QVariant& keyValues);
    QString GetKeyValues();
    void CloseRead(bool disable);
    void PrepareRead(bool enable);
    void OpenDataSet(TDBDataSet& dataSet);
    // The module's database name and engine for a data set designed on "DATA".
    void PrepareDataSet(TDBDataSet& dataSet);
    void GetSelectedKeys(QStringList& keys, bool onlyWhenSelected);
    void ProcessCurrent(const TRowAction& action);
    void ForEachRecord(const TRowAction& action);
    void ExportAll(TDataSet& source, const TRowAction& copy);
    void AddKeyToList(bool& stop);
    void SelectAll();

    // The module's database ("data", "data1", ...).
    engine::Database& ModuleDatabase() const;

    void Q_ReadFilterRecord(TDataSet& ds, bool& accept);
    virtual void Q_ReadEndNewFilter(QString& sql) { Q_UNUSED(sql); }

protected:
    void DM_FinEvDestroy();
    bool Created = false;

private:
    void RunRows(int count, const TRowAction& action, const std::function<bool()>& next);
};

// Makes a module and runs its create handler.
template <class T, class... A> T* NewDataModule(A&&... args)
{
    T* m = new T(std::forward<A>(args)...);
    m->DM_FinEvCreate();
    return m;
}

// A table that only names the fields a list's filter puts conditions on, with their
// captions, under the list query's alias; it is never opened.
TTable* NewConditionTable(TDM_Read& list, const QString& name, const QString& table, const QString& database,
                          const QString& alias, std::initializer_list<FieldSpec> fields,
                          std::initializer_list<std::pair<const char*, const char*>> labels);
