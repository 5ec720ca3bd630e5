#include "framework/TaskManager_DM.h"
#include "platform/engine/Engine.h"
#include "tests/core/shell/ShellTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tools/statepurge/StatePurge_DM.h"
#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <gtest/gtest.h>
#include <cstdio>

namespace {

class StatePurgeTest : public ::testing::Test {
protected:
    // The utility's own rule for its folders: no folder set by the environment.
    vltest::ScopedEnv NoWorkstationSetting{"VOLARION_WORKSTATION_DIR", QString()};
    vltest::TempDir Tmp;
    TRecordingPrompter Prompts;

    QString Program() const { return Tmp.Path(); }
    QString Workstation = Tmp.Path();
    // A workstation folder: Priv, and Nastaveni with layouts of two users.
    void MakeWorkstation(bool withPriv = true, int states = 3)
    {
        if (withPriv)
            QDir().mkpath(Workstation + "/Priv");
        QDir().mkpath(Workstation + "/Nastaveni");
        engine::Engine e;
        e.GetSession().SetNetDir(Tmp.File("Net"));
        engine::Database& db = e.OpenDatabase("ClientSettings", Workstation + "/Nastaveni");
        CreateTaskManagerTables(db);
        db.InsertRow("TTASKS", {"NAME", "AGENDA_ID", "IS_DEFAULT", "USERNAME"}, {"[Základní]", 5, 1, "1"});
        db.InsertRow("TTASKS", {"NAME", "AGENDA_ID", "IS_DEFAULT", "USERNAME"}, {"[Základní]", 5, 1, "2"});
        for (int i = 0; i < states; ++i)
            db.InsertRow("TTASKSTATES", {"TASK_ID", "RES_TYPE", "RESDATA"}, {1 + i % 2, QString("TOkno%1").arg(i), QByteArray("x")});
    }
    int States()
    {
        engine::Engine e;
        e.GetSession().SetNetDir(Tmp.File("Net"));
        engine::Cursor c = e.OpenDatabase("ClientSettings", Workstation + "/Nastaveni").Query("SELECT COUNT(*) FROM TTASKSTATES");
        return c.Next() ? int(c.Int(0)) : -1;
    }
    QString Success() const { return QStringLiteral("Smazání vzhledu formulářů proběhlo úspěšně"); }
};

} // namespace

TEST_F(StatePurgeTest, DeletesEveryLayoutOfEveryUserAndReportsSuccess)
{
    MakeWorkstation();
    ASSERT_EQ(States(), 3);
    EXPECT_EQ(StatePurgeRun(Program()), 0);
    EXPECT_EQ(States(), 0);
    ASSERT_EQ(Prompts.Texts, QStringList{Success()});
    EXPECT_EQ(Prompts.Kinds[0], TMsgKind::Information);
    EXPECT_FALSE(engine::Engine::Default().IsStarted()); // the starter shut the engine down
    // An empty table: the same success.
    EXPECT_EQ(StatePurgeRun(Program()), 0);
    EXPECT_EQ(Prompts.Texts, QStringList({Success(), Success()}));
}

TEST_F(StatePurgeTest, FailuresAreShownAndNothingIsDeleted)
{
    // No private folder.
    MakeWorkstation(false);
    EXPECT_EQ(StatePurgeRun(Program()), 1);
    EXPECT_EQ(States(), 3);
    ASSERT_EQ(Prompts.Texts.size(), 1);
    EXPECT_EQ(Prompts.Kinds[0], TMsgKind::Error);
    EXPECT_TRUE(Prompts.Texts[0].contains("Priv")) << Prompts.Texts[0].toStdString();

    // No settings table.
    vltest::TempDir bare;
    QDir().mkpath(bare.File("Priv"));
    QDir().mkpath(bare.File("Nastaveni"));
    EXPECT_EQ(StatePurgeRun(bare.Path()), 1);
    EXPECT_EQ(Prompts.Texts.size(), 2);
    EXPECT_TRUE(Prompts.Texts[1].contains("TTaskStates")) << Prompts.Texts[1].toStdString();
    EXPECT_FALSE(Prompts.Texts.contains(Success()));
    EXPECT_FALSE(engine::Engine::Default().IsStarted());
}

// A program folder the program cannot write to: its layouts live in the user's data folder,
// and the utility empties them there.
TEST_F(StatePurgeTest, ProgramFolderNotWritableUsesTheUsersDataFolder)
{
    const vltest::ScopedEnv share("XDG_DATA_HOME", Tmp.File("share"));
    Workstation = Tmp.File("share/Volarion");
    MakeWorkstation();
    const QString program = Tmp.File("read-only-bin"); // not there, so not writable
    EXPECT_EQ(StatePurgeRun(program), 0) << Prompts.Texts.join('|').toStdString();
    EXPECT_EQ(States(), 0);
}

TEST_F(StatePurgeTest, TableInUseByARunningProgramIsLeftAlone)
{
    MakeWorkstation();
    // The running program: the task manager's tables in use.
    engine::Engine running;
    running.GetSession().SetNetDir(QDir::temp().filePath("VLNet"));
    engine::Database& db = running.OpenDatabase("ClientSettings", Tmp.File("Nastaveni"));
    const int use = db.UseTable("TTASKSTATES");

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VL_STATEPURGE_CHILD", Program());
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=StatePurgeChild.Run"});
    ASSERT_TRUE(child.waitForFinished(30000));
    const QString out = QString::fromUtf8(child.readAllStandardOutput());
    EXPECT_TRUE(out.contains("RC=1")) << out.toStdString();
    EXPECT_TRUE(out.contains("Jedna z tabulek je obsazena jiným uživatelem")) << out.toStdString();
    EXPECT_FALSE(out.contains(Success()));
    db.ReleaseTable(use);
    EXPECT_EQ(States(), 3);
}

// The utility run in a process of its own (for the test above).
TEST(StatePurgeChild, Run)
{
    const QString dir = qEnvironmentVariable("VL_STATEPURGE_CHILD");
    if (dir.isEmpty())
        GTEST_SKIP();
    const vltest::ScopedEnv noWorkstationSetting("VOLARION_WORKSTATION_DIR", QString()); // as in the test above
    TRecordingPrompter prompts;
    const int rc = StatePurgeRun(dir);
    std::printf("RC=%d\n%s\n", rc, qPrintable(prompts.Texts.join('\n')));
    std::fflush(stdout);
}
