// The main menu's agenda windows and code lists through the task manager: one window per
// agenda, and layouts kept per user, agenda and task.
#include "accounts/AccountMenu.h"
#include "framework/Main_DM.h"
#include "framework/u_TTableCopy.h"
#include "framework/DataDialog_f.h"
#include "accounts/common/AllItemsFlt_f.h"
#include "accounts/activity/Activity_f.h"
#include "accounts/common/AccountsCommon.h"
#include "accounts/money/FinEvView_f.h"
#include "accounts/money/VnejPohView_f.h"
#include "accounts/persons/KindView_f.h"
#include "accounts/persons/PersonFlightTotals.h"
#include "accounts/persons/PersonsView_f.h"
#include "accounts/accounts/KontoView_f.h"
#include "accounts/accounts/OthersFlt_f.h"
#include "core/Dizizave_f.h"
#include "core/SingeltonForm_f.h"
#include "flights/FlightMenu.h"
#include "flights/common/FlightTypes_f.h"
#include "flights/pilotlogs/InitFlights_f.h"
#include "flights/aircraft/LtdView_f.h"
#include "flights/aircraft/Ltd_DM.h"
#include "framework/SpravaMD_f.h"
#include "framework/TaskManager_DM.h"
#include "framework/drdbgrid.h"
#include "framework/u_TFilterQuery.h"
#include "framework/u_TaskManager.h"
#include "platform/engine/Engine.h"
#include "platform/ui/DataSetModel.h"
#include "tests/core/shell/ShellTestSupport.h"
#include "maintenance/demo/DemoClub.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TestStorage.h"
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {
// Each test works on fresh databases in its own temporary directory, but through the one default
// engine, the global TaskManager pointer and global hooks. SetUp and TearDown therefore mirror
// each other, and whatever a test leaves registered there would reach the next one.
class AgendaWindowsTest : public ::testing::Test {
protected:
    // Storage is built from Tmp, so Tmp has to stay declared before it.
    vltest::TempDir Tmp;
    vltest::TestStorage Storage{Tmp};
    TRecordingPrompter Prompts;
    // Owns the manager. The global TaskManager, the singleton forms and the task dialogs get plain
    // pointers to it, which Logout clears before the object goes.
    std::unique_ptr<TTaskManager> Tm;
    std::unique_ptr<THlavni> Main;
    // The row counts the tests expect follow from these numbers: 20 persons and 5 organisations. A
    // derived fixture may change them in its constructor, since SetUp is what fills the club from
    // them.
    TClubSize Club{20, 5, 10, 1};

    void SetUp() override
    {
        // The default engine outlives the test, so both databases opened here are removed by name
        // in TearDown.
        engine::Engine& e = engine::Engine::Default();
        for (const char* d : {"Net", "Nastaveni"}) QDir().mkpath(Tmp.File(d));
        e.GetSession().SetNetDir(Tmp.File("Net"));
        CreateTaskManagerTables(e.OpenDatabase("ClientSettings", Tmp.File("Nastaveni")));
        FillClub(e.OpenDatabase("data", Storage.Dir("data")), Club);
        // The current period is number 1 in every test. The starting flight totals test relies on
        // it when it sets Vytvoreno to 0 or 1.
        SetCurrentPeriodNumberHook([] { return 1; });
        // The manager is given its database by the name ClientSettings, so the login follows the
        // opening of that database.
        Login("1");
        Main = std::make_unique<THlavni>();
        RegisterAccountAgendas(*Main);
        RegisterFlightCodeLists(*Main);
        RegisterFlightAgendas(*Main);
    }
    void TearDown() override
    {
        // Windows still open save their layouts as they finish, so this comes before the logout
        // takes the task manager away and before the databases are removed.
        FinishAgendaWindows();
        Logout();
        Main.reset();
        SetCurrentPeriodNumberHook({});
        engine::Engine::Default().RemoveDatabase("data");
        engine::Engine::Default().RemoveDatabase("ClientSettings");
    }
    // A task manager for the user, as the program makes one after the login.
    void Login(const QString& user)
    {
        // The assignment destroys a manager that is still held while the global pointers refer to
        // it, so a change of user calls Logout first.
        Tm = std::make_unique<TTaskManager>();
        Tm->SetDatabase("ClientSettings");
        Tm->SetUserName(user);
        Tm->SetActive(true);
        TaskManager = Tm.get();
        SetSingeltonFormTaskManager(Tm.get());
        InstallTaskDialogs(Tm.get());
    }
    void Logout()
    {
        // All three references are taken back before Tm is reset. In the other order they would
        // point to a destroyed manager for a moment.
        InstallTaskDialogs(nullptr);
        SetSingeltonFormTaskManager(nullptr);
        TaskManager = nullptr;
        Tm.reset();
    }
    // Serves both for opening the window and for a second click on the menu item. The result is
    // null when agenda 3 has no window or one of another class.
    TOthersView* OpenOthers()
    {
        Main->MenuItem("mnuOstatni")->trigger();
        QApplication::processEvents(); // the saved columns follow once the window shows
        return qobject_cast<TOthersView*>(OpenAgendaWindowOf(3));
    }
    // The pointer counts as finished after this call. Tests that go on ask for the window again.
    void Close(QWidget* w)
    {
        w->close();
        QApplication::processEvents(); // the task is finished after the close
    }
    // Hidden windows are left out, so one that is closed but not yet deleted does not count. A
    // class derived from cls counts too.
    int CountOf(const char* cls)
    {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->inherits(cls) && w->isVisible()) ++n;
        return n;
    }
    // Counts the layouts saved for a window class under an agenda, for the user logged in at the
    // moment. The agenda and the user stand on the task, hence the join. A result of 1 after
    // several closings means the layout was replaced and not added again; -1 means the query gave
    // no row.
    int States(const QString& resType, int agenda)
    {
        engine::Cursor c = engine::Engine::Default().GetDatabase("ClientSettings").Query(
            "SELECT COUNT(*) FROM TTASKSTATES S JOIN TTASKS T ON T.ID = S.TASK_ID "
            "WHERE S.RES_TYPE = :R AND T.AGENDA_ID = :A AND T.USERNAME = :U",
            {{"R", resType}, {"A", agenda}, {"U", Tm->GetUserName()}});
        return c.Next() ? int(c.Int(0)) : -1;
    }
    // Finds the column by its field, as its place on the screen may have changed. The model's
    // column number is the logical index that columnWidth expects. Gives -1 for a field the grid
    // does not show.
    static int ColumnWidth(TDrawDBGrid* g, const QString& field)
    {
        for (int c = 0; c < g->Model()->columnCount(); ++c)
            if (g->Model()->ColumnField(c)->FieldName() == field) return g->columnWidth(c);
        return -1;
    }
    // Dragging or moving a column changes only its visual position, so the header has to translate
    // visual position 0 into the model's column.
    static QString FirstColumn(TDrawDBGrid* g)
    {
        return g->Model()->ColumnField(g->horizontalHeader()->logicalIndex(0))->FieldName();
    }
};
} // namespace

