/*
 * Packs the table files of the surveyed directories into one zip archive and puts them back from
 * it, into folders or onto a database server. A backup zips snapshots rather than live files, in a
 * folder of its own, and renames the finished archive into place. A restore first checks the
 * archive's bounds, entry names and readability, then extracts and checks each group's file apart
 * from the live data, and only then swaps the directories under exclusive use. Touched tells the
 * caller whether the live data may have changed, also after an exception.
 */
#include "maintenance/u_Archive.h"
#include "core/Konstanty.h"
#include "core/CentralTables.h"
#include "core/Databases.h"
#include "framework/YearTables.h"
#include "maintenance/DirectoryFiles.h"
#include "platform/engine/RestoreSwap.h"
#include "maintenance/Survey_u.h"
#include "platform/archive/Zip.h"
#include "platform/engine/Engine.h"
#include "platform/engine/LockFile.h"
#include "platform/engine/PgStore.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <filesystem>

namespace {

QString TablesName() { return QString::fromLatin1(engine::TablesFileName); }

QString Shown(const QString& path) { return QDir::toNativeSeparators(path); }

} // namespace

TArchive::TArchive(const QString& fileName, TSurvey* survey, const QString& tempDir, bool safetyCopy,
                   const TBackUpProgress& progress, QObject* owner)
    : QObject(owner), FileName(fileName), Survey(survey), TempDir(tempDir), SafetyCopy(safetyCopy), Progress(progress)
{
}

// A set ProgressText replaces the text of each step, including those relayed from the zip
// routines.
void TArchive::Report(int kind, qint64 value, const QString& text)
{
    if (Progress)
        Progress(this, kind, int(value), ProgressText.isEmpty() ? text : ProgressText);
}

// The entry is named by the directory's path below BaseDir: with base /data, the directory
// /data/ROK.001 gives ROK.001/ and the tables file name. A directory that is the base itself, lies
// outside it or has no base to be measured from goes by its caption, so no entry name climbs out
// with "..".
QString TArchive::EntryName(const TSurveyedGroup& group) const
{
    QString rel;
    if (engine::IsServerPath(group.Path())) { // the same names as a data directory in a folder has
        const QString path = QString(group.Path()).replace('\\', '/');
        // The slash belongs to the comparison, so that a base "x/data" does not claim "x/data2";
        // mid then skips it as well.
        rel = path.startsWith(BaseDir + '/') ? path.mid(BaseDir.size() + 1) : QString();
    } else if (!BaseDir.isEmpty()) {
        rel = QDir(BaseDir).relativeFilePath(group.Path());
    }
    if (rel.isEmpty() || rel == QLatin1String(".") || rel.startsWith(QLatin1String("..")) || QDir::isAbsolutePath(rel))
        rel = group.Caption();
    return rel + '/' + TablesName();
}

// QFile::rename does not overwrite, so a target that still exists raises here instead of being
// lost.
void TArchive::ReplaceFile(const QString& from, const QString& to)
{
    if (!QFile::rename(from, to))
        throw Exception(Format(SFileRenameFailed, Shown(from), Shown(to)));
}

bool TArchive::MoveToTrash(const QString& file) { return QFile::moveToTrash(file); }

// An empty name or a missing file is no error. When the recycle bin refuses the file, it is
// deleted for good.
void TArchive::DeleteArchive(const QString& file, bool recycle)
{
    if (file.isEmpty() || !QFile::exists(file))
        return;
    if (recycle && QFile::moveToTrash(file))
        return;
    QFile::remove(file);
}

namespace {
// This text is both what a user reads in the file and the mark IsRunRecord compares byte for byte,
// so after a change, records with the earlier wording are no longer recognised.
constexpr char RunRecordText[] = "Dočasný soubor programu Volarion. Program ho smaže, až ho nebude potřebovat.\n";
}

bool TArchive::IsKilledRunFolder(const QString& dir)
{
    return engine::IsDeadRunFolder(dir, QString::fromLatin1(RunLockName));
}

