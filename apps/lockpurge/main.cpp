#include "core/Settings.h"
#include "tools/lockpurge/LockPurge.h"
#include <QApplication>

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
    QApplication app(argc, argv);
    QApplication::setApplicationName("LockPurge");
    return LockPurgeRun(QCoreApplication::arguments().mid(1), [] {
        return std::make_unique<TLockPurge>(RootDataDir(), QCoreApplication::applicationDirPath());
    });
}
