/*
 * Checks the tables of the database directories, repairs them on request and writes the findings
 * to the log. Execute turns Params into a list of directory and table pairs and passes them one by
 * one to HandleTable, which calls Verify or Repair of TTableFixer and turns the outcome into log
 * lines and a success flag. Repair relies on Verify both before and after its work, so the two
 * share one scale of levels, where 0 is sound. The logger is shared: TDBFixer sets it up, and the
 * destructor of TTableFixer frees it.
 */
#include "maintenance/dbFixer_u.h"
#include "core/Databases.h"
#include "core/Konstanty.h"
#include "core/Settings.h"
#include "maintenance/DirectoryFiles.h"
#include "maintenance/Survey_u.h"
#include "maintenance/logger_u.h"
#include "framework/YearTables.h"
#include "platform/engine/Engine.h"
#include <QDir>
#include <QCursor>
#include <QGuiApplication>
#include <memory>
#include "platform/Clock.h"

namespace {

constexpr char Component[] = "DBFixer";

QString Setting(const char* name)
{
    return TMainSettings().ReadComponentValue(QString::fromLatin1(Component), QString::fromLatin1(name)).toString();
}

void WriteSetting(const char* name, const QString& value)
{
    TMainSettings().WriteComponentValue(QString::fromLatin1(Component), QString::fromLatin1(name), value);
}

// The hourglass while a table is handled.
struct TWaitCursor {
    // Stays false in a process without a graphical application, where there is no cursor to set.
    // Override cursors stack, so Repair can hold one while the Verify it calls sets and removes
    // its own.
    bool On = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
    TWaitCursor() { if (On) QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~TWaitCursor() { if (On) QGuiApplication::restoreOverrideCursor(); }
};

QString PathOf(const QString& dir, const QString& table) { return QDir(dir).filePath(table); }

// A directory kept open while its tables are handled: each check and repair of a table opens
// it through an alias of its own, which then shares this connection instead of reading the
// file's schema anew. None for a file that is missing, foreign or does not open.
std::unique_ptr<TDirectoryDatabase> FixerHeldDirectory(const QString& dir)
{
    if (engine::IsServerPath(dir) || !HasTablesFile(dir) || engine::IsForeignFile(TablesFileOf(dir)))
        return nullptr;
    try {
        return std::make_unique<TDirectoryDatabase>(dir);
    } catch (const std::exception&) {
        return nullptr; // each table's own look tells what is wrong
    }
}

// The catalogue's rules of a table of a year directory (null for any other table).
const engine::TableDef* FixerYearRules(const QString& dir, const QString& table)
{
    // Only the last part of the path counts, in any letter case: "rok.2024" is a year directory.
    if (!QDir(dir).dirName().startsWith(QLatin1String("ROK."), Qt::CaseInsensitive))
        return nullptr;
    try {
        return CatalogueEntry(table);
    } catch (const std::exception&) {
        // A failed lookup counts as a table without rules, so the table is judged by the engine's
        // check alone.
        return nullptr;
    }
}

// A sound year table that lacks rules of the catalogue.
bool FixerLacksRules(engine::Database& db, const QString& dir, const QString& table)
{
    const engine::TableDef* rules = FixerYearRules(dir, table);
    return rules && !RuleDifferences(db.GetTableDef(table), *rules).isEmpty();
}

} // namespace

// ---------------------------------------------------------------- TTableFixer

TTableFixer::~TTableFixer() { FreeLogger(); }

// The phases in use here are 9 when a check starts, with the path as text, 0 to 2 when it ends,
// and 8 for the repair.
void TTableFixer::Report(int percentage, int phase, const QString& text)
{
    if (OnProgress)
        OnProgress(percentage, phase, text);
}

// Returns the level that HandleTable and Repair act on: 0 sound, 2 the check could not be
// finished, 3 must be repaired, 4 cannot be repaired. A missing file raises an exception instead
// of giving a level.
int TTableFixer::Verify(const QString& dir, const QString& table)
{
    TWaitCursor cursor;
    Report(0, 9, PathOf(dir, table));
    if (!HasTablesFile(dir))
        throw Exception(Format(SFileNotFound, QDir::toNativeSeparators(TablesFileOf(dir))));
    if (engine::IsForeignFile(TablesFileOf(dir))) { // nothing in it a rebuild could start from
        for (int phase : {0, 1, 2})
            Report(100, phase);
        return 4;
    }
    // The starting value also stands for a table that the file does not contain, since nothing
    // below changes it then.
    int level = 2;
    try {
        TDirectoryDatabase db(dir);
        if (db.Db().TableExists(table)) {
            level = db.Db().VerifyTable(table).Level;
            if (level == 0 && FixerLacksRules(db.Db(), dir, table))
                level = 3; // the rebuild of its rules mends it
        }
    } catch (const engine::EEngineError& e) {
        // a file that does not read must be repaired; otherwise the check could not be finished
        level = e.ErrorCode() == engine::Code::Corrupt ? 3 : 2;
    }
    // Guards the scale against a level from VerifyTable that the callers have no meaning for.
    if (level < 0 || level > 4)
        throw EVerifyError(QString::fromUtf8(SVerifyError));
    for (int phase : {0, 1, 2})
        Report(100, phase);
    return level;
}

// Refuses a missing file, a foreign file and a protected table, leaves a sound table alone, and
// otherwise takes one of two ways: only the catalogue's rules are put on the table, or the whole
// file is rebuilt. The second way touches the other tables of the directory too, so the result
// lists each rebuilt table.
TRepairResult TTableFixer::Repair(const QString& dir, const QString& table)
{
    TRepairResult result;
    const QString path = QDir::toNativeSeparators(PathOf(dir, table));
    if (!HasTablesFile(dir)) // opening a database would make an empty file
        throw ERepairError(Format(SFileNotFound, QDir::toNativeSeparators(TablesFileOf(dir))));
    if (engine::IsForeignFile(TablesFileOf(dir)))
        throw ERepairError(Format(SForeignFileRestore, QDir::toNativeSeparators(TablesFileOf(dir))));
    // Remembers whether the schema can be read; it decides below between a rebuild through an open
    // database and one from the directory alone.
    bool opens = true;
    try {
        TDirectoryDatabase db(dir);
        if (db.Db().IsTableProtected(table))
            throw Exception(Format(STableProtected, table));
    } catch (const engine::EEngineError& e) {
        if (e.ErrorCode() != engine::Code::Corrupt)
            throw;
        opens = false; // its schema does not read: it is rebuilt from its pages
    }
    if (Verify(dir, table) == 0)
        return result;
    TWaitCursor cursor;
    Report(0, 8);
    try {
        // Verify gives level 3 also to a table that the engine finds sound but that lacks
        // catalogue rules. Asking the engine again, without the rules, tells that case from real
        // damage and spares the file a full rebuild.
        bool rulesOnly = false;
        try {
            if (opens) {
                TDirectoryDatabase db(dir);
                rulesOnly = db.Db().VerifyTable(table).Level == 0;
            }
        } catch (const engine::EEngineError&) {
            rulesOnly = false; // the file does not read: it is rebuilt
        }
        if (rulesOnly) {
            // the file is sound: the table gets the catalogue's rules, whole or not at all
            TDirectoryDatabase db(dir);
            const engine::TableDef& rules = *FixerYearRules(dir, table);
            // Rows without their parent row would break the rules to be added. They are looked for
            // before Restructure, so the refusal leaves the table as it was.
            const QList<TOrphanRow> orphans = FindOrphanRows(db.Db(), rules);
            if (!orphans.isEmpty())
                throw ERepairError(OrphanRowsText(orphans));
            db.Db().Restructure(WithCatalogueRules(db.Db().GetTableDef(table), rules));
            result.Rebuilt = true;
            Report(100, 8);
            if (Verify(dir, table) != 0)
                throw ERepairError(QString::fromUtf8(SRebuildFailed));
            return result;
        }
        // Has to stay alive until the rebuild is over, hence its place in the same block as both
        // ways of rebuilding.
        TClosedDatabases closed; // no other connection keeps the old file attached
        // The layouts that the damage took are known from the program.
        const QList<engine::TableDef> known = KnownLayoutsOf(dir);
        // Turns the count into whole percent: 3 of 8 gives 37. A total of 0 reports 100 and avoids
        // a division by zero.
        const auto progress = [this](int done, int total) { Report(total > 0 ? done * 100 / total : 100, 8); };
        if (opens) {
            TDirectoryDatabase db(dir);
            result.Tables = db.Db().Rebuild(progress, known);
        } else {
            result.Tables = engine::Database::RebuildDirectory(engine::Engine::Default(), dir, progress, known);
        }
        // RowsLost speaks only of the table asked for, matched by its plain name in any letter
        // case; losses of the others stay in Tables.
        for (const engine::RebuildResult& r : std::as_const(result.Tables))
            if (r.Table.compare(engine::PlainTableName(table), Qt::CaseInsensitive) == 0)
                result.RowsLost = r.RowsLost;
        result.Rebuilt = true;
    } catch (const engine::EEngineError& e) {
        // Engine errors of either way of repair leave as ERepairError, the type HandleTable logs
        // before the run goes on. A busy table gets its own text, as closing the data elsewhere is
        // enough to try again.
        if (e.ErrorCode() == engine::Code::TableBusy)
            throw ERepairError(Format(SRepairDataInUse, path));
        throw ERepairError(Format(SRepairFileKept, QDir::toNativeSeparators(TablesFileOf(dir)), e.Message()));
    }
    Report(100, 8);
    result.SoundAfter = Verify(dir, table) == 0; // what the rebuild did is reported either way
    return result;
}

// ---------------------------------------------------------------- TDBFixer

TDBFixer::TDBFixer(QObject* owner, TSurvey* survey)
    : QObject(owner), Fixer(new TTableFixer(this)), Inventory(survey ? survey : GetSurvey()), OwnSurvey(!survey)
{
    Tlogger* log = GetLogger();
    log->SetLogPath(LogFile());
    log->SetLogForSubSysId(PartNumber);
    FullLogging = Setting("fullLogging") == QLatin1String("Yes");
    // OnProgress is looked up at each call, so it can be set or replaced after construction.
    Fixer->OnProgress = [this](int percentage, int phase, const QString& text) {
        if (OnProgress)
            OnProgress(percentage, phase, text);
    };
}

TDBFixer::~TDBFixer()
{
    // An inventory handed in by the caller is left alone; the application-wide one is freed, and
    // the next GetSurvey makes a new one.
    if (OwnSurvey)
        FreeSurvey();
}

QString TDBFixer::LogDirectory() { return RelativeToBase(GetWorkstationDir(), Setting("logPath")); }

QString TDBFixer::LogFile() { return QDir(LogDirectory()).filePath(QString::fromLatin1(LogFileName)); }

QDateTime TDBFixer::LastVerifyPerformed() { return LogTimeFromText(Setting("lastVerifyPerformed")); }

QDateTime TDBFixer::LastRepairPerformed() { return LogTimeFromText(Setting("lastRepairPerformed")); }

// The first of Params chooses the tables. "workingDB" takes a group caption and then table names:
// with "workingDB", "2024", "A", "B" the tables A and B of group 2024 are handled, and names the
// inventory lacks are passed over. "allYears" takes the year directories, and any other value, or
// none, takes the whole inventory. Returns true when no table failed.
bool TDBFixer::Execute(bool repair)
{
    Tlogger* log = GetLogger();
    const QString operation = QString::fromUtf8(repair ? SFixerRepair : SFixerVerify);
    // Written before the work, so the stored time is the start of the run, even of one that fails.
    WriteSetting(repair ? "lastRepairPerformed" : "lastVerifyPerformed", LogTimeText(Now()));
    log->LogInfo(Format(SFixerStart, operation));

    QList<QPair<QString, QString>> tables; // directory, table
    const QString scope = Params.value(0);
    if (scope == QLatin1String("workingDB")) {
        if (Params.size() >= 3)
            if (TSurveyedGroup* g = Inventory->FindGroup(Params[1]))
                for (int i = 2; i < Params.size(); ++i)
                    if (TSurveyedTable* t = g->FindTable(Params[i]))
                        tables << qMakePair(g->Path(), t->FileName());
    } else {
        const bool yearsOnly = scope == QLatin1String("allYears");
        Inventory->ForEachTable([&](TSurveyedTable& t) {
            if (!yearsOnly || t.Group().Flag() == TSurveyedGroup::YearDirectory)
                tables << qMakePair(t.Group().Path(), t.FileName());
        });
    }
    bool failed = false;
    std::unique_ptr<TDirectoryDatabase> held;
    QString heldDir;
    for (const auto& [dir, table] : tables) {
        // Tables of one directory follow each other in the list, so one held connection serves
        // them all. The old one is released first; a plain assignment would open the next
        // directory while the last was still open.
        if (heldDir.isNull() || dir != heldDir) {
            held.reset();
            held = FixerHeldDirectory(dir);
            heldDir = dir;
        }
        // The call stands left of the "or" on purpose: the other way round, the first failure
        // would keep the remaining tables from being handled.
        failed = !HandleTable(repair, dir, table) || failed;
    }
    held.reset();

    WriteSetting(failed ? "errorsLocated" : "errorsPresent", QString::fromLatin1(failed ? "Yes" : "No"));
    log->LogInfo(Format(SFixerEnd, operation));
    return !failed;
}

// True means nothing to complain about. A repair that lost or rejected rows returns false even if
// the table is sound afterwards.
bool TDBFixer::HandleTable(bool repair, const QString& dir, const QString& table)
{
    Tlogger* log = GetLogger();
    const QString path = QDir::toNativeSeparators(PathOf(dir, table));
    if (repair) {
        try {
            const TRepairResult r = Fixer->Repair(dir, table);
            bool whole = true;
            // Looks at all tables of the rebuilt file, not only the one asked for, so a loss in a
            // neighbouring table also makes this call fail.
            for (const engine::RebuildResult& t : r.Tables) {
                const QString tablePath = QDir::toNativeSeparators(PathOf(dir, t.Table));
                if (t.RowsLost == 0 && t.Rejected.isEmpty() && !t.LossUnknown && !t.Apart)
                    continue;
                whole = false;
                if (t.Apart) // named by the loss lines below
                    continue;
                log->LogError(Format(SRepairSummary, tablePath, qlonglong(t.RowsSalvaged), qlonglong(t.RowsLost),
                                     qlonglong(t.Rejected.size())));
                for (const engine::RejectedRow& row : t.Rejected)
                    log->LogError(Format(SRepairRowRejected, row.Key, tablePath, row.Reason,
                                         QString::fromLatin1(engine::RejectedTableName)));
            }
            for (const QString& line : RepairLossLines(dir, r.Tables))
                log->LogError(line);
            if (r.RowsLost > 0)
                log->LogError(Format(SRepairRowsLost, path, r.RowsLost));
            // Tested before the losses, so a table still unsound gets its own line in the log.
            if (!r.SoundAfter) {
                log->LogError(QString::fromUtf8(SRebuildFailed));
                return false;
            }
            // The losses are already logged above, so only the result is left to give.
            if (!whole)
                return false;
            if (FullLogging)
                log->LogInfo(Format(r.Rebuilt ? SFixerRepaired : SFixerNoErrors, path));
        } catch (const ERepairError& e) {
            log->LogError(e.Message());
            return false;
        }
        return true;
    }
    try {
        switch (Fixer->Verify(dir, table)) {
        case 0:
            if (FullLogging)
                log->LogInfo(Format(SFixerNoErrors, path));
            return true;
        case 2: log->LogError(Format(SFixerCannotFinish, path)); return false;
        case 3: log->LogError(Format(SFixerMustRepair, path)); return false;
        case 4: log->LogError(Format(SFixerCannotRepair, path)); return false;
        // Level 1 passes as a success here and leaves no line in the log, even with full logging.
        default: return true;
        }
    } catch (const std::exception&) {
        // An exception during a check becomes one log line and a failed table, so the run goes on
        // with the next one.
        log->LogError(QString::fromUtf8(SFixerComponentError));
        return false;
    }
}
