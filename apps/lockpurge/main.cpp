#include "core/Settings.h"
#include "tools/lockpurge/LockPurge.h"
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

} // namespace

int main(int argc, char* argv[])
{
    UseCzechSystemDates();
    QApplication app(argc, argv);
    QApplication::setApplicationName("LockPurge");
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
