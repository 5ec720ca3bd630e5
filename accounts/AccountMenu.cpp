/*
 * Connects the account and money agendas to the main window. RegisterAccountAgendas stores, per
 * agenda, one function that creates the window and one that gives it an opened data module, and
 * sets menu handlers that call the Open...Agenda functions. These ask ShowAgendaWindow for the
 * window by the same agenda number, and for the books also by registration name, so registration
 * has to come before opening. Code lists, the account sum, the work parameters and the closing
 * bypass the agenda windows and are started straight from their handlers.
 */
#include "accounts/AccountMenu.h"
#include "accounts/money/FinEvView_f.h"
#include "accounts/activity/InterestsView_f.h"
#include "accounts/activity/Interests_DM.h"
#include "accounts/money/FinEv_DM.h"
#include "accounts/workhours/JobsBonusViews_f.h"
#include "accounts/workhours/JobsParams_f.h"
#include "accounts/workhours/JobsView_f.h"
#include "accounts/workhours/Jobs_DM.h"
#include "accounts/accounts/KontoView_f.h"
#include "accounts/accounts/Others_DM.h"
#include "accounts/statements/VnejPohImView_f.h"
#include "accounts/money/VnejPohView_f.h"
#include "accounts/money/VnejPoh_DM.h"
#include "accounts/persons/KindView_f.h"
#include "accounts/persons/Organizace_DM.h"
#include "accounts/persons/PersonCodeLists_f.h"
#include "accounts/persons/PersonsView_f.h"
#include "accounts/accounts/SumAccounts_f.h"
#include "framework/ModuleHooks.h"
#include "accounts/persons/Persons_DM.h"
#include "core/SingeltonForm_f.h"
#include "core/Dizizave_f.h"
#include "framework/u_TaskManager.h"
#include <QApplication>

namespace {
// Each number is used twice, in RegisterList and in the matching Open function; both have to use
// the same constant, or the menu item asks for an agenda that was registered under another number.
constexpr int AgendaPersons = 1;
constexpr int AgendaOthers = 3;
constexpr int AgendaBooks = 6;
constexpr int AgendaInternal = 7;
constexpr int AgendaOrganisations = 9;
constexpr int AgendaInterests = 12;
constexpr int AgendaJobs = 18;
// Registrations of the one book window class: the bank and the cash book may be open together.
const char* const BankRegistration = "TVnejPohView";
// Both books share agenda 6, so only this name tells them apart. It must differ from
// BankRegistration and be the same when registering and when opening.
const char* const CashRegistration = "TVnejPohView Pokladna";

// A list window of the main window (a top-level window parented to it) and its module.
template <class TView, class TModule>
void RegisterList(QWidget* owner, int agenda, const QString& registration, std::function<void(TModule&)> setUp = {})
{
    // Both functions are kept for later, so they capture owner and setUp by value; the main window
    // has to outlive the registration.
    RegisterAgendaWindow(
        agenda, registration,
        [owner]() -> QWidget* {
            auto* view = new TView(owner);
            // A widget with a parent would be embedded in it; the flag makes it a window of its
            // own while the main window still owns it.
            view->setWindowFlag(Qt::Window);
            return view;
        },
        [setUp](QWidget& w) {
            // The cast is unchecked and relies on the first function of the same registration
            // having created a TView.
            auto& view = static_cast<TView&>(w);
            TModule* m = NewDataModule<TModule>(&view);
            // Runs before the datasets open, so a book module already knows its agenda number when
            // it reads, and the view receives a module that is ready.
            if (setUp) setUp(*m);
            m->OpenDatasets(true);
            view.SetDataModule(m);
        });
}

template <class T> void OpenPersonCodeList(QWidget* parent)
{
    T* w = AcquireSingeltonForm<T>(parent, 13);
    // The destructor gives the form back when exec returns and also when it throws.
    struct R { TSingeltonForm* f; ~R() { ReleaseSingeltonForm(f); } } release{w};
    w->exec();
}
} // namespace

QWidget* OpenOthersAgenda() { return ShowAgendaWindow(AgendaOthers, 2); }
QWidget* OpenInternalMovementsAgenda() { return ShowAgendaWindow(AgendaInternal, 2); }

