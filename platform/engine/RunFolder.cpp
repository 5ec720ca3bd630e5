#include "platform/engine/RunFolder.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace engine {
namespace {

constexpr char RunFolderMarkerText[] = "Dočasná složka programu Volarion. Program ji smaže, až ji nebude potřebovat.\n";

bool RunFolderMarked(const QString& dir)
{
    const QFileInfo d(dir);
    const QFileInfo m(QDir(dir).filePath(QString::fromLatin1(RunFolder::MarkerName)));
    if (!d.isDir() || d.isSymLink() || !m.isFile() || m.isSymLink())
        return false;
    QFile marker(m.filePath());
    const QByteArray text(RunFolderMarkerText);
    return marker.open(QIODevice::ReadOnly) && marker.read(text.size() + 1) == text;
}

} // namespace

RunFolder::RunFolder(const QString& prefix) : Dir(QDir(QDir::tempPath()).filePath(prefix + QStringLiteral("-XXXXXX")))
{
    if (!Dir.isValid())
        return;
    QFile marker(QDir(Dir.path()).filePath(QString::fromLatin1(MarkerName)));
    const QByteArray text(RunFolderMarkerText);
    auto lock = std::make_unique<LockFile>(QDir(Dir.path()).filePath(QString::fromLatin1(LockName)));
    if (lock->Lock(true) && marker.open(QIODevice::WriteOnly | QIODevice::NewOnly) && marker.write(text) == text.size() &&
        marker.flush())
        Lock = std::move(lock);
}

RunFolder::~RunFolder()
{
    Lock.reset();
}

int RemoveDeadRunFolders(const QString& tempDir, const QString& prefix)
{
    int removed = 0;
    const QDir temp(tempDir);
    for (const QString& name : temp.entryList({prefix + QStringLiteral("-*")}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
        const QString dir = temp.filePath(name);
        if (!RunFolderMarked(dir) || LockFile::IsHeld(QDir(dir).filePath(QString::fromLatin1(RunFolder::LockName))))
            continue;
        if (QDir(dir).removeRecursively())
            ++removed;
    }
    return removed;
}

} // namespace engine
