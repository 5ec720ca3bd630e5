#pragma once
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <condition_variable>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>

class QProcessEnvironment;

namespace vltest {

// Folder of the build tree (set by CTest), for programs the tests start.
QString BinDir();

// The source tree's folder, and a file of the tree (a path relative to the tree, or __FILE__):
// the build writes __FILE__ relative to the tree, so that the compiler cache serves another
// clone.
QString SourceDir();
QString SourcePath(const char* path);

// A temporary folder removed with the object.
class TempDir {
public:
    TempDir();
    QString Path() const { return Dir.path(); }
    QString File(const QString& name) const { return Dir.filePath(name); }
private:
    QTemporaryDir Dir;
};

// The process's own home, made before anything reads the environment: HOME, the XDG
// config and cache folders, the settings and workstation folders and TMPDIR all lie in a
// fresh temporary folder (whatever the caller had set), removed with the object. The
// programs the tests start inherit it.
class PrivateHome {
public:
    PrivateHome();
    ~PrivateHome();
    PrivateHome(const PrivateHome&) = delete;
    QString Path() const { return Root; }

private:
    QString Root;
};

// The temporary folder the first test program was started with: the PostgreSQL servers'
// folders lie there, since the server's own user cannot enter a private home.
QString SharedTempPath();
// Where a server's socket folder goes: SharedTempPath(), or /tmp when that is too long for a
// socket's path (107 bytes).
QString SocketFolderBase();

// Sets an environment variable (a null value unsets it) until the end of the scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const QString& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;

private:
    const char* Name;
    QByteArray Saved;
    bool WasSet;
};

// The environment of a program the tests start: settings and workstation folders in tmp,
// no display, and VOLARION_SMOKE set to smoke (the program ends where it says).
QProcessEnvironment ProgramEnvironment(const TempDir& tmp, const QString& smoke);

// Ends the program with a failure when the scope is not left within the seconds given, so
// that code which loops fails its test instead of hanging it.
class TimeBound {
public:
    TimeBound(int seconds, std::string what);
    ~TimeBound();
    TimeBound(const TimeBound&) = delete;

private:
    std::mutex Mutex;
    std::condition_variable Left;
    bool Done = false;
    std::thread Watch;
};

} // namespace vltest

// How GoogleTest shows Qt strings in a failure.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << l.join(" | ").toStdString(); }
