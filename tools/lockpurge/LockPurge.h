#pragma once
#include "platform/Exception.h"
// Finds and deletes the table engine's lock files left behind by dead runs.
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <memory>

class ELockPurgeError : public Exception {
public:
    using Exception::Exception;
};

extern const char* const SLockPurgeWarning;
extern const char* const SLockPurgeCannotDelete;
extern const char* const SLockPurgeFileList;
extern const char* const SLockPurgeDeleted;
extern const char* const SLockPurgeNoneFound;

enum class TLockPurgeBox { Warning, Error, Information };
// Shows a message box; for the warning (OK and Cancel) true means OK.
using TLockPurgePrompter = std::function<bool(TLockPurgeBox kind, const QString& text)>;
// The prompter every box of the utility goes through; tests replace it.
TLockPurgePrompter& LockPurgePrompter();

class TLockPurge {
public:
    // dataDir: the machine's data directory ("RootDataDir"); programDir: the folder of
    // the program file, whose workstation folders (WorkstationDirOf) are searched too. An
    // empty data directory searches the workstation folders only.
    TLockPurge(const QString& dataDir, const QString& programDir);

    void SetInfoOnly(bool infoOnly) { FInfoOnly = infoOnly; }
    // Lists or deletes the lock files and reports them; throws when one cannot be deleted.
    void Execute();

    const QStringList& Files() const { return FFiles; }  // full paths, in the order found
    QStringList Folders() const;                         // searched, in this order

private:
    QString FDataDir;
    QString FProgramDir;
    bool FInfoOnly = false;
    QStringList FFiles;
};

// True when another process holds the file under an flock or fcntl lock.
bool LockFileHeld(const QString& path);

// The whole run: options, warning, search. create makes the purge (it reads the
// settings and may throw). Returns the exit code.
int LockPurgeRun(const QStringList& args, const std::function<std::unique_ptr<TLockPurge>()>& create);
