/*
 * Takes file names apart, builds them and deletes files. TFileLocator holds a path as directory,
 * name and format, and TFileServices tests or deletes the file its own locator points to. Name and
 * format may be set in either order, because SetFormat adds the suffix to a name set earlier.
 */
#include "core/u_FileUtils.h"
#include "core/Settings.h"
#include "platform/Exception.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>

QString FileNameWithoutExt(const QString& path)
{
    QString p = path;
    // Only the last suffix goes: "a.b.txt" gives "a.b".
    return QFileInfo(p.replace('\\', '/')).completeBaseName(); // either separator
}

void DeleteFilesByMask(const QString& directory, const QString& mask)
{
    const QDir dir(directory);
    const auto filter = QDir::Files | QDir::Hidden | QDir::System;
    // The names are listed before the first delete; subfolders are not entered.
    for (const QString& f : dir.entryList({mask}, filter)) {
        QFile file(dir.filePath(f));
        file.setPermissions(file.permissions() | QFileDevice::WriteOwner); // read-only files too
        file.remove();
    }
}

static const char* FormatSuffix(TFileFormat format)
{
    switch (format) {
    case ffDBase: return ".dbf";
    case ffWmf: return ".wmf";
    case ffHtml: return ".html";
    case ffRtf: return ".rtf";
    case ffEmf: return ".emf";
    case ffNone: break;
    }
    return "";
}

void TFileLocator::Assign(const TFileLocator& other)
{
    // Copied field by field, since SetFileName would append the suffix a second time.
    Directory = other.Directory;
    FileName = other.FileName;
    Format = other.Format;
}

void TFileLocator::SetDirectory(const QString& dir) { Directory = StripTrailingBackslash(dir); }

QString TFileLocator::GetDirectoryWithSlash() const { return Directory + QDir::separator(); }

// Expects a name without suffix: with ffHtml, "list" becomes "list.html".
void TFileLocator::SetFileName(const QString& name) { FileName = name + QString::fromLatin1(FormatSuffix(Format)); }

void TFileLocator::SetFormat(TFileFormat format)
{
    if (Format != ffNone)
        throw Exception(QStringLiteral("File format already set"));
    Format = format;
    SetFileName(FileName);
}

QString TFileLocator::GetFullName() const { return Directory + QDir::separator() + FileName; }

void TFileLocator::SetFullName(const QString& fullName)
{
    const int cut = std::max(fullName.lastIndexOf('\\'), fullName.lastIndexOf('/'));
    Directory = cut < 0 ? QString() : fullName.left(cut);
    // Without a separator cut is -1 and the whole text is the file name; no suffix is added here.
    FileName = fullName.mid(cut + 1);
}

QString TFileLocator::GetNameWithoutExt() const
{
    // Cuts at the first dot, unlike FileNameWithoutExt: "a.b.txt" gives "a".
    const int dot = FileName.indexOf('.');
    return dot < 0 ? QString() : FileName.left(dot);
}

// The locator is a child object and is deleted with the services.
TFileServices::TFileServices(QObject* owner) : QObject(owner), Locator(new TFileLocator(this)) {}

QString TFileServices::GetTempPath() { return QDir::toNativeSeparators(QDir::tempPath()) + QDir::separator(); }

bool TFileServices::FileExists() const { return QFileInfo::exists(Locator->GetFullName()); }

void TFileServices::DeleteFile() { QFile::remove(Locator->GetFullName()); }