bool TArchive::WriteRunRecord(QFile& file)
{
    const QByteArray text(RunRecordText);
    // QFile buffers its writes; the flush makes a full disk show in the result rather than at
    // closing.
    return file.write(text) == text.size() && file.flush();
}

bool TArchive::IsRunRecord(const QString& file)
{
    QFile f(file);
    const QByteArray text(RunRecordText);
    // One byte more than the text is asked for, so a longer file that merely begins with it does
    // not match. A symbolic link is refused whatever it points to.
    return !QFileInfo(file).isSymLink() && f.open(QIODevice::ReadOnly) && f.read(text.size() + 1) == text;
}

bool TArchive::MarkRunFolder(const QString& dir) { return engine::MarkRunFolder(dir); }

bool TArchive::IsRunFolder(const QString& dir) { return engine::IsRunFolder(dir); }

// The name patterns here must follow the folder templates of Backup and RestoreToServer; a renamed
// template would leave its dead folders lying about. A matching name alone is not enough:
// IsKilledRunFolder decides, so a run still at work keeps its folder. An empty argument skips its
// half.
void TArchive::CleanKilledRuns(const QString& target, const QString& tempDir)
{
    // Scratch folders of runs (backups, restores to a server) that no longer hold their lock.
    if (!tempDir.isEmpty())
        for (const QString& name : QDir(tempDir).entryList({QStringLiteral("vlzaloha-*"), QStringLiteral("vlobnova-*")},
                                                           QDir::Dirs | QDir::Hidden))
            if (const QString dir = QDir(tempDir).filePath(name); IsKilledRunFolder(dir))
                QDir(dir).removeRecursively(); // a restore's has a folder per directory
    // The folders beside the archive where killed runs wrote it; a file of any name is the user's.
    if (!target.isEmpty()) {
        const QFileInfo t(target);
        for (const QFileInfo& f : t.dir().entryInfoList({t.fileName() + QStringLiteral(".part*")}, QDir::Dirs | QDir::Hidden))
            if (IsKilledRunFolder(f.filePath()))
                QDir(f.filePath()).removeRecursively();
    }
}

// With a.zip.bak taken the result is a.zip.1.bak, then a.zip.2.bak. Links are tested separately
// because exists() follows them and reports a dangling one as missing.
QString TArchive::FreeBackupName(const QString& target)
{
    QString bak = target + QStringLiteral(".bak");
    for (int n = 1; QFileInfo::exists(bak) || QFileInfo(bak).isSymLink(); ++n)
        bak = target + QStringLiteral(".%1.bak").arg(n);
    return bak;
}

void TArchive::PutInPlace(const QString& part, const QString& target, const TRunFolder& run)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path targetPath(QFile::encodeName(target).toStdString());
    // The old archive is kept under a second name in the run's folder (a hard link, or a
    // copy) until the new one has taken its place in one rename; only then does it go to the
    // recycle bin, or to "name.bak" (or the first free "name.n.bak") when there is none.
    QString kept;
    if (QFileInfo(target).isFile()) {
        kept = run.File(QFileInfo(target).fileName()); // so named in the recycle bin
        fs::create_hard_link(targetPath, fs::path(QFile::encodeName(kept).toStdString()), ec);
        if (ec && !QFile::copy(target, kept))
            throw Exception(Format(SFileRenameFailed, Shown(target), Shown(kept)));
    }
    // Unlike QFile::rename, this rename replaces an existing target, so the name never stands
    // empty in between. It also resets ec, which may still hold the error of a hard link that was
    // replaced by a copy.
    fs::rename(fs::path(QFile::encodeName(part).toStdString()), targetPath, ec);
    if (ec)
        throw Exception(Format(SFileRenameFailed, Shown(part), Shown(target)) + QStringLiteral(": ")
                        + QString::fromLocal8Bit(ec.message().c_str()));
    // From here on the new archive is in place. Without an earlier archive there is nothing to put
    // away and no recycling step is reported.
    if (!kept.isEmpty()) {
        Report(0, 0, QString::fromUtf8(SRecycleProgress));
        if (!MoveToTrash(kept))
            QFile::rename(kept, FreeBackupName(target));
        Report(2, 0, QString::fromUtf8(SRecycleProgress));
    }
}

