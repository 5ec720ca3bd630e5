#pragma once
// Creation of a year's tables: the agenda modules and code lists register their creators;
// the year closing and the new data set run them on the new year's directory. The creators
// are also the one source of the year tables' rules: the catalogue is what they make.
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include "platform/engine/TableDef.h"

namespace engine { class Database; }

// Creates the module's empty tables in the year database.
using TYearTableCreator = std::function<void(engine::Database& year)>;

// order: the place in the closing's list (modules from 100 on, code lists from 200 on,
// the year's own parameters last); creators of equal order run in registration order.
// Returns the creator's number, which UnregisterYearTableCreator takes out again (tests).
int RegisterYearTableCreator(int order, const QString& name, TYearTableCreator create);
void UnregisterYearTableCreator(int id);
QStringList YearTableCreatorNames(); // in the order they run
void CreateYearTables(engine::Database& year);
// Every table of a new year: the registered creators, the stored filters and the year's
// currency parameters (empty). The database is an alias of the program's engine.
void CreateYearDatabase(engine::Database& year);

// --- carry-over into a new year ---

class TInstanceParams;
// What a carry-over step works with: the new year is current (NewDatabase), the closing year
// is bound as OldDatabase.
struct TYearCarry {
    QString OldDatabase;               // "OldYear"
    QString NewDatabase;               // the new year's database ("data")
    QString OldYearName;               // the closing period's name
    int NewPeriod = 0;                 // the new period's number
    const TInstanceParams* Params = nullptr; // the new-year dialog's currency settings, or none
    bool Recomputed = false;           // the old year was recomputed just before (its work tables stand)
};
using TYearCarryStep = std::function<void(const TYearCarry& carry)>;
// order: the place in the closing's carry-over (code lists first, then the master data);
// steps of equal order run in registration order.
void RegisterYearCarryStep(int order, const QString& name, TYearCarryStep step);
QStringList YearCarryStepNames(); // in the order they run
// Runs every step; before(name) is called ahead of each (progress, tests).
void RunYearCarrySteps(const TYearCarry& carry, const std::function<void(const QString& name)>& before = {});
// A code list copied whole into the new year by the first carry-over step ("TSprCodeLists",
// order 100, registered with the first code list); order: its place among the code lists
// (kinds of aircraft before the types that refer to them).
void RegisterYearCarryCodeList(int order, const QString& table);
QStringList YearCarryCodeLists(); // in the order they are carried
// A module's master and detail rows from the old year (TransferMasterToNew,
// TransferDetailsToNew) into its own database, the current year.
template <class M> void CarryModuleToNewYear(const TYearCarry& carry, bool master, bool details)
{
    M m;
    m.DM_FinEvCreate();
    if (master) m.TransferMasterToNew(carry.OldDatabase, carry.Params);
    if (details) m.TransferDetailsToNew(carry.OldDatabase);
}

// --- the change of year forward (the next year exists; maintenance runs these) ---

// A code list's rows added in the older year, carried into the next (its TransferAddedToNew);
// order: its place (kinds of aircraft before the types that refer to them).
using TYearAddedCodesStep = std::function<void()>;
void RegisterYearAddedCodes(int order, const QString& name, TYearAddedCodesStep step);
QStringList YearAddedCodesNames(); // in the order they run
void RunYearAddedCodes();

class TDM_Main;
// What an opening-state step works with: the later year is current.
struct TYearOpening {
    QString OldDatabase;                     // the older year, "OldYear"
    QString NewDatabase;                     // the later year's database ("data")
    QString PeriodName;                      // the later period's name
    int NewPeriod = 0;                       // the later period's number
    const TInstanceParams* Params = nullptr; // the older year's currency settings
};
// A module whose added rows and opening states (TransferAddedToNew, TransferOpeningStates)
// maintenance carries in one transaction of the module's database, as a step of its own.
using TYearOpeningModule = std::function<std::unique_ptr<TDM_Main>()>;
// A step that is no module's (no transaction, progress or step name of its own).
using TYearOpeningStep = std::function<void(const TYearOpening& opening)>;
struct TYearOpeningEntry {
    int Order = 0;
    QString Name;
    TYearOpeningModule Module; // or
    TYearOpeningStep Run;
};
// order: the place among the opening states; equal orders run in registration order.
void RegisterYearOpeningModule(int order, const QString& name, TYearOpeningModule module);
void RegisterYearOpeningStep(int order, const QString& name, TYearOpeningStep step);
const QList<TYearOpeningEntry>& YearOpeningEntries(); // in the order they run
QStringList YearOpeningNames();
// The module made for its step.
template <class M> std::unique_ptr<TDM_Main> MakeYearOpeningModule()
{
    auto m = std::make_unique<M>();
    m->DM_FinEvCreate();
    return m;
}

