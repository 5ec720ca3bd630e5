#pragma once
// A scratch folder of one run of a program (a start's catalogue, a backup, a restore): made
// from a QTemporaryDir pattern, its lock file held while the run lives, then marked; removed
// whole with the object. The clean-up of dead runs removes only folders that carry the marker
// and whose lock nobody holds; a folder without the marker is never touched.
#include "platform/engine/LockFile.h"
#include <QString>
#include <memory>

namespace engine {

class RunFolder {
public:
    static constexpr char MarkerName[] = "volarion-docasne.txt";
    static constexpr char LockName[] = "volarion-beh.lck";

    // pattern: a path ending in XXXXXX; lockName: the lock file's name inside.
    explicit RunFolder(const QString& pattern, const QString& lockName = QString::fromLatin1(LockName));
    ~RunFolder();
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;

    bool IsValid() const { return !FolderPath.isEmpty(); }
    QString Path() const { return FolderPath; }
    QString File(const QString& name) const;

private:
    QString FolderPath;
    std::unique_ptr<LockFile> Lock;
};

// The marker of a run's folder: written once (false when it cannot be), read back exactly.
bool MarkRunFolder(const QString& dir);
bool IsRunFolder(const QString& dir);
// A marked folder whose run no longer works (its lock lockName free).
bool IsDeadRunFolder(const QString& dir, const QString& lockName = QString::fromLatin1(RunFolder::LockName));
// Removes the folders PREFIX-* of tempDir that dead runs left; gives how many.
int RemoveDeadRunFolders(const QString& tempDir, const QString& prefix);

} // namespace engine
