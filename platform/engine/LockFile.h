#pragma once
// A file held under an OS lock (shared or exclusive) while the object lives.
#include <QHash>
#include <QString>
#include <cstdint>

namespace engine {

class LockFile {
public:
    explicit LockFile(const QString& path);
    ~LockFile();
    LockFile(const LockFile&) = delete;
    LockFile& operator=(const LockFile&) = delete;

    // Creates the file when missing and takes the lock without waiting.
    bool Lock(bool exclusive);
    void Unlock();
    bool IsLocked() const { return Handle >= 0 && Held; }
    QString Path() const { return FilePath; }
    // The system's error of the file's opening in the last Lock (0: it opened).
    int OpenError() const { return OpenErrno; }

    // Whether some open file (of any process, this one included) holds a lock on the file.
    static bool IsHeld(const QString& path);

private:
    QString FilePath;
    int Handle = -1;
    bool Held = false;
    int OpenErrno = 0;
};

// The table use of one session on a directory: one byte of a shared file per table name,
// read-locked for shared use and write-locked for exclusive use. The locks belong to the
// session's open file (open-file-description locks), so sessions of one process exclude
// each other as processes do, nothing is ever waited for, and a lock ends with its process.
class UseLocks {
public:
    explicit UseLocks(const QString& path);
    ~UseLocks();
    UseLocks(const UseLocks&) = delete;
    UseLocks& operator=(const UseLocks&) = delete;

    // False when another session's use is in the way.
    bool Acquire(const QString& table, bool exclusive);
    void Release(const QString& table, bool exclusive);
    // Whether this session could have the table exclusively now; nothing is kept.
    bool FreeOfOthers(const QString& table);

private:
    bool Set(const QString& key, short type);
    QString FilePath;
    int Handle = -1;
    struct Count { int Shared = 0; int Exclusive = 0; };
    QHash<QString, Count> Counts; // lower-case table name -> uses of this session
};

} // namespace engine
