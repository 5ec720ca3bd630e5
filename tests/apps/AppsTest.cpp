#include "platform/engine/Engine.h"
#include "platform/engine/RunFolder.h"
#include "tests/support/TestSupport.h"
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <csignal>
#include <gtest/gtest.h>

namespace {

struct ProgramRun {
    int Code = -1;
    QString Out, Err;
};

ProgramRun RunProgram(const QString& name, const QStringList& args,
                      const QProcessEnvironment& env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(vltest::BinDir() + "/bin/" + name, args);
    p.closeWriteChannel();
    ProgramRun r;
    if (p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit)
        r.Code = p.exitCode();
    r.Out = QString::fromUtf8(p.readAllStandardOutput());
    r.Err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

} // namespace

// The three programs start and end cleanly, with no warning of Qt's in a shell without a
// login session.
TEST(Apps, ProgramsStartAndEnd)
{
    vltest::TempDir tmp;
    QProcessEnvironment env = vltest::ProgramEnvironment(tmp, "1");
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    const struct {
        const char* Name;
        QStringList Args;
    } programs[] = {{"Volarion", {}}, {"LockPurge", {"-I"}}, {"LockPurge", {"--infoonly"}}, {"StatePurge", {}}};
    for (const auto& program : programs) {
        SCOPED_TRACE(program.Name);
        const ProgramRun r = RunProgram(program.Name, program.Args, env);
        EXPECT_EQ(r.Code, 0) << qPrintable(r.Err);
        EXPECT_FALSE(r.Err.contains("QStandardPaths")) << qPrintable(r.Err);
    }
}

// Every program answers its help, without a screen and without a login session, and refuses
// what it does not take in Czech with exit code 2, before it shows anything.
TEST(Apps, EveryProgramAnswersHelpAndRefusesUnknownOptions)
{
    vltest::TempDir tmp;
    QProcessEnvironment bare = vltest::ProgramEnvironment(tmp, "1");
    bare.remove(QStringLiteral("QT_QPA_PLATFORM"));
    bare.remove(QStringLiteral("DISPLAY"));
    bare.remove(QStringLiteral("WAYLAND_DISPLAY"));
    bare.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    for (const char* name : {"Volarion", "LockPurge", "StatePurge", "VolarionData"}) {
        SCOPED_TRACE(name);
        for (const char* help : {"--help", "-h"}) {
            const ProgramRun r = RunProgram(name, {help}, bare);
            EXPECT_EQ(r.Code, 0) << help << qPrintable(r.Err);
            EXPECT_TRUE(r.Out.contains("Použití:")) << qPrintable(r.Out);
            EXPECT_TRUE(r.Out.contains("Vypíše tuto nápovědu.")) << qPrintable(r.Out);
            EXPECT_TRUE(r.Err.isEmpty()) << qPrintable(r.Err);
        }
    }
    EXPECT_TRUE(RunProgram("Volarion", {"-h"}, bare).Out.contains("data=<adresář>"));
    EXPECT_TRUE(RunProgram("LockPurge", {"-h"}, bare).Out.contains("--InfoOnly"));

    const QProcessEnvironment env = vltest::ProgramEnvironment(tmp, "1");
    const struct {
        const char* Name;
        QStringList Args;
        const char* Says;
    } refused[] = {
        {"Volarion", {"--bogus"}, "Neznámá volba --bogus."},
        {"Volarion", {"-x"}, "Neznámá volba -x."},
        {"Volarion", {"data=/tmp/x", "dat=/tmp/y"}, "Neznámý argument dat=/tmp/y."},
        {"LockPurge", {"-I", "--all"}, "Neznámá volba --all."},
        {"LockPurge", {"InfoOnly"}, "Neznámý argument InfoOnly."},
        {"StatePurge", {"--force"}, "Neznámá volba --force."},
        {"StatePurge", {"Priv"}, "Neznámý argument Priv."},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.Name);
        const ProgramRun r = RunProgram(c.Name, c.Args, env);
        EXPECT_EQ(r.Code, 2) << qPrintable(c.Args.join(' '));
        EXPECT_TRUE(r.Err.contains(QString::fromUtf8(c.Says))) << qPrintable(r.Err);
        EXPECT_TRUE(r.Err.contains(QStringLiteral("%1 --help vypíše volby.").arg(c.Name))) << qPrintable(r.Err);
    }
}

// A logout or kill (SIGTERM) and Ctrl+C (SIGINT) end the program as its close does: a normal
// exit that gives its session's lock back; the start removed what a dead run had left in the
// temporary folder.
TEST(Apps, ATerminatedProgramEndsAsItsCloseDoes)
{
    for (const int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig);
        vltest::TempDir tmp;
        QProcessEnvironment env = vltest::ProgramEnvironment(tmp, "1");
        env.remove(QStringLiteral("VOLARION_SMOKE"));
        const QString temp = tmp.File("tmp");
        ASSERT_TRUE(QDir().mkpath(temp));
        env.insert(QStringLiteral("TMPDIR"), temp);
        // what a killed run left: its marker, its lock held by nobody
        const QString dead = QDir(temp).filePath("Volarion-Ab12Cd");
        ASSERT_TRUE(QDir().mkpath(dead));
        {
            QFile marker(QDir(dead).filePath(engine::RunFolder::MarkerName));
            ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
            marker.write("Dočasná složka programu Volarion. Program ji smaže, až ji nebude potřebovat.\n");
        }
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(vltest::BinDir() + "/bin/Volarion", {});
        ASSERT_TRUE(p.waitForStarted(20000));
        // the first configuration's window is up once the private directory is held
        QString privateLock;
        for (int i = 0; i < 400 && privateLock.isEmpty(); ++i) {
            QDirIterator it(tmp.File("workstation"), {"PDOXUSRS.LCK"}, QDir::Files, QDirIterator::Subdirectories);
            if (it.hasNext())
                privateLock = it.next();
            else
                p.waitForFinished(50);
        }
        ASSERT_FALSE(privateLock.isEmpty()) << qPrintable(QString::fromUtf8(p.readAllStandardError()));
        EXPECT_FALSE(QFileInfo::exists(dead));
        ::kill(pid_t(p.processId()), sig);
        ASSERT_TRUE(p.waitForFinished(20000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_FALSE(engine::LockFiles::IsHeld(privateLock));
        EXPECT_TRUE(QDir(temp).entryList({"Volarion-*"}, QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
    }
}
