#include "flights/FlightRegistration.h"
#include "accounts/persons/PersonFlightTotals.h"
#include "flights/FlightCodeTables.h"
#include "flights/aircraft/AircraftReports.h"
#include "flights/aircraft/Ltd_DM.h"
#include "flights/aircraft/Pronajim_DM.h"
#include "flights/books/FlightReports.h"
#include "flights/books/Kniha_DM.h"
#include "flights/common/AircraftKinds_f.h"
#include "flights/common/FlightTypes_f.h"
#include "flights/common/RateTypes_f.h"
#include "flights/para/PaBill_DM.h"
#include "flights/para/PaKn_DM.h"
#include "flights/para/PaPriceList_DM.h"
#include "flights/para/ParaReports.h"
#include "flights/summaries/SummaryView_f.h"
#include "flights/summaries/Summary_DM.h"
#include "framework/YearTables.h"
#include "platform/engine/Engine.h"

void RegisterFlightModules()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // The code lists from 200 on; after them the persons (205 to 207, accounts), then the
    // aircraft, which link to types, lease kinds, rate types and organisations.
    RegisterYearTableCreator(200, QStringLiteral("TSprCodeLists"), [](engine::Database& y) { CreateFlightCodeTables(y); });
    RegisterYearTableCreator(210, QStringLiteral("TDM_Ltd"), [](engine::Database& y) { CreateAircraftTables(y); });
    // the glider and motor books link to the aircraft
    RegisterYearTableCreator(211, QStringLiteral("TDM_Kniha"), [](engine::Database& y) { CreateFlightBookTables(y); });
    // the parachute book and its drop link after the motor book
    RegisterYearTableCreator(212, QStringLiteral("TDM_PaKn"), [](engine::Database& y) { CreateParaBookTables(y); });
    RegisterYearTableCreator(213, QStringLiteral("TDM_PaBill"), [](engine::Database& y) { CreateParaBillTables(y); });
    RegisterYearTableCreator(214, QStringLiteral("TDM_Summary"), [](engine::Database& y) { CreateSummaryTables(y); });

    // The code lists first, kinds of aircraft before the types that refer to them.
    RegisterYearCarryCodeList(40, QString::fromLatin1(TSprSaz::TableFile));
    RegisterYearCarryCodeList(50, QString::fromLatin1(TSprDruhy::TableFile));
    RegisterYearCarryCodeList(60, QString::fromLatin1(TSprTyp::TableFile));
    RegisterYearCarryCodeList(70, QString::fromLatin1(TSprUkol::TableFile));
    RegisterYearCarryCodeList(80, QString::fromLatin1(TSprTypyLetu::TableFile));
    RegisterYearCarryCodeList(90, QString::fromLatin1(TSprDalsiTypyLetu::TableFile));
    RegisterYearCarryCodeList(100, QString::fromLatin1(TSprClenSaz::TableFile));
    RegisterYearCarryStep(150, QStringLiteral("TDM_Pronajim"), [](const TYearCarry& c) { TransferPronajimTables(c.OldDatabase); });
    // the recompute's daily flight sums per aircraft serve the counter states
    RegisterYearCarryStep(160, QStringLiteral("TDM_Ltd"), [](const TYearCarry& c) {
        TDM_Ltd m;
        m.DM_FinEvCreate();
        m.CounterSumsReady = c.Recomputed;
        m.TransferDetailsToNew(c.OldDatabase);
    });
    RegisterYearCarryStep(180, QStringLiteral("TDM_PaPriceList"), [](const TYearCarry& c) { CarryModuleToNewYear<TDM_PaPriceList>(c, true, true); });
    RegisterYearCarryStep(200, QStringLiteral("TDM_Summary"), [](const TYearCarry& c) {
        TransferSummaries(&engine::Engine::Default(), c.NewDatabase, c.OldDatabase);
    });

    // The change of year forward: added code-list rows, kinds before the types that refer to
    // them; the opening states (the places of all agendas' steps in one order).
    RegisterYearAddedCodes(10, QStringLiteral("TSprDruhy"), [] { TSprDruhy().TransferAddedToNew(); });
    RegisterYearAddedCodes(20, QStringLiteral("TSprTyp"), [] { TSprTyp().TransferAddedToNew(); });
    RegisterYearOpeningModule(30, QStringLiteral("TDM_Ltd"), MakeYearOpeningModule<TDM_Ltd>);
    // the persons' flight totals, after the persons' opening states
    RegisterYearOpeningStep(50, QStringLiteral("TransferFlightTotals"), [](const TYearOpening& o) {
        TransferFlightTotals(engine::Engine::Default().GetDatabase(o.NewDatabase), o.NewPeriod, false);
    });

    RegisterAircraftTemplates();
    RegisterFlightBookTemplates();
    RegisterParaTemplates();
    RegisterSummaryTemplates();
}
