#pragma once
// Organisations: accounts of kind "G" completed by a row of Organizace (company number,
// e-mail); the list of organisations for choosers and look-ups by company number.
#include "accounts/accounts/Konta_DM.h"

class TDataSource;

// Organizace as the module declares it.
void AddOrganizaceFields(TTable& t);

class TDM_Organizace : public TDM_Kont {
    Q_OBJECT
public:
    explicit TDM_Organizace(QObject* owner = nullptr);

    TTableCopy* T_Organizace;
    TDataSource* DS_Organizace;

    void DM_FinEvCreate() override;
    QString GetCaption() override;
    TDataDlgClass GetDataDlgClass() override;
    TFilterClass GetFilterClass() override;
    QString GetListReportName() override { return QStringLiteral("OrganKn"); }
    QString GetDocumentReportName() override { return QStringLiteral("KartaOr"); }
    // The balances come from the account transfer.
    void TransferOpeningStates(const QString&, bool, const TInstanceParams*, const QString&) override {}
};

// The organisation list of the choosers and of the interchange of flight books.
class TDM_NabOrganizace : public TDM_NabKont {
    Q_OBJECT
public:
    explicit TDM_NabOrganizace(QObject* owner = nullptr);
    QString GetCaption() override;

    // The index of the first listed organisation whose company number is exactly the
    // argument; empty when there is none.
    QString FindIndxByICO(const QString& ico);
    // The same with the name; both outputs empty when there is none.
    bool FindByICO(const QString& ico, QString& indx, QString& name);
};
