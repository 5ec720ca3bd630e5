/*
 * Makes, marks and removes the scratch folders of program runs. A RunFolder holds its lock and
 * marker for as long as it lives, and RemoveDeadRunFolders later sweeps what killed runs left,
 * asking IsDeadRunFolder, which needs both a matching marker and a free lock. The order lock, then
 * marker on creation keeps a starting run's folder out of that sweep.
 */
#include "platform/engine/RunFolder.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace engine {
namespace {
constexpr char RunFolderMarkerText[] = "Dočasná složka programu Volarion. Program ji smaže, až ji nebude potřebovat.\n";
} // namespace

// Raises nothing on failure: FolderPath stays empty and the caller has to ask IsValid, because
// File would then give a path relative to the working directory.
RunFolder::RunFolder(const QString& pattern, const QString& lockName)
{
    QTemporaryDir dir(pattern);
    if (!dir.isValid())
        return;
    // Otherwise the local QTemporaryDir would delete the folder at the end of the constructor.
    dir.setAutoRemove(false);
    const QString path = dir.path();
    // held before the marker, so that no clean-up takes the folder for a dead run's
    auto lock = std::make_unique<LockFile>(QDir(path).filePath(lockName));
    if (!lock->Lock(true) || !MarkRunFolder(path)) {
        lock.reset();
        QDir(path).removeRecursively();
        return;
    }
    FolderPath = path;
    Lock = std::move(lock);
}

RunFolder::~RunFolder()
{
    Lock.reset();
    // An empty path means the working directory to QDir, so an invalid object must not get to the
    // removal.
    if (!FolderPath.isEmpty())
        QDir(FolderPath).removeRecursively();
}

QString RunFolder::File(const QString& name) const { return QDir(FolderPath).filePath(name); }

bool MarkRunFolder(const QString& dir)
{
    QFile marker(QDir(dir).filePath(QString::fromLatin1(RunFolder::MarkerName)));
    const QByteArray text(RunFolderMarkerText);
    // NewOnly fails when a marker already exists, and the flush hands the text to the system
    // before other runs may compare it.
    return marker.open(QIODevice::WriteOnly | QIODevice::NewOnly) && marker.write(text) == text.size() && marker.flush();
}

bool IsRunFolder(const QString& dir)
{
    const QFileInfo d(dir);
    const QFileInfo m(QDir(dir).filePath(QString::fromLatin1(RunFolder::MarkerName)));
    if (!d.isDir() || d.isSymLink() || !m.isFile() || m.isSymLink())
        return false;
    QFile marker(m.filePath());
    const QByteArray text(RunFolderMarkerText);
    // Reads one byte more than the text has, so a file that merely begins with the text differs
    // and is not accepted.
    return marker.open(QIODevice::ReadOnly) && marker.read(text.size() + 1) == text;
}

bool IsDeadRunFolder(const QString& dir, const QString& lockName)
{
    return IsRunFolder(dir) && !LockFile::IsHeld(QDir(dir).filePath(lockName));
}

int RemoveDeadRunFolders(const QString& tempDir, const QString& prefix)
{
    int removed = 0;
    const QDir temp(tempDir);
    // The dash belongs to the pattern: prefix "abc" matches abc-1 but not abcd-1.
    for (const QString& name : temp.entryList({prefix + QStringLiteral("-*")}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
        const QString dir = temp.filePath(name);
        if (IsDeadRunFolder(dir) && QDir(dir).removeRecursively())
            ++removed;
    }
    return removed;
}

} // namespace engine
