#include "core/Settings.h"
#include "tools/lockpurge/LockPurge.h"
#include "platform/ui/CommandLine.h"
#include "tools/lockpurge/u_OptionParser.h"
#include "platform/ui/Translations.h"
#include <QApplication>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// The machine's data directory ("RootDataDir" of the machine settings).
QString RootDataDir()
{
    TMainSettings settings;
    settings.Init();
    return settings.GetRootDataDir();
}

// -I/--InfoOnly in any case, as the program's own parser takes it; the rest must be the help.
int ReadCommandLine(const QStringList& arguments)
{
    TOptionParser own(arguments.mid(1));
    own.AddOption(new TBoolOption('I', "InfoOnly", false, false));
    own.Parse();
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Smaže zbylé zámkové soubory dat."));
    parser.addOption(QCommandLineOption({QStringLiteral("I"), QStringLiteral("InfoOnly")},
                                        QStringLiteral("Soubory jen vypíše, nesmaže je.")));
    return ParseProgramCommandLine(parser, QStringList{arguments.value(0)} + own.Unused(), QStringLiteral("LockPurge"),
                                   [](const QString&) { return false; });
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
    QApplication::setApplicationName("LockPurge");
    if (const int code = ReadCommandLine(QCoreApplication::arguments()); code >= 0)
        return code;
    TMainSettings().ApplyFileSharing(); // who may read the files made from here on
    InstallCzechTranslations(app);
    QString programDir = QCoreApplication::applicationDirPath();
    // Smoke runs show no message box and search an empty folder of their own.
    QTemporaryDir smoke;
    if (qEnvironmentVariableIsSet("VOLARION_SMOKE")) {
        if (!smoke.isValid())
            return 1;
        programDir = smoke.path();
        LockPurgePrompter() = [](TLockPurgeBox, const QString& text) {
            std::fprintf(stderr, "%s\n", qPrintable(text));
            return false;
        };
    }
    return LockPurgeRun(QCoreApplication::arguments().mid(1), [&programDir] {
        return std::make_unique<TLockPurge>(RootDataDir(), programDir);
    });
}