// The order is: clear away dead runs, check the space, snapshot every group, zip the snapshots,
// put the archive in place. Until PutInPlace an existing ordinary archive stays as it was, so a
// failed snapshot or compression costs nothing.
void TArchive::Backup()
{
    const QList<TSurveyedGroup*> groups = Survey->Groups();
    const QString temp = TempDir.isEmpty() ? QDir::tempPath() : TempDir;
    QDir().mkpath(temp);
    // A safety copy passes no target, so only the scratch folders are cleaned and nothing beside
    // an archive is looked at.
    CleanKilledRuns(SafetyCopy ? QString() : FileName, temp);
    const TRunFolder scratch(QDir(temp).filePath(QStringLiteral("vlzaloha-XXXXXX")));
    if (!scratch.IsValid())
        throw Exception(Format(SFileNotFound, Shown(temp)));

    // The space asked for is the sum of the table files, as the snapshots lie uncompressed in the
    // temporary folder before zipping.
    qint64 dataBytes = 0;
    for (const TSurveyedGroup* g : groups)
        dataBytes += QFileInfo(TablesFileOf(g->Path())).size();
    RequireFreeSpace(temp, dataBytes);

    // A consistent copy of every directory's file, whoever works meanwhile.
    Report(0, groups.size(), QString::fromUtf8(SArchiveListProgress));
    // Both lists run in parallel: the directory at one position is copied into the folder at the
    // same position.
    QStringList serverDirs, folders;
    QHash<int, QString> copied; // group -> the folder its server directory was copied into
    for (int i = 0; i < groups.size(); ++i) {
        const QString path = groups[i]->Path();
        if (!HasTablesFile(path))
            throw Exception(Format(SFileNotFound, Shown(TablesFileOf(path))));
        if (engine::IsServerPath(path)) {
            serverDirs << path;
            folders << scratch.File(QStringLiteral("server%1").arg(i + 1));
            copied.insert(i, folders.last());
        }
    }
    // The directories of a server all as they are at one moment.
    if (!serverDirs.isEmpty())
        engine::Engine::Default().SnapshotServerDirectories(serverDirs, folders);
    QList<ZipSource> sources;
    for (int i = 0; i < groups.size(); ++i) {
        const TSurveyedGroup& g = *groups[i];
        // Copies are named by position (1.vldb, 2.vldb), so groups with equal captions do not
        // collide; the name inside the archive comes from EntryName.
        const QString copy = scratch.File(QString::number(i + 1) + QStringLiteral(".vldb"));
        // A server directory is read from the folder it was just copied into, any other from its
        // own path, which is the default of the lookup.
        engine::Engine::Default().SnapshotDirectory(copied.value(i, g.Path()), copy);
        sources << ZipSource{copy, EntryName(g)};
        Report(1, i + 1, QString::fromUtf8(SArchiveListProgress));
    }
    Report(2, groups.size(), QString::fromUtf8(SArchiveListProgress));

    QString target = FileName;
    if (SafetyCopy && target.isEmpty()) {
        // Opening creates an empty file that reserves the unique name. Automatic removal is off
        // because the name must outlive this block; the code below removes the placeholder itself.
        QTemporaryFile name(QDir(temp).filePath(QStringLiteral("tmpXXXXXX.zip")));
        name.setAutoRemove(false);
        if (!name.open())
            throw Exception(Format(SFileNotFound, Shown(temp)));
        target = name.fileName();
    }
    // The archive is written in a folder of this run beside the target (libzip's own
    // temporary file with it), so that nothing of the user's beside the archive is touched.
    const TRunFolder beside(target + QStringLiteral(".part-XXXXXX"));
    if (!beside.IsValid()) {
        if (SafetyCopy)
            QFile::remove(target); // the placeholder of the unique name
        throw Exception(Format(SFileNotFound, Shown(QFileInfo(target).absolutePath())));
    }
    // The part lies in a folder next to the target, hence normally on the same volume, which a
    // rename in one step needs.
    const QString part = beside.File(QFileInfo(target).fileName() + QStringLiteral(".part"));
    const ZipProgress relay = [this](int kind, qint64 value, const QString& text) { Report(kind, value, text); };
    try {
        ZipCreate(part, sources, relay, QString::fromUtf8(SCompressProgress));
        // It has to go before PutInPlace, which would otherwise take the empty file for an old
        // archive and send it to the recycle bin.
        if (SafetyCopy)
            QFile::remove(target); // the placeholder of the unique name
        PutInPlace(part, target, beside);
    } catch (...) {
        if (SafetyCopy)
            QFile::remove(target);
        throw;
    }
    // The object now stands for the finished archive: Restore can read it by FileName, and a
    // further Backup would treat it as an ordinary target.
    if (SafetyCopy) {
        FileName = target;
        SafetyCopy = false;
    }
}