// Keys, secondary indexes, links and checks of one table, given again on every run.
struct TTableRule {
    const char* Table;
    const char* Key; // "A;B"
    QList<engine::IndexDef> Indexes;
    QList<engine::LinkDef> Links;
    std::function<void(engine::TableDef&)> Checks;
};
// The field's required flag and default value in the layout.
void SetFieldCheck(engine::TableDef& def, const char* field, bool required, const QVariant& defaultValue = {});
// No required flag, minimum, maximum or default on any field (a rule whose table has no checks).
void ClearTableChecks(engine::TableDef& def);
// Restructures each table with its rule, in the order given (parents before their links);
// a link to a table the database lacks is left out (a module's tables made alone).
void ApplyTableRules(engine::Database& year, const QList<TTableRule>& rules);

// --- the catalogue of the year tables ---

// One table as a new year has it: fields with their checks, primary key, indexes, links.
// Made once per process from the registered creators on a scratch directory.
const QList<engine::TableDef>& YearTableCatalogue();
// Every table of the catalogue made at once with its rules, parents first, and the rows the
// creators write into a new year: what CreateYearDatabase makes, in less time.
void CreateYearDatabaseFromCatalogue(engine::Database& year);
// A new year's file in a folder that has none: a copy of the file the catalogue was read from
// (the same tables, rules and rows as CreateYearDatabaseFromCatalogue makes, without making
// them again). False when it cannot be placed (a server directory, a file already there, a
// failed write; nothing is left then): the caller makes the tables.
bool PlaceEmptyYearFile(const QString& dir);
// Drops the catalogue made so far (after a registration; tests).
void ResetYearTableCatalogue();
// Whether this process has made (or read) the catalogue.
bool YearTableCatalogueMade();
// What the catalogue is made of, told without making it: the running program's build and
// the creators registered. Two equal stamps stand for the same catalogue.
QByteArray YearTableCatalogueStamp();
// The catalogue's entry of a table (null when the table is not a year table).
const engine::TableDef* CatalogueEntry(const QString& table);

struct TRuleCounts {
    int Tables = 0;
    int Keys = 0;
    int Indexes = 0;
    int Links = 0;
    int Checks = 0; // required flags, minima, maxima and defaults, each one check
    bool operator==(const TRuleCounts&) const = default;
};
TRuleCounts CountRules(const QList<engine::TableDef>& defs);

// The table's layout with the catalogue's key, indexes, links and field checks (fields
// matched by name; fields the catalogue does not know keep theirs).
engine::TableDef WithCatalogueRules(const engine::TableDef& current, const engine::TableDef& rules);
// What of the catalogue's rules the table lacks or has otherwise, one Czech line each.
QStringList RuleDifferences(const engine::TableDef& current, const engine::TableDef& rules);

// A row whose link names a parent row that does not exist.
struct TOrphanRow {
    QString Table;
    QString Key;  // the row's key values, "A;B"
    QString Link; // the link's name
    QString Parent;
};
// Rows of the table that the catalogue's links would refuse (at most limit of them).
QList<TOrphanRow> FindOrphanRows(engine::Database& year, const engine::TableDef& rules, int limit = 20);
QString OrphanRowsText(const QList<TOrphanRow>& rows);

// Gives every year table of the database the catalogue's rules, table by table: each table
// is rebuilt in one transaction and keeps its former state when that fails. Stops at the
// first table that cannot be rebuilt (missing, in use, rows that a key, link or check
// refuses) with an error that names it and its orphan rows.
// progress: after each table, tables done of the total and the table's name. onlyDiffering:
// tables whose rules equal the catalogue's are left as they are (a year just created).
void RebuildYearTables(engine::Database& year,
                       const std::function<void(int done, int total, const QString& table)>& progress = {},
                       bool onlyDiffering = false);

// An existing year brought to the catalogue's rules as it is opened: each table whose rules
// differ is rebuilt; a table with orphan rows (or that cannot be rebuilt) keeps its former
// rules and rows, and its error, naming the rows, is returned for the user.
QStringList ConvertYearTables(engine::Database& year);
// The same, skipped (the catalogue not made) when an earlier conversion on this computer
// found the year's tables current and neither the catalogue nor the year's layouts changed
// since: the stamps of both are kept per year directory in the machine settings.
QStringList ConvertYearTablesUnlessCurrent(engine::Database& year);