// User 1 changes the size, the sort order and a column width, and finds them after reopening. User
// 2 then sees the untouched design, and closing his window must not disturb what user 1 saved.
TEST_F(AgendaWindowsTest, OthersOpenOnceAndKeepTheirLayoutPerUser)
{
    TOthersView* w = OpenOthers();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), "Ostatní konta");
    // the balances are recomputed and the activity statements made from here
    EXPECT_TRUE(w->btnActFin->isEnabled());
    EXPECT_TRUE(w->btnActivity->isEnabled());
    QStringList printItems;
    for (QAction* a : w->pmnuPrint->actions())
        if (!a->isSeparator()) printItems << a->text();
    EXPECT_EQ(printItems, QStringList({"seznamu", "karty", "aktivity kont"}));
    // Taken before any resizing, so it can be compared later with what a user without a saved
    // layout gets.
    const QSize design = w->size();
    EXPECT_EQ(OpenOthers(), w); // the second click brings the open window forward
    EXPECT_EQ(CountOf("TOthersView"), 1);
    EXPECT_EQ(Tm->GetAgenda(), 3);

    w->resize(777, 444);
    w->cmbOrderBy->setCurrentIndex(w->cmbOrderBy->findText("Označení"));
    w->cmbOrderByChange(); // moves the column first
    // Looked up only after the sort order has moved a column, and by field name, so the width goes
    // to Stav_Akt wherever it stands.
    const int i = [&] {
        for (int c = 0; c < w->dgrRecords->Model()->columnCount(); ++c)
            if (w->dgrRecords->Model()->ColumnField(c)->FieldName() == "Stav_Akt") return c;
        return -1;
    }();
    w->dgrRecords->setColumnWidth(i, 171);
    Close(w);
    // The window is gone from the agenda and its layout already written once Close returns, so the
    // next opening reads the saved state.
    EXPECT_EQ(OpenAgendaWindowOf(3), nullptr);
    EXPECT_EQ(States("TOthersView", 3), 1);

    w = OpenOthers();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->size(), QSize(777, 444));
    EXPECT_EQ(w->cmbOrderBy->currentData().toString(), "Oznaceni");
    EXPECT_EQ(FirstColumn(w->dgrRecords), "Oznaceni");
    EXPECT_EQ(ColumnWidth(w->dgrRecords, "Stav_Akt"), 171);
    w->DataModule()->RefreshRead(); // the width stays over a re-read of the list
    EXPECT_EQ(ColumnWidth(w->dgrRecords, "Stav_Akt"), 171);
    Close(w);

    // another user on the same workstation has layouts of his own
    Logout();
    // Only the user name differs. The database is the same, so the design size found below shows
    // that layouts are looked up by user.
    Login("2");
    w = OpenOthers();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->size(), design);
    EXPECT_EQ(FirstColumn(w->dgrRecords), "Indx");
    Close(w);
    Logout();
    // User 2 has closed his window in the meantime, which saved a layout of his own. The size of
    // user 1 must still be the one from his first closing.
    Login("1");
    w = OpenOthers();
    EXPECT_EQ(w->size(), QSize(777, 444));
}

