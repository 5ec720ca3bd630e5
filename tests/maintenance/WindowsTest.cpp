// The windows of the data maintenance as the user works them.
#include "core/Konstanty.h"
#include "framework/EditControls.h"
#include "maintenance/BackupAndRestore_f.h"
#include "maintenance/DBFixer_f.h"
#include "maintenance/MaintenanceMenu.h"
#include "maintenance/NewYear_f.h"
#include "maintenance/YearCloseTexts.h"
#include "maintenance/Survey_u.h"
#include "maintenance/dbFixer_u.h"
#include "maintenance/logger_u.h"
#include "maintenance/u_ApplEventsLog.h"
#include "tests/maintenance/MaintenanceFixture.h"
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTableWidget>
#include "platform/Clock.h"

// Works the maintenance windows by clicking their buttons and reading back labels, grids and
// messages. Prompts takes the place of the message boxes: it records notices in Texts and
// questions in Questions, and replies with Answer. The notices pile up, so a test clears them
// before a step whose messages it compares as a whole. What the windows do is then checked in the
// data, the archive file or the log.
TEST_F(MaintenanceTest, BackupWindowProposesAFileAndShowsTheLastBackup)
{
    TfrmBackUpAndRestore w;
    EXPECT_EQ(w.windowTitle(), "Zálohování/Obnova");
    w.show();
    EXPECT_EQ(w.bedtFileName->Text(), QDir::toNativeSeparators(GetWorkstationDir() + "/Záloha.zip"));
    EXPECT_EQ(w.lblLastArchiveDate->text(), "Neznámé");

    w.bedtFileName->SetText("");
    w.btnBackup->click();
    // One message in the list means that the empty name stopped the backup before the warning
    // about other users, which otherwise comes first.
    EXPECT_EQ(Prompts.Texts, QStringList{Format(SFieldRequired, "Soubor se zálohou")});

    Prompts.Texts.clear();
    const QString file = Tmp.File("klub.zip");
    w.bedtFileName->SetText(file);
    w.btnBackup->click();
    EXPECT_EQ(Prompts.Texts, QStringList({QString::fromUtf8(SOthersMustNotWork), QString::fromUtf8(SBackupDone)}));
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_EQ(w.lblLastArchiveDate->text(), Today().toString("d.M.yyyy"));

    // "No" to the question restores nothing.
    Prompts.Texts.clear();
    Prompts.Answer = false;
    // KontaOzn is emptied last, because an account that rows of other tables still refer to cannot
    // be deleted.
    for (const char* t : {"Clenstvi", "Prukazy", "Kvalifik", "Odborn", "Prezkous", "Lide", "Organizace", "KontaOzn"})
        Year().Exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
    w.btnRestore->click();
    EXPECT_EQ(Prompts.Questions, QStringList{QString::fromUtf8(SRestoreQuestion)});
    // Still empty after "No"; the same button brings back all 50 accounts once the answer is
    // "Yes".
    EXPECT_EQ(Count(Year(), "KontaOzn"), 0);
    Prompts.Answer = true;
    w.btnRestore->click();
    EXPECT_EQ(Prompts.Texts.last(), QString::fromUtf8(SRestoreDone));
    EXPECT_EQ(Count(Year(), "KontaOzn"), 50);
}

TEST_F(MaintenanceTest, BackupWindowNeedsTheTemporaryDirectory)
{
    // The setting is cleared before the window is made, since the constructor itself is expected
    // to throw.
    SetComponentValue("BackUp", "TempDir", "");
    try {
        TfrmBackUpAndRestore w;
        ADD_FAILURE() << "made without a temporary directory";
    } catch (const std::exception& e) {
        EXPECT_EQ(ErrorText(e), QString::fromUtf8(STempDirNotSet));
    }
}

TEST_F(MaintenanceTest, FixerWindowWorksOnTheChosenTables)
{
    SetComponentValue("DBFixer", "fullLogging", "Yes");
    TfrmDBFixer w;
    w.AddDirectory(YearDir(1), "ROK.001", 0);
    w.AddDirectory(SupportDir(), "Podpora", 1);
    w.show();
    ASSERT_EQ(w.tsSurvey->count(), 2);
    const QString first = w.grdTables->item(0, 1)->text();
    EXPECT_EQ(w.grdTables->item(0, 0)->text(), "1");
    EXPECT_EQ(w.lblPath->text(), "Cesta : " + QDir::toNativeSeparators(QDir(YearDir(1)).filePath(first)));
    // Nothing has been selected by hand yet, so the scope must already name the first table: the
    // kind of scope, the group, then the tables.
    EXPECT_EQ(w.ScopeParams(), QStringList({"workingDB", "ROK.001", first})) << "row 1 right after the tab change";

    w.tsSurvey->setCurrentIndex(1);
    EXPECT_EQ(w.grdTables->rowCount(), GetSurvey()->FindGroup("Podpora")->Count());
    w.grdTables->selectRow(0);
    // Select adds to the selection where selectRow replaces it, so rows 0 and 2 are chosen and row
    // 1 between them is not.
    w.grdTables->selectionModel()->select(w.grdTables->model()->index(2, 0),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    const QStringList chosen = {w.grdTables->item(0, 1)->text(), w.grdTables->item(2, 1)->text()};
    EXPECT_EQ(w.ScopeParams(), QStringList({"workingDB", "Podpora"}) + chosen);

    w.btnVerify->click();
    EXPECT_EQ(w.lblMsg->text(), QString::fromUtf8(SFixerVerifiedAll));
    EXPECT_TRUE(w.lblPath->text().startsWith("Cesta : ")) << "the path label is back";
    int checked = 0;
    for (const TLogEntry& e : ReadLogFile(TDBFixer::LogFile()))
        checked += e.Text.endsWith("je bez chyb.");
    EXPECT_EQ(checked, 2);

    // The wider scopes ignore the rows still selected in the grid and pass no group or table
    // names.
    w.rbAllYears->setChecked(true);
    EXPECT_EQ(w.ScopeParams(), QStringList{"allYears"});
    w.rbAllDB->setChecked(true);
    EXPECT_EQ(w.ScopeParams(), QStringList{"allDB"});
    w.close();
}

// "Uzávěrka" asks before it closes the year and says when it is done; declined, nothing runs;
// a failed closing reports no success.
TEST_F(MaintenanceTest, YearClosingAsksFirstAndSaysWhenDone)
{
    int runs = 0;
    Prompts.Answer = false;
    // Declining returns false without calling the function given, and only the question is
    // recorded, with the year put into its text.
    EXPECT_FALSE(ConfirmAndCloseYear("2027", [&] { ++runs; }));
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(Prompts.Questions, QStringList{QString::fromUtf8(SYearClosingQuestion).arg("2027")});
    EXPECT_TRUE(Prompts.Texts.isEmpty());

    Prompts.Answer = true;
    EXPECT_TRUE(ConfirmAndCloseYear("2027", [&] { ++runs; }));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(Prompts.Texts, QStringList{QString::fromUtf8(SYearClosingDone).arg("2027")});

    Prompts.Texts.clear();
    // The exception passes through to the caller. The notice of the successful run was cleared
    // just before, so an empty list proves that no second one was shown.
    EXPECT_THROW(ConfirmAndCloseYear("2027", [] { throw Exception("Chyba"); }), Exception);
    EXPECT_TRUE(Prompts.Texts.isEmpty());

    // the new-year dialog speaks Czech
    TfrmNewYear dialog;
    EXPECT_EQ(dialog.findChild<QPushButton*>("btnCancel")->text(), "Storno");
}
