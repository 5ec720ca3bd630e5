/*
 * Swaps the tables file of several directories for staged new ones and settles a swap that was cut
 * off. A restore calls PrepareStage for a directory, puts the new file at StagedFileOf, registers
 * the directory with Add and then calls Run once. Recover and RecoverBeforeOpen rebuild the same
 * list of directories from the journal through Read and use the same Finish, RollBack and CleanUp.
 * The journal records no progress: which of the own, staged and old files exist tells how far a
 * directory got, so the order of the renames carries meaning.
 */
#include "platform/engine/RestoreSwap.h"
#include "platform/Exception.h"
#include "platform/engine/Engine.h"
#include "platform/engine/LockFile.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace {

constexpr char SwapStageName[] = ".vlobnova";
constexpr char SwapMarkName[] = "obnova.mark";
constexpr char SwapJournalName[] = ".vlobnova.journal";
constexpr char SwapMarkText[] = "Pracovní složka obnovy ze zálohy\n";
// The empty suffix is the tables file itself and has to stay first: both Finish and RollBack move
// the main file before its -wal and -shm companions, and RollBack tells the main file by its empty
// suffix.
const char* const SwapSuffixes[] = {"", "-wal", "-shm"};

QString TablesFileOf(const QString& dir) { return QDir(dir).filePath(QString::fromLatin1(engine::TablesFileName)); }

Exception StageRefused(const QString& path)
{
    return Exception(QStringLiteral("Cesta %1 není pracovní složkou obnovy (je to odkaz, soubor nebo cizí složka). Obnovení ze"
                                    " zálohy bylo zastaveno a nic nebylo změněno; cestu prosím odstraňte nebo přejmenujte.")
                         .arg(QDir::toNativeSeparators(path)));
}

Exception NotMade(const QString& path)
{
    return Exception(QStringLiteral("Soubor \"%1\" nebyl nalezen").arg(QDir::toNativeSeparators(path)));
}

Exception NotMoved(const QString& from, const QString& to)
{
    return Exception(QStringLiteral("Soubor %1 se nepodařilo přesunout do %2")
                         .arg(QDir::toNativeSeparators(from), QDir::toNativeSeparators(to)));
}

Exception JournalDamaged(const QString& journal)
{
    return Exception(QStringLiteral("Záznam o přerušeném obnovení ze zálohy %1 je poškozen. Obnovení nelze dokončit ani vrátit;"
                                    " kontaktujte prosím podporu aplikace.")
                         .arg(QDir::toNativeSeparators(journal)));
}

QString SwapShown(const QString& path) { return QDir::toNativeSeparators(path); }

// Whether anything is at the path, a dangling link included; links are not followed.
bool SwapPresent(const QString& path)
{
    const QFileInfo fi(path);
    // exists() follows a link and gives false for a dangling one, so the link test has to stand
    // beside it; otherwise a dangling link would pass for a free path.
    return fi.isSymLink() || fi.exists();
}

bool SwapIsPlainFile(const QString& path)
{
    const QFileInfo fi(path);
    // isFile() is also true for a link that leads to a file, hence the separate refusal of links.
    return !fi.isSymLink() && fi.isFile();
}

QString SwapOldDir(const QString& dir) { return QDir(TRestoreSwap::StageOf(dir)).filePath(QStringLiteral("old")); }

// Strips whatever folder part TablesFileOf gives, because the staged and the saved file lie
// directly in the stage folder and in its "old" folder.
QString SwapTablesName() { return QFileInfo(TablesFileOf(QStringLiteral("."))).fileName(); }

} // namespace

// With an empty rename, Move falls back to QFile::rename; a given one is used by Finish only, not
// by RollBack.
TRestoreSwap::TRestoreSwap(const QString& dataDir, Rename rename) : DataDir(dataDir), Mover(std::move(rename)) {}

QString TRestoreSwap::StageOf(const QString& dir) { return QDir(dir).filePath(QString::fromLatin1(SwapStageName)); }

QString TRestoreSwap::StagedFileOf(const QString& dir) { return QDir(StageOf(dir)).filePath(SwapTablesName()); }

QString TRestoreSwap::JournalOf(const QString& dataDir)
{
    return QDir(dataDir).filePath(QString::fromLatin1(SwapJournalName));
}

