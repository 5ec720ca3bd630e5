/*
 * Lets the user pick an archive file and runs a backup operation on it behind the shared progress
 * window. The constructor builds just the controls; a descendant then binds the operation with
 * SetBackUp, and showEvent reads the last file and date from it. BackupClick passes the checked
 * file name to the operation, runs it and reads the state again.
 */
#include "maintenance/Backup_f.h"
#include "core/Konstanty.h"
#include "core/Prompter.h"
#include "core/Settings.h"
#include "core/Databases.h"
#include "framework/EditControls.h"
#include "framework/Waiting_f.h"
#include "maintenance/u_BackUpIntfc.h"
#include "platform/ui/Guard.h"
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

TfrmBackup::TfrmBackup(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmBackup"));
    setWindowTitle(QStringLiteral("Zálohování"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    FileFilter = QStringLiteral("ZIP soubor (*.zip);;Všechny soubory (*)");
    DefaultSuffix = QStringLiteral("zip");

    auto* main = new QVBoxLayout(this);
    main->setSizeConstraint(QLayout::SetFixedSize);
    auto* grid = new QGridLayout;
    lblFileName = new QLabel(QString::fromUtf8(SBackupFileCaption), this);
    bedtFileName = new tButtonEdit(this);
    bedtFileName->setObjectName(QStringLiteral("bedtFileName"));
    bedtFileName->setMinimumWidth(420);
    lblFileName->setBuddy(bedtFileName->Edit());
    bedtFileName->OnButtonClick = [this](tButtonEdit&) { ChooseFile(); };
    grid->addWidget(lblFileName, 0, 0, 1, 2);
    grid->addWidget(bedtFileName, 1, 0, 1, 2);
    lblLastArchiveDateCaption = new QLabel(QStringLiteral("Datum poslední zálohy datových souborů:"), this);
    lblLastArchiveDate = new QLabel(this);
    lblLastArchiveDate->setObjectName(QStringLiteral("lblLastArchiveDate"));
    grid->addWidget(lblLastArchiveDateCaption, 2, 0);
    grid->addWidget(lblLastArchiveDate, 2, 1);
    grid->setColumnStretch(1, 1);
    main->addLayout(grid);
    main->addSpacing(8);

    Buttons = new QHBoxLayout;
    Buttons->addStretch(1);
    btnBackup = new QPushButton(QStringLiteral("Vytvořit záložní kopii"), this);
    btnBackup->setObjectName(QStringLiteral("btnBackup"));
    btnBackup->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Zpět"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    Buttons->addWidget(btnBackup);
    Buttons->addWidget(btnCancel);
    main->addLayout(Buttons);
    connect(btnBackup, &QPushButton::clicked, this, Guard([this] { BackupClick(); }));
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmBackup::SetBackUp(IBackUp* backup, const QString& subkey)
{
    // The pointer is kept but not deleted here, so the object has to live as long as the window
    // uses it. SetBackUp must come before BackupClick, which calls Operation directly.
    Operation = backup;
    Operation->SetOnProgress([](QObject* sender, int kind, int value, const QString& text) {
        ProgressHandler(sender, kind, value, text);
    });
    Operation->SetRootDir(GetWorkstationDir());
    Operation->SetRegistryKey(QString::fromLatin1(ProductKey) + '\\' + subkey);
}

void TfrmBackup::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    ShowState();
    // rect().center() is half the window's size, so subtracting it centres the window. With 1920 x
    // 1040 available and a 500 x 200 window, (959, 519) minus (249, 99) puts the corner at (710,
    // 420).
    if (const QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
}

void TfrmBackup::ShowState()
{
    // Before SetBackUp there is nothing to read, and the fields stay as they are.
    if (!Operation)
        return;
    bedtFileName->SetText(Operation->GetLastArchiveFile());
    const QDateTime last = Operation->GetLastArchiveDate();
    lblLastArchiveDate->setText(last.isValid() ? last.date().toString(QStringLiteral("d.M.yyyy"))
                                               : QString::fromUtf8(SBackupUnknownDate));
}

void TfrmBackup::ChooseFile()
{
    QFileDialog dlg(this, lblFileName->text(), QFileInfo(bedtFileName->Text()).absolutePath(), FileFilter);
    // AnyFile also accepts a name that does not exist yet, as a new archive needs.
    dlg.setFileMode(QFileDialog::AnyFile);
    dlg.setDefaultSuffix(DefaultSuffix);
    if (!bedtFileName->Text().isEmpty())
        dlg.selectFile(bedtFileName->Text());
    if (dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty())
        bedtFileName->SetText(QDir::toNativeSeparators(dlg.selectedFiles().first()));
}

QString TfrmBackup::CheckedFileName()
{
    // A name of nothing but spaces counts as empty. The focus is set before the throw, so the user
    // is back in the field after the error message.
    const QString file = bedtFileName->Text().trimmed();
    if (file.isEmpty()) {
        bedtFileName->Edit()->setFocus();
        throw Exception(Format(SFieldRequired, QString::fromUtf8(SBackupFileCaption)));
    }
    // The edit shows native separators while the operation gets Qt's form: on Windows
    // C:\Data\a.zip becomes C:/Data/a.zip.
    return QDir::fromNativeSeparators(file);
}

void TfrmBackup::RunWaiting(const std::function<void()>& work)
{
    GetWaitingForm();
    // The destructor releases the progress window also when work raises. It is declared after
    // GetWaitingForm, so a failure there releases nothing.
    struct Release { ~Release() { ReleaseWaitingForm(); } } release;
    work();
}

void TfrmBackup::BackupClick()
{
    const QString file = CheckedFileName();
    ShowWarning(QString::fromUtf8(SOthersMustNotWork));
    RunWaiting([&] {
        Operation->SetFileName(file);
        Operation->Execute();
    });
    ShowInfo(QString::fromUtf8(SBackupDone));
    // The run may have changed the last file and date, so they are read again. An exception in the
    // run skips both this and the success message.
    ShowState();
}