// A group is found by the last folder of the entry and the file name, ignoring case, so an archive
// made under another base still fits: old/rok.001/ serves the group ROK.001. If several entries
// match, only the exact name EntryName would give is accepted; otherwise the choice would be a
// guess and it raises.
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

// Works on the sizes the archive's listing states, before anything is unpacked. The count and each
// single size are checked before the total, which keeps the sum within their product. An empty
// targetDir leaves out the check of free space.
void TArchive::CheckBounds(const QString& zipPath, const QList<ZipEntry>& entries, const QString& targetDir)
{
    constexpr qint64 MB = 1024 * 1024;
    if (entries.size() > MaxArchiveEntries)
        throw Exception(Format(SArchiveTooManyPeriods, Shown(zipPath), int(entries.size()), MaxArchivePeriods,
                               MaxArchivePeriods));
    qint64 total = 0;
    for (const ZipEntry& e : entries) {
        if (e.Size < 0 || e.Size > MaxEntryBytes)
            throw Exception(Format(SArchiveEntryTooBig, e.Name, Shown(zipPath), QString::number(e.Size / MB),
                                   QString::number(MaxEntryBytes / MB)));
        total += e.Size;
    }
    if (total > MaxArchiveBytes)
        throw Exception(Format(SArchiveTooBig, Shown(zipPath), QString::number(total / MB),
                               QString::number(MaxArchiveBytes / MB)));
    if (!targetDir.isEmpty())
        RequireFreeSpace(targetDir, total);
}

// Only tables files directly inside a ROK.nnn or support folder are accepted; one other entry
// refuses the whole archive. The tests run from name to folder and the first that fails gives the
// reason shown.
void TArchive::CheckEntries(const QString& zipPath, const QList<ZipEntry>& entries)
{
    static const QRegularExpression folder(QStringLiteral("^(?:ROK\\.\\d{3}|%1)$").arg(QLatin1String(SupportDirName)),
                                           QRegularExpression::CaseInsensitiveOption);
    const auto why = [](const ZipEntry& e) -> const char* {
        const QString& n = e.Name;
        if (n.isEmpty() || n.startsWith('/') || n.contains('\\') || n.contains(QChar(0)) || (n.size() > 1 && n[1] == ':'))
            return SArchiveEntryBadName;
        const QStringList parts = n.split('/');
        // Only the last part may be empty. ROK.001/ splits into "ROK.001" and "", passes here and
        // is refused below as a folder, with the fitting message; a//b is a bad name.
        for (qsizetype i = 0; i < parts.size(); ++i)
            if (parts[i] == QLatin1String("..") || parts[i] == QLatin1String(".") || (parts[i].isEmpty() && i + 1 < parts.size()))
                return SArchiveEntryBadName;
        if (e.IsSymLink)
            return SArchiveEntryLink;
        if (e.IsDir)
            return SArchiveEntryFolder;
        if (parts.last().compare(TablesName(), Qt::CaseInsensitive) != 0)
            return SArchiveEntryOtherFile;
        if (parts.size() < 2 || !folder.match(parts[parts.size() - 2]).hasMatch())
            return SArchiveEntryOtherFolder;
        return nullptr;
    };
    for (const ZipEntry& e : entries)
        if (const char* problem = why(e))
            throw Exception(Format(SArchiveEntryForeign, Shown(zipPath), e.Name, QString::fromUtf8(problem)));
}

