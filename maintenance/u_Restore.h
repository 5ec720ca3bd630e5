#pragma once
// Restore of the whole data set from an archive of the backup.
#include "maintenance/u_BackUpIntfc.h"
#include <QObject>

class TRestore : public QObject {
    Q_OBJECT
public:
    explicit TRestore(QObject* owner = nullptr) : QObject(owner) {}

    QString FileName;
    QString TempDir;   // where the safety archive of the current data goes
    TBackUpProgress Progress;

    // Checks the archive's data version and period count, makes sure nobody else works on
    // the data, writes the safety archive, then replaces the files of every year directory
    // and of "Podpora". A failure after the checks names the safety archive; the current
    // files stay as they were.
    void Execute();

    // Removes what killed restores left: their safety archives in tempDir (with no restore
    // holding their lock) and the scratch folders of their checks.
    static void RemoveKilledRuns(const QString& tempDir);
    static constexpr char SafetyLockSuffix[] = ".lck";

    int ArchivePeriods = 0;
    int SystemPeriods = 0;
    QString SafetyFile;
};