// Checks everything that could be a link before it touches the disk, then clears an earlier stage
// and makes a new one with its mark. Clearing also deletes files saved in "old", so an interrupted
// swap has to be settled by Recover before this is called for its directories.
QString TRestoreSwap::PrepareStage(const QString& dir)
{
    const QString stage = StageOf(dir);
    const auto refuse = [](const QString& path) { return StageRefused(path); };
    if (QFileInfo(dir).isSymLink())
        throw refuse(dir);
    // The data file and its logs are checked as well, since Finish will rename them.
    for (const char* suffix : SwapSuffixes)
        if (QFileInfo(TablesFileOf(dir) + suffix).isSymLink())
            throw refuse(TablesFileOf(dir) + suffix);
    const QFileInfo fi(stage);
    if (fi.isSymLink() || (fi.exists() && !fi.isDir()))
        throw refuse(stage);
    if (fi.exists()) {
        // Only the mark proves that the restore made the folder; a folder of the same name without
        // it is not emptied.
        if (!SwapIsPlainFile(QDir(stage).filePath(QString::fromLatin1(SwapMarkName))))
            throw refuse(stage);
        RemoveStage(dir);
        // RemoveStage deletes known file names and then the empty folder, so a stage that is still
        // there holds something foreign.
        if (SwapPresent(stage))
            throw refuse(stage);
    }
    if (!QDir().mkdir(stage))
        throw NotMade(stage);
    QFile mark(QDir(stage).filePath(QString::fromLatin1(SwapMarkName)));
    if (!mark.open(QIODevice::WriteOnly | QIODevice::NewOnly) || mark.write(SwapMarkText) < 0) {
        QDir().rmdir(stage);
        throw NotMade(mark.fileName());
    }
    return stage;
}

// Deletes by fixed names and uses rmdir, which takes only empty folders, so an unknown file keeps
// its folder in place. The saved old files go too: call it only when the directory has the file it
// is to keep.
void TRestoreSwap::RemoveStage(const QString& dir)
{
    const QString stage = StageOf(dir);
    const QFileInfo fi(stage);
    if (fi.isSymLink() || !fi.isDir())
        return;
    const QString tables = SwapTablesName();
    // "old" comes first because it lies inside the stage. The rmdir of the stage in this loop
    // fails while the mark is there; the one at the end of the method does the work.
    for (const QString& sub : {SwapOldDir(dir), stage}) {
        if (QFileInfo(sub).isSymLink())
            continue;
        for (const char* suffix : {"", "-wal", "-shm", "-journal"})
            QFile::remove(QDir(sub).filePath(tables + suffix)); // a link itself, never its target
        QDir().rmdir(sub);
    }
    // The mark goes after the data files, so that a removal cut off earlier leaves a folder
    // PrepareStage still recognises.
    QFile::remove(QDir(stage).filePath(QString::fromLatin1(SwapMarkName)));
    QDir().rmdir(stage);
}

void TRestoreSwap::Add(const QString& dir, bool created) { Dirs << Dir{dir, created}; }

void TRestoreSwap::Move(const QString& from, const QString& to) const
{
    if (Mover) {
        Mover(from, to);
        return;
    }
    if (!QFile::rename(from, to))
        throw NotMoved(from, to);
}

// QSaveFile writes to a temporary file and renames it on commit, so a kill during writing leaves
// no half-written journal under the real name. The content has the form {"dirs": [{"path": ...,
// "created": false}]}, which Read expects.
void TRestoreSwap::WriteJournal() const
{
    QJsonArray dirs;
    for (const Dir& d : Dirs)
        dirs.append(QJsonObject{{QStringLiteral("path"), d.Path}, {QStringLiteral("created"), d.Created}});
    QSaveFile f(JournalOf(DataDir));
    if (!f.open(QIODevice::WriteOnly)
        || f.write(QJsonDocument(QJsonObject{{QStringLiteral("dirs"), dirs}}).toJson()) < 0 || !f.commit())
        throw Exception(QStringLiteral("Záznam o výměně souborů %1 nelze zapsat: %2").arg(SwapShown(JournalOf(DataDir)), f.errorString()));
}

// Finish moves the staged file last, so a directory without a staged file but with an own one
// counts as done. One directory with neither file rules out finishing, and Recover then rolls all
// of them back.
bool TRestoreSwap::CanFinish() const
{
    for (const Dir& d : Dirs)
        if (!SwapIsPlainFile(StagedFileOf(d.Path)) && !SwapIsPlainFile(TablesFileOf(d.Path)))
            return false;
    return true;
}

