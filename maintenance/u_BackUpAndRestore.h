#pragma once
// Backup and restore of the whole data set through one archive file.
#include "maintenance/u_BackUpAnc.h"

class TBackupAndRestore : public TBackUpAnc, public IBackUpAndRestore {
    Q_OBJECT
public:
    explicit TBackupAndRestore(QObject* owner = nullptr);

    // The backup; then the file and the time are remembered.
    void Execute() override { Backup(); }
    void Backup();
    void Restore() override;
    // What killed backups and restores of this workstation left in its temporary folders.
    static void RemoveKilledRuns();
    static constexpr char RegistryKey[] = "Components Data\\BackUp";

protected:
    void LoadSettings() override;
    // "TempDir" of the machine settings; refused when missing.
    void LoadMachineSettings() override;
    void SaveSettings() override;
};
