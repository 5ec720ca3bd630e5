// Verification, rebuild and snapshot of a directory's file.
#include "platform/engine/Connection.h"
#include "platform/engine/Engine.h"
#include "platform/engine/PgStore.h"
#include "platform/engine/LockFile.h"
#include "platform/engine/PageScan.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QUrl>
#include <QVariant>
#include <functional>
#include <memory>
#include <cstring>
#include <limits>
#include <sqlite3.h>
#include <unistd.h>
#include <cstdio>

namespace engine {

const char* const RejectedTableName = "_vl_rejected";

namespace {

struct Raw {
    sqlite3_stmt* S = nullptr;
    int Rc = SQLITE_OK;
    Raw(sqlite3* db, const QString& sql)
    {
        const QByteArray u = sql.toUtf8();
        Rc = sqlite3_prepare_v2(db, u.constData(), int(u.size()), &S, nullptr);
    }
    ~Raw() { sqlite3_finalize(S); }
    bool Ok() const { return Rc == SQLITE_OK && S; }
    QString Text(int i) const
    {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(S, i)), sqlite3_column_bytes(S, i));
    }
};

// A row the new file refused: its values and the reason.
using RefusedRow = std::function<void(int64_t rowid, sqlite3_stmt* values, int firstValue, const QString& why)>;

// Copies the readable rows of one table; rows on damaged pages are skipped, rows the new
// file refuses go to refused. Returns the rows copied.
// source: the table of from that holds the rows, when not the table itself; its rows whose
// rowid the table already holds are copies of rows read before, and are skipped. whole is
// cleared when a page could not be read.
int64_t SalvageRows(sqlite3* from, sqlite3* to, const QString& table, const QStringList& cols, bool rowidIsColumn,
                    const RefusedRow& refused = {}, const QString& source = {}, bool* whole = nullptr)
{
    bool ignored = true;
    if (!whole)
        whole = &ignored;
    const QString t = QuoteIdent(table);
    const QString src = QuoteIdent(source.isEmpty() ? table : source);
    QStringList quoted, marks;
    for (const QString& c : cols)
        quoted << QuoteIdent(c);
    for (int i = 0; i < cols.size() + (rowidIsColumn ? 0 : 1); ++i)
        marks << QStringLiteral("?%1").arg(i + 1);
    // rows from a rowid on (a seek past a rowid may step through the damaged page before it)
    Raw sel(from, QStringLiteral("SELECT rowid,%1 FROM %2 WHERE rowid>=?1 ORDER BY rowid").arg(quoted.join(','), src));
    Raw ins(to, QStringLiteral("INSERT INTO %1(%2%3) VALUES(%4)")
                    .arg(t, rowidIsColumn ? QString() : QStringLiteral("rowid,"), quoted.join(','), marks.join(',')));
    // the look past a damaged page at its first, the rows already held only for another tree
    std::unique_ptr<Raw> probeOnce;
    const auto probeStmt = [&] {
        if (!probeOnce)
            probeOnce = std::make_unique<Raw>(from, QStringLiteral("SELECT rowid FROM %1 WHERE rowid>=?1 ORDER BY rowid LIMIT 1").arg(src));
        return probeOnce->S;
    };
    const std::unique_ptr<Raw> heldOnce = source.isEmpty() ? nullptr
                                                           : std::make_unique<Raw>(to, QStringLiteral("SELECT 1 FROM %1 WHERE rowid = ?1").arg(t));
    if (!sel.Ok() || !ins.Ok() || (heldOnce && !heldOnce->Ok())) {
        *whole = false;
        return 0;
    }
    constexpr int64_t Min = std::numeric_limits<int64_t>::min();
    int64_t last = Min;     // rows up to here are done
    int64_t probed = Min;   // where the last probe found a readable row
    int64_t copied = 0;
    for (;;) {
        sqlite3_reset(sel.S);
        sqlite3_bind_int64(sel.S, 1, last == Min ? Min : last + 1);
        int rc;
        while ((rc = sqlite3_step(sel.S)) == SQLITE_ROW) {
            last = sqlite3_column_int64(sel.S, 0);
            if (heldOnce) {
                sqlite3_reset(heldOnce->S);
                sqlite3_bind_int64(heldOnce->S, 1, last);
                if (sqlite3_step(heldOnce->S) == SQLITE_ROW)
                    continue;
            }
            const int first = rowidIsColumn ? 1 : 0;
            for (int i = first; i <= cols.size(); ++i)
                sqlite3_bind_value(ins.S, i + 1 - first, sqlite3_column_value(sel.S, i));
            if (sqlite3_step(ins.S) == SQLITE_DONE)
                ++copied;
            else if (refused)
                refused(last, sel.S, 1, QString::fromUtf8(sqlite3_errmsg(to)));
            sqlite3_reset(ins.S);
        }
        if (rc == SQLITE_DONE)
            return copied;
        *whole = false;
        // A damaged page: look for the next readable row further on.
        const int64_t base = std::max(std::max(last, probed), int64_t(0));
        bool found = false;
        for (int64_t step = 1; step > 0 && base < std::numeric_limits<int64_t>::max() - step;
             step = step < 4096 ? step + 1 : step * 2) {
            sqlite3_stmt* probe = probeStmt();
            if (!probe)
                return copied;
            sqlite3_reset(probe);
            sqlite3_bind_int64(probe, 1, base + step);
            const int prc = sqlite3_step(probe);
            if (prc == SQLITE_ROW) {
                probed = sqlite3_column_int64(probe, 0);
                last = probed - 1;
                found = true;
                break;
            }
            if (prc == SQLITE_DONE)
                return copied;
        }
        if (!found)
            return copied;
    }
}

int64_t CountRows(sqlite3* db, const QString& table, bool* ok = nullptr)
{
    Raw q(db, QStringLiteral("SELECT count(*) FROM %1").arg(QuoteIdent(table)));
    const bool done = q.Ok() && sqlite3_step(q.S) == SQLITE_ROW;
    if (ok)
        *ok = done;
    return done ? sqlite3_column_int64(q.S, 0) : 0;
}

// The rows a damaged table held, as far as any of its b-trees still tells: the largest count
// that the table itself or one of its indexes gives. byIndex: an index gave a count.
int64_t CountRowsOfDamaged(sqlite3* db, const QString& table, bool* ok, bool* byIndex)
{
    *ok = false;
    *byIndex = false;
    int64_t most = 0;
    const QString t = QuoteIdent(table);
    QStringList ways = {QStringLiteral("SELECT count(*) FROM %1 NOT INDEXED").arg(t)};
    {
        // an index's count is its own only where a condition on its first column makes the
        // query read it (a plain count may read the table instead)
        Raw list(db, QStringLiteral("SELECT l.name, i.name FROM pragma_index_list(?1) l, pragma_index_info(l.name) i"
                                    " WHERE i.seqno = 0 AND i.name IS NOT NULL"));
        const QByteArray n = table.toUtf8();
        sqlite3_bind_text(list.S, 1, n.constData(), int(n.size()), SQLITE_TRANSIENT);
        while (list.Ok() && sqlite3_step(list.S) == SQLITE_ROW) {
            const QString from = QStringLiteral("FROM %1 INDEXED BY %2 WHERE %3").arg(t, QuoteIdent(list.Text(0)), QuoteIdent(list.Text(1)));
            ways << QStringLiteral("SELECT (SELECT count(*) %1 IS NULL) + (SELECT count(*) %1 IS NOT NULL)").arg(from);
        }
    }
    for (const QString& way : std::as_const(ways)) {
        Raw q(db, way);
        if (q.Ok() && sqlite3_step(q.S) == SQLITE_ROW) {
            *ok = true;
            *byIndex = *byIndex || way != ways.first();
            most = std::max<int64_t>(most, sqlite3_column_int64(q.S, 0));
        }
    }
    return most;
}

// A name folded as SQLite's NOCASE folds it: ASCII letters only.
QString FoldAscii(QString name)
{
    for (QChar& ch : name)
        if (ch.unicode() >= 'A' && ch.unicode() <= 'Z')
            ch = QChar(ch.unicode() + ('a' - 'A'));
    return name;
}

