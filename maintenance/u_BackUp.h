#pragma once
// Backup of the year directories of all periods and of the central directory.
#include "maintenance/u_BackUpIntfc.h"
#include <QObject>

namespace engine { class Database; }
class TSurvey;

// The last period number of the period table of a central database (0 when none).
int LastPeriodNumber(engine::Database& support);
// "ROK." + the number in three digits.
QString YearDirNameOf(int period);

class TBackUp : public QObject {
    Q_OBJECT
public:
    explicit TBackUp(QObject* owner = nullptr);

    QString FileName;
    int FirstPeriod = 1;
    bool SafetyCopy = false;  // written under a new name "tmp….zip" in TempDir (or FileName when set)
    QString TempDir;
    TBackUpProgress Progress;
    QString ProgressText;     // replaces every progress text when set

    // The archive of the periods from FirstPeriod to the last and of "Podpora"; in
    // safety-copy mode FileName then names the archive written.
    void Execute();
    void DeleteArchive(bool recycle);

private:
    TSurvey* Inventory;
};
