// The data-set tool's command line: its Czech help and its refusals of what it cannot use.
#include "tests/support/TestSupport.h"
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

namespace {

// Runs the data-set tool as a separate process and judges it by its exit code and its two output
// streams, kept apart here so that help is looked for in standard output and refusals in standard
// error. Each test passes its arguments through one helper, which builds the environment from the
// test's temporary directory. The refusal cases share one target directory that must still be
// absent after every run.
struct ToolRun {
    int Code = -1;
    QString Out, Err;
};

ToolRun DataSetTool(const vltest::TempDir& tmp, const QStringList& args)
{
    QProcess p;
    QProcessEnvironment env = vltest::ProgramEnvironment(tmp, QString());
    env.remove(QStringLiteral("VOLARION_SMOKE"));
    p.setProcessEnvironment(env);
    p.start(vltest::BinDir() + "/bin/VolarionData", args);
    // Closes standard input, so a tool that reads it meets the end of input and does not wait for
    // the time limit.
    p.closeWriteChannel();
    ToolRun r;
    // A timeout or a crash leaves Code at -1, which matches neither the 0 of success nor the 2 of
    // a refusal.
    if (p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit)
        r.Code = p.exitCode();
    r.Out = QString::fromUtf8(p.readAllStandardOutput());
    r.Err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

TEST(DataSetToolOptions, HelpListsEveryOptionInCzech)
{
    vltest::TempDir tmp;
    const ToolRun r = DataSetTool(tmp, {"--help"});
    ASSERT_EQ(r.Code, 0) << qPrintable(r.Err);
    for (const char* option : {"--demo", "--password", "--organisation", "--group-shared", "--server", "--migrate", "--join",
                               "--user", "--sslmode"})
        EXPECT_TRUE(r.Out.contains(option)) << option;
    EXPECT_TRUE(r.Out.contains("Použití:")) << qPrintable(r.Out);
    EXPECT_TRUE(r.Out.contains("Vytvoří nový datový adresář")) << qPrintable(r.Out);
    // "Displays" begins Qt's built-in English description of the help option, so finding it would
    // mean that text was left untranslated.
    EXPECT_FALSE(r.Out.contains("Displays")) << qPrintable(r.Out);
}

// A command line the tool cannot use ends with exit code 2 and a Czech sentence, and makes
// nothing.
TEST(DataSetToolOptions, RefusesWhatItCannotUseAndMakesNothing)
{
    vltest::TempDir tmp;
    // Only a path: the test never creates it, so its existence later can come only from the tool.
    // In the first case it stands before the unknown option, which catches a tool that acts before
    // it has read the whole line.
    const QString dir = tmp.File("Klub");
    const struct {
        const char* What;
        QStringList Args;
        // A fragment that standard error must contain, not the whole message.
        const char* Says;
    } cases[] = {
        {"unknown option", {dir, "--hesla", "x"}, "Neznámá volba --hesla."},
        {"no value", {dir, "--password"}, "Volba --password potřebuje hodnotu."},
        {"no directory", {"--password", "x"}, "Zadejte datový adresář"},
        {"two directories", {dir, tmp.File("Druhy")}, "Zadejte jen jeden datový adresář."},
        {"migrate without target", {"--migrate", dir}, "Volba --migrate potřebuje adresář ODKUD i KAM."},
        {"two modes", {"--demo", dir, "--join", "/tmp/x/db"}, "nelze zadat spolu"},
        {"join with a directory", {"--join", "/tmp/x/db", dir}, "Volba --join nebere adresář."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const ToolRun r = DataSetTool(tmp, c.Args);
        EXPECT_EQ(r.Code, 2);
        EXPECT_TRUE(r.Err.contains(QString::fromUtf8(c.Says))) << qPrintable(r.Err);
        EXPECT_TRUE(r.Err.contains("--help")) << qPrintable(r.Err);
        EXPECT_FALSE(QDir(dir).exists());
    }
}

} // namespace