// Periods 1 to the given number must each be present. With 3 periods and folders 001 and 003 the
// check stops at 2 and raises; with 2 periods an additional 003 does no harm. Zero periods pass
// without any year folder, and a number outside the range fails before the loop runs.
int TArchive::CheckPeriods(const QString& zipPath, const QList<ZipEntry>& entries, int periods)
{
    QSet<int> present;
    static const QRegularExpression year(QStringLiteral("(?:^|/)ROK\\.(\\d{3})/[^/]+$"), QRegularExpression::CaseInsensitiveOption);
    for (const ZipEntry& e : entries)
        if (const QRegularExpressionMatch m = year.match(e.Name); m.hasMatch())
            present.insert(m.captured(1).toInt());
    bool whole = periods >= 0 && periods <= MaxArchivePeriods;
    for (int n = 1; whole && n <= periods; ++n)
        whole = present.contains(n);
    if (!whole)
        throw Exception(Format(SArchiveTooManyPeriods, Shown(zipPath), periods, int(present.size()), MaxArchivePeriods));
    return periods;
}

void TArchive::Restore()
{
    const QList<TSurveyedGroup*> groups = Survey->Groups();
    const QList<ZipEntry> entries = ZipList(FileName);
    const ZipProgress relay = [this](int kind, qint64 value, const QString& text) { Report(kind, value, text); };
    QStringList dirs;
    for (const TSurveyedGroup* g : groups)
        dirs << g->Path();
    // The first directory decides for all of them, so one survey must not mix folders and server
    // directories.
    if (!dirs.isEmpty() && engine::IsServerPath(dirs.first()))
        return RestoreToServer(entries);
    // Without a base the journal goes into the parent of the first directory. Recover, the swap
    // and the error handling must all use this same folder to find an interrupted restore.
    const QString journalDir = BaseDir.isEmpty() ? QDir(dirs.value(0)).absoluteFilePath(QStringLiteral("..")) : BaseDir;

    // Nothing is touched before the whole archive reads back correctly and fits.
    CheckBounds(FileName, entries, journalDir);
    CheckEntries(FileName, entries);
    ZipTest(FileName, relay, QString::fromUtf8(SArchiveTestProgress));
    QStringList names;
    for (const TSurveyedGroup* g : groups)
        names << EntryOf(*g, entries);

    // What was done for one directory, so that a failure can undo just that.
    struct Step {
        QString Dir;
        bool Created = false; // the directory was made by this restore
        bool Staged = false;
        QList<engine::TableDef> MakeEmpty; // made by the program, missing in the archive
    };
    QList<Step> steps;
    const auto cleanUp = [&steps] {
        for (const Step& s : steps) {
            if (s.Staged)
                TRestoreSwap::RemoveStage(s.Dir);
            // rmdir removes only an empty directory, so the stage goes first, and a directory that
            // already received its restored file stays.
            if (s.Created)
                QDir().rmdir(s.Dir);
        }
    };
    try {
        {
            // An earlier restore that was cut off is finished or undone first.
            TExclusiveUse alone(dirs, QString::fromUtf8(SRestoreDataInUse));
            TRestoreSwap::Recover(journalDir);
        }
        Report(0, groups.size(), QString::fromUtf8(SDecompressProgress));
        for (int i = 0; i < groups.size(); ++i) {
            Step s;
            s.Dir = groups[i]->Path();
            s.Created = !QFileInfo(s.Dir).exists() && !QFileInfo(s.Dir).isSymLink();
            if (s.Created && !QDir().mkpath(s.Dir))
                throw Exception(Format(SRestoreFileFailed, names[i], Shown(FileName)));
            // Recorded before the stage is prepared, so that a failure there still removes the
            // directory just made. Staged follows only once the stage exists.
            steps << s;
            const QString stage = TRestoreSwap::PrepareStage(s.Dir);
            steps.last().Staged = true;
            if (ZipExtract(FileName, stage, {names[i]}, false) != 1)
                throw Exception(Format(SRestoreFileFailed, names[i], Shown(FileName)));
            // The whole file is checked: readable, sound, and with the tables the directory has now.
            QStringList expected;
            // The tables the live directory holds now become the least the archived file must
            // contain. A directory made by this restore expects none.
            if (!s.Created && HasTablesFile(s.Dir)) {
                const QString own = engine::CheckTablesFile(TablesFileOf(s.Dir), {}, &expected);
                if (!own.isEmpty())
                    expected.clear(); // a damaged own file sets no expectation
            }
            // Tables the program makes itself when it needs them may be missing in an older
            // backup: they are made empty once the files are in place.
            QStringList archived;
            engine::CheckTablesFile(TRestoreSwap::StagedFileOf(s.Dir), {}, &archived);
            // If the directory has tables A and B, the archive only A, and B is made on demand, B
            // leaves the expected list and is created empty later. If B is not made on demand, it
            // stays expected and the check below decides.
            for (const engine::TableDef& d : MadeOnDemand(*groups[i]))
                if (expected.contains(d.Name, Qt::CaseInsensitive) && !archived.contains(d.Name, Qt::CaseInsensitive)) {
                    expected.removeAll(d.Name);
                    steps.last().MakeEmpty << d;
                }
            CheckArchivedFile(TRestoreSwap::StagedFileOf(s.Dir), expected, *groups[i], names[i]);
            Report(1, i + 1, QString::fromUtf8(SDecompressProgress));
        }
        Report(2, groups.size(), QString::fromUtf8(SDecompressProgress));

        {
            // Exclusive use was released during the long extraction and is taken again for the
            // swap alone, so others can work until then.
            TExclusiveUse alone(dirs, QString::fromUtf8(SRestoreDataInUse));
            Report(0, groups.size(), QString::fromUtf8(SDeleteFilesProgress));
            TRestoreSwap swap(journalDir, [this](const QString& from, const QString& to) { ReplaceFile(from, to); });
            for (const Step& s : std::as_const(steps))
                swap.Add(s.Dir, s.Created);
            try {
                swap.Run();
            } catch (...) {
                // A journal still there means the directories may be half exchanged; without one
                // the swap was undone and the data counts as untouched.
                Touched = QFileInfo::exists(TRestoreSwap::JournalOf(journalDir)); // not undone
                throw;
            }
            Touched = true;
        }
        for (const Step& s : std::as_const(steps))
            if (!s.MakeEmpty.isEmpty()) {
                // The table may have been created since the swap, as exclusive use has ended,
                // hence the test before creating it.
                TDirectoryDatabase db(s.Dir);
                for (const engine::TableDef& d : s.MakeEmpty)
                    if (!db.Db().TableExists(d.Name))
                        db.Db().CreateTable(d);
            }
        Report(2, groups.size(), QString::fromUtf8(SDeleteFilesProgress));
    } catch (...) {
        // With a journal left the stages hold what the next start needs to finish or undo.
        if (!QFileInfo::exists(TRestoreSwap::JournalOf(journalDir)))
            cleanUp();
        throw;
    }
}