// The filter dialog is modal: btnSelect->click() returns only after the dialog has closed.
// Whatever operates the dialog is therefore queued before the click and runs inside the dialog's
// own event loop.
TEST_F(AgendaWindowsTest, TheFilterOfAnAgendaKeepsItsLayoutUnderThatAgenda)
{
    TOthersView* w = OpenOthers();
    ASSERT_TRUE(w);
    QSize shown;
    auto answer = [&](bool resize) {
        // The flag is captured by value because the parameter of the outer lambda no longer exists
        // when the timer fires. The size goes to a variable of the test, which does.
        QTimer::singleShot(0, [&, resize] {
            auto* f = qobject_cast<TOthersFlt*>(QApplication::activeModalWidget());
            ASSERT_TRUE(f);
            // Read before the resize, so the first run sees the size the dialog opened with and
            // the second run the restored 600 x 333.
            shown = f->size();
            if (resize) f->resize(600, 333);
            // The code is typed without its leading zero; the list then starts at 030.
            f->QueryPanel_Indx->SetFromText("30");
            f->Button1->click();
        });
    };
    answer(true);
    w->btnSelect->click();
    EXPECT_EQ(w->DataModule()->Q_Read->RecordCount(), 6); // 030 to 035
    // The dialog is of another class than the window, yet its layout is filed under agenda 3, from
    // which it was opened.
    EXPECT_EQ(States("TOthersFlt", 3), 1);
    answer(false);
    w->btnSelect->click();
    // The second run did not resize the dialog, so this size can only come from the layout the
    // first run saved.
    EXPECT_EQ(shown, QSize(600, 333));
    EXPECT_TRUE(Prompts.Texts.isEmpty()) << Prompts.Texts.join('|').toStdString();
}

TEST_F(AgendaWindowsTest, OpenWindowsAreSavedAtTheProgramsEnd)
{
    TOthersView* w = OpenOthers();
    ASSERT_TRUE(w);
    w->resize(640, 400);
    // Called with the window still open and without a Close, as at the end of the program. The
    // layout has to be in the database when the call returns, since no events are processed before
    // the check.
    FinishAgendaWindows();
    EXPECT_EQ(OpenAgendaWindowOf(3), nullptr);
    EXPECT_EQ(States("TOthersView", 3), 1);
    w = OpenOthers();
    EXPECT_EQ(w->size(), QSize(640, 400));
}

