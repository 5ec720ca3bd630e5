#pragma once
// Small file routines, the file locator and the file services.
#include <QObject>
#include <QString>

// The file name without directory and extension.
QString FileNameWithoutExt(const QString& path);
// Deletes every file of the folder that matches the mask; failures are ignored.
void DeleteFilesByMask(const QString& directory, const QString& mask);

// Formats of a located file: 0 none, 1 dBASE, 2 ".wmf", 3 ".html", 4 ".rtf", 5 ".emf".
enum TFileFormat { ffNone = 0, ffDBase, ffWmf, ffHtml, ffRtf, ffEmf };

class TFileLocator : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Directory READ GetDirectory WRITE SetDirectory)
    Q_PROPERTY(QString FileName READ GetFileName WRITE SetFileName)
public:
    explicit TFileLocator(QObject* owner = nullptr) : QObject(owner) {}
    void Assign(const TFileLocator& other);

    // Kept without a trailing separator.
    void SetDirectory(const QString& dir);
    QString GetDirectory() const { return Directory; }
    QString GetDirectoryWithSlash() const;
    // The format's suffix is appended while a format is set.
    void SetFileName(const QString& name);
    QString GetFileName() const { return FileName; }
    // Once only: a second setting raises "File format already set".
    void SetFormat(TFileFormat format);
    TFileFormat GetFormat() const { return Format; }
    QString GetFullName() const;
    // Cuts at the last separator: directory before, file name after.
    void SetFullName(const QString& fullName);
    // The part of the file name before the first "."; empty without a ".".
    QString GetNameWithoutExt() const;

private:
    QString Directory;
    QString FileName;
    TFileFormat Format = ffNone;
};

class TFileServices : public QObject {
    Q_OBJECT
public:
    explicit TFileServices(QObject* owner = nullptr);
    // The system temporary folder.
    static QString GetTempPath();
    void SetLocator(const TFileLocator& locator) { Locator->Assign(locator); }
    TFileLocator& GetLocator() { return *Locator; }
    bool FileExists() const;
    // A failed delete is ignored.
    void DeleteFile();

private:
    TFileLocator* Locator;
};