bool SchemaObjectExists(sqlite3* db, const char* type, const QString& name)
{
    Raw q(db, QStringLiteral("SELECT 1 FROM sqlite_master WHERE type=?1 AND name=?2 COLLATE NOCASE"));
    if (!q.Ok())
        return false;
    sqlite3_bind_text(q.S, 1, type, -1, SQLITE_STATIC);
    const QByteArray n = name.toUtf8();
    sqlite3_bind_text(q.S, 2, n.constData(), int(n.size()), SQLITE_TRANSIENT);
    return sqlite3_step(q.S) == SQLITE_ROW;
}

// The names of the file's indexes and triggers, as SQLite compares them (NOCASE: ASCII
// letters folded), each prefixed by its type: read once for every table's look. table: only
// the names MissingSchemaObjects looks for with that table.
QSet<QString> IndexAndTriggerNames(sqlite3* db, const QString& table = {})
{
    QSet<QString> out;
    Raw q(db, QStringLiteral("SELECT type || ':' || name FROM sqlite_master WHERE type IN ('index','trigger')")
                  + (table.isEmpty() ? QString()
                                     : QStringLiteral(" AND (substr(name, 1, length(?1)) = ?1 COLLATE NOCASE"
                                                      " OR substr(name, 1, length(?2)) = ?2 COLLATE NOCASE"
                                                      " OR name COLLATE NOCASE IN (?3, ?4, ?5))")));
    const QList<QByteArray> values = {(table + '$').toUtf8(), (QStringLiteral("_vl_ri_") + table + '_').toUtf8(),
                                      (QStringLiteral("_vl_ui_") + table).toUtf8(), (QStringLiteral("_vl_uu_") + table).toUtf8(),
                                      (QStringLiteral("_vl_ud_") + table).toUtf8()};
    for (int i = 0; q.Ok() && !table.isEmpty() && i < values.size(); ++i)
        sqlite3_bind_text(q.S, i + 1, values[i].constData(), int(values[i].size()), SQLITE_STATIC);
    while (q.Ok() && sqlite3_step(q.S) == SQLITE_ROW)
        out << FoldAscii(q.Text(0));
    return out;
}

// The indexes and triggers a table of the layout must have and that the file lacks; names:
// IndexAndTriggerNames of the file.
QStringList MissingSchemaObjects(const QSet<QString>& names, const TableDef& def, bool undo)
{
    const auto has = [&names](const char* type, const QString& name) {
        return names.contains(FoldAscii(QLatin1String(type) + ':' + name));
    };
    QStringList missing;
    const bool autoIncKey = def.PrimaryKey.size() == 1 && def.Field(def.PrimaryKey.first())
                            && def.Field(def.PrimaryKey.first())->Type == FieldType::AutoInc;
    if (!def.PrimaryKey.isEmpty() && !autoIncKey && !has("index", def.Name + QStringLiteral("$PrimaryKey")))
        missing << QStringLiteral("PrimaryKey");
    for (const IndexDef& i : def.Indexes)
        if (!has("index", def.Name + '$' + i.Name))
            missing << i.Name;
    QStringList triggers;
    if (undo)
        for (const char* p : {"_vl_ui_", "_vl_uu_", "_vl_ud_"})
            triggers << QString::fromLatin1(p) + def.Name;
    for (int n = 1; n <= def.Links.size(); ++n)
        for (const char* side : {"i", "u", "pd", "pu"})
            triggers << QStringLiteral("_vl_ri_%1_%2_%3").arg(def.Name).arg(n).arg(QLatin1String(side));
    for (const QString& t : std::as_const(triggers))
        if (!has("trigger", t))
            missing << t;
    return missing;
}

QString ColumnsMatch(const QStringList& a, const QString& pa, const QStringList& b, const QString& pb)
{
    QStringList out;
    for (int i = 0; i < a.size() && i < b.size(); ++i)
        out << pa + QuoteIdent(a[i]) + '=' + pb + QuoteIdent(b[i]);
    return out.join(QStringLiteral(" AND "));
}

// detail: the engine's own text, the error's second entry.
[[noreturn]] void RebuildFails(const QString& file, const QString& why, const QString& detail = {})
{
    if (why == QLatin1String(sqlite3_errstr(SQLITE_FULL)))
        throw EEngineError(Code::General, QStringLiteral("Soubor %1 nelze opravit. %2")
                                              .arg(QDir::toNativeSeparators(file), DiskFullText(QFileInfo(file).absolutePath())));
    EEngineError e(Code::Corrupt, QStringLiteral("Soubor %1 nelze opravit: %2").arg(QDir::toNativeSeparators(file), why));
    if (!detail.isEmpty())
        e.Add(Code::General, detail);
    throw e;
}

// The room a rebuild of the file may need: the new file and its log, each up to the size of
// the old one with its log, and a copy of it with a mended header or schema.
qint64 RebuildRoom(const QString& file)
{
    const qint64 size = QFileInfo(file).size() + QFileInfo(file + QStringLiteral("-wal")).size();
    return 3 * size + 1024 * 1024;
}

// Called while a failure of the rebuild is handled, everything of it removed: with less room on
// the disk than the rebuild needs, that is named as the cause (the failure as its detail).
void RebuildFailsForRoom(const QString& file, qint64 needed)
{
    const QString dir = QFileInfo(file).absolutePath();
    const qint64 free = FreeBytes(dir);
    if (free < 0 || free >= needed)
        return;
    QList<ErrorEntry> entries{{Code::General, QStringLiteral("Soubor %1 nelze opravit. %2")
                                                  .arg(QDir::toNativeSeparators(file), DiskFullText(dir, needed))}};
    try {
        throw;
    } catch (const EEngineError& e) {
        // the failure's own entries, but for a full disk named without the room
        for (const ErrorEntry& entry : e.Errors())
            if (!entry.Message.contains(QStringLiteral("není dost volného místa")))
                entries << ErrorEntry{Code::General, entry.Message};
    } catch (const std::exception& e) {
        entries << ErrorEntry{Code::General, QString::fromUtf8(e.what())};
    } catch (...) {
    }
    throw EEngineError(entries);
}

// A step of the rebuild the engine refused: the reason in Czech by the engine's code, its own
// text as the detail.
[[noreturn]] void RebuildFailsIn(const QString& file, sqlite3* db, const QString& text = {})
{
    const QString engineText = text.isEmpty() ? QString::fromUtf8(sqlite3_errmsg(db)) : text;
    const char* why;
    switch (sqlite3_errcode(db) & 0xff) {
    case SQLITE_FULL: RebuildFails(file, QLatin1String(sqlite3_errstr(SQLITE_FULL)), engineText);
    case SQLITE_CORRUPT: case SQLITE_NOTADB: why = "soubor je poškozen i v místech, která oprava potřebuje"; break;
    case SQLITE_IOERR: why = "při čtení nebo zápisu na disk došlo k chybě"; break;
    case SQLITE_READONLY: case SQLITE_PERM: case SQLITE_CANTOPEN: why = "do složky se souborem nelze zapisovat"; break;
    case SQLITE_NOMEM: why = "programu došla paměť"; break;
    case SQLITE_BUSY: case SQLITE_LOCKED: why = "soubor právě používá jiný program"; break;
    case SQLITE_CONSTRAINT: why = "zachráněná data porušují pravidla tabulky"; break;
    default: why = "databázový stroj krok opravy odmítl"; break;
    }
    RebuildFails(file, QString::fromUtf8(why), engineText);
}

// The replacement of a directory's file by its rebuilt copy ("<file>.new"). The mark, written
// once the copy is whole and closed, says that the swap is under way; whoever opens the
// directory next finishes it. Each step looks at what is done, so it can run again at any
// point: the old file gets a second name (the backup), its log follows it, and the copy
// takes the file's name in one rename, so that the name never stands empty.
QString SwapMarkOf(const QString& file) { return file + QStringLiteral(".swap"); }

void SwapMove(const QString& from, const QString& to)
{
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        throw EEngineError(Code::General, QStringLiteral("Soubor %1 se nepodařilo přejmenovat na %2.")
                                              .arg(QDir::toNativeSeparators(from), QDir::toNativeSeparators(to)));
}

