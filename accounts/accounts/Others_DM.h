#pragma once
// The "other" accounts: accounts that are no person, aircraft or organisation.
#include "accounts/accounts/Konta_DM.h"

class TDM_Others : public TDM_Kont {
    Q_OBJECT
public:
    explicit TDM_Others(QObject* owner = nullptr);

    void DM_FinEvCreate() override;
    QString GetCaption() override;
    TFilterClass GetFilterClass() override;
    QString GetListReportName() override { return QStringLiteral("OstatKn"); }
    QString GetDocumentReportName() override { return QStringLiteral("KartaOs"); }
    void OpenDatasets(bool enable) override;

private:
    void BuildReadSQL();
};
