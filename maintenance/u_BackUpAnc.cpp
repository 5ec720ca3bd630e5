/*
 * Holds the paths, dates and settings store that backup-like operations share, leaving the reading
 * of actual settings to hooks that SetRegistryKey calls in a subclass.
 */
#include "maintenance/u_BackUpAnc.h"
#include "core/Settings.h"
#include "core/VariableStore.h"
#include "maintenance/DirectoryFiles.h"
#include <QDir>

TBackUpAnc::TBackUpAnc(QObject* owner) : QObject(owner), Store(new TVariableStoreReg(this))
{
    Store->SetRootKey(TVariableStoreReg::rkHKEY_CURRENT_USER);
    Store->SetCanCreate(true);
}

TBackUpAnc::~TBackUpAnc() = default;

QString TBackUpAnc::GetLastArchiveFile() const
{
    if (!LastFile.isEmpty())
        return LastFile;
    return QDir::toNativeSeparators(QDir(RootDir).filePath(DefaultFileName));
}

void TBackUpAnc::SetRegistryKey(const QString& key)
{
    Store->SetKeyName(key);
    LoadSettings();
    LoadMachineSettings();
}

void TBackUpAnc::SetRootDir(const QString& dir) { RootDir = QDir::cleanPath(StripTrailingBackslash(dir)); }

QString TBackUpAnc::GetTempDir() const
{
    // The added slash keeps "C:/Data2/tmp" from passing as a folder under "C:/Data".
    const QString prefix = RootDir + '/';
    return TempPath.startsWith(prefix) ? TempPath.mid(prefix.size()) : TempPath;
}

// Worked out from the RootDir of this moment, so SetRootDir has to come before this and before
// SetRegistryKey, whose hooks may call it.
void TBackUpAnc::SetTempDir(const QString& dir) { TempPath = RelativeToBase(RootDir, dir); }

void TBackUpAnc::DoProgress(int kind, int value, const QString& text)
{
    if (Progress)
        Progress(this, kind, value, text);
}
