#pragma once
// A master whose record is split over one-to-one extension tables sharing its key.
#include "framework/Main_DM.h"

class TDM_Extend : public TDM_Main {
    Q_OBJECT
public:
    explicit TDM_Extend(QObject* owner = nullptr);
    ~TDM_Extend() override;

    // Extension tables (TTableCopy children without a master source), marked by the
    // dynamic property "Tag": 1 the kind's own data (at most one), Tag 0 any other.
    QList<TTableCopy*> Extensions;

    void DM_FinEvCreate() override;
    void CollectDetails() override;
    void OpenDetails(bool enable) override;
    void CloseDetails(bool disable) override;
    void CreateDetailTables() override;
    void CancelRecord() override;
    void InsertRecord() override;
    void CopyRecord() override;
    void PostInsertedMaster() override;
    void SyncMasterToRead() override;
    void TransferDetailsToNew(const QString& sourceDatabase) override;

    void InsertExtensions();
    void T_MasterAfterEdit(TDataSet& ds);
    void T_MasterAfterPost(TDataSet& ds) override;
    void T_MasterBeforeDelete(TDataSet& ds) override;

private:
    void PostExtensions();
    void SetExtensionKey(TTableCopy& ext);
    // After a failed insert or copy: the extensions and the master cancelled, the transaction rolled back.
    void CancelAll();
    QVariantList ReadKey() const;
};
