#include "maintenance/ModuleTables.h"
#include "accounts/AccountReports.h"
#include "accounts/AccountTables.h"
#include "flights/FlightCodeTables.h"
#include "framework/YearTables.h"
#include "stock/StockReports.h"
#include "stock/StockTables.h"

void RegisterAgendaModules()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // Modules from 100 on, code lists from 200 on.
    RegisterYearTableCreator(100, QStringLiteral("TDM_NabKont"), [](engine::Database& y) { CreateAccountsTables(y); });
    RegisterYearTableCreator(140, QStringLiteral("TDM_StockRegister"), [](engine::Database& y) { CreateStockModuleTables(y); });
    RegisterYearTableCreator(200, QStringLiteral("TSprCodeLists"), [](engine::Database& y) { CreateFlightCodeTables(y); });
    // the stock code lists add the rules of every stock table, whose parents they hold
    RegisterYearTableCreator(210, QStringLiteral("TStockCodeLists"), [](engine::Database& y) { CreateStockCodeTables(y); });
    RegisterAccountTemplates();
    RegisterStockTemplates();
}
