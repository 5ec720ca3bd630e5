#pragma once
// Internal movements: money moved between club accounts, one amount distributed over
// payers and payees (tables FinEv, Platci, Prijemci), document series "IF".
#include "accounts/money/FinDoc_DM.h"

class TDM_FinEv : public TDM_FinDoc {
    Q_OBJECT
public:
    explicit TDM_FinEv(QObject* owner = nullptr);

    TPayments* T_Platci;
    TPayments* T_Prijemci;
    TDataSource* DS_Platci = nullptr;
    TDataSource* DS_Prijemci = nullptr;

    void DM_FinEvCreate() override;
    QString GetCaption() override;
    TFilterClass GetFilterClass() override;
    TDataDlgClass GetDataDlgClass() override;
    QString GetListReportName() override { return QStringLiteral("FinKn"); }
    QString GetDocumentReportName() override { return QStringLiteral("DoklFin"); }
    // Payers, then payees: each must carry the whole amount.
    void PostDetails() override;
};
