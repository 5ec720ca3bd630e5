// Verification, rebuild and snapshot of a directory's file.
#include "platform/engine/Connection.h"
#include "platform/engine/Engine.h"
#include "platform/engine/LockFile.h"
#include <QDir>
#include <QFile>
#include <limits>
#include <sqlite3.h>

namespace engine {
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

// Copies the readable rows of one table; rows on damaged pages are skipped.
int64_t SalvageRows(sqlite3* from, sqlite3* to, const QString& table, const QStringList& cols, bool rowidIsColumn)
{
    const QString t = QuoteIdent(table);
    QStringList quoted, marks;
    for (const QString& c : cols)
        quoted << QuoteIdent(c);
    for (int i = 0; i < cols.size() + (rowidIsColumn ? 0 : 1); ++i)
        marks << QStringLiteral("?%1").arg(i + 1);
    Raw sel(from, QStringLiteral("SELECT rowid,%1 FROM %2 WHERE rowid>?1 ORDER BY rowid").arg(quoted.join(','), t));
    Raw probe(from, QStringLiteral("SELECT rowid FROM %1 WHERE rowid>=?1 ORDER BY rowid LIMIT 1").arg(t));
    Raw ins(to, QStringLiteral("INSERT INTO %1(%2%3) VALUES(%4)")
                    .arg(t, rowidIsColumn ? QString() : QStringLiteral("rowid,"), quoted.join(','), marks.join(',')));
    if (!sel.Ok() || !probe.Ok() || !ins.Ok())
        return 0;
    constexpr int64_t Min = std::numeric_limits<int64_t>::min();
    int64_t last = Min;     // rows up to here are done
    int64_t probed = Min;   // where the last probe found a readable row
    int64_t copied = 0;
    for (;;) {
        sqlite3_reset(sel.S);
        sqlite3_bind_int64(sel.S, 1, last);
        int rc;
        while ((rc = sqlite3_step(sel.S)) == SQLITE_ROW) {
            last = sqlite3_column_int64(sel.S, 0);
            const int first = rowidIsColumn ? 1 : 0;
            for (int i = first; i <= cols.size(); ++i)
                sqlite3_bind_value(ins.S, i + 1 - first, sqlite3_column_value(sel.S, i));
            if (sqlite3_step(ins.S) == SQLITE_DONE)
                ++copied;
            sqlite3_reset(ins.S);
        }
        if (rc == SQLITE_DONE)
            return copied;
        // A damaged page: look for the next readable row further on.
        const int64_t base = std::max(std::max(last, probed), int64_t(0));
        bool found = false;
        for (int64_t step = 1; step > 0 && base < std::numeric_limits<int64_t>::max() - step;
             step = step < 4096 ? step + 1 : step * 2) {
            sqlite3_reset(probe.S);
            sqlite3_bind_int64(probe.S, 1, base + step);
            const int prc = sqlite3_step(probe.S);
            if (prc == SQLITE_ROW) {
                probed = sqlite3_column_int64(probe.S, 0);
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

} // namespace

QList<TableCheck> Database::Verify()
{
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
    if (check.Level == 0)
        CheckLinks(t, check);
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

QList<RebuildResult> Database::Rebuild()
{
    Engine::Need(*this);
    const QString dir = DirPath;
    const QString file = QDir(dir).filePath(TablesFileName);
    const QString fresh = file + QStringLiteral(".new");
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
    alone.Lock(true);

    QList<RebuildResult> results;
    sqlite3* to = nullptr;
    sqlite3* from = nullptr;
    QList<TableDef> defs;
    try {
        QFile::remove(fresh);
        to = OpenTablesFile(fresh, true);
        InitCatalog(to);
        if (sqlite3_open_v2(QFile::encodeName(file).constData(), &from, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            throw EEngineError(Code::Corrupt, QStringLiteral("Soubor %1 nelze otevřít.").arg(file));
        RegisterEngineFunctions(from, nullptr);
        sqlite3_exec(to, "BEGIN", nullptr, nullptr, nullptr);
        SalvageRows(from, to, QStringLiteral("_vl_tables"), {"name", "def", "password"}, false);
        SalvageRows(from, to, QStringLiteral("_vl_undo"), {"seq", "session", "txn", "tbl", "op", "rid", "rid2", "data"}, true);
        {
            Raw cat(to, QStringLiteral("SELECT def FROM main._vl_tables"));
            while (cat.Ok() && sqlite3_step(cat.S) == SQLITE_ROW)
                defs << TableDefFromJson(cat.Text(0).toUtf8());
        }
        QList<std::pair<QString, QString>> tables; // name, CREATE statement
        {
            Raw m(from, QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type='table'"
                                     " AND substr(name,1,4)<>'_vl_' AND substr(name,1,7)<>'sqlite_'"));
            if (!m.Ok())
                throw EEngineError(Code::Corrupt, QStringLiteral("Soubor %1 nelze opravit.").arg(file));
            int rc;
            while ((rc = sqlite3_step(m.S)) == SQLITE_ROW)
                tables << std::pair{m.Text(0), m.Text(1)};
            if (rc != SQLITE_DONE)
                throw EEngineError(Code::Corrupt, QStringLiteral("Soubor %1 nelze opravit.").arg(file));
        }
        for (const auto& [name, createSql] : tables) {
            const TableDef* def = nullptr;
            for (const TableDef& d : defs)
                if (d.Name.compare(name, Qt::CaseInsensitive) == 0)
                    def = &d;
            QStringList cols;
            bool rowidIsColumn = false;
            if (def) {
                QStringList colSql;
                for (const FieldDef& fd : def->Fields) {
                    colSql << ColumnSql(fd);
                    cols << fd.Name;
                    rowidIsColumn = rowidIsColumn || fd.Type == FieldType::AutoInc;
                }
                sqlite3_exec(to, QStringLiteral("CREATE TABLE main.%1(%2)").arg(QuoteIdent(name), colSql.join(','))
                                     .toUtf8().constData(), nullptr, nullptr, nullptr);
            } else {
                sqlite3_exec(to, createSql.toUtf8().constData(), nullptr, nullptr, nullptr);
                Raw info(to, QStringLiteral("SELECT name FROM pragma_table_info(?1, 'main')"));
                const QByteArray n = name.toUtf8();
                sqlite3_bind_text(info.S, 1, n.constData(), int(n.size()), SQLITE_TRANSIENT);
                while (sqlite3_step(info.S) == SQLITE_ROW)
                    cols << info.Text(0);
            }
            RebuildResult r{name, SalvageRows(from, to, name, cols, rowidIsColumn), 0};
            Raw count(from, QStringLiteral("SELECT count(*) FROM %1").arg(QuoteIdent(name)));
            if (count.Ok() && sqlite3_step(count.S) == SQLITE_ROW)
                r.RowsLost = std::max<int64_t>(0, sqlite3_column_int64(count.S, 0) - r.RowsSalvaged);
            results << r;
        }
        if (sqlite3_exec(to, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
            throw EEngineError(Code::Corrupt, QStringLiteral("Soubor %1 nelze opravit.").arg(file));
        sqlite3_close_v2(from);
        from = nullptr;
        sqlite3_close_v2(to);
        to = nullptr;
    } catch (...) {
        sqlite3_close_v2(from);
        if (to)
            sqlite3_close_v2(to);
        QFile::remove(fresh);
        alone.Unlock();
        for (Database* db : reopen)
            db->Connect();
        throw;
    }
    const QString backup = file + QStringLiteral(".bak");
    QFile::remove(backup);
    QFile::rename(file, backup);
    QFile::remove(file + QStringLiteral("-wal"));
    QFile::remove(file + QStringLiteral("-shm"));
    QFile::rename(fresh, file);
    alone.Unlock();
    for (Database* db : reopen)
        db->Connect();
    for (const TableDef& d : defs)
        if (TableExists(d.Name))
            Reindex(d);
    return results;
}

void Database::Snapshot(const QString& destFile)
{
    Connection& c = Engine::Need(*this);
    QFile::remove(destFile);
    Raw q(c.Handle(), QStringLiteral("VACUUM INTO ?1"));
    const QByteArray f = QFile::encodeName(destFile);
    sqlite3_bind_text(q.S, 1, f.constData(), int(f.size()), SQLITE_TRANSIENT);
    if (!q.Ok() || sqlite3_step(q.S) != SQLITE_DONE)
        c.Fail(sqlite3_extended_errcode(c.Handle()));
}

} // namespace engine
