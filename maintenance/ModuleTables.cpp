#include "maintenance/ModuleTables.h"
#include "accounts/AccountReports.h"
#include "accounts/AccountTables.h"
#include "flights/AircraftReports.h"
#include "flights/FlightCodeTables.h"
#include "flights/Ltd_DM.h"
#include "framework/YearTables.h"

void RegisterAgendaModules()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // Modules from 100 on, code lists from 200 on.
    RegisterYearTableCreator(100, QStringLiteral("TDM_NabKont"), [](engine::Database& y) { CreateAccountsTables(y); });
    RegisterYearTableCreator(200, QStringLiteral("TSprCodeLists"), [](engine::Database& y) { CreateFlightCodeTables(y); });
    // after the code lists: the aircraft's links name types, lease kinds and rate types
    RegisterYearTableCreator(210, QStringLiteral("TDM_Ltd"), [](engine::Database& y) { CreateAircraftTables(y); });
    RegisterAccountTemplates();
    RegisterAircraftTemplates();
}