// Both agendas share the base class TKindAccountView, so one loop covers them. The real class of
// each window is checked through its name, which is also the type its layout is saved under.
TEST_F(AgendaWindowsTest, PersonsAndOrganisationsOpenFromTheMenuAsTheirAgendas)
{
    // The expected rows are the persons and organisations of Club, 20 and 5.
    const struct { const char* Menu; int Agenda; const char* Title; const char* State; int Rows; } cases[] = {
        {"mnuLide", 1, "Lidé", "TPersonsView", 20}, {"mnuOrganizace", 9, "Organizace", "TOrganizaceView", 5}};
    for (const auto& c : cases) {
        Main->MenuItem(c.Menu)->trigger();
        QApplication::processEvents();
        auto* w = qobject_cast<TKindAccountView*>(OpenAgendaWindowOf(c.Agenda));
        ASSERT_TRUE(w) << c.Menu;
        EXPECT_EQ(w->windowTitle(), QString::fromUtf8(c.Title));
        EXPECT_EQ(w->DataModule()->Q_Read->RecordCount(), c.Rows);
        EXPECT_TRUE(w->btnTakeOver->isEnabled());
        EXPECT_TRUE(w->btnActFin->isEnabled());
        EXPECT_TRUE(w->btnActivity->isEnabled());
        Main->MenuItem(c.Menu)->trigger(); // brought forward, not opened twice
        EXPECT_EQ(CountOf(qPrintable(QString::fromLatin1(c.State))), 1);
        Close(w);
        EXPECT_EQ(OpenAgendaWindowOf(c.Agenda), nullptr);
        EXPECT_EQ(States(QString::fromLatin1(c.State), c.Agenda), 1);
    }
}

// The three rounds use the same account and the same two rows. A round with an account of an
// earlier period and one answered No leave them alone; only the last deletes them, so its place at
// the end matters.
TEST_F(AgendaWindowsTest, StartingFlightTotalsChangeOnlyForAnAccountOfThisPeriodAndAskBeforeAKindGoes)
{
    Main->MenuItem("mnuLide")->trigger();
    QApplication::processEvents();
    auto* w = qobject_cast<TPersonsView*>(OpenAgendaWindowOf(1));
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->btnInitFlights->isEnabled());
    engine::Database& year = engine::Engine::Default().GetDatabase("data");
    CreateFlightTotalsTables(year);
    // The account is the one the list stands on after opening, which is also the one
    // btnInitFlights works with.
    const QString indx = w->DataModule()->Q_Read->FieldByName("Indx").AsString();
    // One total for the kind and one for a type of that kind. Deleting the kind has to take both,
    // which is what the question warns about.
    year.InsertRow("ScNal", {"Incl", "Druh", "DruhVytvoreno", "Obdobi", "Solo", "SoloPS"}, {indx, 1, 1, "P", 120, 3});
    year.InsertRow("DtNal", {"Incl", "Typ", "TypVytvoreno", "Obdobi", "Druh", "DruhVytvoreno", "Solo"},
                   {indx, 1, 1, "P", 1, 1, 120});
    // A table name cannot be a bound parameter, so it is put into the text, while the account is
    // bound. Gives -1 if the query returns no row.
    const auto rows = [&](const char* table) {
        engine::Cursor c = year.Query(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE Incl = :I").arg(QString::fromLatin1(table)),
                                      {{QStringLiteral("I"), indx}});
        return c.Next() ? int(c.Int(0)) : -1;
    };
    const QString question = QString::fromUtf8(
        "Pokud smažete nálety na druhu Kluzák, odstraní se také související nálety na typech! Přejete si pokračovat?");
    // created in an earlier period, then in period 1 (the current one) answered No and Yes
    const struct { int Created; bool Answer; int Left; } cases[] = {{0, true, 1}, {1, false, 1}, {1, true, 0}};
    for (const auto& c : cases) {
        // The hook says period 1. With 0 the account comes from an earlier period and the dialog's
        // buttons must be disabled; with 1 it belongs to this period and they must be enabled.
        year.Exec(QStringLiteral("UPDATE KontaOzn SET Vytvoreno = %1 WHERE Indx = '%2'").arg(c.Created).arg(indx));
        // The prompter collects questions over the whole test, so they are cleared for the
        // comparison to cover this round only.
        Prompts.Questions.clear();
        Prompts.Answer = c.Answer;
        bool shown = false, enabled = false;
        // Runs inside the modal dialog that the click below opens. A failed ASSERT leaves only
        // this lambda, so shown tells the test body whether the dialog was really reached.
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<TInitFlightsList*>(QApplication::activeModalWidget());
            ASSERT_TRUE(d);
            shown = true;
            enabled = d->btnInsert->isEnabled() && d->btnEdit->isEnabled() && d->btnDelete->isEnabled();
            if (enabled) d->btnDelete->click();
            // Ends the dialog's event loop and lets the click on btnInitFlights return.
            d->reject();
        });
        w->btnInitFlights->click();
        ASSERT_TRUE(shown);
        EXPECT_EQ(enabled, c.Created == 1) << c.Created;
        EXPECT_EQ(Prompts.Questions, c.Created == 1 ? QStringList(question) : QStringList()) << c.Created;
        // Left is 1, 1 and 0 over the three rounds: disabled buttons, then the answer No, then
        // Yes. Both tables have to agree each time.
        EXPECT_EQ(rows("ScNal"), c.Left) << c.Created << c.Answer;
        EXPECT_EQ(rows("DtNal"), c.Left) << c.Created << c.Answer;
    }
    Close(w);
}