void SwapStep(const char* step)
{
    if (RebuildSwapStep)
        RebuildSwapStep(step);
}

void FinishSwap(const QString& file)
{
    const QString fresh = file + QStringLiteral(".new"), backup = file + QStringLiteral(".bak");
    if (!QFileInfo::exists(SwapMarkOf(file)))
        return;
    if (QFileInfo::exists(fresh)) {
        // An empty file that a plain opener made in the meantime holds nothing.
        if (QFileInfo(file).isFile() && QFileInfo(file).size() == 0 && QFileInfo::exists(backup))
            for (const char* suffix : {"", "-wal", "-shm"})
                QFile::remove(file + suffix);
        if (!QFileInfo::exists(backup) && QFileInfo::exists(file)
            && ::link(QFile::encodeName(file).constData(), QFile::encodeName(backup).constData()) != 0)
            SwapMove(file, backup); // a file system without hard links
        SwapStep("backup");
        if (QFileInfo::exists(file + QStringLiteral("-wal"))) {
            if (QFileInfo::exists(backup + QStringLiteral("-wal")))
                QFile::remove(file + QStringLiteral("-wal"));
            else
                SwapMove(file + QStringLiteral("-wal"), backup + QStringLiteral("-wal"));
        }
        QFile::remove(file + QStringLiteral("-shm"));
        SwapStep("log");
        SwapMove(fresh, file);
        SwapStep("placed");
    } else if (!QFileInfo::exists(file) && QFileInfo::exists(backup)) {
        SwapMove(backup, file); // the copy is gone: the old file comes back
        if (QFileInfo::exists(backup + QStringLiteral("-wal")))
            SwapMove(backup + QStringLiteral("-wal"), file + QStringLiteral("-wal"));
    }
    QFile::remove(SwapMarkOf(file));
}

// A swap that failed part way: the old file with its log back under its name.
void UndoSwap(const QString& file)
{
    const QString backup = file + QStringLiteral(".bak");
    if (QFileInfo::exists(file + QStringLiteral(".new")) && QFileInfo::exists(backup)) {
        if (!QFileInfo::exists(file))
            QFile::rename(backup, file);
        else
            QFile::remove(backup); // the second name of the old file
        if (!QFileInfo::exists(file + QStringLiteral("-wal")))
            QFile::rename(backup + QStringLiteral("-wal"), file + QStringLiteral("-wal"));
    }
    QFile::remove(SwapMarkOf(file));
}

void RunOrFail(sqlite3* db, const QString& sql, const QString& file)
{
    char* err = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        const QString why = QString::fromUtf8(err ? err : sqlite3_errmsg(db));
        sqlite3_free(err);
        RebuildFailsIn(file, db, why);
    }
}

// The columns of a table of a file, empty when it has none.
QStringList FileColumns(sqlite3* db, const QString& table)
{
    QStringList out;
    Raw info(db, QStringLiteral("SELECT name FROM pragma_table_info(?1)"));
    if (!info.Ok())
        return out;
    const QByteArray n = table.toUtf8();
    sqlite3_bind_text(info.S, 1, n.constData(), int(n.size()), SQLITE_TRANSIENT);
    while (sqlite3_step(info.S) == SQLITE_ROW)
        out << info.Text(0);
    return out;
}

// Whether a layout read from a damaged catalog can be trusted: it names its row's table,
// and every field, key, index and link field it has is a column that table has.
bool LayoutFits(const TableDef& d, const QString& rowName, const QStringList& columns)
{
    if (d.Name.isEmpty() || d.Name.compare(rowName, Qt::CaseInsensitive) != 0 || d.Fields.isEmpty())
        return false;
    QStringList fields;
    for (const FieldDef& f : d.Fields) {
        if (f.Name.isEmpty() || (!columns.isEmpty() && !columns.contains(f.Name, Qt::CaseInsensitive)))
            return false;
        fields << f.Name;
    }
    if (!columns.isEmpty() && columns.size() != fields.size())
        return false;
    QStringList named = d.PrimaryKey;
    for (const IndexDef& i : d.Indexes)
        named << i.Fields;
    for (const LinkDef& l : d.Links) {
        if (l.ChildFields.isEmpty() || l.ParentTable.isEmpty())
            return false;
        named << l.ChildFields;
    }
    for (const QString& f : std::as_const(named))
        if (!fields.contains(f, Qt::CaseInsensitive))
            return false;
    return true;
}

// A table's layout as the file's schema shows it: columns by their declared types, the key
// and indexes by the engine's index names ("Table$Index"). Its links are not known.
TableDef LayoutFromSchema(sqlite3* db, const QString& table)
{
    TableDef d;
    d.Name = table;
    {
        Raw info(db, QStringLiteral("SELECT name, type, \"notnull\" FROM pragma_table_info(?1)"));
        const QByteArray n = table.toUtf8();
        sqlite3_bind_text(info.S, 1, n.constData(), int(n.size()), SQLITE_TRANSIENT);
        while (info.Ok() && sqlite3_step(info.S) == SQLITE_ROW) {
            FieldDef f;
            f.Name = info.Text(0);
            const QByteArray decl = info.Text(1).toUtf8();
            f.Type = TypeFromDecl(decl.constData(), &f.Size);
            if (f.Type == FieldType::Unknown)
                f.Type = FieldType::Memo;
            f.Required = sqlite3_column_int(info.S, 2) != 0;
            d.Fields << f;
        }
    }
    Raw list(db, QStringLiteral("SELECT name, \"unique\" FROM pragma_index_list(?1) WHERE origin = 'c'"));
    const QByteArray n = table.toUtf8();
    sqlite3_bind_text(list.S, 1, n.constData(), int(n.size()), SQLITE_TRANSIENT);
    while (list.Ok() && sqlite3_step(list.S) == SQLITE_ROW) {
        const QString index = list.Text(0);
        if (!index.startsWith(table + '$', Qt::CaseInsensitive))
            continue;
        IndexDef i{index.mid(table.size() + 1), {}, sqlite3_column_int(list.S, 1) != 0, false};
        Raw cols(db, QStringLiteral("SELECT name, coll FROM pragma_index_xinfo(?1) WHERE key = 1 ORDER BY seqno"));
        const QByteArray in = index.toUtf8();
        sqlite3_bind_text(cols.S, 1, in.constData(), int(in.size()), SQLITE_TRANSIENT);
        while (cols.Ok() && sqlite3_step(cols.S) == SQLITE_ROW) {
            i.Fields << cols.Text(0);
            i.CaseInsensitive = i.CaseInsensitive || cols.Text(1).compare(QLatin1String("VL_CZ_CI"), Qt::CaseInsensitive) == 0;
        }
        if (i.Name == QLatin1String("PrimaryKey"))
            d.PrimaryKey = i.Fields;
        else
            d.Indexes << i;
    }
    for (const FieldDef& f : std::as_const(d.Fields))
        if (f.Type == FieldType::AutoInc && d.PrimaryKey.isEmpty())
            d.PrimaryKey = {f.Name};
    return d;
}

