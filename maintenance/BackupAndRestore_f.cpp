/*
 * Adds a restore to the backup window. One TBackupAndRestore object serves both buttons, so the
 * inherited backup and RestoreClick work with the same settings key.
 */
#include "maintenance/BackupAndRestore_f.h"
#include "core/Konstanty.h"
#include "core/Prompter.h"
#include "maintenance/u_BackUpAndRestore.h"
#include "platform/ui/Guard.h"
#include <QHBoxLayout>
#include <QPushButton>

TfrmBackUpAndRestore::TfrmBackUpAndRestore(QWidget* parent) : TfrmBackup(parent)
{
    setObjectName(QStringLiteral("frmBackUpAndRestore"));
    setWindowTitle(QStringLiteral("Zálohování/Obnova"));
    btnRestore = new QPushButton(QStringLiteral("Obnovit ze záložní kopie "), this);
    btnRestore->setObjectName(QStringLiteral("btnRestore"));
    btnRestore->setAutoDefault(false);
    Buttons->insertWidget(Buttons->indexOf(btnCancel), btnRestore);
    connect(btnRestore, &QPushButton::clicked, this, Guard([this] { RestoreClick(); }));
    Object = new TBackupAndRestore(this);
    SetBackUp(Object, QString::fromLatin1(TBackupAndRestore::RegistryKey));
}

void TfrmBackUpAndRestore::RestoreClick()
{
    // The name is checked before the question, so an empty edit raises before the user is asked
    // anything.
    const QString file = CheckedFileName();
    if (!AskYesNo(QString::fromUtf8(SRestoreQuestion)))
        return;
    ShowWarning(QString::fromUtf8(SOthersMustNotWork));
    RunWaiting([&] {
        Object->SetFileName(file);
        Object->Restore();
    });
    // Reached only when Restore returned normally; an exception leaves the method before this
    // message.
    ShowInfo(QString::fromUtf8(SRestoreDone));
}