// Can be run again after a kill at any rename: done steps are recognised by the files and skipped.
// If it stopped after the own file went to "old" but before its -wal did, the next run skips the
// missing own file, moves the -wal and then places the staged file.
void TRestoreSwap::Finish()
{
    for (const Dir& d : Dirs) {
        const QString staged = StagedFileOf(d.Path);
        if (!SwapPresent(staged))
            continue; // the new file is in place
        const QString own = TablesFileOf(d.Path);
        const QString old = QDir(SwapOldDir(d.Path)).filePath(SwapTablesName());
        if (!QFileInfo(SwapOldDir(d.Path)).isDir() && !QDir().mkdir(SwapOldDir(d.Path)))
            throw NotMoved(own, old);
        // The file and its log go together; a log left without its file would be read
        // into the new one.
        for (const char* suffix : SwapSuffixes) {
            if (!SwapPresent(own + suffix))
                continue;
            // Two files for one name cannot come from a plain continuation, so neither is
            // overwritten and the swap fails.
            if (SwapPresent(old + suffix))
                throw NotMoved(own + suffix, old + suffix);
            Move(own + suffix, old + suffix);
        }
        Move(staged, own);
    }
}

// Goes through the directories in reverse and judges each by its files, so directories Finish did
// not reach keep their own file. It can be repeated: once the saved main file is back, "old" no
// longer holds it, moved is false for an existing directory, and the own file is not mistaken for
// the new one.
void TRestoreSwap::RollBack()
{
    // Plain renames: the way back does not depend on the mover that may have failed.
    const auto Move = [](const QString& from, const QString& to) {
        if (!QFile::rename(from, to))
            throw NotMoved(from, to);
    };
    for (auto d = Dirs.crbegin(); d != Dirs.crend(); ++d) {
        const QString own = TablesFileOf(d->Path);
        const QString staged = StagedFileOf(d->Path);
        const QString old = QDir(SwapOldDir(d->Path)).filePath(SwapTablesName());
        // A saved main file, or a directory that had none because the restore made it, means that
        // a file now at the own path is the new one. Otherwise it is still the original and stays.
        const bool moved = SwapPresent(old) || d->Created;
        if (moved && SwapPresent(own) && !SwapPresent(staged))
            Move(own, staged); // the new file goes back to the stage
        for (const char* suffix : SwapSuffixes)
            if (SwapPresent(old + suffix)) {
                // A log here belongs to the new file and would block the rename, as QFile::rename
                // does not replace an existing target. The main file is exempt and is not deleted.
                if (*suffix && SwapPresent(own + suffix))
                    QFile::remove(own + suffix);
                Move(old + suffix, own + suffix);
            }
    }
}

// The journal goes last, so a kill during the tidying leaves it for the next start to find.
void TRestoreSwap::CleanUp()
{
    for (const Dir& d : Dirs) {
        RemoveStage(d.Path);
        // A made directory without a tables file is one whose swap was rolled back; rmdir takes it
        // only when it is empty.
        if (d.Created && !SwapPresent(TablesFileOf(d.Path)))
            QDir().rmdir(d.Path);
    }
    QFile::remove(JournalOf(DataDir));
}

void TRestoreSwap::Run()
{
    // Outside the try block: when the journal cannot be written, no file has moved and there is
    // nothing to roll back.
    WriteJournal();
    try {
        Finish();
    } catch (...) {
        try {
            RollBack();
        } catch (...) {
            throw; // the journal stays: the next start finishes or rolls back
        }
        CleanUp();
        // Raises the error of Finish again; had RollBack failed, its own error would have gone out
        // above.
        throw;
    }
    CleanUp();
}

// Whether a swap under the data directory has moved any own file aside (a stage folder of a
// year or of "Podpora", one or two levels down, with its "old" folder).
static bool SwapBegun(const QString& dataDir)
{
    QStringList dirs{dataDir};
    for (int level = 0; level < 2; ++level) {
        QStringList next;
        for (const QString& d : std::as_const(dirs))
            for (const QFileInfo& sub : QDir(d).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
                if (sub.isSymLink())
                    continue;
                // Finish makes "old" just before the first rename in a directory, even for one
                // with no file to save, so the folder is enough as a sign.
                if (SwapPresent(SwapOldDir(sub.filePath())))
                    return true;
                next << sub.filePath();
            }
        dirs = next;
    }
    return false;
}

