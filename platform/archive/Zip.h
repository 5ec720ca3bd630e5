#pragma once
#include "platform/Exception.h"
// Zip archives over libzip: create with UTF-8 names, test, list and extract.
#include <QList>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>

// Failure of a zip operation; the message is for the user.
class EZipError : public Exception {
public:
    using Exception::Exception;
};

// Progress: kind 0 start (value = total), 1 step (value = position), 2 end.
using ZipProgress = std::function<void(int kind, qint64 value, const QString& text)>;

struct ZipSource {
    QString FilePath;  // file on disk
    QString Name;      // name in the archive, "/" between directory names
};

struct ZipEntry {
    QString Name;
    qint64 Size = 0;
    quint32 Crc = 0;
    bool IsDir = false;
    bool IsSymLink = false; // stored as a symbolic link (Unix attributes)
};

// Writes a new archive; an existing file is replaced only once the new one is complete
// (libzip writes a temporary file and renames it). An empty list writes no file.
void ZipCreate(const QString& zipPath, const QList<ZipSource>& files,
               const ZipProgress& progress = {}, const QString& text = {});

QList<ZipEntry> ZipList(const QString& zipPath);

// Reads every entry through, checking its CRC; throws on the first bad one.
void ZipTest(const QString& zipPath, const ZipProgress& progress = {}, const QString& text = {});

// Extracts the named entries (all when names is empty) into folder, overwriting.
// Without dirNames only the last component of each name is used. Names that would
// leave the folder are refused before anything is written. Returns the files written.
int ZipExtract(const QString& zipPath, const QString& folder, const QStringList& names = {},
               bool dirNames = true, const ZipProgress& progress = {}, const QString& text = {});