// The salvaged catalog of a damaged file made trustworthy: a layout that does not read or
// does not fit its table is replaced by the caller's known one when that fits, else by the
// one the schema shows, so that every table of the file is rebuilt with its columns and rows.
// scanned: the file's schema was made anew from its pages, so a table without a layout
// takes the known one, and a known table the pages did not show is made empty. catalogLost:
// rows of the layouts were lost, so a table without a layout takes the known one too.
void MendCatalog(sqlite3* from, sqlite3* to, const QString& file, const QList<TableDef>& known, bool scanned,
                 bool catalogLost)
{
    QList<std::pair<QString, QString>> rows; // name, def
    {
        Raw q(to, QStringLiteral("SELECT name, def FROM _vl_tables"));
        while (q.Ok() && sqlite3_step(q.S) == SQLITE_ROW)
            rows << std::pair{q.Text(0), q.Text(1)};
    }
    QStringList fileTables;
    {
        Raw m(from, QStringLiteral("SELECT name FROM sqlite_master WHERE type='table'"
                                   " AND substr(name,1,4)<>'_vl_' AND substr(name,1,7)<>'sqlite_'"));
        while (m.Ok() && sqlite3_step(m.S) == SQLITE_ROW)
            fileTables << m.Text(0);
    }
    QStringList sound;
    for (const auto& [name, json] : std::as_const(rows)) {
        bool fits = false;
        try {
            const TableDef d = TableDefFromJson(json.toUtf8());
            QString real;
            for (const QString& t : std::as_const(fileTables))
                if (t.compare(name, Qt::CaseInsensitive) == 0)
                    real = t;
            fits = LayoutFits(d, name, real.isEmpty() ? QStringList() : FileColumns(from, real))
                   && !sound.contains(d.Name, Qt::CaseInsensitive);
            if (fits)
                sound << d.Name;
        } catch (const std::exception&) {
        }
        if (fits)
            continue;
        Raw drop(to, QStringLiteral("DELETE FROM _vl_tables WHERE name = ?1"));
        const QByteArray n = name.toUtf8();
        sqlite3_bind_text(drop.S, 1, n.constData(), int(n.size()), SQLITE_TRANSIENT);
        if (!drop.Ok() || sqlite3_step(drop.S) != SQLITE_DONE)
            RebuildFailsIn(file, to);
    }
    const auto putLayout = [&](const QString& name, const TableDef& d) {
        Raw put(to, QStringLiteral("INSERT OR REPLACE INTO _vl_tables(name, def) VALUES(?1, ?2)"));
        const QByteArray n = name.toUtf8(), j = TableDefToJson(d);
        sqlite3_bind_text(put.S, 1, n.constData(), int(n.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(put.S, 2, j.constData(), int(j.size()), SQLITE_TRANSIENT);
        if (!put.Ok() || sqlite3_step(put.S) != SQLITE_DONE)
            RebuildFailsIn(file, to);
    };
    // A table whose layout was lost gets the one its schema shows.
    for (const QString& t : std::as_const(fileTables)) {
        if (sound.contains(t, Qt::CaseInsensitive))
            continue;
        bool hadLayout = false;
        for (const auto& r : std::as_const(rows))
            hadLayout = hadLayout || r.first.compare(t, Qt::CaseInsensitive) == 0;
        if (!hadLayout && !scanned && !catalogLost)
            continue; // a table made by plain SQL keeps that form
        TableDef d;
        for (const TableDef& k : known)
            if (k.Name.compare(t, Qt::CaseInsensitive) == 0 && LayoutFits(k, t, FileColumns(from, t)))
                d = k;
        if (d.Fields.isEmpty())
            d = LayoutFromSchema(from, t);
        if (!d.Fields.isEmpty())
            putLayout(t, d);
    }
    if (!scanned)
        return;
    for (const TableDef& k : known) {
        bool found = sound.contains(k.Name, Qt::CaseInsensitive);
        for (const QString& t : std::as_const(fileTables))
            found = found || t.compare(k.Name, Qt::CaseInsensitive) == 0;
        if (!found)
            putLayout(k.Name, k);
    }
}

// The pages of a file as its connection reads them (with its log) in a file of their own, the
// damaged ones as they are; empty when they cannot be copied.
QString ImageOfPages(sqlite3* from, const QString& image)
{
    QFile::remove(image);
    sqlite3* dest = nullptr;
    bool done = sqlite3_open_v2(QFile::encodeName(image).constData(), &dest, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                                nullptr) == SQLITE_OK;
    if (done) {
        sqlite3_backup* b = sqlite3_backup_init(dest, "main", from, "main");
        done = b && sqlite3_backup_step(b, -1) == SQLITE_DONE;
        done = sqlite3_backup_finish(b) == SQLITE_OK && done;
    }
    sqlite3_close_v2(dest);
    if (!done)
        QFile::remove(image);
    return done ? image : QString();
}

bool SchemaReadable(sqlite3* db, QString* why)
{
    Raw q(db, QStringLiteral("SELECT count(*) FROM sqlite_master"));
    if (q.Ok() && sqlite3_step(q.S) == SQLITE_ROW)
        return true;
    if (why)
        *why = QString::fromUtf8(sqlite3_errmsg(db));
    return false;
}

void PutBigEndian(QByteArray& b, int at, quint32 v, int bytes = 4)
{
    for (int i = 0; i < bytes; ++i)
        b[at + i] = char((v >> (8 * (bytes - 1 - i))) & 0xFF);
}

// A copy of a file whose first 100 bytes (the header) are damaged, with a sound header
// for the first page size that makes its schema readable; empty when none does.
QString CopyWithMendedHeader(const QString& file, const QString& copy)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly) || in.size() < 512)
        return {};
    const QByteArray body = in.readAll();
    // The schema's root on the first page is a table's b-tree page whatever the page size; the
    // copy is written once, and only its header for each page size tried after the first.
    if (body[100] != char(0x0D) && body[100] != char(0x05))
        return {};
    bool written = false;
    for (quint32 pageSize : {4096u, 1024u, 2048u, 8192u, 16384u, 32768u, 65536u, 512u}) {
        if (quint64(body.size()) < pageSize)
            continue;
        QByteArray head(100, char(0));
        memcpy(head.data(), "SQLite format 3", 16);
        PutBigEndian(head, 16, pageSize == 65536 ? 1 : pageSize, 2);
        head[18] = 1; // rollback journal: no log is looked for
        head[19] = 1;
        head[21] = 64;
        head[22] = 32;
        head[23] = 32;
        PutBigEndian(head, 24, 1);
        PutBigEndian(head, 28, quint32(body.size() / pageSize));
        PutBigEndian(head, 40, 1);
        PutBigEndian(head, 44, 4);
        PutBigEndian(head, 56, 1);
        PutBigEndian(head, 92, 1);
        PutBigEndian(head, 96, SQLITE_VERSION_NUMBER);
        QFile out(copy);
        if (!out.open(written ? QIODevice::ReadWrite : QIODevice::WriteOnly | QIODevice::Truncate))
            return {};
        if (out.write(head) != head.size() || (!written && out.write(body.constData() + 100, body.size() - 100) != body.size() - 100))
            break;
        out.close();
        written = true;
        sqlite3* db = nullptr;
        const bool ok = sqlite3_open_v2(QFile::encodeName(copy).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK
                        && SchemaReadable(db, nullptr);
        sqlite3_close_v2(db);
        if (ok)
            return copy;
    }
    QFile::remove(copy);
    return {};
}

} // namespace

std::function<void(const char* step)> RebuildSwapStep;

bool RecoverRebuildSwap(const QString& dir)
{
    const QString file = QDir(dir).filePath(TablesFileName);
    if (!QFileInfo::exists(SwapMarkOf(file)))
        return false;
    LockFile alone(QDir(dir).filePath(DirLockName));
    if (!alone.Lock(true))
        throw EEngineError(Code::TableBusy, QStringLiteral("Oprava souboru %1 ještě neskončila; s daty nyní nelze pracovat.")
                                                .arg(QDir::toNativeSeparators(file)));
    FinishSwap(file);
    return true;
}

bool IsReadableTablesFile(const QString& file, QString* why, QString* detail)
{
    const auto fails = [&](const char* czech, const QString& engine) {
        if (why)
            *why = QString::fromUtf8(czech);
        if (detail)
            *detail = engine;
        return false;
    };
    if (QFileInfo(file).isFile() && QFileInfo(file).size() == 0)
        return fails("soubor je prázdný", {});
    sqlite3* db = nullptr;
    struct Close {
        sqlite3*& Db;
        ~Close() { sqlite3_close_v2(Db); }
    } close{db};
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return fails("soubor nelze otevřít", QString::fromUtf8(sqlite3_errmsg(db)));
    QString engine;
    if (!SchemaReadable(db, &engine))
        return fails(IsForeignFile(file)               ? "soubor není datovým souborem programu"
                     : sqlite3_errcode(db) == SQLITE_NOTADB ? "hlavička souboru je poškozena"
                                                         : "seznam tabulek souboru je poškozen",
                     engine);
    // The engine's own tables are read at every opening: they must read whole.
    for (const char* t : {"_vl_tables", "_vl_undo", "_vl_locks", "_vl_meta"}) {
        if (!SchemaObjectExists(db, "table", QString::fromLatin1(t)))
            continue;
        Raw q(db, QStringLiteral("SELECT * FROM %1").arg(QString::fromLatin1(t)));
        int rc = q.Ok() ? SQLITE_ROW : SQLITE_CORRUPT;
        while (rc == SQLITE_ROW)
            rc = sqlite3_step(q.S);
        if (rc != SQLITE_DONE)
            return fails("tabulky programu v souboru jsou poškozeny", QString::fromUtf8(sqlite3_errmsg(db)));
    }
    return true;
}