// Code lists belong to agenda 13 whatever window is open. The window of agenda 3 stays open
// throughout to show that the lists neither save under it nor change the current agenda.
TEST_F(AgendaWindowsTest, CodeListsAreSharedAndKeepTheirLayoutUnderTheCodeListAgenda)
{
    TOthersView* others = OpenOthers(); // an agenda is open meanwhile
    ASSERT_TRUE(others);
    struct TCase {
        const char* Menu;
        const char* Class;
    };
    for (const TCase& c : {TCase{"mnuTypyLetu", "TSprTypyLetu"}, TCase{"mnuPronajimatele", "TSpravaMD"},
                           TCase{"mnuUkoly", "TSprUkol"}, TCase{"mnuSazby", "TSprSaz"},
                           TCase{"mnuClenskeSazby", "TSprClenSaz"}}) {
        QSize shown;
        bool shared = true;
        // Queues the handling of the next modal list. It has to be called before the menu item is
        // triggered, because the trigger blocks until the list closes.
        auto use = [&](bool resize) {
            QTimer::singleShot(0, [&, resize] {
                auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                ASSERT_TRUE(d && d->inherits(c.Class)) << c.Class;
                shown = d->size();
                if (resize) d->resize(520, 310);
                // A list that is no TSingeltonForm skips this part, and shared keeps its initial
                // true.
                if (auto* list = qobject_cast<TSingeltonForm*>(d)) {
                    // a dialog asking for a code meanwhile gets the open list
                    TSingeltonForm* again = AcquireSingeltonForm(*list->metaObject(), {}, 13);
                    shared = again == list;
                    // Every acquired form is released once. Without it the count of singleton
                    // forms would not be back at zero after the list closes.
                    ReleaseSingeltonForm(again);
                }
                d->reject();
            });
        };
        use(true);
        Main->MenuItem(c.Menu)->trigger();
        EXPECT_TRUE(shared) << c.Class;
        EXPECT_EQ(States(c.Class, 13), 1) << c.Class;
        use(false);
        Main->MenuItem(c.Menu)->trigger();
        EXPECT_EQ(shown, QSize(520, 310)) << c.Class;
        // Both uses are over, so no form may be held any longer. The next round would otherwise
        // start with a form left from this one.
        EXPECT_EQ(SingeltonFormCount(), 0);
    }
    EXPECT_EQ(Tm->GetAgenda(), 3); // the agenda of the open window stays current
    EXPECT_TRUE(Prompts.Texts.isEmpty()) << Prompts.Texts.join('|').toStdString();
}

