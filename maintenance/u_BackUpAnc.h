#pragma once
// The common base of backup-like operations: file name, base directory, temporary directory,
// the last archive and its date, and their settings.
#include "maintenance/u_BackUpIntfc.h"
#include <QObject>

class TVariableStoreReg;

class TBackUpAnc : public QObject, public virtual IBackUp {
    Q_OBJECT
    Q_PROPERTY(QString LastArchiveFile READ GetLastArchiveFile WRITE SetLastArchiveFile)
    Q_PROPERTY(QDateTime LastArchiveDate READ GetLastArchiveDate WRITE SetLastArchiveDate)
    Q_PROPERTY(QString TempDir READ GetTempDir WRITE SetTempDir)
public:
    explicit TBackUpAnc(QObject* owner = nullptr);
    ~TBackUpAnc() override;

    void SetOnProgress(const TBackUpProgress& handler) override { Progress = handler; }
    TBackUpProgress GetOnProgress() const override { return Progress; }
    QString GetFileName() const override { return FileName; }
    void SetFileName(const QString& fileName) override { FileName = fileName; }
    // The stored file, else base directory + default file name.
    QString GetLastArchiveFile() const override;
    void SetLastArchiveFile(const QString& file) { LastFile = file; }
    void SetRegistryKey(const QString& key) override;
    // Kept without a trailing separator.
    void SetRootDir(const QString& dir) override;
    QString GetRootDir() const { return RootDir; }
    QDateTime GetLastArchiveDate() const override { return LastDate; }
    void SetLastArchiveDate(const QDateTime& date) { LastDate = date; }
    // Relative to the base directory; the full path is TempDirPath().
    QString GetTempDir() const;
    void SetTempDir(const QString& dir);
    QString TempDirPath() const { return TempPath; }

protected:
    virtual void LoadSettings() {}
    virtual void LoadMachineSettings() {}
    virtual void SaveSettings() {}
    void DoProgress(int kind, int value, const QString& text);

    TVariableStoreReg* Store;   // user settings, keys created when missing
    QString DefaultFileName;

private:
    TBackUpProgress Progress;
    QString FileName;
    QString RootDir;
    QString LastFile;
    QDateTime LastDate;
    QString TempPath;
};
