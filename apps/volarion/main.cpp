#include "apps/volarion/VolarionApp.h"
#include "platform/engine/Engine.h"
#include "platform/engine/RunFolder.h"
#include "platform/registry/Registry.h"
#include "platform/ui/CommandLine.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Translations.h"
#include <QDir>
#include <QFileInfo>

namespace {

// The options the program takes: "data=DIR" and "bdeshare" (any case), and the help.
int ReadCommandLine(const QStringList& arguments)
{
    QCommandLineParser parser;
    // the arguments in the description: Qt's help sizes its columns by the options alone
    parser.setApplicationDescription(QStringLiteral("Evidence a účetnictví aeroklubu.\n\n"
                                                    "Argumenty:\n"
                                                    "  data=<adresář>  Datový adresář, se kterým program pracuje.\n"
                                                    "  bdeshare        Soubory dat sdílí více programů tohoto počítače."));
    return ParseProgramCommandLine(parser, arguments, QStringLiteral("Volarion"), [](const QString& a) {
        return a.compare(QLatin1String("bdeshare"), Qt::CaseInsensitive) == 0 ||
               a.startsWith(QLatin1String("data="), Qt::CaseInsensitive);
    });
}

} // namespace

int main(int argc, char* argv[])
{
    UseRuntimeDirWithoutSession();
    // The help needs no screen.
    if (AsksForHelp(argc, argv)) {
        QCoreApplication core(argc, argv);
        return ReadCommandLine(QCoreApplication::arguments());
    }
    // No free-disk-space shim is installed before the start: the engines ask the file system
    // with 64-bit sizes, so a disk of 4 GB and more reads right without one.
    UseCzechSystemDates();
    TGuardedApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Volarion"));
    QApplication::setApplicationDisplayName(QStringLiteral("Volarion"));
    QApplication::setOrganizationName(QStringLiteral("Velmora"));
    QApplication::setApplicationVersion(QStringLiteral(VOLARION_VERSION));
    if (const int code = ReadCommandLine(QCoreApplication::arguments()); code >= 0)
        return code;
    InstallCzechTranslations(app);
    InstallMaskedEditCaret(app);
    InstallFileDialogFit(app);
    KeepQtSettingsIn(QFileInfo(registry::HiveFile(RegRootKey::CurrentUser)).absolutePath());
    // Even an abort gives the session's lock and registry files back.
    InstallTerminateGuard([] { engine::Engine::Default().GetSession().Close(); });
    InstallQuitOnTermination();
    engine::RemoveDeadRunFolders(QDir::tempPath(), QStringLiteral("Volarion"));
    int rc = 0;
    try {
        TVolarionApp program;
        if (program.Start(QCoreApplication::arguments().mid(1)) && !TerminationRequested())
            rc = app.exec();
    } catch (...) {
        // the program's objects are gone (their locks released): say why it ends
        HandleException(std::current_exception());
        rc = 1;
    }
    return rc;
}
