/*
 * Adds the persons' buttons and print items to the general account window and connects them to
 * functions that other parts install through PersonFlightServices and PersonsWebExport.
 * AddFlightItems looks at these once, during construction, to decide what is enabled, so they have
 * to be installed before the window is created. Most handlers fetch the function again when
 * clicked and run it inside RunShowingErrors. SetDataModule hooks the window into the module's key
 * copying and deletion, and the latter also removes the person's login.
 */
#include "accounts/persons/PersonsView_f.h"
#include "accounts/activity/Activity_f.h"
#include "accounts/persons/PersonTexts.h"
#include "accounts/persons/Persons_DM.h"
#include "core/DBUser_DM.h"
#include "core/Prompter.h"
#include "framework/ModuleHooks.h"
#include "framework/u_TFilterQuery.h"
#include <QFrame>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

TPersonsView::TPersonsView(QWidget* parent) : TKindAccountView(parent)
{
    auto add = [this](const char* text, const char* name) {
        auto* b = new QPushButton(QString::fromUtf8(text), pnlMenu);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        b->setMinimumWidth(96);
        // enabled where the flight books and the data maintenance install their parts
        b->setEnabled(false);
        // Each button goes directly after btnActivity and pushes the earlier ones along, so they
        // stand in the reverse of the order of the calls: btnInitFlights comes first and
        // btnWebExport last.
        MenuLayout->insertWidget(MenuLayout->indexOf(btnActivity) + 1, b);
        return b;
    };
    btnWebExport = add("Export pro Web", "btnWebExport");
    btnEMail = add("E-Mail", "btnEMail");
    btnPilotLog = add("Zápisník", "btnPilotLog");
    btnActFlights = add("Aktualizace náletů", "btnActFlights");
    btnInitFlights = add("Počáteční nálety", "btnInitFlights");

    // The general print items are hidden because the persons' own reports below take their place.
    mnuPrintList->setVisible(false);
    pmnuPrintItem->setVisible(false);
    auto item = [this](const char* text, const QString& report, bool list) {
        QAction* a = pmnuPrint->addAction(QString::fromUtf8(text));
        // The report name and the list flag are captured by value because the action fires long
        // after this helper has returned.
        connect(a, &QAction::triggered, this, [this, report, list] { RunShowingErrors([&] { Print(report, list); }); });
        return a;
    };
    mnuKartaCl = item("osobního listu", QStringLiteral("KartaCl"), false);
    mnuKontaCl = item("stavu kont", QStringLiteral("KontaCl"), true);
    mnuStitkyCl = item("adres. štítků", QStringLiteral("StitkyCl"), true);
    mnuSeznamCl = item("seznamu kont", QStringLiteral("SeznamCl"), true);
    mnuBHAktCl = item("odpracovaných hodin", QStringLiteral("BHAktCl"), true);
    pmnuPrint->addSeparator();
    mnuActivity = mnuPrintActivity; // the account windows' item, at its place here
    // Taking the action out and adding it again only moves it behind the separator; removeAction
    // does not delete it.
    pmnuPrint->removeAction(mnuActivity);
    pmnuPrint->addAction(mnuActivity);
    // The pairs hold the addresses of the members, so the loop can store each new action in its
    // own member. Both start disabled: mnuBills is enabled right below, mnuFlightCategories only
    // when its service is installed.
    for (auto [a, text] : {std::pair{&mnuFlightCategories, "přehled náletů podle kategorií"},
                           {&mnuBills, "podkladů pro faktury"}}) {
        *a = pmnuPrint->addAction(QString::fromUtf8(text));
        (*a)->setEnabled(false);
    }
    mnuBills->setEnabled(true);
    connect(mnuBills, &QAction::triggered, this, [this] {
        RunShowingErrors([this] { if (TDM_Read* m = DataModule()) PrintPersonBills(*m); });
    });
    // Has to come after mnuFlightCategories is created, because AddFlightItems may enable it.
    AddFlightItems();
}

// The function-local static is created on first use, so it can be assigned at any point of the
// start-up. It stays empty until something is installed, and the button then stays disabled.
std::function<void(TPersonsView&)>& PersonsWebExport()
{
    static std::function<void(TPersonsView&)> run;
    return run;
}

TPersonFlightServices& PersonFlightServices()
{
    static TPersonFlightServices services;
    return services;
}

