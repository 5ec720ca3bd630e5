#include "core/Prompter.h"
#include "core/Settings.h"
#include "framework/TaskManager_DM.h"
#include "platform/engine/Engine.h"
#include "tools/statepurge/StatePurge_DM.h"
#include "platform/ui/CommandLine.h"
#include "platform/ui/Translations.h"
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// Smoke runs show no message box: the texts go to the error output.
class TStderrPrompter : public IPrompter {
public:
    void Message(TMsgKind, const QString& text) override { std::fprintf(stderr, "%s\n", qPrintable(text)); }
    bool AskYesNo(const QString& text) override
    {
        Message(TMsgKind::Information, text);
        return false;
    }
};

// A workstation folder with the settings tables, for a smoke run.
bool PrepareSmokeFolder(const QString& dir)
{
    if (!QDir().mkpath(QDir(dir).filePath("Priv")) || !QDir().mkpath(QDir(dir).filePath("Nastaveni")))
        return false;
    engine::Engine e;
    e.GetSession().SetNetDir(QDir(dir).filePath("Net"));
    CreateTaskManagerTables(e.OpenDatabase("ClientSettings", QDir(dir).filePath("Nastaveni")));
    return true;
}

// The program takes no options but the help.
int ReadCommandLine(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Smaže uložená rozložení oken této pracovní stanice."));
    return ParseProgramCommandLine(parser, arguments, QStringLiteral("StatePurge"), [](const QString&) { return false; });
}

} // namespace

int main(int argc, char* argv[])
{
    UseRuntimeDirWithoutSession();
    if (AsksForHelp(argc, argv)) {
        QCoreApplication core(argc, argv);
        return ReadCommandLine(QCoreApplication::arguments());
    }
    UseCzechSystemDates();
    QApplication app(argc, argv);
    QApplication::setApplicationName("StatePurge");
    if (const int code = ReadCommandLine(QCoreApplication::arguments()); code >= 0)
        return code;
    TMainSettings().ApplyFileSharing(); // who may read the files made from here on
    InstallCzechTranslations(app);
    QString programDir = QCoreApplication::applicationDirPath();
    TStderrPrompter quiet;
    QTemporaryDir smoke;
    if (qEnvironmentVariableIsSet("VOLARION_SMOKE")) {
        SetPrompter(&quiet);
        qunsetenv("VOLARION_WORKSTATION_DIR"); // the smoke folder is the workstation
        if (!smoke.isValid() || !PrepareSmokeFolder(smoke.path()))
            return 1;
        programDir = smoke.path();
    }
    const int rc = StatePurgeRun(programDir);
    SetPrompter(nullptr);
    return rc;
}
