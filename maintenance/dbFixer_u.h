#pragma once
// Verification and repair of the tables of the inventory. A table is a table of its
// directory's engine file: verifying it is the engine's check of that table; a damaged table
// is repaired by the engine's rebuild of the whole file (the readable rows of every table go
// into a new file that replaces the old one only when whole; the old one stays beside it as
// Tables.vldb.bak; rows a key or link refuses go to the file's table of rejected rows).
// Every step is logged.
#include "platform/Exception.h"
#include "platform/engine/Engine.h"
#include <QObject>
#include <QStringList>
#include <functional>

class TSurvey;

class ERepairError : public Exception {
public:
    using Exception::Exception;
};
class EVerifyError : public Exception {
public:
    using Exception::Exception;
};

// Progress of one table: phase 9 starts a table (text = its path); 0, 1, 2 the check of the
// header, the indexes and the data, 8 the rebuild, each with a percentage.
using TFixerProgress = std::function<void(int percentage, int phase, const QString& text)>;

struct TRepairResult {
    bool Rebuilt = false;  // false: the table was sound, nothing was done
    qint64 RowsLost = 0;   // rows the damaged table counted that could not be read
    // Every table of the rebuilt file: rows kept, lost and moved to the rejected rows.
    QList<engine::RebuildResult> Tables;
    bool SoundAfter = true; // the table passes its check after the rebuild
};

class TTableFixer : public QObject {
    Q_OBJECT
public:
    explicit TTableFixer(QObject* owner = nullptr) : QObject(owner) {}
    // Frees the application-wide log writer.
    ~TTableFixer() override;

    // 0 sound, 2 the check could not be finished, 3 damaged (to be repaired), 4 unreadable.
    int Verify(const QString& dir, const QString& table);
    // Rebuilds the directory's file when the table is damaged; ERepairError when that fails.
    // A password-protected table is refused with a plain error.
    TRepairResult Repair(const QString& dir, const QString& table);

    TFixerProgress OnProgress;

private:
    void Report(int percentage, int phase, const QString& text = {});
};

class TDBFixer : public QObject {
    Q_OBJECT
public:
    // The application-wide inventory unless another one is given. Reads the settings and
    // points the log writer at the log file (part number 1).
    explicit TDBFixer(QObject* owner = nullptr, TSurvey* survey = nullptr);
    // Frees the application-wide inventory when it worked on it.
    ~TDBFixer() override;

    // "workingDB", group caption, table names...; "allYears"; "allDB".
    QStringList Params;
    bool FullLogging = false;
    int PartNumber = 1;
    TFixerProgress OnProgress;

    // A verification (false) or a repair (true) over the scope of Params; true when no
    // error occurred.
    bool Execute(bool repair);

    TTableFixer* GetTableFixer() const { return Fixer; }

    // Folder of the log: the workstation folder + "logPath" of the settings.
    static QString LogDirectory();
    static QString LogFile();
    // The start of the last verification and of the last repair (invalid when none).
    static QDateTime LastVerifyPerformed();
    static QDateTime LastRepairPerformed();

private:
    bool HandleTable(bool repair, const QString& dir, const QString& table);

    TTableFixer* Fixer;
    TSurvey* Inventory;
    bool OwnSurvey;
};
