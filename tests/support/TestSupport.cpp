/*
 * Gives the tests their surroundings: folders, environment variables and a time limit. PrivateHome
 * has to come first, since it redirects the home variables and TMPDIR that TempDir and started
 * programs pick up afterwards; before that it records the original temporary folder for
 * SharedTempPath. ScopedEnv and TimeBound work through their lifetime, restoring a variable or
 * ending a watch thread in the destructor.
 */
#include "tests/support/TestSupport.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace vltest {

QString BinDir()
{
    const QByteArray env = qgetenv("VOLARION_TEST_BIN");
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath("..");
}

QString SourcePath(const char* path)
{
    const QString p = QString::fromUtf8(path);
    if (QDir::isAbsolutePath(p))
        return p;
    // relative to the tree, or, as the compiler cache passes a unit or header outside a unity
    // batch, to the build folder the compiler ran in (a test program's folder lies below it)
    const QString inTree = QDir(SourceDir()).filePath(p);
    const QString fromBuild = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/..")).filePath(p);
    // The source tree wins when both files exist and also when neither does; the build folder is
    // used only for a file found there alone.
    return QFileInfo::exists(inTree) || !QFileInfo::exists(fromBuild) ? QDir::cleanPath(inTree) : QDir::cleanPath(fromBuild);
}

namespace {
// Set by the first test program for the test programs it starts.
const char SharedTempVariable[] = "VOLARION_TEST_SHARED_TMP";
const char TestRunVariable[] = "VOLARION_TEST_RUN";
} // namespace

PrivateHome::PrivateHome()
{
    // Read before TMPDIR is replaced below, after which tempPath gives the private folder. A
    // started program inherits the shared variable already set and so keeps the first program's
    // value.
    const QString start = QDir::tempPath();
    if (qEnvironmentVariableIsEmpty(SharedTempVariable))
        qputenv(SharedTempVariable, QFile::encodeName(start));
    // The run this program belongs to: the CTest process that started it (PgTest.h).
    if (qEnvironmentVariableIsEmpty(TestRunVariable))
        qputenv(TestRunVariable, QByteArray::number(qint64(::getppid())));
    QByteArray root = QFile::encodeName(start + QStringLiteral("/vlhome-XXXXXX"));
    if (!::mkdtemp(root.data()))
        qFatal("cannot make the tests' private home in %s", qPrintable(start));
    Root = QFile::decodeName(root);
    const auto put = [this](const char* name, const QString& sub) {
        QDir().mkpath(Root + sub);
        qputenv(name, QFile::encodeName(Root + sub));
    };
    put("HOME", QStringLiteral("/home"));
    put("XDG_CONFIG_HOME", QStringLiteral("/home/.config"));
    put("XDG_CACHE_HOME", QStringLiteral("/home/.cache"));
    put("XDG_DATA_HOME", QStringLiteral("/home/.local/share"));
    put("VOLARION_REGISTRY_DIR", QStringLiteral("/registry"));
    put("VOLARION_WORKSTATION_DIR", QStringLiteral("/workstation"));
    put("TMPDIR", QStringLiteral("/tmp"));
}

PrivateHome::~PrivateHome() { QDir(Root).removeRecursively(); }

QString SharedTempPath()
{
    const QString shared = qEnvironmentVariable(SharedTempVariable);
    return shared.isEmpty() ? QDir::tempPath() : shared;
}

QString SocketFolderBase()
{
    const QString shared = SharedTempPath();
    // Counts encoded bytes, not characters, as the socket limit does: "ž" takes two in UTF-8. A
    // base of 60 bytes leaves 47 of the 107 for the rest of the path.
    return QFile::encodeName(shared).size() <= 60 ? shared : QStringLiteral("/tmp");
}

ScopedEnv::ScopedEnv(const char* name, const QString& value)
    : Name(name), Saved(qgetenv(name)), WasSet(qEnvironmentVariableIsSet(name))
{
    if (value.isNull())
        qunsetenv(name);
    else
        qputenv(name, QFile::encodeName(value));
}

ScopedEnv::~ScopedEnv()
{
    // Tells a variable that was set but empty, which comes back empty, from one that was absent,
    // which is removed again.
    if (WasSet)
        qputenv(Name, Saved);
    else
        qunsetenv(Name);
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

TimeBound::TimeBound(int seconds, std::string what)
    : Watch([this, seconds, what = std::move(what)] {
          std::unique_lock lock(Mutex);
          // The predicate is checked under the lock before waiting, so a scope left before this
          // thread gets here is not missed. On a timeout _Exit skips destructors and exit
          // handlers, because the guarded code may still be running; hence the explicit flush.
          if (!Left.wait_for(lock, std::chrono::seconds(seconds), [this] { return Done; })) {
              std::fprintf(stderr, "FAILED: %s did not end within %d s\n", what.c_str(), seconds);
              std::fflush(stderr);
              std::_Exit(1);
          }
      })
{
}

TimeBound::~TimeBound()
{
    {
        std::lock_guard lock(Mutex);
        Done = true;
    }
    Left.notify_all();
    Watch.join();
}

} // namespace vltest
