#include "maintenance/u_Restore.h"
#include "core/Databases.h"
#include "core/Konstanty.h"
#include "core/Term_DM.h"
#include "maintenance/DirectoryFiles.h"
#include "maintenance/Survey_u.h"
#include "maintenance/u_Archive.h"
#include "maintenance/u_BackUp.h"
#include "platform/archive/Zip.h"
#include "platform/engine/Engine.h"
#include "platform/engine/LockFile.h"
#include <QDir>
#include <QTemporaryDir>
#include <QTemporaryFile>

void TRestore::Execute()
{
    const QString dataDir = GetCurrentDataDir();
    const QString supportDir = GetSupportDir(dataDir);
    TArchive archive(FileName, nullptr, TempDir, false, Progress);
    // The archive's size and entries are bounded before anything is extracted.
    const QList<ZipEntry> entries = ZipList(FileName);
    TArchive::CheckBounds(FileName, entries, QString());
    TArchive::CheckEntries(FileName, entries);

    // The archived central file: its data version and its periods.
    QDir().mkpath(GetTempDir());
    const TArchive::TRunFolder scratch(QDir(GetTempDir()).filePath(QStringLiteral("obnova-XXXXXX")));
    const QString scratchDir = QDir::toNativeSeparators(scratch.Dir());
    const QString mask = QStringLiteral("*/") + QString::fromLatin1(SupportDirName) + '/'
                         + QString::fromLatin1(engine::TablesFileName);
    if (!scratch.IsValid() || archive.ExtractFile(mask, scratch.Dir()) != 1)
        throw Exception(Format(SRestoreTableFailed, QStringLiteral("Verze"), FileName, scratchDir));
    if (const QString problem = engine::CheckTablesFile(TablesFileOf(scratch.Dir()), {QStringLiteral("Verze"), QStringLiteral("Obdobi")});
        !problem.isEmpty())
        throw Exception(Format(SArchiveFileUnfit, QString::fromLatin1(SupportDirName) + '/' + QString::fromLatin1(engine::TablesFileName),
                               QDir::toNativeSeparators(FileName), problem));
    {
        TDirectoryDatabase archived(scratch.Dir());
        TDM_Version version;
        try {
            version.SetDatabase(archived.Alias());
            version.CheckVersion();
        } catch (const std::exception&) {
            throw Exception(Format(SBackupVersionMismatch, TDM_Version::GetAppVersion(), version.GetDataVersion()));
        }
        try {
            ArchivePeriods = LastPeriodNumber(archived.Db());
        } catch (const std::exception&) {
            throw Exception(Format(SRestoreTableFailed, QStringLiteral("Obdobi"), FileName, scratchDir));
        }
    }
    TArchive::CheckPeriods(FileName, entries, ArchivePeriods);
    SystemPeriods = LastPeriodNumber(engine::Engine::Default().GetDatabase(QStringLiteral("Support")));
    if (ArchivePeriods < SystemPeriods)
        throw Exception(Format(SBackupFewerPeriods, ArchivePeriods, SystemPeriods));

    // Every archived period, those the system does not have yet included, and "Podpora"
    // (its period table lists them all).
    TSurvey inventory;
    QStringList dirs;
    for (int n = 1; n <= ArchivePeriods; ++n) {
        dirs << GetDataRootDir() + YearDirNameOf(n);
        inventory.AddGroup(dirs.last(), YearDirNameOf(n), 0);
    }
    dirs << supportDir;
    inventory.AddGroup(supportDir, QString::fromLatin1(SupportDirName), 1);

    // Refused at once while another session works on the data.
    { TExclusiveUse probe(dirs, QString::fromUtf8(SRestoreDataInUse)); }

    if (TempDir.isEmpty())
        throw Exception(Format(SFieldValueRequired, QString::fromUtf8(STempDirCaption)));
    // The safety archive "tmp….zip" has its lock "tmp….zip.lck" beside it while the restore
    // runs; a kill leaves the lock free, and the next start removes both (RemoveKilledRuns).
    // A safety archive kept for the user loses its lock file and stays.
    QDir().mkpath(TempDir);
    QTemporaryFile lockName(QDir(TempDir).filePath(QStringLiteral("tmpXXXXXX.zip") + QLatin1String(SafetyLockSuffix)));
    lockName.setAutoRemove(false);
    if (!lockName.open() || !TArchive::WriteRunRecord(lockName))
        throw Exception(Format(SFileNotFound, QDir::toNativeSeparators(TempDir)));
    struct TRunning {
        engine::LockFile Lock;
        explicit TRunning(const QString& path) : Lock(path) { Lock.Lock(true); }
        ~TRunning() { QFile::remove(Lock.Path()); } // the lock itself ends after its file
    } running(lockName.fileName());
    lockName.close();
    {
        TBackUp safety;
        safety.FileName = running.Lock.Path().chopped(int(qstrlen(SafetyLockSuffix)));
        safety.SafetyCopy = true;
        safety.TempDir = TempDir;
        safety.Progress = Progress;
        safety.ProgressText = QString::fromUtf8(SSafetyBackupProgress);
        safety.Execute();
        SafetyFile = safety.FileName;
    }

    TArchive restore(FileName, &inventory, TempDir, false, Progress);
    restore.BaseDir = dataDir;
    try {
        restore.Restore();
    } catch (const std::exception& e) {
        // The safety archive stays when the data may have been changed; otherwise it holds
        // nothing the data do not.
        if (restore.DataTouched())
            throw Exception(Format(SRestoreErrorBackupKept, ErrorText(e), QDir::toNativeSeparators(SafetyFile)));
        TArchive::DeleteArchive(SafetyFile, false);
        SafetyFile.clear();
        throw Exception(Format(SRestoreRefusedDataKept, ErrorText(e)));
    }

    if (Progress)
        Progress(this, 0, 0, QString::fromUtf8(SDeleteTempBackupProgress));
    TArchive::DeleteArchive(SafetyFile, true);
    if (Progress)
        Progress(this, 2, 0, QString::fromUtf8(SDeleteTempBackupProgress));
    // The program goes on with the restored periods.
    if (DM_Term)
        DM_Term->SwitchTerm(DM_Term->GetCurrentTerm().GetNumber());
}

void TRestore::RemoveKilledRuns(const QString& tempDir)
{
    // The scratch folders of the archive's checks lie in this program's own Temp folder.
    for (const QFileInfo& d : QDir(GetTempDir()).entryInfoList({QStringLiteral("obnova-*")}, QDir::Dirs | QDir::Hidden))
        if (TArchive::IsKilledRunFolder(d.filePath()))
            QDir(d.filePath()).removeRecursively();
    if (tempDir.isEmpty())
        return;
    const QString suffix = QLatin1String(SafetyLockSuffix);
    for (const QString& name : QDir(tempDir).entryList({QStringLiteral("tmp*.zip") + suffix}, QDir::Files | QDir::Hidden)) {
        const QString lock = QDir(tempDir).filePath(name);
        if (!TArchive::IsRunRecord(lock))
            continue; // not the lock of a restore
        engine::LockFile probe(lock);
        if (!probe.Lock(true))
            continue; // a restore is running
        const QString archive = lock.chopped(int(suffix.size()));
        QFile::remove(archive);
        TArchive::CleanKilledRuns(archive, QString());
        QFile::remove(lock);
    }
}
