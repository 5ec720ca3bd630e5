#include "maintenance/ModuleTables.h"
#include "accounts/accounts/AccountReports.h"
#include "accounts/accounts/AccountTables.h"
#include "accounts/money/MoneyReports.h"
#include "accounts/money/MoneyTables.h"
#include "accounts/persons/KindTables.h"
#include "accounts/workhours/JobsReports.h"
#include "accounts/workhours/Jobs_DM.h"
#include "flights/aircraft/AircraftReports.h"
#include "flights/FlightCodeTables.h"
#include "flights/books/FlightReports.h"
#include "flights/books/Kniha_DM.h"
#include "flights/aircraft/Ltd_DM.h"
#include "flights/para/PaBill_DM.h"
#include "flights/para/PaKn_DM.h"
#include "flights/para/ParaReports.h"
#include "flights/summaries/Summary_DM.h"
#include "flights/summaries/SummaryView_f.h"
#include "framework/YearTables.h"
#include "stock/StockReports.h"
#include "stock/StockTables.h"
#include "accounts/activity/Interests_DM.h"
#include "accounts/workhours/JobsTerms_DM.h"
#include "accounts/accounts/NabKont_DM.h"
#include "accounts/persons/Organizace_DM.h"
#include "accounts/persons/PersonCodeLists_f.h"
#include "accounts/persons/Persons_DM.h"
#include "flights/pilotlogs/ActualFlights_DM.h"
#include "flights/common/AircraftKinds_f.h"
#include "flights/common/FlightTypes_f.h"
#include "flights/para/PaPriceList_DM.h"
#include "flights/aircraft/Pronajim_DM.h"
#include "flights/common/RateTypes_f.h"
#include "stock/StockCodeLists_f.h"
#include "stock/StockSupply_DM.h"
#include "stock/StockUnit_DM.h"
#include "platform/engine/Engine.h"

namespace {
// A module's master and detail tables from the previous year.
template <class M> void MtCarryModule(const TYearCarry& c, bool master, bool details)
{
    M m;
    m.DM_FinEvCreate();
    if (master) m.TransferMasterToNew(c.OldDatabase, c.Params);
    if (details) m.TransferDetailsToNew(c.OldDatabase);
}
template <class W> void MtCarryCodeList(const TYearCarry& c)
{
    TSpravaDom::TransferTableToNew(QString::fromLatin1(W::TableFile), c.OldDatabase);
}

void MtRegisterCarrySteps()
{
    // Code lists first, kinds of aircraft before the types that refer to them.
    RegisterYearCarryStep(100, QStringLiteral("TSprCodeLists"), [](const TYearCarry& c) {
        MtCarryCodeList<TSprKvalif>(c);
        MtCarryCodeList<TSprOdbo>(c);
        MtCarryCodeList<TSprPruk>(c);
        MtCarryCodeList<TSprSaz>(c);
        MtCarryCodeList<TSprDruhy>(c);
        MtCarryCodeList<TSprTyp>(c);
        MtCarryCodeList<TSprUkol>(c);
        MtCarryCodeList<TSprTypyLetu>(c);
        MtCarryCodeList<TSprDalsiTypyLetu>(c);
        MtCarryCodeList<TSprClenSaz>(c);
        MtCarryCodeList<TStockPriceType>(c);
        MtCarryCodeList<TStockSupplyType>(c);
        MtCarryCodeList<TSprTypyClen>(c);
    });
    // The accounts once, opening states from the old current states; the kinds bring their
    // own rows keyed by them.
    RegisterYearCarryStep(110, QStringLiteral("TDM_NabKont"), [](const TYearCarry& c) { MtCarryModule<TDM_NabKont>(c, true, false); });
    // the persons' details bring their flight totals and work obligations
    RegisterYearCarryStep(120, QStringLiteral("TDM_Persons"), [](const TYearCarry& c) { MtCarryModule<TDM_Persons>(c, false, true); });
    RegisterYearCarryStep(130, QStringLiteral("TDM_Organizace"), [](const TYearCarry& c) { MtCarryModule<TDM_Organizace>(c, false, true); });
    RegisterYearCarryStep(140, QStringLiteral("TDM_StockSupply"), [](const TYearCarry& c) { MtCarryModule<TDM_StockSupply>(c, true, true); });
    RegisterYearCarryStep(150, QStringLiteral("TDM_Pronajim"), [](const TYearCarry& c) { TransferPronajimTables(c.OldDatabase); });
    // the recompute's daily flight sums per aircraft serve the counter states
    RegisterYearCarryStep(160, QStringLiteral("TDM_Ltd"), [](const TYearCarry& c) {
        TDM_Ltd m;
        m.DM_FinEvCreate();
        m.CounterSumsReady = c.Recomputed;
        m.TransferDetailsToNew(c.OldDatabase);
    });
    // stocks, stock places and register places with their accounts and opening supplies
    RegisterYearCarryStep(170, QStringLiteral("TDM_StockRegister"), [](const TYearCarry& c) { MtCarryModule<TDM_StockRegister>(c, true, true); });
    RegisterYearCarryStep(180, QStringLiteral("TDM_PaPriceList"), [](const TYearCarry& c) { MtCarryModule<TDM_PaPriceList>(c, true, true); });
    RegisterYearCarryStep(190, QStringLiteral("TDM_JobsParams"), [](const TYearCarry&) {
        TDM_JobsParams params;
        params.TransferToNewYear();
    });
    RegisterYearCarryStep(200, QStringLiteral("TDM_Summary"), [](const TYearCarry& c) {
        TransferSummaries(&engine::Engine::Default(), QStringLiteral("data"), c.OldDatabase);
    });
}
} // namespace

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
    RegisterYearTableCreator(114, QStringLiteral("TDM_Interests"), [](engine::Database& y) { CreateInterestTable(y); });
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
    MtRegisterCarrySteps();
    RegisterAccountTemplates();
    RegisterMoneyTemplates();
    RegisterJobsTemplates();
    RegisterAircraftTemplates();
    RegisterFlightBookTemplates();
    RegisterParaTemplates();
    RegisterSummaryTemplates();
    RegisterStockTemplates();
}