// Enables and connects what has an installed function; the rest stays disabled. Called once, since
// a second call would connect the buttons twice and add the print items again.
void TPersonsView::AddFlightItems()
{
    const TPersonFlightServices& s = PersonFlightServices();
    if (s.ActualFlights) {
        btnActFlights->setEnabled(true);
        connect(btnActFlights, &QPushButton::clicked, this, [this] {
            RunShowingErrors([this] { PersonFlightServices().ActualFlights(*this); });
        });
    }
    if (s.InitFlights) {
        btnInitFlights->setEnabled(true);
        connect(btnInitFlights, &QPushButton::clicked, this, [this] {
            RunShowingErrors([this] { PersonFlightServices().InitFlights(*this); });
        });
    }
    const auto logItem = [this](QAction* a, int i, bool print) {
        // The index carries both choices: 0 and 1 are aeroplanes, 2 and 3 gliders, and even
        // numbers are cumulative. So i = 2 calls the log with glider true and cumulative true, and
        // i = 3 with true and false. The order of the captions has to match.
        connect(a, &QAction::triggered, this, [this, i, print] {
            RunShowingErrors([&] {
                const TPersonFlightServices& f = PersonFlightServices();
                (print ? f.PrintPilotLog : f.ShowPilotLog)(*this, i >= 2, i % 2 == 0);
            });
        });
    };
    if (s.ShowPilotLog) {
        auto* menu = new QMenu(this);
        menu->setObjectName(QStringLiteral("pmnuPilotLog"));
        static const char* const shown[4] = {"pilota letounů - kumulovaný", "pilota letounů - detailní",
                                             "pilota kluzáků - kumulovaný", "pilota kluzáků - detailní"};
        for (int i = 0; i < 4; ++i) logItem(menu->addAction(QString::fromUtf8(shown[i])), i, false);
        btnPilotLog->setEnabled(true);
        // Opens the menu at the button's lower left corner.
        connect(btnPilotLog, &QPushButton::clicked, this, [this, menu] { menu->popup(btnPilotLog->mapToGlobal(QPoint(0, btnPilotLog->height()))); });
    }
    static const char* const printed[4] = {"zápisníku plt. letounů - kumulovaného", "zápisníku plt. letounů - detailního",
                                           "zápisníku plt. kluzáků - kumulovaného", "zápisníku plt. kluzáků - detailního"};
    // The printed logs are added even without a service, only disabled, so mnuPilotLogs holds four
    // actions either way.
    for (int i = 0; i < 4; ++i) {
        QAction* a = pmnuPrint->addAction(QString::fromUtf8(printed[i]));
        a->setEnabled(bool(s.PrintPilotLog));
        if (s.PrintPilotLog) logItem(a, i, true);
        mnuPilotLogs << a;
    }
    if (s.Mail) {
        btnEMail->setEnabled(true);
        connect(btnEMail, &QPushButton::clicked, this, [this] {
            RunShowingErrors([this] { if (DataModule()) PersonFlightServices().Mail(this, *DataModule(), true); });
        });
    }
    if (PersonsWebExport()) {
        btnWebExport->setEnabled(true);
        connect(btnWebExport, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { PersonsWebExport()(*this); }); });
    }
    if (s.FlightCategories) {
        mnuFlightCategories->setEnabled(true);
        connect(mnuFlightCategories, &QAction::triggered, this, [this] {
            RunShowingErrors([this] { PersonFlightServices().FlightCategories(*this); });
        });
    }
}

// The base takes the module first, and only then is MainModule asked for the module that gets the
// callbacks. Both callbacks keep a pointer to this window.
void TPersonsView::SetDataModule(TDM_Read* module)
{
    TKindAccountView::SetDataModule(module);
    if (TDM_Main* m = MainModule()) {
        m->OnCopyKey = [this](QString& key) { AskKeyValue(key); };
        m->OnAfterDelete = [this] { DeleteLoginOfRow(); };
    }
}

void TPersonsView::SetEditable(bool editable)
{
    TKindAccountView::SetEditable(editable);
    // Runs after the base call so that it has the last word: for a member restricted to his own
    // row, taking over stays disabled even in an editable window.
    if (auto* m = qobject_cast<TDM_Persons*>(DataModule()); m && m->MemberRestricted()) btnTakeOver->setEnabled(false);
}

// Takes the login from the list's current row, so that row still has to be the deleted person's
// when the module reports the deletion. A blank login means there is nothing to remove.
void TPersonsView::DeleteLoginOfRow()
{
    TDM_Read* m = DataModule();
    const QString login = m->Q_Read->FieldByName("Login").AsString().trimmed();
    if (login.isEmpty()) return;
    TDBUsers& users = AcquireDBUsers();
    // Gives the users module back on every way out, including an exception from DeleteUser.
    struct R { ~R() { ReleaseDBUsers(); } } release;
    // A login that is no longer among the users gives a warning, not an error, as the person is
    // already deleted by then.
    if (users.UserExists(login)) users.DeleteUser(login);
    else ShowWarning(QStringLiteral("Uživatel \"%1\" %2").arg(login, QString::fromUtf8(SLoginNotFoundOnDelete)));
}
