#pragma once
// One zip run over a table inventory. The archive holds, for every group, a consistent copy
// of its directory's engine file under the directory's path relative to the base directory
// ("data/ROK.001/Tables.vldb", "data/Podpora/Tables.vldb"); nothing else.
#include "maintenance/u_BackUpIntfc.h"
#include <QObject>
#include <QStringList>

class TSurvey;
class TSurveyedGroup;
struct ZipEntry;

class TArchive : public QObject {
    Q_OBJECT
public:
    // In safety-copy mode the archive is written under a new name "tmp….zip" in the
    // temporary directory.
    TArchive(const QString& fileName, TSurvey* survey, const QString& tempDir, bool safetyCopy,
             const TBackUpProgress& progress, QObject* owner = nullptr);

    // Entry names are relative to this folder (the data directory).
    QString BaseDir;
    // When set, it replaces the text of every progress report.
    QString ProgressText;

    QString GetFileName() const { return FileName; }

    // Copies every group's file, writes the archive; an archive of that name goes to the
    // recycle bin once the new one is complete.
    void Backup();
    // Tests the archive, extracts every group's file beside its directory's file and then
    // replaces the files of all groups; when anything fails, every directory keeps (or gets
    // back) its own file. Needs the directories alone (EDataInUse otherwise).
    void Restore();
    // Extracts the entries whose names match the mask (wildcards, letter case ignored) into
    // the directory without their directory names; returns the number of files written.
    int ExtractFile(const QString& mask, const QString& directory);

    // Removes the file, to the recycle bin when asked and possible; a missing file is no error.
    static void DeleteArchive(const QString& file, bool recycle);
    // The entry name a group's file gets.
    QString EntryName(const TSurveyedGroup& group) const;

protected:
    // Moves a file within one drive; raises when it cannot.
    virtual void ReplaceFile(const QString& from, const QString& to);

private:
    QString EntryOf(const TSurveyedGroup& group, const QList<ZipEntry>& entries) const;
    void Report(int kind, qint64 value, const QString& text);

    QString FileName;
    TSurvey* Survey;
    QString TempDir;
    bool SafetyCopy;
    TBackUpProgress Progress;
};
