#pragma once
// A file held under an OS lock (shared or exclusive) while the object lives.
#include <QString>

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

    // Whether some open file (of any process, this one included) holds a lock on the file.
    static bool IsHeld(const QString& path);

private:
    QString FilePath;
    int Handle = -1;
    bool Held = false;
};

} // namespace engine
