/*
 * Connects the flight windows to the main menu and to the task manager. Code lists open modally
 * under agenda 13 and are released when they close. The agenda windows are registered as a pair of
 * callbacks, one making the window and one attaching its data module, and the menu items then ask
 * for them by agenda number. The code lists also serve the person dialog, which reaches them
 * through the choosers installed here.
 */
#include "flights/FlightMenu.h"
#include "accounts/persons/PersonDlg_f.h"
#include "core/Dizizave_f.h"
#include "flights/common/AircraftKinds_f.h"
#include "flights/common/CodeListChoice.h"
#include "flights/common/FlightTypes_f.h"
#include "flights/vat/FlightVATView_f.h"
#include "flights/vat/FlightVAT_DM.h"
#include "flights/books/KnihaView_f.h"
#include "flights/aircraft/LtdView_f.h"
#include "flights/books/MoKn_DM.h"
#include "flights/books/PlKn_DM.h"
#include "flights/aircraft/Ltd_DM.h"
#include "flights/para/PaBillDlg_f.h"
#include "flights/para/PaBill_DM.h"
#include "flights/para/PaKnDlg_f.h"
#include "flights/para/PaKn_DM.h"
#include "flights/para/PaPriceListView_f.h"
#include "flights/para/PaPriceList_DM.h"
#include "flights/pilotlogs/PilotLogViews.h"
#include "flights/common/RateTypes_f.h"
#include "flights/summaries/SummaryP1_DM.h"
#include "flights/summaries/SummaryP2_DM.h"
#include "flights/summaries/SummaryView_f.h"
#include "flights/aircraft/Pronajim_DM.h"
#include "framework/SpravaMD_f.h"
#include "framework/u_TaskManager.h"

namespace {
// The same number has to be used when a window is registered and when it is shown. Agendas 8 and
// 20 hold two windows each, so there the registration name tells them apart.
constexpr int AgendaAircraft = 2;
constexpr int AgendaGliderBook = 4;
constexpr int AgendaMotorBook = 5;
constexpr int AgendaFlightVAT = 16;
constexpr int AgendaParaBook = 8;
constexpr int AgendaSummaryBook = 20;

// Registers a window class together with its data module class. Nothing is created yet: the
// lambdas keep the owner pointer, so the owner has to outlive the registration.
template <class TView, class TModule> void RegisterBookWindow(QWidget* owner, int agenda, const char* registration)
{
    RegisterAgendaWindow(
        agenda, QString::fromLatin1(registration),
        [owner]() -> QWidget* {
            auto* view = new TView(owner);
            // A widget with a parent would otherwise be drawn inside it; the flag makes it a
            // window of its own that the parent still owns.
            view->setWindowFlag(Qt::Window);
            return view;
        },
        [](QWidget& w) {
            // The cast is unchecked and relies on the first callback of this same registration
            // having made the window as a TView.
            auto& view = static_cast<TView&>(w);
            // The module is created with the window as its owner, and its datasets are opened
            // before the window receives it.
            TModule* m = NewDataModule<TModule>(&view);
            m->OpenDatasets(true);
            view.SetDataModule(m);
        });
}

template <class T> void OpenCodeList(QWidget* parent)
{
    T* w = AcquireSingeltonForm<T>(parent, 13);
    // The destructor pairs the release with the acquire on every way out, including an exception
    // thrown from exec.
    struct R { TSingeltonForm* f; ~R() { ReleaseSingeltonForm(f); } } release{w};
    w->exec();
}
} // namespace

void OpenUkoly(QWidget* parent) { OpenCodeList<TSprUkol>(parent); }
void OpenTypyLetu(QWidget* parent) { OpenCodeList<TSprTypyLetu>(parent); }
void OpenDalsiTypyLetu(QWidget* parent) { OpenCodeList<TSprDalsiTypyLetu>(parent); }
void OpenDruhyLetadel(QWidget* parent) { OpenCodeList<TSprDruhy>(parent); }
void OpenTypyLetadel(QWidget* parent) { OpenCodeList<TSprTyp>(parent); }
void OpenSazby(QWidget* parent) { OpenCodeList<TSprSaz>(parent); }
void OpenClenskeSazby(QWidget* parent) { OpenCodeList<TSprClenSaz>(parent); }

