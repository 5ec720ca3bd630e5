#pragma once
// Lessors with their kinds of lease and the lease rates of each kind.
#include "framework/Main_DM.h"

class TDM_Pronajim : public TDM_Main {
    Q_OBJECT
public:
    explicit TDM_Pronajim(QObject* owner = nullptr);

    TTableCopy* T_PronDruh;
    TDataSource* DS_PronDruh;
    TTableCopy* T_PronSaz;
    TDataSource* DS_PronSaz;

    void DM_FinEvCreate() override;
    QString GetCaption() override;
    TDataDlgClass GetDataDlgClass() override;

    void LocateLessor(const QString& name);
    void LocateLeaseKind(const QString& name);

private:
    void T_PronDruhBeforeInsert(TDataSet& ds);
    void T_PronDruhBeforeDelete(TDataSet& ds);
    QVariant NextKind;
};
