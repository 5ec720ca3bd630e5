#include "maintenance/ModuleTables.h"
#include "accounts/AccountReports.h"
#include "accounts/AccountTables.h"
#include "accounts/MoneyReports.h"
#include "accounts/MoneyTables.h"
#include "accounts/KindTables.h"
#include "accounts/JobsReports.h"
#include "accounts/Jobs_DM.h"
#include "flights/AircraftReports.h"
#include "flights/FlightCodeTables.h"
#include "flights/FlightReports.h"
#include "flights/Kniha_DM.h"
#include "flights/Ltd_DM.h"
#include "flights/PaBill_DM.h"
#include "flights/PaKn_DM.h"
#include "flights/ParaReports.h"
#include "flights/Summary_DM.h"
#include "flights/SummaryView_f.h"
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
    RegisterYearTableCreator(111, QStringLiteral("TDM_FinEv"), [](engine::Database& y) { CreateFinEvTables(y); });
    RegisterYearTableCreator(112, QStringLiteral("TDM_VnejPoh"), [](engine::Database& y) { CreateBookTables(y); });
    RegisterYearTableCreator(113, QStringLiteral("TDM_VnpohIm"), [](engine::Database& y) { CreateImportTables(y); });
    RegisterYearTableCreator(140, QStringLiteral("TDM_StockRegister"), [](engine::Database& y) { CreateStockModuleTables(y); });
    RegisterYearTableCreator(200, QStringLiteral("TSprCodeLists"), [](engine::Database& y) { CreateFlightCodeTables(y); });
    // after the code lists: persons link to the rate types, the aircraft to types, lease
    // kinds, rate types and organisations
    RegisterYearTableCreator(205, QStringLiteral("TDM_Persons"), [](engine::Database& y) { CreatePersonTables(y); });
    RegisterYearTableCreator(206, QStringLiteral("TDM_Organizace"), [](engine::Database& y) { CreateOrganisationTables(y); });
    // the work records and work-hours accounts link to the persons
    RegisterYearTableCreator(207, QStringLiteral("TDM_Jobs"), [](engine::Database& y) { CreateJobsTables(y); });
    RegisterYearTableCreator(210, QStringLiteral("TDM_Ltd"), [](engine::Database& y) { CreateAircraftTables(y); });
    // the glider and motor books link to the aircraft
    RegisterYearTableCreator(211, QStringLiteral("TDM_Kniha"), [](engine::Database& y) { CreateFlightBookTables(y); });
    // the parachute book and its drop link after the motor book
    RegisterYearTableCreator(212, QStringLiteral("TDM_PaKn"), [](engine::Database& y) { CreateParaBookTables(y); });
    RegisterYearTableCreator(213, QStringLiteral("TDM_PaBill"), [](engine::Database& y) { CreateParaBillTables(y); });
    RegisterYearTableCreator(214, QStringLiteral("TDM_Summary"), [](engine::Database& y) { CreateSummaryTables(y); });
    // the stock code lists add the rules of every stock table, whose parents they hold
    RegisterYearTableCreator(220, QStringLiteral("TStockCodeLists"), [](engine::Database& y) { CreateStockCodeTables(y); });
    RegisterAccountTemplates();
    RegisterMoneyTemplates();
    RegisterJobsTemplates();
    RegisterAircraftTemplates();
    RegisterFlightBookTemplates();
    RegisterParaTemplates();
    RegisterSummaryTemplates();
    RegisterStockTemplates();
}
