#include "maintenance/u_Archive.h"
#include "core/Konstanty.h"
#include "maintenance/DirectoryFiles.h"
#include "maintenance/Survey_u.h"
#include "platform/archive/Zip.h"
#include "platform/engine/Engine.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <optional>

namespace {

// Folder inside a data directory where a restore puts the archived file before it replaces
// the directory's own one.
constexpr char StageDirName[] = ".vlobnova";

QString TablesName() { return QString::fromLatin1(engine::TablesFileName); }

bool LooksLikeTablesFile(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) && f.read(16) == QByteArray("SQLite format 3", 16);
}

QString Shown(const QString& path) { return QDir::toNativeSeparators(path); }

} // namespace

TArchive::TArchive(const QString& fileName, TSurvey* survey, const QString& tempDir, bool safetyCopy,
                   const TBackUpProgress& progress, QObject* owner)
    : QObject(owner), FileName(fileName), Survey(survey), TempDir(tempDir), SafetyCopy(safetyCopy), Progress(progress)
{
}

void TArchive::Report(int kind, qint64 value, const QString& text)
{
    if (Progress)
        Progress(this, kind, int(value), ProgressText.isEmpty() ? text : ProgressText);
}

QString TArchive::EntryName(const TSurveyedGroup& group) const
{
    QString rel = BaseDir.isEmpty() ? QString() : QDir(BaseDir).relativeFilePath(group.Path());
    if (rel.isEmpty() || rel == QLatin1String(".") || rel.startsWith(QLatin1String("..")) || QDir::isAbsolutePath(rel))
        rel = group.Caption();
    return rel + '/' + TablesName();
}

void TArchive::ReplaceFile(const QString& from, const QString& to)
{
    if (!QFile::rename(from, to))
        throw Exception(Format(SFileRenameFailed, Shown(from), Shown(to)));
}

void TArchive::DeleteArchive(const QString& file, bool recycle)
{
    if (file.isEmpty() || !QFile::exists(file))
        return;
    if (recycle && QFile::moveToTrash(file))
        return;
    QFile::remove(file);
}

void TArchive::Backup()
{
    const QList<TSurveyedGroup*> groups = Survey->Groups();
    const QString temp = TempDir.isEmpty() ? QDir::tempPath() : TempDir;
    QDir().mkpath(temp);
    QTemporaryDir scratch(QDir(temp).filePath(QStringLiteral("vlzaloha-XXXXXX")));
    if (!scratch.isValid())
        throw Exception(Format(SFileNotFound, Shown(temp)));

    // A consistent copy of every directory's file, whoever works meanwhile.
    Report(0, groups.size(), QString::fromUtf8(SArchiveListProgress));
    QList<ZipSource> sources;
    for (int i = 0; i < groups.size(); ++i) {
        const TSurveyedGroup& g = *groups[i];
        if (!HasTablesFile(g.Path()))
            throw Exception(Format(SFileNotFound, Shown(TablesFileOf(g.Path()))));
        const QString copy = QDir(scratch.path()).filePath(QString::number(i + 1) + QStringLiteral(".vldb"));
        TDirectoryDatabase(g.Path()).Db().Snapshot(copy);
        sources << ZipSource{copy, EntryName(g)};
        Report(1, i + 1, QString::fromUtf8(SArchiveListProgress));
    }
    Report(2, groups.size(), QString::fromUtf8(SArchiveListProgress));

    QString target = FileName;
    if (SafetyCopy) {
        QTemporaryFile name(QDir(temp).filePath(QStringLiteral("tmpXXXXXX.zip")));
        name.setAutoRemove(false);
        if (!name.open())
            throw Exception(Format(SFileNotFound, Shown(temp)));
        target = name.fileName();
    }
    const QString part = target + QStringLiteral(".part");
    QFile::remove(part);
    const ZipProgress relay = [this](int kind, qint64 value, const QString& text) { Report(kind, value, text); };
    try {
        ZipCreate(part, sources, relay, QString::fromUtf8(SCompressProgress));
        if (SafetyCopy) {
            QFile::remove(target); // the placeholder of the unique name
        } else if (QFile::exists(target)) {
            Report(0, 0, QString::fromUtf8(SRecycleProgress));
            DeleteArchive(target, true);
            Report(2, 0, QString::fromUtf8(SRecycleProgress));
        }
        ReplaceFile(part, target);
    } catch (...) {
        QFile::remove(part);
        if (SafetyCopy)
            QFile::remove(target);
        throw;
    }
    if (SafetyCopy) {
        FileName = target;
        SafetyCopy = false;
    }
}

