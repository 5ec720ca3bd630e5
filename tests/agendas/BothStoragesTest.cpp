// The agendas' statements on both storages: the same club in a folder (SQLite) and on the
// test server (PostgreSQL) gives every agenda window the same rows and the balance
// computation the same balances.
#include "accounts/AccountMenu.h"
#include "accounts/activity/Actual_dm.h"
#include "core/Dizizave_f.h"
#include "core/Settings.h"
#include "core/SingeltonForm_f.h"
#include "flights/FlightMenu.h"
#include "flights/para/PaBill_DM.h"
#include "flights/para/PaKn_DM.h"
#include "framework/DataView_f.h"
#include "framework/Read_DM.h"
#include "framework/TaskManager_DM.h"
#include "framework/u_TFilterQuery.h"
#include "framework/u_TaskManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/PgStore.h"
#include "platform/registry/Registry.h"
#include "stock/StockMenu.h"
#include "tests/core/shell/ShellTestSupport.h"
#include "maintenance/demo/DemoClub.h"
#include "tests/support/PgTest.h"
#include "tests/support/TestSupport.h"
#include <QApplication>
#include <QDir>
#include <QSet>
#include <gtest/gtest.h>

namespace {

// Fills the same demo club on a folder or on the server, computes the balances, opens agenda
// windows from the main menu and records their row counts; the test does this once for each
// storage and compares the two records. A run works on the default engine and on process-wide
// state (registry location, period hook, task manager), which it clears at its end so that the
// next run can start. Order counts: the tables are filled before the balances are computed, and
// the balances are read before a window opens. A result without balances makes the test skip.
struct TAgendaAnswers {
    QMap<QString, int> Rows;          // window title -> rows of its list
    QMap<QString, QString> Balances;  // account -> current balance
};

// The agenda menu items whose windows list rows of the club.
const char* const AgendaMenus[] = {"mnuLide", "mnuOrganizace", "mnuOstatni", "mnuLetadla", "mnuBanka",
                                   "mnuPokladna", "mnuVnitrniPohyby", "mnuMotorova", "mnuPlachtarska",
                                   "mnuSkladoveDoklady", "mnuSkladoveZasoby", "mnuPara", "mnuParaUctenky"};

TAgendaAnswers RunAgendas(bool server)
{
    TAgendaAnswers out;
    vltest::TempDir tmp;
    engine::Engine& e = engine::Engine::Default();
    for (const char* d : {"Net", "Nastaveni", "data", "temp"}) QDir().mkpath(tmp.File(d));
    e.GetSession().SetNetDir(tmp.File("Net"));
    QString data = tmp.File("data"), temp = tmp.File("temp");
    if (server) {
        if (!vltest::UseNewPgDatabase("both")) return out;
        // Only the club's data and Temp move to the server; ClientSettings is opened from the
        // temporary folder in both runs.
        data = engine::ServerPath("both", "data/ROK.001");
        temp = engine::ServerPath("both", "Temp");
    }
    // the parachute receipts open only with the reduced VAT rate set (in "Volby")
    registry::SetLocation(tmp.File("registry"));
    TMainSettings().OpenSettingsKey(QStringLiteral("Options\\VATReport"), true)->WriteInteger(QStringLiteral("VATRateSmall"), 12);
    CreateTaskManagerTables(e.OpenDatabase("ClientSettings", tmp.File("Nastaveni")));
    TClubSize club{20, 5, 10, 1};
    club.BankDocuments = 40;
    club.CashDocuments = 30;
    club.InternalMovements = 10;
    // The test expects the motor and glider lists to add up to this number, so change both
    // together.
    club.Flights = 120;
    engine::Database& year = e.OpenDatabase("data", data);
    FillClub(year, club);
    CreateParaBookTables(year);
    CreateParaBillTables(year);
    e.OpenDatabase("Temp", temp);
    {
        // The braces end the data module and the cursor before the windows open on the same
        // database.
        TDM_Actual balances;
        balances.Engine = &e;
        balances.Run();
        engine::Cursor c = e.GetDatabase("data").Query("SELECT Indx, Stav_Akt FROM KontaOzn ORDER BY Indx");
        while (c.Next()) out.Balances.insert(c.Text(0), c.Text(1));
    }
    SetCurrentPeriodNumberHook([] { return 1; });
    TTaskManager tm;
    tm.SetDatabase("ClientSettings");
    tm.SetUserName("1");
    tm.SetActive(true);
    // The global pointer, the single-instance forms and the task dialogs now refer to this local
    // object, so the three are cleared below before it goes out of scope.
    TaskManager = &tm;
    SetSingeltonFormTaskManager(&tm);
    InstallTaskDialogs(&tm);
    {
        THlavni main;
        RegisterAccountAgendas(main);
        RegisterFlightCodeLists(main);
        RegisterFlightAgendas(main);
        RegisterStockAgendas(main);
        for (const char* menu : AgendaMenus) {
            // Windows of earlier menu items are not closed in this loop, so the snapshot is what
            // tells the window opened by this item from those.
            QSet<QWidget*> before;
            for (QWidget* w : QApplication::topLevelWidgets()) before.insert(w);
            QAction* item = main.MenuItem(QString::fromLatin1(menu));
            if (!item) { ADD_FAILURE() << menu; continue; }
            item->trigger();
            QApplication::processEvents();
            // The key is the menu item's name, such as mnuBanka. An item that shows no new data
            // window leaves no entry, which the test notices by the number of keys.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* v = qobject_cast<TDataView*>(w); v && v->isVisible() && !before.contains(w) && v->DataModule())
                    out.Rows.insert(QString::fromLatin1(menu), v->DataModule()->Q_Read->RecordCount());
        }
        FinishAgendaWindows();
    }
    InstallTaskDialogs(nullptr);
    SetSingeltonFormTaskManager(nullptr);
    TaskManager = nullptr;
    SetCurrentPeriodNumberHook({});
    // The next run opens the same aliases on the other storage, so they must be free again.
    for (const char* alias : {"data", "Temp", "ClientSettings"}) e.RemoveDatabase(alias);
    registry::SetLocation(QString());
    return out;
}

} // namespace

TEST(BothStorages, TheAgendasListTheSameRowsAndTheBalancesAgree)
{
    TRecordingPrompter prompts;
    const TAgendaAnswers file = RunAgendas(false);
    const TAgendaAnswers server = RunAgendas(true);
    if (server.Balances.isEmpty()) GTEST_SKIP() << "no PostgreSQL server for the tests";
    EXPECT_EQ(file.Rows.keys().size(), int(std::size(AgendaMenus))) << file.Rows.keys().join(',').toStdString();
    // The default of -1 keeps a window missing on the server apart from one that opened with 0
    // rows.
    for (auto it = file.Rows.cbegin(); it != file.Rows.cend(); ++it)
        EXPECT_EQ(server.Rows.value(it.key(), -1), it.value()) << it.key().toStdString();
    EXPECT_EQ(file.Rows.value("mnuMotorova") + file.Rows.value("mnuPlachtarska"), 120);
    EXPECT_EQ(server.Balances, file.Balances);
    EXPECT_TRUE(prompts.Texts.isEmpty()) << prompts.Texts.join('|').toStdString();
}
