#pragma once
// A scratch folder of one run of a program, in the temporary folder: PREFIX-XXXXXX with a
// marker file from its making on and a lock file held while the run lives; removed with the
// object. A start removes the folders that runs which died left (the marker there, its lock
// held by nobody); a folder without the marker is never touched.
#include "platform/engine/LockFile.h"
#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace engine {

class RunFolder {
public:
    explicit RunFolder(const QString& prefix);
    ~RunFolder();
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;

    bool IsValid() const { return Lock != nullptr; }
    QString Path() const { return Dir.path(); }

    static constexpr char MarkerName[] = "volarion-docasne.txt";
    static constexpr char LockName[] = "volarion-beh.lck";

private:
    QTemporaryDir Dir;
    std::unique_ptr<LockFile> Lock;
};

// Removes the folders PREFIX-* of tempDir that dead runs left; gives how many.
int RemoveDeadRunFolders(const QString& tempDir, const QString& prefix);

} // namespace engine
