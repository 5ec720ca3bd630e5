#include "platform/engine/LockFile.h"
#include <QFile>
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
        if (Handle < 0)
            return false;
    }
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
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return !free;
}

} // namespace engine