// "Banka" and "Pokladna" are one window class of agenda 6 over the two books: both may be
// open together, and each keeps the layout saved last when it closes.
TEST_F(AgendaWindowsTest, BankAndCashBooksOpenTogetherAndInternalMovementsAsAgenda7)
{
    // Agenda 6 may have two windows at once, so they are collected by title instead of being asked
    // for by agenda. The map sorts its keys, which puts Banka before Pokladna whatever order they
    // were opened in.
    auto books = [] {
        QMap<QString, TVnejPohView*> out;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* v = qobject_cast<TVnejPohView*>(w); v && v->isVisible()) out.insert(v->windowTitle(), v);
        return out;
    };
    Main->MenuItem("mnuBanka")->trigger();
    Main->MenuItem("mnuPokladna")->trigger();
    Main->MenuItem("mnuBanka")->trigger(); // brought forward
    QApplication::processEvents();
    QMap<QString, TVnejPohView*> open = books();
    ASSERT_EQ(open.keys(), QStringList({"Finanční pohyby - Banka", "Finanční pohyby - Pokladna"}));
    EXPECT_EQ(Tm->GetAgenda(), 6);
    open["Finanční pohyby - Banka"]->resize(700, 430);
    // Bank closes first with 700 x 430 and cash second with 710 x 440. Both save under the same
    // class and agenda, so one state remains and it holds the later size.
    Close(open["Finanční pohyby - Banka"]);
    ASSERT_EQ(books().size(), 1);
    open["Finanční pohyby - Pokladna"]->resize(710, 440);
    Close(open["Finanční pohyby - Pokladna"]);
    EXPECT_EQ(States("TVnejPohView", 6), 1);
    Main->MenuItem("mnuBanka")->trigger();
    QApplication::processEvents();
    ASSERT_EQ(books().size(), 1);
    // The bank window opens with 710 x 440, the size last given to the cash window, and not with
    // its own 700 x 430.
    EXPECT_EQ(books().first()->size(), QSize(710, 440));
    Close(books().first());

    Main->MenuItem("mnuVnitrniPohyby")->trigger();
    QApplication::processEvents();
    auto* internal = qobject_cast<TFinEvView*>(OpenAgendaWindowOf(7));
    ASSERT_TRUE(internal);
    EXPECT_EQ(internal->windowTitle(), "Finanční evidence");
    EXPECT_EQ(Tm->GetAgenda(), 7);
    EXPECT_TRUE(internal->btnInsert->isEnabled());
    EXPECT_TRUE(Prompts.Texts.isEmpty()) << Prompts.Texts.join('|').toStdString();
}

TEST_F(AgendaWindowsTest, AircraftOpenOnceFromTheAccountsMenuAndKeepTheirLayout)
{
    // Used for the first opening and for repeated clicks alike; the window returned has to be the
    // same as long as it stays open.
    const auto open = [&] {
        Main->MenuItem("mnuLetadla")->trigger();
        QApplication::processEvents();
        return qobject_cast<TLtdView*>(OpenAgendaWindowOf(2));
    };
    TLtdView* w = open();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), "Letadla");
    EXPECT_EQ(Tm->GetAgenda(), 2);
    // One row for each aircraft of the demo club's fleet.
    EXPECT_EQ(w->DataModule()->Q_Read->RecordCount(), int(ClubFleet().size()));
    EXPECT_EQ(open(), w);
    EXPECT_EQ(CountOf("TLtdView"), 1);
    QStringList printItems;
    for (QAction* a : w->pmnuPrint->actions())
        if (!a->isSeparator()) printItems << a->text();
    EXPECT_EQ(printItems, QStringList({"seznamu", "spotřeby", "karty", "aktivity kont", "palubního deníku", "předávacího protokolu"}));
    w->resize(701, 500); // within the test screen: a larger window is fitted to it
    Close(w);
    EXPECT_EQ(States("TLtdView", 2), 1);
    w = open();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->size(), QSize(701, 500));
    TOthersView* others = OpenOthers(); // the aircraft are no other accounts
    ASSERT_TRUE(others);
    // Aircraft have accounts too, but the list of other accounts must not find any of them by
    // registration.
    for (const QString& reg : ClubFleet()) EXPECT_FALSE(others->DataModule()->LocateKey(reg)) << reg.toStdString();
    EXPECT_TRUE(Prompts.Texts.isEmpty()) << Prompts.Texts.join('|').toStdString();
}