namespace {

// A read-only handle that never writes beside the file (no log, no lock files).
sqlite3* OpenUnchanged(const QString& file)
{
    sqlite3* db = nullptr;
    const QByteArray uri = QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()).toEncoded() + "?immutable=1";
    if (sqlite3_open_v2(uri.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(db);
        return nullptr;
    }
    RegisterEngineFunctions(db, nullptr); // the collations of the indexes
    return db;
}

} // namespace

QString CheckTablesFile(const QString& file, const QStringList& expected, QStringList* tables)
{
    if (!QFileInfo(file).isFile())
        return QStringLiteral("soubor neexistuje");
    sqlite3* db = OpenUnchanged(file);
    if (!db)
        return QStringLiteral("soubor nelze otevřít");
    QString problem;
    QStringList catalog;
    if (!SchemaReadable(db, &problem)) {
        problem = QStringLiteral("není to datový soubor (%1)").arg(problem);
    } else {
        Raw check(db, QStringLiteral("PRAGMA integrity_check"));
        if (!check.Ok() || sqlite3_step(check.S) != SQLITE_ROW || check.Text(0) != QLatin1String("ok"))
            problem = QStringLiteral("soubor je poškozen (%1)")
                          .arg(check.Ok() ? check.Text(0) : QString::fromUtf8(sqlite3_errmsg(db)));
    }
    if (problem.isEmpty()) {
        Raw cat(db, QStringLiteral("SELECT name FROM _vl_tables"));
        if (!cat.Ok())
            problem = QStringLiteral("soubor nemá seznam tabulek");
        while (cat.Ok() && sqlite3_step(cat.S) == SQLITE_ROW)
            catalog << cat.Text(0);
        for (const QString& t : std::as_const(catalog))
            if (problem.isEmpty() && !SchemaObjectExists(db, "table", t))
                problem = QStringLiteral("chybí tabulka %1").arg(t);
        for (const QString& t : expected)
            if (problem.isEmpty() && !catalog.contains(PlainTableName(t), Qt::CaseInsensitive))
                problem = QStringLiteral("chybí tabulka %1").arg(PlainTableName(t));
    }
    sqlite3_close_v2(db);
    if (tables)
        *tables = catalog;
    return problem;
}

QVariant ReadFileValue(const QString& file, const QString& sql)
{
    sqlite3* db = OpenUnchanged(file);
    if (!db)
        return {};
    QVariant out;
    {
        Raw q(db, sql);
        if (q.Ok() && sqlite3_step(q.S) == SQLITE_ROW && sqlite3_column_type(q.S, 0) != SQLITE_NULL)
            out = sqlite3_column_type(q.S, 0) == SQLITE_INTEGER ? QVariant(qlonglong(sqlite3_column_int64(q.S, 0)))
                                                                : QVariant(q.Text(0));
    }
    sqlite3_close_v2(db);
    return out;
}

QStringList ReadTableNames(const QString& file, bool* ok)
{
    *ok = false;
    sqlite3* db = nullptr;
    QStringList out;
    // Read-only but with the write-ahead log: tables another session just made count too.
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 10000);
        Raw q(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type='table'"
                                 " AND substr(name,1,4)<>'_vl_' AND substr(name,1,7)<>'sqlite_'"));
        int rc = SQLITE_ERROR;
        if (q.Ok())
            while ((rc = sqlite3_step(q.S)) == SQLITE_ROW)
                out << q.Text(0);
        *ok = rc == SQLITE_DONE;
    }
    sqlite3_close_v2(db);
    if (!*ok)
        out.clear();
    std::sort(out.begin(), out.end());
    return out;
}

QList<TableCheck> Database::Verify()
{
    if (!Pg)
        Engine::Need(*this);
    QList<TableCheck> out;
    QStringList tables;
    try {
        tables = TableNames();
    } catch (const EEngineError& e) {
        out << TableCheck{QString(), 4, e.Message()};
        return out;
    }
    for (const QString& t : tables)
        out << VerifyTable(t);
    return out;
}

TableCheck Database::VerifyTable(const QString& table)
{
    if (Pg)
        return PgVerifyTable(table);
    Connection& c = Engine::Need(*this);
    const QString t = PlainTableName(table);
    TableCheck check{t, 0, QString()};
    Raw q(c.Handle(), QStringLiteral("PRAGMA integrity_check(%1)").arg(QuoteIdent(t)));
    if (!q.Ok()) {
        check.Level = 3;
        check.Detail = QString::fromUtf8(sqlite3_errmsg(c.Handle()));
    } else {
        int rc;
        while ((rc = sqlite3_step(q.S)) == SQLITE_ROW) {
            const QString line = q.Text(0);
            if (line != QLatin1String("ok")) {
                check.Level = 3;
                check.Detail += line + '\n';
            }
        }
        if (rc != SQLITE_DONE) {
            check.Level = 3;
            check.Detail += QString::fromUtf8(sqlite3_errmsg(c.Handle()));
        }
    }
    if (check.Level == 0) { // the table's layout must read and fit its columns
        Raw row(c.Handle(), QStringLiteral("SELECT def FROM _vl_tables WHERE name = ?1 COLLATE NOCASE"));
        const QByteArray n = t.toUtf8();
        if (row.Ok())
            sqlite3_bind_text(row.S, 1, n.constData(), int(n.size()), SQLITE_TRANSIENT);
        if (row.Ok() && sqlite3_step(row.S) == SQLITE_ROW) {
            bool fits = false;
            try {
                fits = LayoutFits(TableDefFromJson(row.Text(0).toUtf8()), t, FileColumns(c.Handle(), t));
            } catch (const std::exception&) {
            }
            if (!fits) {
                check.Level = 3;
                check.Detail = QStringLiteral("Popis tabulky %1 je poškozen.").arg(t);
            }
        }
    }
    if (check.Level == 0) { // every key, index and link of the layout must be there
        try {
            for (const TableDef& d : CatalogDefs())
                if (d.Name.compare(t, Qt::CaseInsensitive) == 0) {
                    const QStringList missing = MissingSchemaObjects(IndexAndTriggerNames(c.Handle(), d.Name), d, !Temporary);
                    if (!missing.isEmpty()) {
                        check.Level = 3;
                        check.Detail = QStringLiteral("Chybí klíče, indexy nebo vazby: ") + missing.join(QStringLiteral(", "));
                    }
                }
        } catch (const EEngineError& e) {
            check.Level = 3;
            check.Detail = e.Message();
        }
    }
    if (check.Level == 0) { // every row must be readable too
        Raw scan(c.Handle(), QStringLiteral("SELECT * FROM %1").arg(QuoteIdent(t)));
        int rc = scan.Ok() ? SQLITE_ROW : SQLITE_CORRUPT;
        while (rc == SQLITE_ROW)
            rc = sqlite3_step(scan.S);
        if (rc != SQLITE_DONE) {
            check.Level = 3;
            check.Detail = QString::fromUtf8(sqlite3_errmsg(c.Handle()));
        }
    }
    if (check.Level == 0) {
        try {
            CheckLinks(t, check);
        } catch (const EEngineError& e) { // the catalog itself does not read
            check.Level = 3;
            check.Detail = e.Message();
        }
    }
    return check;
}

