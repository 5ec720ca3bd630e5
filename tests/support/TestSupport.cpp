#include "tests/support/TestSupport.h"
#include <QCoreApplication>
#include <QDir>

namespace vltest {

QString BinDir()
{
    const QByteArray env = qgetenv("VOLARION_TEST_BIN");
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath("..");
}

TempDir::TempDir() : Dir(QDir::tempPath() + "/vltest-XXXXXX") {}

} // namespace vltest
