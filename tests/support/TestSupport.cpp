#include "tests/support/TestSupport.h"
#include <QCoreApplication>
#include <QDir>
#include <QProcessEnvironment>

namespace vltest {

QString BinDir()
{
    const QByteArray env = qgetenv("VOLARION_TEST_BIN");
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath("..");
}

TempDir::TempDir() : Dir(QDir::tempPath() + "/vltest-XXXXXX") {}

QProcessEnvironment ProgramEnvironment(const TempDir& tmp, const QString& smoke)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VOLARION_REGISTRY_DIR"), tmp.File(QStringLiteral("registry")));
    env.insert(QStringLiteral("VOLARION_WORKSTATION_DIR"), tmp.File(QStringLiteral("workstation")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("VOLARION_SMOKE"), smoke);
    return env;
}

} // namespace vltest
