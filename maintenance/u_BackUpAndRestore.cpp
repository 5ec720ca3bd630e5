/*
 * Runs the backup and restore of the whole data set by copying this object's file name, temporary
 * directory and progress handler into a fresh TBackUp or TRestore. User settings remember the last
 * archive and its time, while the temporary directory comes from the machine settings and must be
 * there. RemoveKilledRuns needs no object and works that directory out for itself.
 */
#include "maintenance/u_BackUpAndRestore.h"
#include "core/Konstanty.h"
#include "core/VariableStore.h"
#include "core/Databases.h"
#include "core/Settings.h"
#include "maintenance/DirectoryFiles.h"
#include "maintenance/u_Archive.h"
#include "maintenance/u_BackUp.h"
#include "maintenance/u_Restore.h"
#include "platform/registry/Registry.h"
#include <QDir>
#include "platform/Clock.h"

namespace {
constexpr char LastArchiveFileValue[] = "LastArchiveFile";
constexpr char LastArchiveDateValue[] = "LastArchiveDate";
constexpr char TempDirValue[] = "TempDir";

// "TempDir" of the machine settings under the key (empty when missing).
QString MachineTempDir(const QString& key)
{
    TRegistry reg(RegRootKey::LocalMachine);
    return reg.OpenKeyReadOnly(key) ? reg.ReadString(QString::fromLatin1(TempDirValue)) : QString();
}
} // namespace

TBackupAndRestore::TBackupAndRestore(QObject* owner) : TBackUpAnc(owner)
{
    DefaultFileName = QStringLiteral("Záloha.zip");
}

void TBackupAndRestore::LoadSettings()
{
    Store->Open(false);
    SetLastArchiveFile(Store->ReadString(QString::fromLatin1(LastArchiveFileValue), QString()));
    SetLastArchiveDate(Store->ReadDate(QString::fromLatin1(LastArchiveDateValue), QDateTime()));
    Store->Close();
}

void TBackupAndRestore::LoadMachineSettings()
{
    const QString dir = MachineTempDir(Store->GetKeyName());
    // Blank text counts as missing; the throw passes out through SetRegistryKey, which has by then
    // loaded the user settings.
    if (dir.trimmed().isEmpty())
        throw Exception(QString::fromUtf8(STempDirNotSet));
    SetTempDir(dir);
}

void TBackupAndRestore::SaveSettings()
{
    SetLastArchiveFile(GetFileName());
    SetLastArchiveDate(Now());
    Store->Open(false);
    Store->WriteString(QString::fromLatin1(LastArchiveFileValue), GetLastArchiveFile());
    Store->WriteDate(QString::fromLatin1(LastArchiveDateValue), GetLastArchiveDate());
    Store->Close();
}

void TBackupAndRestore::Backup()
{
    TBackUp backup;
    backup.FirstPeriod = 1;
    backup.FileName = GetFileName();
    backup.TempDir = TempDirPath();
    backup.Progress = GetOnProgress();
    backup.Execute();
    // Reached only when Execute did not throw, so a failed backup leaves the earlier archive and
    // date remembered.
    SaveSettings();
}

void TBackupAndRestore::Restore()
{
    TRestore restore;
    restore.FileName = GetFileName();
    restore.TempDir = TempDirPath();
    restore.Progress = GetOnProgress();
    restore.Execute();
}

void TBackupAndRestore::RemoveKilledRuns()
{
    // The folder as the backup window reads it (TempDirPath), the settings only read.
    const QString dir = MachineTempDir(QString::fromLatin1(ProductKey) + '\\' + QString::fromLatin1(RegistryKey));
    // Cleans the root as SetRootDir does, so the result matches that of an object rooted in the
    // workstation directory. A blank setting gives an empty path here instead of an exception, and
    // the archive clean-up is then skipped.
    const QString temp = dir.trimmed().isEmpty() ? QString()
                                       : RelativeToBase(QDir::cleanPath(StripTrailingBackslash(GetWorkstationDir())), dir);
    TRestore::RemoveKilledRuns(temp);
    if (!temp.isEmpty())
        TArchive::CleanKilledRuns(QString(), temp);
}