namespace {
// A list window's rows clicked and typed as a user does, over a club with a bank book.
class FoundRowTest : public AgendaWindowsTest {
protected:
    // The base SetUp fills the database from Club, so the bank documents have to be set in the
    // constructor, which runs before it.
    FoundRowTest() { Club.BankDocuments = 8; }
    void SetUp() override
    {
        AgendaWindowsTest::SetUp();
        // The activity run stores its selected accounts in this database, where the test reads
        // them back.
        engine::Engine::Default().OpenDatabase("Temp", Storage.Dir("temp"));
    }
    void TearDown() override
    {
        // The base closes the windows first. Temp is removed only when none of them can use it any
        // more.
        AgendaWindowsTest::TearDown();
        engine::Engine::Default().RemoveDatabase("Temp");
    }
    // The first visible window of the class, narrowed by title where one class serves several
    // windows, as with the bank and cash books. Null when there is none.
    template <class T> static T* Shown(const QString& title = {})
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* v = qobject_cast<T*>(w); v && v->isVisible() && (title.isEmpty() || v->windowTitle() == title)) return v;
        return nullptr;
    }
    // Sorts the list by the field as a click on its title does; its values in list order.
    static QStringList SortedBy(TDataView& v, const QString& field)
    {
        // A field the grid does not show causes no click, and the values come back in the order
        // the list already had.
        TDataSetModel* m = v.dgrRecords->Model();
        for (int c = 0; c < m->columnCount(); ++c)
            if (m->ColumnField(c)->FieldName().compare(field, Qt::CaseInsensitive) == 0) v.HeaderClick(c);
        return Values(*v.DataModule(), field);
    }
    // Walks the very query the grid shows, so the current row is bookmarked and restored. Without
    // that, reading the values would move the user's position and spoil the checks on the found
    // row.
    static QStringList Values(TDM_Read& m, const QString& field)
    {
        QStringList out;
        const TBookmark at = m.Q_Read->GetBookmark();
        for (m.Q_Read->First(); !m.Q_Read->Eof(); m.Q_Read->Next()) out << m.Q_Read->FieldByName(field).AsString();
        m.Q_Read->GotoBookmark(at);
        return out;
    }
    static void ClickRow(TDBGrid& g, int row, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        // A row outside the visible part has no place in the viewport to click, so it is scrolled
        // in before its rectangle is asked for.
        g.scrollTo(g.model()->index(row, 0));
        QTest::mouseClick(g.viewport(), Qt::LeftButton, mods, g.visualRect(g.model()->index(row, 0)).center());
    }
    // The first character is pressed in the grid and the rest in the search field, as the grid
    // passes a typing user on to it. For 015 the grid gets 0 and mskSearch gets 15. The text must
    // not be empty.
    static void TypeSearch(TDataView& v, const QString& text)
    {
        QTest::keyClick(v.dgrRecords, text.at(0).toLatin1());
        QTest::keyClicks(v.mskSearch, text.mid(1));
    }
    // The marked rows' values of the field, in list order.
    static QStringList Marked(TDBGrid& g, TDM_Read& m, const QString& field)
    {
        // The marked rows are read from the data module, which the actions work with, and then
        // counted in the view. The two counts must agree, or the screen would show other rows
        // marked than an action takes.
        QStringList out;
        m.ForEachSelected([&](bool&) { out << m.Q_Read->FieldByName(field).AsString(); });
        QStringList view;
        for (const QModelIndex& i : g.selectionModel()->selectedRows())
            view << g.model()->index(i.row(), 0).data().toString();
        EXPECT_EQ(view.size(), g.SelectedRows().Count());
        return out;
    }
};
} // namespace

// "Banka": one document clicked, another typed; "Vyjmout" › Ano deletes the typed one only,
// and "Opravit" and "Kopírovat" open it.
TEST_F(FoundRowTest, TheBankBookDeletesTheDocumentFoundByTyping)
{
    Main->MenuItem("mnuBanka")->trigger();
    QApplication::processEvents();
    auto* v = Shown<TVnejPohView>("Finanční pohyby - Banka");
    ASSERT_TRUE(v);
    TDM_Read& m = *v->DataModule();
    // The values are in list order, so docs[2] is the third row, and the rows clicked below use
    // the same numbering.
    const QStringList docs = SortedBy(*v, "CisDokl");
    ASSERT_EQ(docs.size(), 8);
    // Marks the sixth row. The typed search must replace that mark and not add to it, otherwise
    // the deletion would take two documents.
    ClickRow(*v->dgrRecords, 5);
    TypeSearch(*v, docs[2]);
    EXPECT_EQ(m.Q_Read->FieldByName("CisDokl").AsString(), docs[2]);
    EXPECT_EQ(Marked(*v->dgrRecords, m, "CisDokl"), QStringList{docs[2]});
    for (QPushButton* b : {v->btnDetail, v->btnCopy}) {
        QString opened;
        // The dialog is cancelled each time, so a copy leaves no new document and the final count
        // still starts from eight.
        QTimer::singleShot(0, [&] {
            TDataDlg* d = v->DataDialog();
            ASSERT_TRUE(d);
            opened = v->MainModule()->T_Master->FieldByName("Popis").AsString();
            d->btnStorno->click();
        });
        b->click();
        EXPECT_FALSE(opened.isEmpty()) << b->text().toStdString();
        EXPECT_EQ(opened, m.Q_Read->FieldByName("Popis").AsString()) << b->text().toStdString();
        // Cancelling the dialog must leave the list on the found document.
        EXPECT_EQ(m.Q_Read->FieldByName("CisDokl").AsString(), docs[2]) << b->text().toStdString();
    }
    // The click and the search are repeated, so the deletion too starts from a mark that has moved
    // from one row to another.
    ClickRow(*v->dgrRecords, 5);
    TypeSearch(*v, docs[2]);
    v->btnDelete->click();
    QStringList left = docs;
    // Seven of the eight documents remain in their order. Had the clicked row gone as well,
    // docs[5] would be missing too.
    left.removeAt(2);
    EXPECT_EQ(Values(m, "CisDokl"), left);
    EXPECT_EQ(Prompts.Questions, QStringList{"Opravdu si přejete smazat vybrané položky?"});
    EXPECT_TRUE(Prompts.Texts.isEmpty()) << Prompts.Texts.join('|').toStdString();
    Close(v);
}

