#pragma once
// The year closing, the change of year and the rebuild of the year tables' properties.
// Each holds the data set for this program alone and blocks the windows while it runs.
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class TInstanceParams;
class TfrmWaiting;

namespace engine { class Database; }

// The data set for this program alone while the object lives: the period table, which every
// running program keeps open, is taken for exclusive use, so no other session works on the
// data or logs in meanwhile (the engine's "in use" error otherwise).
class TDataSetAlone {
public:
    TDataSetAlone();
    ~TDataSetAlone();
    TDataSetAlone(const TDataSetAlone&) = delete;
    TDataSetAlone& operator=(const TDataSetAlone&) = delete;

private:
    engine::Database* Support = nullptr;
    int Handle = 0;
};

// The shared progress window, application-modal while the object lives (the main window
// takes no input meanwhile), with the hourglass cursor.
class TBlockingProgress {
public:
    TBlockingProgress();
    ~TBlockingProgress();
    TBlockingProgress(const TBlockingProgress&) = delete;
    TBlockingProgress& operator=(const TBlockingProgress&) = delete;
    TfrmWaiting& Window() const { return *Form; }

private:
    TfrmWaiting* Form = nullptr;
    bool WasModal = false;
};

// The data set a year operation works on: the data directory, below which the years'
// folders (or server schemas) lie, and the database (alias) of its current year.
struct TYearData {
    QString DataDir;      // with its closing separator, as GetDataRootDir() gives it
    QString YearDatabase; // the alias the period's switch binds to the current year
};
// The data set the program has open: GetDataRootDir() and "data".
TYearData OpenYearData();

// The current year's tables brought to the rules of this program as the year is opened; the
// tables that keep their rows and former rules (orphan rows) are named in a warning.
void ConvertCurrentYearTables();

class TDBOperations : public QObject {
    Q_OBJECT
public:
    explicit TDBOperations(QObject* owner = nullptr);

    // Called with each step's name before it runs (the tests make a step fail here), and with
    // "Committed" once the new period is committed.
    std::function<void(const QString& step)> OnStep;
    // The steps of a closing, in the order they run.
    static QStringList CloseYearSteps();

    // The year closing: the next period named newName with its directory, every year table
    // with its rules, the carry-over, and the switch to it. All or nothing: on a failure
    // (or a kill) the periods, the data directories and the current period stay as they
    // were; only the totals recomputed first stay. A name that a period has already and an
    // existing directory of the new year are refused, the directory never emptied.
    // data: the data set to close, as OpenYearData() gives it for the open one (the switch
    // to the new period binds its year database to the new year's directory below DataDir).
    void CloseYear(const TYearData& data, const QString& newName, const TInstanceParams* params);
    // What a closing killed before its commit left (the new year's directory, its marker
    // still there, without a period row) goes; a marker beside its committed period is
    // dropped. Runs when a data directory opens, with its central tables open. Gives back
    // the last year's database it opened to look, to be held until that year is opened
    // (its connection taken over, so the file's schema is read once).
    static std::shared_ptr<void> RemoveUnfinishedClosing();
    // All that interrupted work left, once the data directory's recovery has run (at every
    // opening of a data directory): the closing's remains above, and what killed backups and
    // restores left in the temporary folders.
    static std::shared_ptr<void> RemoveInterruptedWork();
    // The current totals of the working year: aircraft and account states, the members'
    // flight totals, the current supplies of every stock place.
    void ActualizeCurrent(const TYearData& data, const TInstanceParams* params);
    // The rules of every year table of the current year again, the program's data sets
    // closed meanwhile and opened again afterwards.
    void RecreateIndexes();

    // One step of the change of year forward, from the current period n to n + 1.
    void AddYear(bool actualize, bool transfer);
    // With n + 1 current and n bound as "OldYear": the rows added in the old year after its
    // closing and the opening states.
    void TransferInitialStates(const TInstanceParams* params);
    void TransferAddedCodeListItems();

private:
    void Step(const QString& name);
};

// The change of year of the dialog: period position + 1 is wanted; forwards walks period by
// period (with the data set alone when it recomputes or carries over), otherwise the period
// is switched.
class TYearManager {
public:
    void AddYears(int position, bool actualize, bool transfer);
    std::function<void(const QString& step)> OnStep;
};