// Fills swap with the journal's directories and gives false when there is no usable journal. It
// can give true with an empty list, when every listed directory is gone; Recover then only deletes
// the journal. After false the swap may be partly filled and must not be used.
bool TRestoreSwap::Read(const QString& dataDir, TRestoreSwap& swap)
{
    const QString journal = JournalOf(dataDir);
    if (!SwapPresent(journal))
        return false;
    // A journal that cannot be read while no file was moved aside: there is nothing to
    // finish or undo, and it goes.
    const auto damaged = [&]() -> bool {
        if (SwapBegun(dataDir))
            throw JournalDamaged(journal);
        QFile::remove(journal);
        return false;
    };
    QFile f(journal);
    if (QFileInfo(journal).isSymLink() || !f.open(QIODevice::ReadOnly))
        return damaged();
    // Reads at most 1 << 20 = 1048576 bytes; a longer file is cut, does not parse, gives an empty
    // list and ends as damaged.
    const QJsonDocument doc = QJsonDocument::fromJson(f.read(1 << 20));
    const QJsonArray dirs = doc.object().value(QStringLiteral("dirs")).toArray();
    // The closing slash makes the prefix test exact: with root /data/ a path /data/2024 passes and
    // /data2/2024 does not.
    const QString root = QFileInfo(dataDir).canonicalFilePath() + '/';
    for (const QJsonValue& v : dirs) {
        const QString path = v.toObject().value(QStringLiteral("path")).toString();
        const QFileInfo fi(path);
        // The parent is resolved rather than the directory, because canonicalFilePath gives an
        // empty string for a directory that no longer exists.
        const QString parent = QFileInfo(fi.absolutePath()).canonicalFilePath() + '/';
        if (path.isEmpty() || fi.isSymLink() || !(parent + fi.fileName()).startsWith(root))
            return damaged(); // only directories of this data directory
        if (!fi.exists())
            continue; // a folder the restore made and took away again: nothing in it to do
        swap.Add(fi.canonicalFilePath(), v.toObject().value(QStringLiteral("created")).toBool());
    }
    if (dirs.isEmpty())
        return damaged();
    return true;
}

bool TRestoreSwap::Recover(const QString& dataDir)
{
    TRestoreSwap swap(dataDir);
    if (!Read(dataDir, swap))
        return false;
    bool staged = false;
    for (const Dir& d : std::as_const(swap.Dirs))
        staged = staged || SwapPresent(StageOf(d.Path));
    if (!staged) { // every directory has its file and nothing was left to tidy but the journal
        QFile::remove(JournalOf(dataDir));
        return false;
    }
    // Finishing is tried first, as it keeps the restored data; an exception on the way falls
    // through to RollBack. If that throws too, CleanUp is not reached and the journal stays.
    if (swap.CanFinish()) {
        try {
            swap.Finish();
            swap.CleanUp();
            return true;
        } catch (const std::exception&) {
            // back to the old files below
        }
    }
    swap.RollBack();
    swap.CleanUp();
    return true;
}

bool TRestoreSwap::RecoverBeforeOpen(const QString& dir)
{
    if (!SwapPresent(StageOf(dir)))
        return false;
    // The journal lies in the data directory, two levels above a year or "Podpora".
    const QString own = QFileInfo(dir).canonicalFilePath();
    QString dataDir;
    QDir up(own);
    // Climbs at most two levels and stops at the nearest journal: for /data/2024/x it looks in
    // /data/2024, then in /data.
    for (int level = 0; level < 2 && dataDir.isEmpty() && up.cdUp(); ++level)
        if (SwapPresent(JournalOf(up.path())))
            dataDir = up.path();
    if (dataDir.isEmpty())
        return false; // a restore still staging its files, or one that never began its swap
    TRestoreSwap swap(dataDir);
    if (!Read(dataDir, swap))
        return false;
    bool listed = false;
    for (const Dir& d : std::as_const(swap.Dirs))
        listed = listed || d.Path == own;
    if (!listed)
        return false;
    // Every directory of the swap alone, or not now: a restore may still be running.
    std::vector<std::unique_ptr<engine::LockFile>> locks;
    QStringList made;
    for (const Dir& d : std::as_const(swap.Dirs)) {
        const QString path = QDir(d.Path).filePath(QString::fromLatin1(engine::DirLockName));
        // Looked up before the lock is taken, so that made holds just the lock files that were not
        // there before.
        if (!QFileInfo::exists(path))
            made << path;
        locks.push_back(std::make_unique<engine::LockFile>(path));
        if (!locks.back()->Lock(true)) {
            locks.pop_back();
            // The refused lock file is left, since somebody else holds it; those added for earlier
            // directories go, and their locks are released as the exception leaves.
            for (const QString& m : std::as_const(made))
                if (m != path)
                    QFile::remove(m);
            throw engine::EEngineError(engine::Code::TableBusy,
                                       QStringLiteral("Obnovení dat ze zálohy v %1 ještě neskončilo; s daty nyní nelze pracovat.")
                                           .arg(QDir::toNativeSeparators(dataDir)));
        }
    }
    const auto release = [&] {
        for (const QString& m : std::as_const(made))
            QFile::remove(m); // a folder the restore made may have to go
        locks.clear();
    };
    try {
        const bool done = Recover(dataDir);
        release();
        return done;
    } catch (...) {
        release();
        throw;
    }
}
