/*
 * Exchanges the tables files of several directories for restored ones as a unit, using renames and
 * a journal. PrepareStage makes a working directory beside each tables file, the new file is put
 * at StagedFileOf, Add lists the directory, and Run does the exchange. Old files wait in the
 * stage's "old" directory until CleanUp, so RollBack can return them. Progress is read from which
 * files exist, not from a counter, which lets Recover pick up an interrupted exchange from the
 * journal alone.
 */
#include "maintenance/RestoreSwap.h"
#include "core/Konstanty.h"
#include "maintenance/DirectoryFiles.h"
#include "platform/Exception.h"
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
// A SQLite database with its write-ahead log and shared-memory index. The main file comes first:
// RollBack takes its presence in "old" as the sign that the exchange of a directory had begun.
const char* const SwapSuffixes[] = {"", "-wal", "-shm"};

QString SwapShown(const QString& path) { return QDir::toNativeSeparators(path); }

// Whether anything is at the path, a dangling link included; links are not followed.
bool SwapPresent(const QString& path)
{
    const QFileInfo fi(path);
    return fi.isSymLink() || fi.exists();
}

bool SwapIsPlainFile(const QString& path)
{
    const QFileInfo fi(path);
    return !fi.isSymLink() && fi.isFile();
}

QString SwapOldDir(const QString& dir) { return QDir(TRestoreSwap::StageOf(dir)).filePath(QStringLiteral("old")); }

QString SwapTablesName() { return QFileInfo(TablesFileOf(QStringLiteral("."))).fileName(); }

} // namespace

TRestoreSwap::TRestoreSwap(const QString& dataDir, Rename rename) : DataDir(dataDir), Mover(std::move(rename)) {}

QString TRestoreSwap::StageOf(const QString& dir) { return QDir(dir).filePath(QString::fromLatin1(SwapStageName)); }

QString TRestoreSwap::StagedFileOf(const QString& dir) { return QDir(StageOf(dir)).filePath(SwapTablesName()); }

QString TRestoreSwap::JournalOf(const QString& dataDir)
{
    return QDir(dataDir).filePath(QString::fromLatin1(SwapJournalName));
}

// Returns an empty stage holding only its mark. Links are refused for the directory, the tables
// files and the stage, because later renames and deletions would otherwise act on another place.
QString TRestoreSwap::PrepareStage(const QString& dir)
{
    const QString stage = StageOf(dir);
    const auto refuse = [](const QString& path) {
        return Exception(Format(SRestoreStageRefused, SwapShown(path)));
    };
    if (QFileInfo(dir).isSymLink())
        throw refuse(dir);
    for (const char* suffix : SwapSuffixes)
        if (QFileInfo(TablesFileOf(dir) + suffix).isSymLink())
            throw refuse(TablesFileOf(dir) + suffix);
    const QFileInfo fi(stage);
    if (fi.isSymLink() || (fi.exists() && !fi.isDir()))
        throw refuse(stage);
    // A directory already there is cleared only when it carries the mark. RemoveStage leaves files
    // it does not know, and then the stage still exists and is refused.
    if (fi.exists()) {
        if (!SwapIsPlainFile(QDir(stage).filePath(QString::fromLatin1(SwapMarkName))))
            throw refuse(stage);
        RemoveStage(dir);
        if (SwapPresent(stage))
            throw refuse(stage);
    }
    if (!QDir().mkdir(stage))
        throw Exception(Format(SFileNotFound, SwapShown(stage)));
    QFile mark(QDir(stage).filePath(QString::fromLatin1(SwapMarkName)));
    if (!mark.open(QIODevice::WriteOnly | QIODevice::NewOnly) || mark.write(SwapMarkText) < 0) {
        QDir().rmdir(stage);
        throw Exception(Format(SFileNotFound, SwapShown(mark.fileName())));
    }
    return stage;
}

// Deletes by known names only; rmdir fails on a directory that still holds anything else, so
// foreign files survive. "old" comes before the stage because it lies inside it.
void TRestoreSwap::RemoveStage(const QString& dir)
{
    const QString stage = StageOf(dir);
    const QFileInfo fi(stage);
    if (fi.isSymLink() || !fi.isDir())
        return;
    const QString tables = SwapTablesName();
    for (const QString& sub : {SwapOldDir(dir), stage}) {
        if (QFileInfo(sub).isSymLink())
            continue;
        for (const char* suffix : {"", "-wal", "-shm", "-journal"})
            QFile::remove(QDir(sub).filePath(tables + suffix)); // a link itself, never its target
        // For the stage itself this fails while the mark is still in it; the last rmdir below
        // removes it.
        QDir().rmdir(sub);
    }
    QFile::remove(QDir(stage).filePath(QString::fromLatin1(SwapMarkName)));
    QDir().rmdir(stage);
}

// A created directory had no tables file before, so RollBack treats the one found there as new and
// CleanUp may remove the directory.
void TRestoreSwap::Add(const QString& dir, bool created) { Dirs << Dir{dir, created}; }

void TRestoreSwap::Move(const QString& from, const QString& to) const
{
    // A given mover has to throw when it fails, since nothing is checked after the call.
    if (Mover) {
        Mover(from, to);
        return;
    }
    if (!QFile::rename(from, to))
        throw Exception(Format(SFileRenameFailed, SwapShown(from), SwapShown(to)));
}

void TRestoreSwap::WriteJournal() const
{
    QJsonArray dirs;
    for (const Dir& d : Dirs)
        dirs.append(QJsonObject{{QStringLiteral("path"), d.Path}, {QStringLiteral("created"), d.Created}});
    // QSaveFile puts the journal in place only at commit, so a failed write leaves no half-written
    // one.
    QSaveFile f(JournalOf(DataDir));
    if (!f.open(QIODevice::WriteOnly)
        || f.write(QJsonDocument(QJsonObject{{QStringLiteral("dirs"), dirs}}).toJson()) < 0 || !f.commit())
        throw Exception(Format(SRestoreJournalFailed, SwapShown(JournalOf(DataDir)), f.errorString()));
}

