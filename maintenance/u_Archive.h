#pragma once
// One zip run over a table inventory. The archive holds, for every group, a consistent copy
// of its directory's engine file under the directory's path relative to the base directory
// ("data/ROK.001/Tables.vldb", "data/Podpora/Tables.vldb"); nothing else.
#include "maintenance/u_BackUpIntfc.h"
#include "platform/engine/RunFolder.h"
#include "platform/engine/TableDef.h"
#include <QObject>
#include <QStringList>
#include <memory>

class QFile;
class TSurvey;
namespace engine { class LockFile; }
class TSurveyedGroup;
struct ZipEntry;

class TArchive : public QObject {
    Q_OBJECT
public:
    // In safety-copy mode the archive is written under a new name "tmp….zip" in the
    // temporary directory (or under fileName when given).
    TArchive(const QString& fileName, TSurvey* survey, const QString& tempDir, bool safetyCopy,
             const TBackUpProgress& progress, QObject* owner = nullptr);

    // Entry names are relative to this folder (the data directory).
    QString BaseDir;
    // When set, it replaces the text of every progress report.
    QString ProgressText;

    QString GetFileName() const { return FileName; }

    // Copies every group's file, writes the archive beside the target and renames it over
    // an archive of that name, which then goes to the recycle bin (or to "name.bak" when
    // there is none). What killed runs left (parts, scratch copies) goes first.
    void Backup();
    // Removes the run folders beside the target ("name.part-…") and the scratch folders in
    // the temporary directory that runs no longer working left behind (a running one holds
    // RunLockName in its folder); only folders with the marker, never a file.
    static void CleanKilledRuns(const QString& target, const QString& tempDir);
    static constexpr char RunLockName[] = "zaloha.lck";
    // A scratch folder a run makes carries RunMarkerName from its making on; the clean-up of
    // killed runs removes only folders that carry it, whatever their name.
    static constexpr const char* RunMarkerName = engine::RunFolder::MarkerName;
    static bool MarkRunFolder(const QString& dir); // false when the marker cannot be written
    static bool IsRunFolder(const QString& dir);
    // A run folder whose run no longer works (its lock free).
    static bool IsKilledRunFolder(const QString& dir);
    // A folder of this run, from a QTemporaryDir pattern: made, its lock held, then marked;
    // removed whole with the object. Not valid when it cannot be made.
    class TRunFolder : public engine::RunFolder {
    public:
        explicit TRunFolder(const QString& pattern) : RunFolder(pattern, QString::fromLatin1(RunLockName)) {}
        QString Dir() const { return Path(); }
    };
    // A single file a run makes beside others (a lock file) records that it is the run's by
    // its text; a clean-up removes such a file, and what it names, only with that text.
    static bool WriteRunRecord(QFile& file);
    static bool IsRunRecord(const QString& file);
    // The name the old archive gets where there is no recycle bin: "name.bak", or the first
    // free "name.n.bak", so no file of the user's is replaced.
    static QString FreeBackupName(const QString& target);
    // Checks the archive's bounds and content, extracts every group's file into its
    // directory's stage, checks each whole and then replaces the files of all groups through
    // a journal (TRestoreSwap); when anything fails, every directory keeps (or gets back) its
    // own file. Needs the directories alone (EDataInUse otherwise). Directories of a server
    // are replaced in one server transaction instead.
    void Restore();
    // Whether a failed Restore may have left data other than the current ones (a swap that
    // could not be undone, or a server's): false means the current data are untouched.
    bool DataTouched() const { return Touched; }

    // Tables of the group's directory that the program makes itself when it needs them.
    static QList<engine::TableDef> MadeOnDemand(const TSurveyedGroup& group);

    // Limits of an archive of one data set, checked before anything is extracted.
    static constexpr int MaxArchivePeriods = 999; // year directories have three digits
    static constexpr int MaxArchiveEntries = MaxArchivePeriods + 16;
    static constexpr qint64 MaxEntryBytes = qint64(512) * 1024 * 1024;
    static constexpr qint64 MaxArchiveBytes = qint64(2048) * 1024 * 1024;
    // Entry count and sizes against the limits, and room for them on the target's disk.
    static void CheckBounds(const QString& zipPath, const QList<ZipEntry>& entries, const QString& targetDir);
    // Every entry is one a backup writes: a data file in a year folder "ROK.nnn" or in
    // "Podpora", under a relative name, and no link; the first other one is refused by name.
    static void CheckEntries(const QString& zipPath, const QList<ZipEntry>& entries);
    // The archived period count: at most MaxArchivePeriods, each with its year's entry.
    static int CheckPeriods(const QString& zipPath, const QList<ZipEntry>& entries, int periods);
    // Extracts the entries whose names match the mask (wildcards, letter case ignored) into
    // the directory without their directory names; returns the number of files written.
    int ExtractFile(const QString& mask, const QString& directory);

    // Removes the file, to the recycle bin when asked and possible; a missing file is no error.
    static void DeleteArchive(const QString& file, bool recycle);
    // The entry name a group's file gets.
    QString EntryName(const TSurveyedGroup& group) const;

protected:
    // Moves a file within one drive; raises when it cannot.
    virtual void ReplaceFile(const QString& from, const QString& to);
    // Moves a file to the recycle bin; false when there is none.
    virtual bool MoveToTrash(const QString& file);
    // A restored directory of a server has taken the old one's place (the server's
    // transaction of the swap is still open: a throw keeps every old directory).
    virtual void ServerDirectorySwapped(const QString& dir) { Q_UNUSED(dir); }

private:
    void PutInPlace(const QString& part, const QString& target, const TRunFolder& run);
    // An extracted file: whole, with the tables expected, and for "Podpora" of the program's
    // data version.
    void CheckArchivedFile(const QString& file, const QStringList& expected, const TSurveyedGroup& group,
                           const QString& entry) const;
    // Restore of directories of a server: each archived file into a schema of its own, then
    // all of them in place of the old ones in one server transaction.
    void RestoreToServer(const QList<ZipEntry>& entries);
    QString EntryOf(const TSurveyedGroup& group, const QList<ZipEntry>& entries) const;
    void Report(int kind, qint64 value, const QString& text);

    QString FileName;
    TSurvey* Survey;
    QString TempDir;
    bool SafetyCopy;
    TBackUpProgress Progress;
    bool Touched = false;
};