// The lessors' module is made first and freed after the task (the window's columns are
// saved while it still shows them).
void OpenPronajimatele(QWidget* parent)
{
    const std::unique_ptr<TDM_Pronajim> m(NewDataModule<TDM_Pronajim>());
    // The second lambda uses m by reference, which holds because m is declared before the task
    // starts and is destroyed after this call returns.
    RunTempAgendaTask(13, [parent]() -> QWidget* { return new TSpravaMD(parent); }, [&](QWidget& w) {
        auto& list = static_cast<TSpravaMD&>(w);
        m->OpenDatasets(true);
        list.SetDataModule(m.get());
        list.exec();
    });
}

// The price lists' module, like the lessors', outlives the window's task.
void OpenCenikSeskoku(QWidget* parent)
{
    const std::unique_ptr<TDM_PaPriceList> m(NewDataModule<TDM_PaPriceList>());
    RunPriceListView(parent, *m);
}

namespace {
// Returns the chosen mark, or an empty string on cancel, so a caller cannot tell a cancel from an
// empty mark. The result is copied before the guard releases the window, since C++ destroys locals
// after the return value is built.
template <class T> QString ChooseRateMark(QWidget* owner)
{
    T* w = AcquireSingeltonForm<T>(owner, 13);
    struct R { TSingeltonForm* f; ~R() { ReleaseSingeltonForm(f); } } release{w};
    return w->exec() == QDialog::Accepted ? w->SelectedValue : QString();
}
} // namespace

void InstallPersonRateChoosers()
{
    // The choosers are assigned by position: rate, member rate, aircraft kind, aircraft type. The
    // first two share one signature and so do the last two, so swapping them would still compile.
    PersonRateChoosers() = {[](QWidget* o) { return ChooseRateMark<TSprSaz>(o); },
                            [](QWidget* o) { return ChooseRateMark<TSprClenSaz>(o); },
                            [](engine::Engine* e, QString& key, QString& text) {
                                // The key and text of the caller are written on OK and stay
                                // untouched on cancel; an index of 12 is passed on as the text
                                // "12". The engine is set just when the list's table is not active
                                // yet, so a list already open elsewhere keeps its own.
                                return RunCodeListChooser<TSprDruhy>(e, [&](TSprDruhy& w) {
                                    key = QString::number(w.SelectedIndex());
                                    text = w.SelectedDruh;
                                });
                            },
                            [](engine::Engine* e, QString& key, QString& text) {
                                return RunCodeListChooser<TSprTyp>(e, [&](TSprTyp& w) {
                                    key = QString::number(w.SelectedIndex());
                                    text = w.SelectedNazev();
                                });
                            }};
}

void RegisterFlightCodeLists(THlavni& main)
{
    InstallPersonRateChoosers();
    InstallPersonFlightServices();
    // The handlers run long after this function has returned, so they copy this pointer; capturing
    // the local by reference would leave them with a dead variable.
    QWidget* w = &main;
    main.SetMenuHandler(QStringLiteral("mnuSazby"), [w] { OpenSazby(w); });
    main.SetMenuHandler(QStringLiteral("mnuClenskeSazby"), [w] { OpenClenskeSazby(w); });
    main.SetMenuHandler(QStringLiteral("mnuTypyLetadel"), [w] { OpenTypyLetadel(w); });
    main.SetMenuHandler(QStringLiteral("mnuDruhyLetadel"), [w] { OpenDruhyLetadel(w); });
    main.SetMenuHandler(QStringLiteral("mnuPronajimatele"), [w] { OpenPronajimatele(w); });
    main.SetMenuHandler(QStringLiteral("mnuUkoly"), [w] { OpenUkoly(w); });
    main.SetMenuHandler(QStringLiteral("mnuTypyLetu"), [w] { OpenTypyLetu(w); });
    main.SetMenuHandler(QStringLiteral("mnuDalsiTypyLetu"), [w] { OpenDalsiTypyLetu(w); });
    main.SetMenuHandler(QStringLiteral("mnuCenikSeskoku"), [w] { OpenCenikSeskoku(w); });
}

