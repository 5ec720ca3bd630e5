// The main program's start-up on a new data set: login, status bar, rights, task manager.
#include "apps/volarion/VolarionApp.h"
#include "core/About_f.h"
#include "core/CellStatusBar.h"
#include "core/Databases.h"
#include "core/Singelton_DM.h"
#include "core/Dizizave_f.h"
#include "framework/NewDataSet.h"
#include "tests/support/AgendaRegistration.h"
#include "platform/engine/Engine.h"
#include "platform/registry/Registry.h"
#include "framework/u_TaskManager.h"
#include "platform/engine/TableDef.h"
#include "platform/ui/Prompter.h"
#include "tests/apps/AppTestSupport.h"
#include "tests/support/RecordingPrompter.h"
#include "tests/support/TestSupport.h"
#include <QAction>
#include <QDir>
#include <QDirIterator>
#include <QApplication>
#include <QPointer>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>
#include "platform/Clock.h"

using vltest::AnswerLogin;

TEST(Startup, LogsInOnANewDataSetAndShowsTheShell)
{
    vltest::TempDir tmp;
    vltest::NewClubDataSet(tmp);

    TVolarionApp app;
    AnswerLogin("Heslo-42");
    ASSERT_TRUE(app.Start({}));
    THlavni* w = app.Window();
    ASSERT_TRUE(w->isVisible());
    EXPECT_EQ(w->stbMain->PanelText(0), "Aeroklub Dolní Lhota");
    EXPECT_EQ(w->stbMain->PanelText(1), QString::number(Today().year()));
    EXPECT_EQ(w->stbMain->PanelText(3), "Správce");
    // The administrator may run the year closing (object -32).
    ASSERT_NE(w->MenuItem("mnuUzaverka"), nullptr);
    EXPECT_TRUE(w->MenuItem("mnuUzaverka")->isEnabled());
    // The year's tables of the agendas were made with the data set.
    EXPECT_TRUE(engine::Engine::Default().GetDatabase("data").TableExists("KontaOzn"));
    w->close();
}

// A shared module still registered when the program ends is freed, and the end says so.
TEST(Startup, ASharedModuleLeftAtTheEndIsFreedAndReported)
{
    vltest::TempDir tmp;
    vltest::NewClubDataSet(tmp);
    vltest::TRecordingPrompter prompts;
    SetPrompter(&prompts);
    QPointer<TDM_Singelton> left;
    {
        TVolarionApp app;
        AnswerLogin("Heslo-42");
        ASSERT_TRUE(app.Start({}));
        left = AcquireSingelton(TDM_Singelton::staticMetaObject, [](QObject* owner) { return new TDM_Singelton(owner); });
        prompts.Messages.clear();
        app.Window()->close();
    }
    EXPECT_TRUE(left.isNull());
    EXPECT_EQ(SingeltonCount(), 0);
    EXPECT_EQ(prompts.Messages, QStringList{"Některé objekty nebyly uvolněny"});
    SetPrompter(nullptr);
}

// "O aplikaci": the first line is the version stored with the central data, the second the
// workstation's own.
TEST(Startup, TheAboutBoxShowsTheStoredDataVersion)
{
    vltest::TempDir tmp;
    vltest::NewClubDataSet(tmp);
    TVolarionApp app;
    AnswerLogin("Heslo-42");
    ASSERT_TRUE(app.Start({}));
    const QString local = TDM_Version::GetAppVersion();
    // as the data stand after an update of the central data
    engine::Engine::Default().GetDatabase("Support").Exec(QStringLiteral("UPDATE Verze SET Verze = '9.7'"));
    QStringList lines;
    vltest::AnswerModal<TAboutBox>([&](TAboutBox& box) {
        for (int i = 0; i < box.Versions->count(); ++i) lines << box.Versions->item(i)->text();
        box.accept();
    });
    app.Window()->MenuItem("mnuOAplikaci")->trigger();
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[0].simplified(), QStringLiteral("Centrální data 9.7"));
    EXPECT_EQ(lines[1].simplified(), QStringLiteral("Místní aplikace %1").arg(local));
    app.Window()->close();
}

namespace {
// Lock files under a folder that a live process still holds.
QStringList HeldLockFiles(const QString& dir)
{
    QStringList held;
    QDirIterator it(dir, {"*.lck", "*.LCK"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        if (engine::LockFiles::IsHeld(f)) held << f;
    }
    return held;
}
} // namespace

// A second workstation: a folder the data-set tool never prepared gets its tables at the
// start; a start that fails after the login says so in Czech and ends with its locks given back.
TEST(Startup, ASecondWorkstationStartsAndAFailedStartReleasesItsLocks)
{
    vltest::TempDir tmp;
    registry::SetLocation(tmp.File("registry"));
    const QString data = tmp.File("Klub");
    vltest::RegisterAgendas();
    CreateDataDirectory(data, "Heslo-42");
    SetWorkstationDir(tmp.File("first"));
    PrepareWorkstation(GetWorkstationDir(), data, "Aeroklub Dolní Lhota");
    vltest::TRecordingPrompter prompts;
    SetPrompter(&prompts);

    SetWorkstationDir(tmp.File("second"));
    {
        TVolarionApp app;
        AnswerLogin("Heslo-42");
        ASSERT_TRUE(app.Start({})) << prompts.Messages.join('|').toStdString();
        EXPECT_TRUE(prompts.Messages.isEmpty()) << prompts.Messages.join('|').toStdString();
        engine::Database& ws = engine::Engine::Default().GetDatabase("ClientSettings");
        EXPECT_TRUE(ws.TableExists("TAGENDS"));
        EXPECT_TRUE(ws.TableExists("TTASKSTATES"));
        // an agenda opens and its layout is kept on this workstation
        app.Window()->MenuItem("mnuLide")->trigger();
        QApplication::processEvents();
        FinishAgendaWindows();
        engine::Cursor c = ws.Query("SELECT COUNT(*) FROM TTASKSTATES");
        ASSERT_TRUE(c.Next());
        EXPECT_GT(c.Int(0), 0);
        app.Window()->close();
    }
    EXPECT_TRUE(prompts.Messages.isEmpty()) << prompts.Messages.join('|').toStdString(); // nothing left registered

    // a workstation table the program cannot use: the start fails after the login
    SetWorkstationDir(tmp.File("third"));
    {
        engine::Engine e;
        e.GetSession().SetNetDir(QDir(data).filePath("Net"));
        QDir().mkpath(tmp.File("third/Nastaveni"));
        engine::TableDef broken;
        broken.Name = "TAGENDS";
        broken.Fields = {{"JINE", engine::FieldType::String, 10}};
        e.OpenDatabase("Broken", tmp.File("third/Nastaveni")).CreateTable(broken);
    }
    prompts.Messages.clear();
    {
        TVolarionApp app;
        AnswerLogin("Heslo-42");
        EXPECT_FALSE(app.Start({}));
        ASSERT_EQ(prompts.Messages.size(), 1);
        EXPECT_FALSE(prompts.Messages.first().contains("not found")) << prompts.Messages.first().toStdString();
    }
    EXPECT_EQ(HeldLockFiles(tmp.File("third")), QStringList());
    EXPECT_EQ(HeldLockFiles(data), QStringList());
    SetPrompter(nullptr);
}