QWidget* OpenBookAgenda(int agenda)
{
    // Only 1 selects the cash book; any other number opens the bank book.
    return ShowAgendaWindow(AgendaBooks, 2, QString::fromLatin1(agenda == 1 ? CashRegistration : BankRegistration));
}
QWidget* OpenPersonsAgenda() { return ShowAgendaWindow(AgendaPersons, 2); }
QWidget* OpenOrganisationsAgenda() { return ShowAgendaWindow(AgendaOrganisations, 2); }
QWidget* OpenJobsAgenda() { return ShowAgendaWindow(AgendaJobs, 2); }
QWidget* OpenInterestsAgenda() { return ShowAgendaWindow(AgendaInterests, 2); }

void RegisterAccountAgendas(THlavni& main)
{
    QWidget* owner = &main;
    RegisterList<TOthersView, TDM_Others>(owner, AgendaOthers, QStringLiteral("TOthersView"));
    RegisterList<TFinEvView, TDM_FinEv>(owner, AgendaInternal, QStringLiteral("TFinEvView"));
    // Registers the book window twice: 0 under BankRegistration, 1 under CashRegistration. The
    // agenda number is captured by value, so each registration keeps its own for SetAgenda.
    for (int agenda : {0, 1})
        RegisterList<TVnejPohView, TDM_VnejPoh>(owner, AgendaBooks,
                                                QString::fromLatin1(agenda == 1 ? CashRegistration : BankRegistration),
                                                [agenda](TDM_VnejPoh& m) { m.SetAgenda(agenda); });
    main.SetMenuHandler(QStringLiteral("mnuOstatni"), [] { OpenOthersAgenda(); });
    main.SetMenuHandler(QStringLiteral("mnuVnitrniPohyby"), [] { OpenInternalMovementsAgenda(); });
    main.SetMenuHandler(QStringLiteral("mnuBanka"), [] { OpenBookAgenda(0); });
    main.SetMenuHandler(QStringLiteral("mnuPokladna"), [] { OpenBookAgenda(1); });
    SetStatementImportOpener([owner](TDM_VnejPoh& book) {
        // Asked at the moment of the import, so the dialog belongs to the window in use;
        // activeWindow is null when no window of the program has the focus, and then the main
        // window is the parent.
        QWidget* active = QApplication::activeWindow();
        OpenStatementImport(book, active ? active : owner);
    });
    RegisterList<TPersonsView, TDM_Persons>(owner, AgendaPersons, QStringLiteral("TPersonsView"));
    RegisterList<TOrganizaceView, TDM_Organizace>(owner, AgendaOrganisations, QStringLiteral("TOrganizaceView"));
    main.SetMenuHandler(QStringLiteral("mnuLide"), [] { OpenPersonsAgenda(); });
    main.SetMenuHandler(QStringLiteral("mnuOrganizace"), [] { OpenOrganisationsAgenda(); });
    RegisterList<TJobsView, TDM_Jobs>(owner, AgendaJobs, QStringLiteral("TJobsView"));
    main.SetMenuHandler(QStringLiteral("mnuOdpracovaneHodiny"), [] { OpenJobsAgenda(); });
    RegisterList<TInterestsView, TDM_Interests>(owner, AgendaInterests, QStringLiteral("TInterestsView"));
    main.SetMenuHandler(QStringLiteral("mnuUroky"), [] { OpenInterestsAgenda(); });
    main.SetMenuHandler(QStringLiteral("mnuPracParametry"), [owner] { EditJobsParams(owner, 0); });
    main.SetMenuHandler(QStringLiteral("mnuSoucetKont"), [owner] {
        RunShowingErrors([owner] {
            // The dialog lives on the stack of the inner function, so it is destroyed before the
            // handler returns, even when Execute throws.
            TSumAccounts dialog(owner);
            dialog.Execute();
        });
    });
    main.SetMenuHandler(QStringLiteral("mnuPracUzaverka"), [owner] { RunShowingErrors([owner] { RunJobsClosing(owner); }); });
    // The four code lists differ only in the form class; each runs modally, so the handler returns
    // after the form is closed.
    main.SetMenuHandler(QStringLiteral("mnuTypyClenstvi"), [owner] { OpenPersonCodeList<TSprTypyClen>(owner); });
    main.SetMenuHandler(QStringLiteral("mnuPrukazy"), [owner] { OpenPersonCodeList<TSprPruk>(owner); });
    main.SetMenuHandler(QStringLiteral("mnuOdbornosti"), [owner] { OpenPersonCodeList<TSprOdbo>(owner); });
    main.SetMenuHandler(QStringLiteral("mnuKvalifikace"), [owner] { OpenPersonCodeList<TSprKvalif>(owner); });
}