QWidget* OpenAircraftAgenda() { return ShowAgendaWindow(AgendaAircraft, 2); }
QWidget* OpenGliderBookAgenda() { return ShowAgendaWindow(AgendaGliderBook, 2); }
QWidget* OpenMotorBookAgenda() { return ShowAgendaWindow(AgendaMotorBook, 2); }
// Agenda 8 has both the book and the receipts registered, so the window name must be passed,
// spelled exactly as in RegisterFlightAgendas.
QWidget* OpenParaBookAgenda() { return ShowAgendaWindow(AgendaParaBook, 2, QStringLiteral("TPaKnView")); }
QWidget* OpenParaReceiptsAgenda() { return ShowAgendaWindow(AgendaParaBook, 2, QStringLiteral("TPaBillView")); }

void RegisterFlightAgendas(THlavni& main)
{
    QWidget* owner = &main;
    // These are the steps of RegisterBookWindow written out for the aircraft window, so a change
    // to how windows are set up has to be made in both places.
    RegisterAgendaWindow(
        AgendaAircraft, QStringLiteral("TLtdView"),
        [owner]() -> QWidget* {
            auto* view = new TLtdView(owner);
            view->setWindowFlag(Qt::Window);
            return view;
        },
        [](QWidget& w) {
            auto& view = static_cast<TLtdView&>(w);
            TDM_Ltd* m = NewDataModule<TDM_Ltd>(&view);
            m->OpenDatasets(true);
            view.SetDataModule(m);
        });
    main.SetMenuHandler(QStringLiteral("mnuLetadla"), [] { OpenAircraftAgenda(); });
    RegisterBookWindow<TPlKnView, TDM_PlKn>(owner, AgendaGliderBook, "TPlKnView");
    RegisterBookWindow<TMoknView, TDM_Mokn>(owner, AgendaMotorBook, "TMoknView");
    main.SetMenuHandler(QStringLiteral("mnuPlachtarska"), [] { OpenGliderBookAgenda(); });
    main.SetMenuHandler(QStringLiteral("mnuMotorova"), [] { OpenMotorBookAgenda(); });
    RegisterBookWindow<TVATFlightView, TDM_FlightVAT>(owner, AgendaFlightVAT, "TVATFlightView");
    main.SetMenuHandler(QStringLiteral("mnuDPHzLetu"), [] { ShowAgendaWindow(AgendaFlightVAT, 2); });
    TDM_PaKn::InstallMotorBookHooks();
    RegisterBookWindow<TPaKnView, TDM_PaKn>(owner, AgendaParaBook, "TPaKnView");
    main.SetMenuHandler(QStringLiteral("mnuPara"), [] { OpenParaBookAgenda(); });
    // OpenBilling is a static member, so this one assignment serves all windows of the parachute
    // book.
    TPaKnView::OpenBilling = [](TPaKnView& view) { OpenBillingFromBook(view); };
    RegisterBookWindow<TPaBillView, TDM_PaBill>(owner, AgendaParaBook, "TPaBillView");
    main.SetMenuHandler(QStringLiteral("mnuParaUctenky"), [] { OpenParaReceiptsAgenda(); });
    RegisterBookWindow<TSummaryP1View, TDM_SummaryP1>(owner, AgendaSummaryBook, "TSummaryP1View");
    RegisterBookWindow<TSummaryP2View, TDM_SummaryP2>(owner, AgendaSummaryBook, "TSummaryP2View");
    // The two summary windows get no menu handler above; their menu is handed over to this call,
    // after both are registered.
    PlugSummaryMenu(main);
}
