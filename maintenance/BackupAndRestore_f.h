#pragma once
// The window "Zálohování/Obnova": the backup window with the restore from an archive.
#include "maintenance/Backup_f.h"

class TBackupAndRestore;

class TfrmBackUpAndRestore : public TfrmBackup {
    Q_OBJECT
public:
    explicit TfrmBackUpAndRestore(QWidget* parent = nullptr);

    QPushButton* btnRestore = nullptr;
    TBackupAndRestore* Object = nullptr;

    void RestoreClick();
};
