#include "accounts/AccountRegistration.h"
#include "accounts/accounts/AccountReports.h"
#include "accounts/accounts/AccountTables.h"
#include "accounts/accounts/NabKont_DM.h"
#include "accounts/activity/Interests_DM.h"
#include "accounts/money/MoneyReports.h"
#include "accounts/money/MoneyTables.h"
#include "accounts/persons/KindTables.h"
#include "accounts/persons/Organizace_DM.h"
#include "accounts/persons/PersonCodeLists_f.h"
#include "accounts/persons/Persons_DM.h"
#include "accounts/workhours/JobsReports.h"
#include "accounts/workhours/JobsTerms_DM.h"
#include "accounts/workhours/Jobs_DM.h"
#include "framework/YearTables.h"

void RegisterAccountModules()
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
    // after the flights' code lists (200): persons link to the rate types
    RegisterYearTableCreator(205, QStringLiteral("TDM_Persons"), [](engine::Database& y) { CreatePersonTables(y); });
    RegisterYearTableCreator(206, QStringLiteral("TDM_Organizace"), [](engine::Database& y) { CreateOrganisationTables(y); });
    // the work records and work-hours accounts link to the persons
    RegisterYearTableCreator(207, QStringLiteral("TDM_Jobs"), [](engine::Database& y) { CreateJobsTables(y); });

    // The code lists first (the places of all agendas' lists in one order).
    RegisterYearCarryCodeList(10, QString::fromLatin1(TSprKvalif::TableFile));
    RegisterYearCarryCodeList(20, QString::fromLatin1(TSprOdbo::TableFile));
    RegisterYearCarryCodeList(30, QString::fromLatin1(TSprPruk::TableFile));
    RegisterYearCarryCodeList(130, QString::fromLatin1(TSprTypyClen::TableFile));
    // The accounts once, opening states from the old current states; the kinds bring their
    // own rows keyed by them.
    RegisterYearCarryStep(110, QStringLiteral("TDM_NabKont"), [](const TYearCarry& c) { CarryModuleToNewYear<TDM_NabKont>(c, true, false); });
    // the persons' details bring their flight totals and work obligations
    RegisterYearCarryStep(120, QStringLiteral("TDM_Persons"), [](const TYearCarry& c) { CarryModuleToNewYear<TDM_Persons>(c, false, true); });
    RegisterYearCarryStep(130, QStringLiteral("TDM_Organizace"), [](const TYearCarry& c) { CarryModuleToNewYear<TDM_Organizace>(c, false, true); });
    RegisterYearCarryStep(190, QStringLiteral("TDM_JobsParams"), [](const TYearCarry&) {
        TDM_JobsParams params;
        params.TransferToNewYear();
    });

    // The change of year forward: opening states (the places of all agendas' steps in one order).
    RegisterYearOpeningModule(10, QStringLiteral("TDM_NabKont"), MakeYearOpeningModule<TDM_NabKont>);
    RegisterYearOpeningModule(40, QStringLiteral("TDM_Persons"), MakeYearOpeningModule<TDM_Persons>);
    RegisterYearOpeningModule(70, QStringLiteral("TDM_Organizace"), MakeYearOpeningModule<TDM_Organizace>);

    RegisterAccountTemplates();
    RegisterMoneyTemplates();
    RegisterJobsTemplates();
}