// The support directory is known by its caption, a year directory by its flag. Other groups get an
// empty list, so none of their tables is excused.
QList<engine::TableDef> TArchive::MadeOnDemand(const TSurveyedGroup& group)
{
    if (group.Caption().compare(QString::fromLatin1(SupportDirName), Qt::CaseInsensitive) == 0)
        return CentralTablesMadeOnDemand();
    if (group.Flag() == TSurveyedGroup::YearDirectory)
        return YearTableCatalogue();
    return {};
}

// Does for server directories what Restore does for folders, with no stages or journal of its own:
// the engine exchanges the directories. Exclusive use is taken and dropped once before extracting,
// so that data in use stops the restore early, and is taken again for the exchange.
void TArchive::RestoreToServer(const QList<ZipEntry>& entries)
{
    const QList<TSurveyedGroup*> groups = Survey->Groups();
    const ZipProgress relay = [this](int kind, qint64 value, const QString& text) { Report(kind, value, text); };
    QStringList dirs;
    for (const TSurveyedGroup* g : groups)
        dirs << g->Path();
    const QString temp = TempDir.isEmpty() ? QDir::tempPath() : TempDir;
    QDir().mkpath(temp);

    // Nothing is touched before the whole archive reads back correctly and fits.
    CheckBounds(FileName, entries, temp);
    CheckEntries(FileName, entries);
    ZipTest(FileName, relay, QString::fromUtf8(SArchiveTestProgress));
    QStringList names;
    for (const TSurveyedGroup* g : groups)
        names << EntryOf(*g, entries);
    { TExclusiveUse alone(dirs, QString::fromUtf8(SRestoreDataInUse)); }

    // Every group's file is extracted and checked in a folder of its own ...
    const TRunFolder scratch(QDir(temp).filePath(QStringLiteral("vlobnova-XXXXXX")));
    if (!scratch.IsValid())
        throw Exception(Format(SFileNotFound, Shown(temp)));
    QStringList folders;
    Report(0, groups.size(), QString::fromUtf8(SDecompressProgress));
    for (int i = 0; i < groups.size(); ++i) {
        folders << scratch.File(QString::number(i + 1));
        if (!QDir().mkpath(folders.last()) || ZipExtract(FileName, folders.last(), {names[i]}, false) != 1)
            throw Exception(Format(SRestoreFileFailed, names[i], Shown(FileName)));
        // The tables now on the server are what the archived file has to contain; a directory
        // without a tables file expects none.
        QStringList expected;
        if (HasTablesFile(dirs[i]))
            expected = TDirectoryDatabase(dirs[i]).Db().TableNames();
        CheckArchivedFile(TablesFileOf(folders.last()), expected, *groups[i], names[i]);
        Report(1, i + 1, QString::fromUtf8(SDecompressProgress));
    }
    Report(2, groups.size(), QString::fromUtf8(SDecompressProgress));

    // ... then copied to the server and put in place of the old directories all at once.
    TExclusiveUse alone(dirs, QString::fromUtf8(SRestoreDataInUse));
    Report(0, groups.size(), QString::fromUtf8(SDeleteFilesProgress));
    // Set before the call, so a failure during the exchange also counts as touched.
    Touched = true;
    engine::Engine::Default().RestoreServerDirectories(folders, dirs, [this](const QString& dir) { ServerDirectorySwapped(dir); });
    Report(2, groups.size(), QString::fromUtf8(SDeleteFilesProgress));
}