void Database::CheckLinks(const QString& table, TableCheck& check)
{
    Connection& c = *Conn;
    const QList<TableDef> all = CatalogDefs();
    const auto find = [&](const QString& name) -> const TableDef* {
        for (const TableDef& d : all)
            if (d.Name.compare(name, Qt::CaseInsensitive) == 0)
                return &d;
        return nullptr;
    };
    const TableDef* def = find(table);
    if (!def)
        return;
    for (const LinkDef& l : def->Links) {
        const TableDef* parent = find(l.ParentTable);
        if (!parent)
            continue;
        Raw q(c.Handle(), QStringLiteral("SELECT count(*), min(rowid) FROM (%1)").arg(OrphanRowsSql(*def, l, *parent)));
        if (!q.Ok() || sqlite3_step(q.S) != SQLITE_ROW) {
            check.Level = std::max(check.Level, 2);
            check.Detail += QString::fromUtf8(sqlite3_errmsg(c.Handle())) + '\n';
        } else if (const int64_t n = sqlite3_column_int64(q.S, 0)) {
            // A rebuild keeps these rows as they are: they need the missing masters or a delete.
            check.Level = 4;
            check.Detail += QStringLiteral("%1 záznamů tabulky %2 odkazuje na chybějící záznam tabulky %3 (vazba %4, první"
                                           " řádek %5).\n")
                                .arg(n).arg(def->Name, parent->Name, l.Name).arg(sqlite3_column_int64(q.S, 1));
        }
    }
}

