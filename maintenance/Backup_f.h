#pragma once
// The window of a backup-like operation: the file, the date of the last run and the button
// that runs it. It drives any IBackUp; a descendant gives the object and its settings key.
#include <QDialog>
#include <functional>

class IBackUp;
class QHBoxLayout;
class QLabel;
class QPushButton;
class tButtonEdit;

class TfrmBackup : public QDialog {
    Q_OBJECT
public:
    explicit TfrmBackup(QWidget* parent = nullptr);

    QLabel* lblFileName = nullptr;
    tButtonEdit* bedtFileName = nullptr;
    QLabel* lblLastArchiveDateCaption = nullptr;
    QLabel* lblLastArchiveDate = nullptr;
    QPushButton* btnBackup = nullptr;
    QPushButton* btnCancel = nullptr;
    // The file dialog's filter (Qt form) and default suffix.
    QString FileFilter;
    QString DefaultSuffix;

    // The file and the date of the last run, as the object knows them.
    void ShowState();
    void BackupClick();

protected:
    // Progress to the shared progress window, the program folder, the settings key
    // "Software\Velmora\Volarion\" + subkey (raises when the settings are incomplete).
    void SetBackUp(IBackUp* backup, const QString& subkey);
    IBackUp* BackUp() const { return Operation; }
    // The file name of the edit; an empty one raises and focuses the edit.
    QString CheckedFileName();
    // Runs the operation inside the shared progress window.
    void RunWaiting(const std::function<void()>& work);
    void showEvent(QShowEvent* e) override;
    QHBoxLayout* Buttons = nullptr;

private:
    void ChooseFile();
    IBackUp* Operation = nullptr;
};
