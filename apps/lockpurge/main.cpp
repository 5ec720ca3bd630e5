#include "tools/lockpurge/LockPurge.h"
#include <QApplication>

namespace {

// The machine's data directory ("RootDataDir"); comes from the machine settings
// reader of core once it is linked here. Until then only the program folders are searched.
QString RootDataDir()
{
    return QString();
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