QList<RebuildResult> Database::Rebuild(const std::function<void(int done, int total)>& progress,
                                       const QList<TableDef>& known)
{
    if (IsServerPath(DirPath)) {
        if (!Pg)
            Connect();
        return PgRebuild(progress);
    }
    if (!IsConnected() && !QFileInfo(DirPath).isDir())
        throw EEngineError(Code::DatabaseMissing, QStringLiteral("Adresář %1 neexistuje.").arg(DirPath));
    if (!Owner.GetSession().IsOpen())
        Owner.GetSession().Open();
    const QString dir = IsConnected() ? DirPath : QFileInfo(DirPath).canonicalFilePath();
    const QString file = QDir(dir).filePath(TablesFileName);
    const QString fresh = file + QStringLiteral(".new");
    const QString mended = file + QStringLiteral(".hdr");
    const QString leavesCopy = file + QStringLiteral(".leaves");
    // The directory alone: every alias of this session on it is closed, and the lock file is
    // taken exclusively so that no other session is on it or comes in meanwhile.
    QList<Database*> reopen;
    for (auto& db : Owner.Databases)
        if (db->IsConnected() && db->DirPath == dir)
            reopen << db.get();
    if (Owner.GetSession().DirLocks.count(dir)) {
        auto& locks = Owner.GetSession().DirLocks[dir];
        if (!locks.empty() && !locks.front()->Lock(true)) {
            locks.front()->Lock(false);
            throw EEngineError(Code::TableBusy, QStringLiteral("Adresář %1 používá jiný uživatel.").arg(dir));
        }
    }
    for (Database* db : reopen)
        db->Disconnect();
    LockFile alone(QDir(dir).filePath(DirLockName));
    if (!alone.Lock(true) && !Owner.GetSession().DirLocks.count(dir)) {
        for (Database* db : reopen)
            db->Connect();
        throw EEngineError(Code::TableBusy, QStringLiteral("Adresář %1 používá jiný uživatel.").arg(dir));
    }

    QList<RebuildResult> results;
    SchemaCopy copyOfSchema;
    sqlite3* from = nullptr;
    sqlite3* leaves = nullptr; // the copy with the leaves the tables' trees no longer reach
    const QString rejected = QString::fromLatin1(RejectedTableName);
    const qint64 rebuildRoom = RebuildRoom(file);
    const auto removeFresh = [&fresh, &mended, &leavesCopy] {
        for (const char* suffix : {"", "-wal", "-shm", "-journal"})
            QFile::remove(fresh + suffix);
        QFile::remove(mended);
        QFile::remove(leavesCopy);
    };
    const auto closeLeaves = [&from, &leaves] {
        if (leaves != from)
            sqlite3_close_v2(leaves);
        leaves = nullptr;
    };
    try {
        FinishSwap(file); // a swap a kill cut off first
        removeFresh();
        if (!QFile::exists(file))
            RebuildFails(file, QStringLiteral("soubor neexistuje"));
        if (QFileInfo(file).size() == 0)
            RebuildFails(file, QStringLiteral("soubor je prázdný a není v něm co zachránit; obnovte prosím data ze zálohy"
                                              " (Zálohování dat)"));
        QString why;
        MendedSchema schema;
        QString readFrom = file;
        if (sqlite3_open_v2(QFile::encodeName(file).constData(), &from, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK
            || !SchemaReadable(from, &why)) {
            // A damaged header: the rows are read from a copy with a sound one; a damaged
            // schema: from a copy with a schema made anew over the tables found on the pages.
            sqlite3_close_v2(from);
            from = nullptr;
            QString copy = readFrom = CopyWithMendedHeader(file, mended);
            if (copy.isEmpty()) {
                schema = CopyWithMendedSchema(file, mended);
                copy = schema.Copy;
            }
            if (copy.isEmpty()
                || sqlite3_open_v2(QFile::encodeName(copy).constData(), &from, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
                RebuildFails(file,
                             QStringLiteral("v souboru se nenašla žádná tabulka, kterou by šlo přečíst; obnovte prosím data"
                                            " ze zálohy (Zálohování dat)"),
                             why);
        }
        const bool pagesScanned = !schema.Copy.isEmpty();
        // A schema that reads: the pages are scanned for leaves that a damaged page cut off
        // from their table's tree.
        if (pagesScanned) {
            leaves = from;
        } else {
            // pages a log holds beyond the file are scanned as the file's reader sees them
            const QString image = leavesCopy + QStringLiteral(".img");
            if (QFileInfo(readFrom + QStringLiteral("-wal")).size() > 0)
                readFrom = ImageOfPages(from, image);
            const MendedSchema lost = readFrom.isEmpty() ? MendedSchema() : CopyWithLostLeaves(readFrom, leavesCopy);
            QFile::remove(image);
            if (!lost.Copy.isEmpty()
                && sqlite3_open_v2(QFile::encodeName(lost.Copy).constData(), &leaves, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
                RebuildFailsIn(file, leaves);
            if (leaves) {
                schema.Leaves = lost.Leaves;
                schema.Apart = lost.Apart;
            }
        }
        RegisterEngineFunctions(from, nullptr);
        // The new file is built through a connection of this alias, so that tables, keys,
        // indexes, links and triggers come out as the engine makes them.
        Conn = std::make_shared<Connection>(Owner, dir, fresh);
        sqlite3* to = Conn->Handle();
        RunOrFail(to, QStringLiteral("BEGIN"), file);
        RunOrFail(to, QStringLiteral("CREATE TABLE IF NOT EXISTS %1(seq INTEGER PRIMARY KEY, tbl TEXT NOT NULL,"
                                     " rid INTEGER, rowkey TEXT, reason TEXT, data TEXT)").arg(rejected), file);
        // The rows of a table from its tree and from the leaves its tree no longer reaches.
        const auto salvage = [&](const QString& table, const QString& source, const QStringList& cols, bool rowidIsColumn,
                                 const RefusedRow& refused, bool* whole) {
            int64_t rows = SalvageRows(source.isEmpty() ? from : leaves, to, table, cols, rowidIsColumn, refused, source, whole);
            if (source.isEmpty())
                for (const QString& part : schema.Leaves.value(table.toLower()))
                    rows += SalvageRows(leaves, to, table, cols, rowidIsColumn, refused, part);
            return rows;
        };
        bool catalogWhole = true;
        salvage(QStringLiteral("_vl_tables"), {}, {"name", "def", "password"}, false, {}, &catalogWhole);
        salvage(QStringLiteral("_vl_undo"), {}, {"seq", "session", "txn", "tbl", "op", "rid", "rid2", "data"}, true, {}, nullptr);
        salvage(rejected, {}, {"seq", "tbl", "rid", "rowkey", "reason", "data"}, true, {}, nullptr);
        MendCatalog(from, to, file, known, pagesScanned, !catalogWhole);
        const QList<TableDef> defs = CatalogDefs();
        const auto defOf = [&defs](const QString& name) -> const TableDef* {
            for (const TableDef& d : defs)
                if (d.Name.compare(name, Qt::CaseInsensitive) == 0)
                    return &d;
            return nullptr;
        };

        QList<std::pair<QString, QString>> tables; // name, CREATE statement
        QSet<QString> apartInLeaves; // trees kept apart that only the copy of the leaves lists
        {
            // the data's tables, and the trees a former repair kept apart
            Raw m(from, QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type='table' AND ((substr(name,1,4)<>'_vl_'"
                                     " AND substr(name,1,7)<>'sqlite_') OR substr(name,1,%1)=%2)")
                            .arg(qstrlen(ApartTablePrefix)).arg(QuoteText(QString::fromLatin1(ApartTablePrefix))));
            if (!m.Ok())
                RebuildFailsIn(file, from);
            int rc;
            while ((rc = sqlite3_step(m.S)) == SQLITE_ROW)
                tables << std::pair{m.Text(0), m.Text(1)};
            if (rc != SQLITE_DONE)
                RebuildFailsIn(file, from);
        }
        if (leaves && leaves != from)
            for (const QString& name : std::as_const(schema.Apart)) {
                Raw m(leaves, QStringLiteral("SELECT sql FROM sqlite_master WHERE name = %1").arg(QuoteText(name)));
                if (!m.Ok() || sqlite3_step(m.S) != SQLITE_ROW)
                    RebuildFailsIn(file, leaves);
                tables << std::pair{name, m.Text(0)};
                apartInLeaves << name;
            }
        // A table of the catalog that the damaged file no longer lists is made empty.
        for (const TableDef& d : defs) {
            bool listed = false;
            for (const auto& t : std::as_const(tables))
                listed = listed || t.first.compare(d.Name, Qt::CaseInsensitive) == 0;
            if (!listed)
                tables << std::pair{d.Name, QString()};
        }

        {
        Raw reject(to, QStringLiteral("INSERT INTO %1(tbl, rid, rowkey, reason, data) VALUES(?1, ?2, ?3, ?4, ?5)").arg(rejected));
        for (const auto& [name, createSql] : std::as_const(tables)) {
            const TableDef* def = defOf(name);
            QStringList cols;
            bool rowidIsColumn = false;
            if (def) {
                for (const FieldDef& fd : def->Fields) {
                    cols << fd.Name;
                    rowidIsColumn = rowidIsColumn || fd.Type == FieldType::AutoInc;
                }
                BuildTable(*def, def->Name, true); // with its keys and indexes: duplicates are refused
            } else {
                // the file's own statement: the table it makes, and nothing else it may hold
                if (const int rc = RunSchemaStatement(to, createSql); rc == SQLITE_AUTH)
                    RebuildFails(file, QStringLiteral("popis tabulky %1 v souboru tabulku nevytváří").arg(name), createSql);
                else if (rc != SQLITE_OK)
                    RebuildFailsIn(file, to);
                Raw info(to, QStringLiteral("SELECT name FROM pragma_table_info(?1, 'main')"));
                const QByteArray n = name.toUtf8();
                sqlite3_bind_text(info.S, 1, n.constData(), int(n.size()), SQLITE_TRANSIENT);
                while (sqlite3_step(info.S) == SQLITE_ROW)
                    cols << info.Text(0);
            }
            const QString table = def ? def->Name : name;
            RebuildResult r{table, 0, 0, {}};
            QStringList objArgs;
            for (int i = 0; i < cols.size(); ++i)
                objArgs << QStringLiteral("%1,quote(?%2)").arg(QuoteText(cols[i])).arg(i + 1);
            // made at the table's first refused row
            std::unique_ptr<Raw> json, quote;
            const auto refused = [&](int64_t rowid, sqlite3_stmt* values, int first, const QString& why) {
                if (!json) {
                    json = std::make_unique<Raw>(to, QStringLiteral("SELECT %1").arg(JsonObjectSql(objArgs)));
                    quote = std::make_unique<Raw>(to, QStringLiteral("SELECT quote(?1)"));
                }
                const Raw& asJson = *json;
                const Raw& literal = *quote;
                QStringList key;
                sqlite3_reset(asJson.S);
                for (int i = 0; i < cols.size(); ++i) {
                    sqlite3_value* v = sqlite3_column_value(values, first + i);
                    sqlite3_bind_value(asJson.S, i + 1, v);
                    if (def && def->PrimaryKey.contains(cols[i], Qt::CaseInsensitive)) {
                        sqlite3_reset(literal.S);
                        sqlite3_bind_value(literal.S, 1, v);
                        key << (sqlite3_step(literal.S) == SQLITE_ROW ? literal.Text(0) : QStringLiteral("NULL"));
                    }
                }
                const QByteArray data = asJson.Ok() && sqlite3_step(asJson.S) == SQLITE_ROW ? asJson.Text(0).toUtf8() : QByteArray();
                RejectedRow row{table, key.isEmpty() ? QStringLiteral("rowid %1").arg(rowid) : key.join(QStringLiteral(", ")),
                                QStringLiteral("klíč: ") + why.section(QStringLiteral(": "), -1)};
                const QByteArray t = row.Table.toUtf8(), k = row.Key.toUtf8(), w = row.Reason.toUtf8();
                sqlite3_reset(reject.S);
                sqlite3_bind_text(reject.S, 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
                sqlite3_bind_int64(reject.S, 2, rowid);
                sqlite3_bind_text(reject.S, 3, k.constData(), int(k.size()), SQLITE_TRANSIENT);
                sqlite3_bind_text(reject.S, 4, w.constData(), int(w.size()), SQLITE_TRANSIENT);
                sqlite3_bind_text(reject.S, 5, data.constData(), int(data.size()), SQLITE_TRANSIENT);
                if (sqlite3_step(reject.S) != SQLITE_DONE)
                    RebuildFailsIn(file, to);
                r.Rejected << row;
            };
            r.Apart = table.startsWith(QLatin1String(ApartTablePrefix));
            bool whole = !createSql.isEmpty() && (!pagesScanned || r.Apart || schema.Whole.contains(name.toLower()));
            const bool inLeaves = apartInLeaves.contains(name);
            r.RowsSalvaged = salvage(table, inLeaves ? name : QString(), cols, rowidIsColumn, refused, &whole);
            bool counted = false, byIndex = false;
            const int64_t before = createSql.isEmpty() ? 0 : CountRowsOfDamaged(inLeaves ? leaves : from, name, &counted, &byIndex);
            // an index counts apart from the tree the rows were read from
            if (counted && (whole || byIndex || before > r.RowsSalvaged + r.Rejected.size()))
                r.RowsLost = std::max<int64_t>(0, before - r.RowsSalvaged - r.Rejected.size());
            else
                r.LossUnknown = !whole; // its rows that could be read are all that can be told
            results << r;
            if (progress)
                progress(int(results.size()), int(tables.size()));
        }
        } // every statement of the rows finished before the file is closed

        // Rows whose master is missing leave their table; a row that goes may leave its own
        // details without their master, so until nothing moves.
        for (bool moved = true; moved;) {
            moved = false;
            for (const TableDef& d : defs) {
                for (const LinkDef& l : d.Links) {
                    const TableDef* parent = defOf(l.ParentTable);
                    if (!parent)
                        RebuildFails(file, QStringLiteral("tabulka %1 vazby %2 neexistuje").arg(l.ParentTable, l.Name));
                    QStringList notNull, key, data;
                    for (const QString& f : l.ChildFields)
                        notNull << QStringLiteral("c.%1 IS NOT NULL").arg(QuoteIdent(f));
                    for (const QString& f : d.PrimaryKey)
                        key << QStringLiteral("quote(c.%1)").arg(QuoteIdent(f));
                    for (const FieldDef& f : d.Fields)
                        data << QStringLiteral("%1,quote(c.%2)").arg(QuoteText(f.Name), QuoteIdent(f.Name));
                    const QString reason = QStringLiteral("vazba %1 na tabulku %2").arg(l.Name, parent->Name);
                    const QString where = QStringLiteral("%1 AND NOT EXISTS(SELECT 1 FROM %2 p WHERE %3)")
                                              .arg(notNull.join(QStringLiteral(" AND ")), QuoteIdent(parent->Name),
                                                   ColumnsMatch(parent->PrimaryKey, QStringLiteral("p."), l.ChildFields,
                                                                QStringLiteral("c.")));
                    Raw found(to, QStringLiteral("SELECT c.rowid, %1 FROM %2 c WHERE %3")
                                      .arg(key.isEmpty() ? QStringLiteral("'rowid '||c.rowid") : key.join(QStringLiteral("||', '||")),
                                           QuoteIdent(d.Name), where));
                    if (!found.Ok())
                        RebuildFailsIn(file, to);
                    QList<RejectedRow> rows;
                    while (sqlite3_step(found.S) == SQLITE_ROW)
                        rows << RejectedRow{d.Name, found.Text(1), reason};
                    if (rows.isEmpty())
                        continue;
                    RunOrFail(to, QStringLiteral("INSERT INTO %1(tbl, rid, rowkey, reason, data) SELECT %2, c.rowid, %3, %4,"
                                                 " %5 FROM %6 c WHERE %7")
                                      .arg(rejected, QuoteText(d.Name),
                                           key.isEmpty() ? QStringLiteral("'rowid '||c.rowid") : key.join(QStringLiteral("||', '||")),
                                           QuoteText(reason), JsonObjectSql(data), QuoteIdent(d.Name), where), file);
                    RunOrFail(to, QStringLiteral("DELETE FROM %1 AS c WHERE %2").arg(QuoteIdent(d.Name), where), file);
                    for (RebuildResult& r : results)
                        if (r.Table.compare(d.Name, Qt::CaseInsensitive) == 0) {
                            r.Rejected << rows;
                            r.RowsSalvaged -= rows.size();
                        }
                    moved = true;
                }
            }
        }
        // The triggers of the damaged file's schema, which SQLite has read whole: the same
        // statements need no second reading in the new file.
        QSet<QString> proven;
        {
            Raw m(from, QStringLiteral("SELECT name, tbl_name, sql FROM sqlite_master WHERE type = 'trigger'"));
            while (m.Ok() && sqlite3_step(m.S) == SQLITE_ROW)
                proven << m.Text(0) + '\t' + m.Text(1) + '\t' + m.Text(2);
        }
        // triggers of the keys and links, and the link check
        const qint64 versionLeft = FinishTables(defs, proven);

        // The new file must be whole before it replaces the old one.
        {
            Raw check(to, QStringLiteral("PRAGMA integrity_check"));
            if (!check.Ok() || sqlite3_step(check.S) != SQLITE_ROW || check.Text(0) != QLatin1String("ok"))
                RebuildFails(file, QStringLiteral("opravený soubor neprošel kontrolou celistvosti"),
                             check.Ok() ? check.Text(0) : QString::fromUtf8(sqlite3_errmsg(to)));
        }
        const QSet<QString> made = IndexAndTriggerNames(to);
        for (const TableDef& d : defs) {
            const QStringList missing = MissingSchemaObjects(made, d, !Temporary);
            if (!missing.isEmpty())
                RebuildFails(file, QStringLiteral("tabulce %1 chybí %2").arg(d.Name, missing.join(QStringLiteral(", "))));
        }
        for (const RebuildResult& r : std::as_const(results))
            if (CountRows(to, r.Table) != r.RowsSalvaged)
                RebuildFails(file, QStringLiteral("počet záznamů tabulky %1 nesouhlasí").arg(r.Table));
        if (versionLeft >= 0) {
            // the schema's version last: the copy of the schema is taken before it
            copyOfSchema = CurrentSchemaCopy(to);
            if (!copyOfSchema.FileId.isEmpty())
                copyOfSchema.Version = versionLeft;
            RunOrFail(to, QStringLiteral("PRAGMA schema_version=%1").arg(versionLeft), file);
            RunOrFail(to, QStringLiteral("COMMIT"), file);
        } else {
            RunOrFail(to, QStringLiteral("COMMIT"), file);
            copyOfSchema = CurrentSchemaCopy(to); // written once the file has its name
        }
        closeLeaves();
        sqlite3_close_v2(from);
        from = nullptr;
        QFile::remove(mended);
        QFile::remove(leavesCopy);
        Conn.reset(); // the new file closed and written through
        ForgetDefs();
        if (QFile::exists(fresh + QStringLiteral("-wal")))
            RebuildFails(file, QStringLiteral("nový soubor nelze uzavřít"));
    } catch (...) {
        closeLeaves();
        sqlite3_close_v2(from);
        Conn.reset();
        ForgetDefs();
        removeFresh();
        alone.Unlock();
        for (Database* db : reopen)
            db->Connect();
        RebuildFailsForRoom(file, rebuildRoom);
        throw;
    }
    // The old file (with its log) is kept beside as the backup.
    QString swapError;
    try {
        const QString backup = file + QStringLiteral(".bak");
        for (const char* suffix : {"", "-wal", "-shm"})
            QFile::remove(backup + suffix);
        QSaveFile mark(SwapMarkOf(file));
        if (!mark.open(QIODevice::WriteOnly) || mark.write("Tables.vldb.new\n") < 0 || !mark.commit())
            throw EEngineError(Code::General, QStringLiteral("Značku výměny souborů %1 nelze zapsat: %2")
                                                  .arg(QDir::toNativeSeparators(SwapMarkOf(file)), mark.errorString()));
        SwapStep("marked");
        FinishSwap(file);
    } catch (const std::exception& e) {
        swapError = QString::fromUtf8(e.what());
        UndoSwap(file);
        removeFresh();
    }
    if (swapError.isEmpty())
        WriteSchemaCopyFor(file, copyOfSchema);
    alone.Unlock();
    for (Database* db : reopen)
        db->Connect();
    if (!swapError.isEmpty())
        RebuildFails(file, QStringLiteral("nový soubor nelze přejmenovat na %1 (%2)").arg(QDir::toNativeSeparators(file), swapError));
    return results;
}

QList<RebuildResult> Database::RebuildDirectory(Engine& engine, const QString& dir,
                                                const std::function<void(int done, int total)>& progress,
                                                const QList<TableDef>& known)
{
    Database alias(engine, QStringLiteral("_vl_rebuild"));
    alias.DirPath = dir;
    return alias.Rebuild(progress, known);
}

void CopyPages(sqlite3* src, const QString& dirPath, const QString& destFile)
{
    QFile::remove(destFile);
    sqlite3* dest = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(destFile).constData(), &dest, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_exec(dest, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
        sqlite3_backup* b = sqlite3_backup_init(dest, "main", src, "main");
        rc = b ? sqlite3_backup_step(b, -1) : sqlite3_errcode(dest);
        const int finish = b ? sqlite3_backup_finish(b) : SQLITE_OK;
        if (rc == SQLITE_DONE)
            rc = finish;
    }
    const QString why = dest ? QString::fromUtf8(sqlite3_errstr(rc)) : QString();
    sqlite3_close_v2(dest);
    if (rc != SQLITE_OK && rc != SQLITE_DONE) {
        QFile::remove(destFile);
        const QString dir = QDir::toNativeSeparators(QFileInfo(destFile).absolutePath());
        throw EEngineError((rc & 0xFF) == SQLITE_FULL ? Code::General : Code::Corrupt,
                           (rc & 0xFF) == SQLITE_FULL
                               ? QStringLiteral("Kopii souboru %1 nelze vytvořit: na disku se složkou %2 není dost volného místa.")
                                     .arg(QDir::toNativeSeparators(QDir(dirPath).filePath(TablesFileName)), dir)
                               : QStringLiteral("Kopii souboru %1 nelze vytvořit do %2: %3")
                                     .arg(QDir::toNativeSeparators(QDir(dirPath).filePath(TablesFileName)),
                                          QDir::toNativeSeparators(destFile), why));
    }
}

void Database::Snapshot(const QString& destFile)
{
    Connection& c = Engine::Need(*this);
    c.FlushPending();
    CopyPages(c.Handle(), DirPath, destFile);
}

} // namespace engine