// True when each directory has either its new file waiting or a tables file in place.
bool TRestoreSwap::CanFinish() const
{
    for (const Dir& d : Dirs)
        if (!SwapIsPlainFile(StagedFileOf(d.Path)) && !SwapIsPlainFile(TablesFileOf(d.Path)))
            return false;
    return true;
}

// Can be run again after a break: moving the staged file is the last step for a directory, so a
// missing staged file means that directory is done.
void TRestoreSwap::Finish()
{
    for (const Dir& d : Dirs) {
        const QString staged = StagedFileOf(d.Path);
        if (!SwapPresent(staged))
            continue; // the new file is in place
        const QString own = TablesFileOf(d.Path);
        const QString old = QDir(SwapOldDir(d.Path)).filePath(SwapTablesName());
        if (!QFileInfo(SwapOldDir(d.Path)).isDir() && !QDir().mkdir(SwapOldDir(d.Path)))
            throw Exception(Format(SFileRenameFailed, SwapShown(own), SwapShown(old)));
        // The file and its log go together; a log left without its file would be read
        // into the new one.
        for (const char* suffix : SwapSuffixes) {
            if (!SwapPresent(own + suffix))
                continue;
            // Stops rather than replace a file already set aside, which may be the only copy of
            // the old data.
            if (SwapPresent(old + suffix))
                throw Exception(Format(SFileRenameFailed, SwapShown(own + suffix), SwapShown(old + suffix)));
            Move(own + suffix, old + suffix);
        }
        Move(staged, own);
    }
}

// Undoes the directories in reverse order, judging each by its files, so one that Finish never
// reached stays as it is.
void TRestoreSwap::RollBack()
{
    // Plain renames: the way back does not depend on the mover that may have failed.
    const auto Move = [](const QString& from, const QString& to) {
        if (!QFile::rename(from, to))
            throw Exception(Format(SFileRenameFailed, SwapShown(from), SwapShown(to)));
    };
    for (auto d = Dirs.crbegin(); d != Dirs.crend(); ++d) {
        const QString own = TablesFileOf(d->Path);
        const QString staged = StagedFileOf(d->Path);
        const QString old = QDir(SwapOldDir(d->Path)).filePath(SwapTablesName());
        // Only a set-aside old file or a created directory proves that the file in place is the
        // new one. Without this test, an untouched original could be moved into the stage.
        const bool moved = SwapPresent(old) || d->Created;
        if (moved && SwapPresent(own) && !SwapPresent(staged))
            Move(own, staged); // the new file goes back to the stage
        for (const char* suffix : SwapSuffixes)
            if (SwapPresent(old + suffix)) {
                // A log beside the new file must not be joined to the returning old one. The main
                // file is excluded, so a tables file in the way makes Move throw instead of being
                // deleted.
                if (*suffix && SwapPresent(own + suffix))
                    QFile::remove(own + suffix);
                Move(old + suffix, own + suffix);
            }
    }
}

void TRestoreSwap::CleanUp()
{
    for (const Dir& d : Dirs) {
        RemoveStage(d.Path);
        // After a rollback the created directory has no tables file and goes; after a finished
        // exchange it has one and stays.
        if (d.Created && !SwapPresent(TablesFileOf(d.Path)))
            QDir().rmdir(d.Path);
    }
    // Removed last, so a break during the cleaning still leaves the journal for Recover.
    QFile::remove(JournalOf(DataDir));
}

void TRestoreSwap::Run()
{
    // Must precede the first move; if it throws, no tables file has been touched.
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
        // Passes on the error from Finish, although the old files are back in place.
        throw;
    }
    CleanUp();
}

// False means there was no journal. True means the exchange was either completed or undone,
// without telling which.
bool TRestoreSwap::Recover(const QString& dataDir)
{
    const QString journal = JournalOf(dataDir);
    if (!SwapPresent(journal))
        return false;
    QFile f(journal);
    const auto damaged = [&] { return Exception(Format(SRestoreJournalDamaged, SwapShown(journal))); };
    if (QFileInfo(journal).isSymLink() || !f.open(QIODevice::ReadOnly))
        throw damaged();
    // Reads at most 1,048,576 bytes; a longer journal is cut, fails to parse and ends as damaged
    // through the empty list.
    const QJsonDocument doc = QJsonDocument::fromJson(f.read(1 << 20));
    const QJsonArray dirs = doc.object().value(QStringLiteral("dirs")).toArray();
    TRestoreSwap swap(dataDir);
    // The closing slash keeps neighbours out: "/data2/x" does not start with "/data/".
    const QString root = QFileInfo(dataDir).canonicalFilePath() + '/';
    for (const QJsonValue& v : dirs) {
        const QString path = v.toObject().value(QStringLiteral("path")).toString();
        const QString canonical = QFileInfo(path).canonicalFilePath();
        if (canonical.isEmpty() || !canonical.startsWith(root) || QFileInfo(path).isSymLink())
            throw damaged(); // only directories of this data directory
        swap.Add(path, v.toObject().value(QStringLiteral("created")).toBool());
    }
    if (swap.Dirs.isEmpty())
        throw damaged();
    if (swap.CanFinish()) {
        try {
            swap.Finish();
            swap.CleanUp();
            return true;
        } catch (const std::exception&) {
            // back to the old files below
        }
    }
    // Reached when a new file is missing or finishing failed. If this throws too, the journal
    // stays for another attempt.
    swap.RollBack();
    swap.CleanUp();
    return true;
}
