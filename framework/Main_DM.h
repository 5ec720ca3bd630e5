#pragma once
// The editable data module: one master table with its detail tables, the edit cycle of a
// master row inside a transaction of the module's database, document numbers, cascade
// delete, closed-period protection, table creation and the carry-over into a new year.
#include "framework/Read_DM.h"
#include <QVariant>

class TInstanceParams;
class TTable;
class TTableCopy;
class TSimpleBMove;

enum TOperation { opInsert = 0, opEdit = 1, opCopy = 2, opPosted = 3, opCancelled = 4, opDelete = 5 };

class TDM_Main : public TDM_Read {
    Q_OBJECT
public:
    explicit TDM_Main(QObject* owner = nullptr);
    ~TDM_Main() override;

    TTableCopy* T_Master;
    TDataSource* DS_Master;
    TSimpleBMove* SimpleBatchMove;
    TTable* T_ReadDetail;
    TDataSource* DS_ReadDetail;

    TOperation Operation = opPosted;
    bool UseTransactions = true;
    bool TransactionPerRecord = true;
    QString DocumentPrefix;
    int NumberWidth = 0;
    QString NewKey;
    QVariant OldKey;
    TField* MasterDateField = nullptr;
    TField* ReadDateField = nullptr;
    TDataSetNotifyEvent BeforePostEvent, AfterPostEvent;
    std::function<void()> OnAfterDelete;
    std::function<void(int agenda, const QString& document, bool& confirm)> OnDeleteLinked;
    std::function<void(QString& key)> OnCopyKey;
    QString SourceDatabase;
    bool IsOpen = false;

    void DM_FinEvCreate() override;

    // overrides of the list module
    void CollectDetails() override;
    TDrawFieldCellEvent GetDrawFieldCellEvent() override;
    bool ProcessRecord(const TRowAction& action) override;
    void PrintReport(TDM_Report& report, const QString& reportName, bool list, const QStringList* params) override;
    void DrawFieldCell(TField* field, QFont& font, QColor& fontColor, QColor& background) override;
    void CreateTables() override;
    void OpenDatasets(bool enable) override;
    void CloseDatasets(bool disable) override;
    void RefreshRead() override;

    virtual bool IsRecordAccessible();
    virtual bool IsReadRecordAccessible();
    virtual void PostDetails() {}
    virtual QString GetNewDocumentNumber(QString& prefix);
    virtual void DeleteRecordAction(bool& stop);
    virtual void EditRecord();
    virtual void DeleteRecord();
    virtual void CreateDetailTables();
    virtual void AfterInsert() {}
    virtual void AfterEdit() {}
    virtual void BeforeInsert() {}
    virtual void BeforeEdit() {}
    virtual void BeforeDelete() {}
    virtual void AfterDelete() { if (OnAfterDelete) OnAfterDelete(); }
    virtual void AfterPost() {}
    virtual void BeforePost() {}
    virtual void AfterCancel() {}
    virtual void BeforeFindKey() {}
    virtual void BeforeCopy() {}
    virtual void AfterCopy() {}
    virtual void PostRecord();
    virtual void CancelRecord();
    virtual void InsertRecord();
    virtual void CopyRecord();
    virtual void DeleteSelected();
    virtual void PostInsertedMaster();
    virtual void UpdateMasterRecord();
    virtual void SyncMasterToRead();
    virtual void OpenMaster(bool enable);
    virtual void CloseMaster(bool disable);
    virtual void TransferDetailsToNew(const QString& sourceDatabase);
    // The year transfer; params: the saved currency parameters of the new year (or none).
    virtual void TransferMasterToNew(const QString& sourceDatabase, const TInstanceParams* params);
    virtual void TransferOpeningStates(const QString& sourceDatabase, bool wholeTable, const TInstanceParams* params, const QString& periodName)
    { Q_UNUSED(sourceDatabase); Q_UNUSED(wholeTable); Q_UNUSED(params); Q_UNUSED(periodName); }
    virtual void TransferAddedToNew() {}
    virtual void CheckClosedPeriod();
    virtual void RefreshLookups() {}

    void SetReadDetail(TDataSource* source);
    void SetWorkingDate(const QDate& date);
    QDate GetWorkingDate() const;
    QString GetMasterKey() const;
    bool FindMasterKey(const QVariant& keyValues);
    void DeleteByKey(const QVariant& keyValues);
    void EditByKey(const QVariant& keyValues);
    void EditCurrent();
    void GotoMaster(TFilterQuery& query);
    void LocateReadOnMaster();
    void SetBeforePostEvent(TDataSetNotifyEvent e) { BeforePostEvent = std::move(e); }
    void SetAfterPostEvent(TDataSetNotifyEvent e) { AfterPostEvent = std::move(e); }
    void DateFieldSetText(TField& field, const QString& text);

    // Whether the module's database has a transaction open.
    bool InTransaction() const;
    // After a failure of a document begun in a transaction: true when the engine gave the
    // document up with it (its commit or a write of it failed for good, nothing of it stays);
    // the data sets leave their edits and read their rows again, and the operation is
    // opCancelled.
    bool DocumentGivenUp();

    void T_MasterNewRecord(TDataSet& ds);
    void T_MasterBeforePost(TDataSet& ds);
    virtual void T_MasterAfterPost(TDataSet& ds);
    virtual void T_MasterBeforeDelete(TDataSet& ds);

protected:
    // The common start of a copy: the new key, the old key and the transaction.
    void BeginCopy();
    void StartTransactionIfNone();
    // Rolls back when transactions are used and one is open; tables re-read (errors ignored).
    void RollbackIfActive();
    // The master and detail rows read again after the engine undid the transaction.
    void ReadRowsAgain();
    bool TransactionGivenUp() const;
    void AppendFromSource(TTable& table);
    QVariant MasterIndexValues() const;
    QVariantList OldKeyList() const;
    QVariantList MasterKeyList() const;
    // Batch copy of the detail rows of OldKey to the new master (payer rows unsynchronised).
    void CopyDetailsOfOldKey();
};
