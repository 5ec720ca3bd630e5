/*
 * Guards files and tables between sessions with non-blocking OS locks, in two independent ways.
 * One class locks a whole file with flock and opens it on the first request. The other counts a
 * session's uses per table and calls the system only when the needed lock strength changes. Its
 * counts and byte locks must therefore change together.
 */
#include "platform/engine/LockFile.h"
#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace engine {

// BSD locks belong to the open file, so two sessions of one process exclude each other as
// two processes do, and the lock ends with the process however it ends.
LockFile::LockFile(const QString& path) : FilePath(path) {}

LockFile::~LockFile()
{
    Unlock();
}

bool LockFile::Lock(bool exclusive)
{
    if (Handle < 0) {
        Handle = ::open(QFile::encodeName(FilePath).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        OpenErrno = Handle < 0 ? errno : 0;
        if (Handle < 0)
            return false;
    }
    // A repeated call reuses the open descriptor and so converts the lock. A refused conversion
    // may lose the old lock, hence Held takes the new result.
    Held = ::flock(Handle, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0;
    return Held;
}

void LockFile::Unlock()
{
    if (Handle >= 0) {
        ::flock(Handle, LOCK_UN);
        ::close(Handle);
    }
    Handle = -1;
    Held = false;
}

bool LockFile::IsHeld(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // An exclusive request is refused even by a shared lock, so it detects both kinds. If granted,
    // the close below drops it.
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return !free;
}

UseLocks::UseLocks(const QString& path) : FilePath(path) {}

UseLocks::~UseLocks()
{
    if (Handle >= 0)
        ::close(Handle); // every lock of the file goes with it
}

bool UseLocks::Set(const QString& key, short type)
{
    if (Handle < 0) {
        Handle = ::open(QFile::encodeName(FilePath).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (Handle < 0)
            return false;
    }
    uint64_t h = 1469598103934665603ull; // FNV-1a of the name: the byte that stands for the table
    for (const char c : key.toUtf8())
        h = (h ^ uint8_t(c)) * 1099511628211ull;
    struct flock fl = {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    // The shift leaves 62 bits, so the signed offset cannot become negative.
    fl.l_start = off_t(h >> 2);
    fl.l_len = 1;
    return ::fcntl(Handle, F_OFD_SETLK, &fl) == 0;
}

bool UseLocks::Acquire(const QString& table, bool exclusive)
{
    const QString key = table.toLower();
    Count c = Counts.value(key);
    const bool held = c.Shared + c.Exclusive > 0;
    // With one shared use held, an exclusive request upgrades the byte to a write lock; on refusal
    // the counts stay unchanged.
    if ((!held || (exclusive && c.Exclusive == 0)) && !Set(key, exclusive || c.Exclusive ? F_WRLCK : F_RDLCK))
        return false;
    ++(exclusive ? c.Exclusive : c.Shared);
    Counts.insert(key, c);
    return true;
}

void UseLocks::Release(const QString& table, bool exclusive)
{
    const QString key = table.toLower();
    auto it = Counts.find(key);
    if (it == Counts.end())
        return;
    int& n = exclusive ? it->Exclusive : it->Shared;
    if (n == 0)
        return;
    --n;
    // With one use of each kind, releasing the exclusive one downgrades to a read lock, while
    // releasing the shared one first keeps the write lock.
    if (it->Exclusive == 0 && (exclusive || it->Shared == 0))
        Set(key, it->Shared ? F_RDLCK : F_UNLCK);
    if (it->Shared + it->Exclusive == 0)
        Counts.erase(it);
}

bool UseLocks::FreeOfOthers(const QString& table)
{
    const QString key = table.toLower();
    const Count c = Counts.value(key);
    if (c.Exclusive)
        return true;
    if (!Set(key, F_WRLCK))
        return false;
    // Puts back what the counts say: a read lock if shared uses remain, otherwise none.
    Set(key, c.Shared ? F_RDLCK : F_UNLCK);
    return true;
}

} // namespace engine