// Every file must pass the engine's check; the support directory's must also carry the program's
// own data version. The versions are compared as trimmed text, so 1.2 and 1.2.0 would differ, and
// a newer backup is refused like an older one.
void TArchive::CheckArchivedFile(const QString& file, const QStringList& expected, const TSurveyedGroup& group,
                                 const QString& entry) const
{
    const QString problem = engine::CheckTablesFile(file, expected);
    if (!problem.isEmpty())
        throw Exception(Format(SArchiveFileUnfit, entry, Shown(FileName), problem));
    if (group.Caption().compare(QString::fromLatin1(SupportDirName), Qt::CaseInsensitive) != 0)
        return;
    const QString version = engine::ReadFileValue(file, QStringLiteral("SELECT Verze FROM Verze")).toString().trimmed();
    const QString app = TDM_Version::GetAppVersion();
    if (version.isEmpty())
        throw Exception(Format(SArchiveFileUnfit, entry, Shown(FileName), QString::fromUtf8(SDataVersionUnknown)));
    if (version != app)
        throw Exception(Format(SBackupVersionMismatch, app, version));
}

// Turns the mask into a pattern for the whole entry name, ignoring case: * is any run of
// characters, ? is one, the rest is literal. The * also crosses slashes, so *.vldb finds files in
// every folder of the archive. Returns 0 without extracting when nothing matches.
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
