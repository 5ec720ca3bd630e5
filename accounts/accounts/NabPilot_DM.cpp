#include "accounts/accounts/NabPilot_DM.h"
#include "framework/u_TFilterQuery.h"

TDM_NabPilot::TDM_NabPilot(QObject* owner) : TDM_NabKont(owner) {}

// Registrations of Letadla are left out; a year without aircraft lists every account.
void TDM_NabPilot::OpenDatasets(bool enable)
{
    if (!Q_Read->Active()) SetReadSQLWithout({{QStringLiteral("Letadla"), QStringLiteral("Imatrikulace")}});
    TDM_NabKont::OpenDatasets(enable);
}
