// The change of year in the running program: the windows open at the time show the year
// switched to.
#include "apps/volarion/VolarionApp.h"
#include "core/Dizizave_f.h"
#include "core/Term_DM.h"
#include "framework/DataView_f.h"
#include "framework/Read_DM.h"
#include "framework/u_TFilterQuery.h"
#include "framework/u_TaskManager.h"
#include "maintenance/AccountYear_f.h"
#include "maintenance/u_DBOperations.h"
#include "platform/engine/Engine.h"
#include "platform/ui/Prompter.h"
#include "tests/apps/AppTestSupport.h"
#include "maintenance/demo/DemoClub.h"
#include "tests/support/RecordingPrompter.h"
#include "tests/support/TestSupport.h"
#include <QAction>
#include <QListWidget>
#include <gtest/gtest.h>

using vltest::AnswerLogin;
using vltest::AnswerModal;

// Runs the real application on a fresh data set and keeps the persons window open through a year
// closing, a switch back and a switch forward. One reference to the "data" database serves
// throughout, so a query through it meets whichever year is current at that moment. Each year gets
// its own opening balance for person 001, and after every step the test compares what the window's
// query holds with the balance of the current year.
TEST(ChangeOfYear, TheOpenPersonsWindowShowsTheOpeningBalancesOfTheYearSwitchedTo)
{
    vltest::TempDir tmp;
    vltest::NewClubDataSet(tmp);
    vltest::TRecordingPrompter prompts;
    SetPrompter(&prompts);

    TVolarionApp app;
    // Queued before Start, because the login dialog is modal and the timer can answer it only from
    // inside that dialog's event loop.
    AnswerLogin("Heslo-42");
    ASSERT_TRUE(app.Start({}));
    THlavni* w = app.Window();
    engine::Database& year = engine::Engine::Default().GetDatabase("data");
    TClubSize club{3, 1, 1, 1};
    club.Stocks = 1;
    club.Supplies = 3;
    FillClub(year, club.NoFleet());
    const QString first = DM_Term->GetCurrentTerm().GetName();
    // Balances are stored as whole numbers scaled by 10000, so 11110000 is read back as 1111.0.
    year.Exec("UPDATE KontaOzn SET Stav_Poc = 11110000 WHERE Indx = '001'");
    // Reads the open window's own query, not the database, so a window left on old rows is
    // noticed. The negative results cannot pass for a planted balance: -1 means no visible window,
    // -2 no person 001.
    const auto shownOpening = [] {
        auto* view = qobject_cast<TDataView*>(OpenAgendaWindowOf(1));
        if (!view || !view->isVisible()) return -1.0;
        TFilterQuery& q = *view->DataModule()->Q_Read;
        return q.Locate("Indx", QStringLiteral("001")) ? q.FieldByName("Stav_Poc").AsFloat() : -2.0;
    };
    w->MenuItem("mnuLide")->trigger();
    QApplication::processEvents();
    EXPECT_EQ(shownOpening(), 1111.0);

    // the closing with the window open: it stays open on the new year
    {
        TDBOperations ops;
        ops.CloseYear(OpenYearData(), QString::number(first.toInt() + 1), nullptr);
    }
    ASSERT_EQ(DM_Term->GetCurrentTerm().GetNumber(), 2);
    engine::Cursor carried = year.Query("SELECT Stav_Poc FROM KontaOzn WHERE Indx = '001'");
    ASSERT_TRUE(carried.Next());
    EXPECT_EQ(shownOpening(), carried.Value(0).toLongLong() / 10000.0);
    // A balance unlike the first year's 1111 tells the two years apart after each switch below.
    year.Exec("UPDATE KontaOzn SET Stav_Poc = 22220000 WHERE Indx = '001'");

    // "Změna roku" back to the first year while the window stays open
    AnswerModal<TfrmChangeYear>([](TfrmChangeYear& dlg) {
        dlg.lstYears->setCurrentRow(0);
        dlg.btnOK->click();
    });
    w->MenuItem("mnuZmenaRoku")->trigger();
    QApplication::processEvents();
    ASSERT_EQ(DM_Term->GetCurrentTerm().GetName(), first);
    EXPECT_EQ(shownOpening(), 1111.0);
    // and forward again, carrying nothing over
    AnswerModal<TfrmChangeYear>([](TfrmChangeYear& dlg) {
        // Accepts the transfer options without showing them or changing any. The 2222 planted in
        // the second year must survive the switch.
        dlg.ShowOptions = [](TfrmTransferOptions&) { return int(QDialog::Accepted); };
        dlg.lstYears->setCurrentRow(1);
        dlg.btnOK->click();
    });
    w->MenuItem("mnuZmenaRoku")->trigger();
    QApplication::processEvents();
    EXPECT_EQ(shownOpening(), 2222.0);
    EXPECT_TRUE(prompts.Messages.isEmpty()) << prompts.Messages.join('|').toStdString();
    w->close();
    // The prompter is a local of this test, so the global pointer is cleared before it goes out of
    // scope.
    SetPrompter(nullptr);
}
