// The data-set tool with a server, as a club sets up several computers: a new data set on the
// server, a folder's data set moved there, a second computer joining. Each "computer" is the
// tool run with a registry and a workstation folder of its own.
#include "tests/support/PgTest.h"
#include "tests/support/TestSupport.h"
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Plays several computers against one PostgreSQL server by running the data-set tool with
// different registry and workstation paths. The fixture finds the server's socket folder before
// each test, and the tests build database addresses from it. What the computers share is the
// database on the server; what sets them apart is the machine settings the tool writes under each
// registry path. A test therefore checks the exit code, the Czech output and whether those
// settings now name the server.
struct Computer {
    QString Registry;
    QString Workstation;
};

class DataSetTool : public ::testing::Test {
protected:
    vltest::TempDir Tmp;
    QString Socket;

    void SetUp() override
    {
        QString error;
        Socket = vltest::PgServerFolder(&error);
        // A fatal failure here keeps the test body from running, so the tests can rely on Socket
        // being filled.
        ASSERT_FALSE(Socket.isEmpty()) << qPrintable(error);
    }
    // Only composes the two paths and creates nothing on disk.
    Computer NewComputer(const QString& name) { return {Tmp.File(name + "/registry"), Tmp.File(name + "/workstation")}; }
    QString Server(const QString& database) const { return Socket + "/" + database; }
    static QString UniqueDatabase()
    {
        // The process id keeps test processes running side by side apart, and the counter
        // separates calls within one process: in process 4711 the first two names are ds_4711_1
        // and ds_4711_2.
        static int n = 0;
        return QString("ds_%1_%2").arg(::getpid()).arg(++n);
    }

    // The exit code and everything the tool wrote.
    static std::pair<int, QString> Tool(const Computer& c, const QStringList& args)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // These two variables are what makes a run a particular computer; the rest of the
        // environment is the same for all of them.
        env.insert("VOLARION_REGISTRY_DIR", c.Registry);
        env.insert("VOLARION_WORKSTATION_DIR", c.Workstation);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p.setProcessEnvironment(env);
        p.start(vltest::BinDir() + "/bin/VolarionData", args);
        p.closeWriteChannel();
        const bool ended = p.waitForFinished(300000);
        // Standard error is appended after standard output, so the text does not show the order in
        // which the two were written.
        const QString out = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
        // A run that timed out or crashed gives -1, distinct from the tool's own exit codes.
        return {ended && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, out};
    }
    // Whether the computer's machine settings name the server's data directory.
    static bool PointsAtServer(const Computer& c)
    {
        QFile f(c.Registry + "/machine.reg");
        // A settings file that is missing or cannot be opened counts as not pointing at the
        // server, so the check also works for a computer the tool has never set up.
        return f.open(QIODevice::ReadOnly) && f.readAll().contains("pg:server");
    }
};

TEST_F(DataSetTool, NewServerDataSetAndASecondComputerJoiningIt)
{
    // Only a name so far: the first run must create the database itself, as its message confirms.
    const QString db = UniqueDatabase();
    const Computer first = NewComputer("prvni"), second = NewComputer("druhy");
    auto [made, madeOut] = Tool(first, {"--server", Server(db), "--user", "postgres", "--password", "Heslo.123"});
    ASSERT_EQ(made, 0) << qPrintable(madeOut);
    EXPECT_TRUE(madeOut.contains(QString("Databáze %1 na serveru byla vytvořena").arg(db))) << qPrintable(madeOut);
    EXPECT_TRUE(PointsAtServer(first));

    // The same command again would make a second data set: it says how to join instead.
    auto [again, againOut] = Tool(second, {"--server", Server(db), "--user", "postgres"});
    // A command line that is well formed but cannot be carried out ends with 1, while one the tool
    // cannot use ends with 2.
    EXPECT_EQ(again, 1);
    EXPECT_TRUE(againOut.contains("již obsahuje data")) << qPrintable(againOut);
    EXPECT_TRUE(againOut.contains("--join")) << qPrintable(againOut);

    auto [joined, joinedOut] = Tool(second, {"--join", Server(db), "--user", "postgres"});
    ASSERT_EQ(joined, 0) << qPrintable(joinedOut);
    EXPECT_TRUE(joinedOut.contains("Tento počítač pracuje s daty na serveru")) << qPrintable(joinedOut);
    EXPECT_TRUE(PointsAtServer(second));

    // A socket folder takes a port as a host does.
    const Computer third = NewComputer("treti");
    // The port follows the folder and precedes the database, as in /folder:5432/ds_4711_1. It is
    // the same database the first two computers use.
    auto [withPort, withPortOut] = Tool(third, {"--join", Socket + ":5432/" + db, "--user", "postgres"});
    ASSERT_EQ(withPort, 0) << qPrintable(withPortOut);
    EXPECT_TRUE(PointsAtServer(third));
}

TEST_F(DataSetTool, FolderDataSetMovedToAServerAndThisComputerPointedThere)
{
    const QString db = UniqueDatabase();
    const Computer club = NewComputer("klub"), other = NewComputer("jiny");
    auto [made, madeOut] = Tool(club, {Tmp.File("Klub"), "--password", "Heslo.123"});
    ASSERT_EQ(made, 0) << qPrintable(madeOut);
    // Establishes that a folder data set leaves the settings off the server, so the same check
    // after the move shows that the move changed them.
    EXPECT_FALSE(PointsAtServer(club));

    // The two values after --migrate are the source and the target; pg:server stands for the
    // target directory and --server says where that is.
    auto [moved, movedOut] = Tool(club, {"--migrate", Tmp.File("Klub"), "pg:server", "--server", Server(db), "--user", "postgres"});
    ASSERT_EQ(moved, 0) << qPrintable(movedOut);
    EXPECT_TRUE(movedOut.contains("byla vytvořena")) << qPrintable(movedOut);
    EXPECT_TRUE(movedOut.contains("Zkopírováno řádků")) << qPrintable(movedOut);
    EXPECT_TRUE(PointsAtServer(club));

    // A computer that took no part in the move can join only if the data set really is on the
    // server, since joining a database without data is refused.
    auto [joined, joinedOut] = Tool(other, {"--join", Server(db), "--user", "postgres"});
    EXPECT_EQ(joined, 0) << qPrintable(joinedOut);
}

TEST_F(DataSetTool, JoiningSaysWhyItCannot)
{
    // This database exists but holds no data set. Two cases below use it and differ only in the
    // user, so the missing role and the missing data are told apart.
    const QString empty = vltest::NewPgDatabase();
    struct Case {
        const char* What;
        QStringList Args;
        QString Says;
    } cases[] = {
        {"no database", {"--join", Server("neni_tu"), "--user", "postgres"}, "databáze neni_tu na serveru neexistuje"},
        {"no role", {"--join", Server(empty), "--user", "nikdo"}, "uživatel nikdo na serveru neexistuje"},
        {"no data", {"--join", Server(empty), "--user", "postgres"}, "neobsahuje data Volarionu"},
        {"no server", {"--join", Tmp.File("nic") + "/db", "--user", "postgres"}, "není dostupný"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // A fresh computer for each case, so settings written by one run cannot affect the check
        // of the next.
        const Computer pc = NewComputer(c.What);
        auto [code, out] = Tool(pc, c.Args);
        EXPECT_EQ(code, 1);
        EXPECT_TRUE(out.contains(c.Says)) << qPrintable(out);
        // A failed join must leave the machine settings without the server.
        EXPECT_FALSE(PointsAtServer(pc));
    }
}

} // namespace
