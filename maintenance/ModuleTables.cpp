#include "maintenance/ModuleTables.h"
#include "accounts/AccountReports.h"
#include "accounts/AccountTables.h"
#include "accounts/MoneyReports.h"
#include "accounts/MoneyTables.h"
#include "accounts/KindTables.h"
#include "flights/FlightCodeTables.h"
#include "framework/YearTables.h"

void RegisterAgendaModules()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // Modules from 100 on, code lists from 200 on.
    RegisterYearTableCreator(100, QStringLiteral("TDM_NabKont"), [](engine::Database& y) { CreateAccountsTables(y); });
    RegisterYearTableCreator(111, QStringLiteral("TDM_FinEv"), [](engine::Database& y) { CreateFinEvTables(y); });
    RegisterYearTableCreator(112, QStringLiteral("TDM_VnejPoh"), [](engine::Database& y) { CreateBookTables(y); });
    RegisterYearTableCreator(101, QStringLiteral("TDM_Persons"), [](engine::Database& y) { CreatePersonTables(y); });
    RegisterYearTableCreator(102, QStringLiteral("TDM_Organizace"), [](engine::Database& y) { CreateOrganisationTables(y); });
    RegisterYearTableCreator(200, QStringLiteral("TSprCodeLists"), [](engine::Database& y) { CreateFlightCodeTables(y); });
    RegisterAccountTemplates();
    RegisterMoneyTemplates();
}