// "Lidé": a member clicked, another typed; "Aktivita" makes the statement of the typed one.
TEST_F(FoundRowTest, ThePersonsActivityIsTheFoundMembers)
{
    Main->MenuItem("mnuLide")->trigger();
    QApplication::processEvents();
    auto* v = qobject_cast<TPersonsView*>(OpenAgendaWindowOf(1));
    ASSERT_TRUE(v);
    const QStringList members = SortedBy(*v, "Indx");
    // members[14] is used below, so the list needs at least 15 rows; the club has 20 persons.
    ASSERT_GE(members.size(), 15);
    ClickRow(*v->dgrRecords, 7);
    TypeSearch(*v, members[14]);
    EXPECT_EQ(Marked(*v->dgrRecords, *v->DataModule(), "Indx"), QStringList{members[14]});
    bool shown = false;
    // Two dialogs come one after the other, the dates and then the activity. The function looks at
    // the active one every 10 ms and queues itself again until it meets the activity dialog, which
    // it closes. It is a std::function because it has to refer to itself.
    std::function<void()> answer = [&] {
        QWidget* d = QApplication::activeModalWidget();
        if (auto* dates = qobject_cast<TAllItemsFlt*>(d)) {
            dates->Button1->click();
        } else if (auto* activity = qobject_cast<TActivity*>(d)) {
            shown = true;
            activity->reject();
            return;
        }
        QTimer::singleShot(10, answer);
    };
    QTimer::singleShot(0, answer);
    v->btnActivity->click();
    EXPECT_TRUE(shown);
    engine::Cursor c = engine::Engine::Default().GetDatabase("Temp").Query("SELECT Indx FROM CEKontaVyb");
    QStringList stored;
    while (c.Next()) stored << c.Text(0).trimmed();
    // Exactly one account was handed over, the typed one; the member clicked before it must not be
    // among them.
    EXPECT_EQ(stored, QStringList{members[14]});
    Close(v);
}

// A code list ("Pronajímatelé"): the row a key moves to is the one "Opravit" opens.
TEST_F(FoundRowTest, ACodeListActsOnTheRowTheKeysMoveTo)
{
    // Takes three values in order: the name in the second row, the name of the marked row and the
    // name in the opened dialog. They are compared only after the list has closed.
    QStringList seen;
    QTimer::singleShot(0, [&] {
        auto* w = qobject_cast<TSpravaMD*>(QApplication::activeModalWidget());
        ASSERT_TRUE(w);
        TDM_Main& m = *w->DataModule();
        const QStringList names = Values(m, "Nazev");
        ASSERT_GE(names.size(), 2);
        ClickRow(*w->dgrRecords, 0);
        // Row 0 was clicked, so the key moves to row 1. The mark has to move with the current row.
        QTest::keyClick(w->dgrRecords, Qt::Key_Down);
        seen << names[1] << Marked(*w->dgrRecords, m, "Nazev");
        // The edit dialog opens over the list, which is modal itself, so its handling is queued
        // separately just before the click that blocks on it.
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<TDataDlg*>(QApplication::activeModalWidget());
            ASSERT_TRUE(d);
            seen << m.T_Master->FieldByName("Nazev").AsString();
            d->btnStorno->click();
        });
        w->btnEdit->click();
        w->reject();
    });
    Main->MenuItem("mnuPronajimatele")->trigger();
    // Three entries mean that both queued steps ran to their end and that exactly one row was
    // marked. A second marked row would make four.
    ASSERT_EQ(seen.size(), 3);
    EXPECT_EQ(seen[1], seen[0]);
    EXPECT_EQ(seen[2], seen[0]);
}
