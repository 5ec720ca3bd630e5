#include "apps/volarion/VolarionApp.h"
#include "platform/engine/Engine.h"
#include "platform/registry/Registry.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Translations.h"
#include <QFileInfo>

int main(int argc, char* argv[])
{
    // No free-disk-space shim is installed before the start: the engines ask the file system
    // with 64-bit sizes, so a disk of 4 GB and more reads right without one.
    UseCzechSystemDates();
    TGuardedApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Volarion"));
    QApplication::setApplicationDisplayName(QStringLiteral("Volarion"));
    QApplication::setOrganizationName(QStringLiteral("Velmora"));
    QApplication::setApplicationVersion(QStringLiteral(VOLARION_VERSION));
    InstallCzechTranslations(app);
    InstallMaskedEditCaret(app);
    InstallFileDialogFit(app);
    KeepQtSettingsIn(QFileInfo(registry::HiveFile(RegRootKey::CurrentUser)).absolutePath());
    // Even an abort gives the session's lock and registry files back.
    InstallTerminateGuard([] { engine::Engine::Default().GetSession().Close(); });
    int rc = 0;
    try {
        TVolarionApp program;
        if (program.Start(QCoreApplication::arguments().mid(1)))
            rc = app.exec();
    } catch (...) {
        // the program's objects are gone (their locks released): say why it ends
        HandleException(std::current_exception());
        rc = 1;
    }
    return rc;
}