QString TArchive::EntryOf(const TSurveyedGroup& group, const QList<ZipEntry>& entries) const
{
    QStringList found;
    for (const ZipEntry& e : entries) {
        if (e.IsDir)
            continue;
        const qsizetype slash = e.Name.lastIndexOf('/');
        if (slash < 0) // an entry without a directory belongs to no group
            continue;
        const QString dir = e.Name.left(slash);
        if (e.Name.mid(slash + 1).compare(TablesName(), Qt::CaseInsensitive) == 0
            && dir.section('/', -1).compare(group.Caption(), Qt::CaseInsensitive) == 0)
            found << e.Name;
    }
    if (found.size() == 1)
        return found.first();
    const QString expected = EntryName(group);
    if (found.contains(expected))
        return expected;
    if (found.isEmpty())
        throw Exception(Format(SArchiveEntryMissing, Shown(FileName), group.Caption() + '/' + TablesName()));
    throw Exception(Format(SRestoreFileFailed, found.first(), Shown(FileName)));
}

void TArchive::Restore()
{
    const QList<TSurveyedGroup*> groups = Survey->Groups();
    const QList<ZipEntry> entries = ZipList(FileName);
    const ZipProgress relay = [this](int kind, qint64 value, const QString& text) { Report(kind, value, text); };

    // Nothing is touched before the whole archive reads back correctly.
    ZipTest(FileName, relay, QString::fromUtf8(SArchiveTestProgress));
    QStringList names;
    for (const TSurveyedGroup* g : groups)
        names << EntryOf(*g, entries);

    struct Step {
        QString Dir;
        QString Stage;
        bool Created = false;                      // the directory was made by this restore
        QList<QPair<QString, QString>> MovedAway;  // own file -> stage
        bool Placed = false;                       // the archived file is in place
    };
    QList<Step> steps;
    const auto cleanUp = [&steps] {
        for (const Step& s : steps) {
            QDir(s.Stage).removeRecursively();
            if (s.Created)
                QDir(s.Dir).removeRecursively();
        }
    };
    std::optional<TExclusiveUse> alone; // goes only after a roll-back below
    try {
        Report(0, groups.size(), QString::fromUtf8(SDecompressProgress));
        for (int i = 0; i < groups.size(); ++i) {
            Step s;
            s.Dir = groups[i]->Path();
            s.Created = !QDir(s.Dir).exists();
            if (s.Created && !QDir().mkpath(s.Dir))
                throw Exception(Format(SRestoreFileFailed, names[i], Shown(FileName)));
            s.Stage = QDir(s.Dir).filePath(QString::fromLatin1(StageDirName));
            QDir(s.Stage).removeRecursively();
            steps << s;
            if (ZipExtract(FileName, s.Stage, {names[i]}, false) != 1)
                throw Exception(Format(SRestoreFileFailed, names[i], Shown(FileName)));
            if (!LooksLikeTablesFile(QDir(s.Stage).filePath(TablesName())))
                throw Exception(Format(SArchiveFileDamaged, names[i], Shown(FileName)));
            Report(1, i + 1, QString::fromUtf8(SDecompressProgress));
        }
        Report(2, groups.size(), QString::fromUtf8(SDecompressProgress));

        QStringList dirs;
        for (const Step& s : steps)
            dirs << s.Dir;
        alone.emplace(dirs, QString::fromUtf8(SRestoreDataInUse));
        Report(0, groups.size(), QString::fromUtf8(SDeleteFilesProgress));
        for (int i = 0; i < steps.size(); ++i) {
            Step& s = steps[i];
            const QString own = TablesFileOf(s.Dir);
            const QString old = QDir(s.Stage).filePath(QStringLiteral("old"));
            QDir().mkpath(old);
            for (const char* suffix : {"", "-wal", "-shm"}) {
                if (!QFile::exists(own + suffix))
                    continue;
                const QString away = QDir(old).filePath(TablesName() + suffix);
                ReplaceFile(own + suffix, away);
                s.MovedAway << qMakePair(own + suffix, away);
            }
            ReplaceFile(QDir(s.Stage).filePath(TablesName()), own);
            s.Placed = true;
            Report(1, i + 1, QString::fromUtf8(SDeleteFilesProgress));
        }
        Report(2, groups.size(), QString::fromUtf8(SDeleteFilesProgress));
    } catch (...) {
        // Every directory gets its own file back, last replaced first.
        for (auto s = steps.rbegin(); s != steps.rend(); ++s) {
            if (s->Placed)
                QFile::remove(TablesFileOf(s->Dir));
            for (auto m = s->MovedAway.crbegin(); m != s->MovedAway.crend(); ++m)
                QFile::rename(m->second, m->first);
        }
        cleanUp();
        throw;
    }
    for (Step& s : steps)
        s.Created = false;
    cleanUp();
}

int TArchive::ExtractFile(const QString& mask, const QString& directory)
{
    QString pattern;
    for (const QChar c : mask)
        pattern += c == '*' ? QStringLiteral(".*") : c == '?' ? QStringLiteral(".") : QRegularExpression::escape(QString(c));
    const QRegularExpression whole(QRegularExpression::anchoredPattern(pattern), QRegularExpression::CaseInsensitiveOption);
    QStringList names;
    for (const ZipEntry& e : ZipList(FileName))
        if (!e.IsDir && whole.match(e.Name).hasMatch())
            names << e.Name;
    if (names.isEmpty())
        return 0;
    return ZipExtract(FileName, directory, names, false);
}
