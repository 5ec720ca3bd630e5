// Batch move between tables and saved query answers.
#include "platform/engine/Connection.h"
#include "platform/engine/Engine.h"
#include "platform/engine/PgRewrite.h"
#include "platform/engine/PgStore.h"
#include "platform/engine/SqlDialect.h"
#include <sqlite3.h>

namespace engine {
namespace {

struct Column {
    QString Dest;
    int Source = -1;
};

// Writes every row of the cursor (already on its first row when hasRow) into the table:
// appends it, or runs the given statement with the row's columns as its parameters.
int64_t CopyRows(Cursor& cur, bool hasRow, Database& dest, Connection& conn, const QString& table,
                 const QList<Column>& cols, int64_t txn, const QByteArray& statement = QByteArray(),
                 bool skipProblems = false)
{
    QStringList names, marks;
    for (int i = 0; i < cols.size(); ++i) {
        names << QuoteIdent(cols[i].Dest);
        marks << QStringLiteral("?%1").arg(i + 1);
    }
    const QByteArray sql = !statement.isEmpty() ? statement
                               : QStringLiteral("INSERT INTO %1(%2) VALUES(%3)")
                                     .arg(QuoteIdent(table), names.join(','), marks.join(',')).toUtf8();
    sqlite3* db = conn.Handle();
    sqlite3_stmt* ins = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &ins, nullptr) != SQLITE_OK)
        conn.Fail(sqlite3_extended_errcode(db));
    int64_t n = 0;
    conn.Begin();
    conn.CurrentTxn = txn;
    try {
        sqlite3_stmt* src = Connection::StmtOf(cur);
        while (hasRow) {
            for (int i = 0; i < cols.size(); ++i)
                sqlite3_bind_value(ins, i + 1, sqlite3_column_value(src, cols[i].Source));
            if (sqlite3_step(ins) != SQLITE_DONE) {
                const int ext = sqlite3_extended_errcode(db);
                // A refused row is undone by SQLite alone (the statement, not the transaction).
                if (skipProblems && (ext & 0xff) == SQLITE_CONSTRAINT) {
                    sqlite3_reset(ins);
                    hasRow = cur.Next();
                    src = Connection::StmtOf(cur);
                    continue;
                }
                const QString msg = QString::fromUtf8(sqlite3_errmsg(db));
                sqlite3_reset(ins);
                conn.Fail(ext, msg);
            }
            if (statement.isEmpty() || sqlite3_changes(db) > 0)
                ++n;
            sqlite3_reset(ins);
            hasRow = cur.Next();
            src = Connection::StmtOf(cur);
        }
    } catch (...) {
        conn.CurrentTxn = 0;
        sqlite3_finalize(ins);
        conn.RollbackWork();
        throw;
    }
    conn.CurrentTxn = 0;
    sqlite3_finalize(ins);
    conn.CommitWork();
    Q_UNUSED(dest);
    return n;
}

FieldDef FieldOf(const Cursor& cur, int i, const QString& name)
{
    FieldDef f;
    f.Name = name;
    f.Type = cur.ResultType(i);
    if (f.Type == FieldType::Unknown) // a file's expression with no row or a null: text holds any value
        f.Type = FieldType::Memo;
    if (f.Type == FieldType::AutoInc)
        f.Type = FieldType::Integer;
    if (f.Type == FieldType::String)
        f.Size = cur.ColumnSize(i) > 0 ? cur.ColumnSize(i) : 255;
    return f;
}

// The table an answer is saved into: its columns' names (a repeated name numbered) and types.
TableDef AnswerTable(const Cursor& cur, const QString& name, QList<Column>& cols)
{
    TableDef def;
    def.Name = name;
    for (int i = 0; i < cur.ColumnCount(); ++i) {
        QString n = cur.ColumnName(i);
        for (int k = 1; def.Field(n); ++k)
            n = cur.ColumnName(i) + QStringLiteral("_%1").arg(k);
        def.Fields << FieldOf(cur, i, n);
        cols << Column{n, i};
    }
    return def;
}

// The same copy through the engine's row writes, for the server storage (either side):
// one transaction of the destination, so that a refused row undoes the whole move.
int64_t CopyRowsThroughRows(Cursor& cur, bool hasRow, Database& dest, const QString& table,
                            const QList<Column>& cols, const QString& update, bool skipProblems)
{
    QStringList names;
    for (const Column& c : cols)
        names << c.Dest;
    const bool own = !dest.InTransaction() && !dest.IsTemporary();
    if (own)
        dest.StartTransaction();
    int64_t n = 0;
    try {
        while (hasRow) {
            QVariantList values;
            ParamList params;
            for (int i = 0; i < cols.size(); ++i) {
                values << cur.Value(cols[i].Source);
                params << Param{QStringLiteral("p%1").arg(i + 1), values.last()};
            }
            try {
                if (update.isEmpty()) {
                    dest.InsertRow(table, names, values);
                    ++n;
                } else if (dest.Exec(update, params) > 0) {
                    ++n;
                }
            } catch (const EEngineError& e) {
                const int code = e.ErrorCode();
                const bool refused = code == Code::KeyViolation || code == Code::MinValue || code == Code::MaxValue
                                     || code == Code::RequiredField || code == Code::MasterMissing
                                     || code == Code::MasterHasDetails || code == Code::CheckViolation;
                if (!(skipProblems && refused))
                    throw;
            }
            hasRow = cur.Next();
        }
    } catch (...) {
        if (own)
            dest.Rollback();
        throw;
    }
    if (own)
        dest.Commit();
    return n;
}

// Whether a column of the server's type goes into a field of that type on the server as the
// client would read it and write it: a union's column typed by its first part may have
// another type, a float4 widens otherwise than its text, a numeric of a declared field is
// read as that field; those go through the client.
bool StoredAlike(unsigned serverType, FieldType t)
{
    switch (serverType) {
    case 20: case 21: case 23: return t == FieldType::SmallInt || t == FieldType::Integer || t == FieldType::Currency;
    case 701: return t == FieldType::Float || t == FieldType::Bcd;
    case 1082: return t == FieldType::Date;
    case 1083: return t == FieldType::Time;
    case 1114: return t == FieldType::DateTime;
    case 17: return t == FieldType::Blob || t == FieldType::Graphic;
    case 25: case 1043: return t == FieldType::String || t == FieldType::Memo;
    case 1042: return t == FieldType::Boolean; // only a boolean field's "T" / "F"
    default: return false;
    }
}

// ":Alias:Table" or a plain name of the given database.
std::pair<Database*, QString> Target(Engine& engine, Database& self, const QString& name)
{
    if (name.startsWith(':')) {
        const qsizetype k = name.indexOf(':', 1);
        if (k > 1)
            return {&engine.GetDatabase(name.mid(1, k - 1)), PlainTableName(name.mid(k + 1))};
    }
    return {&self, PlainTableName(name)};
}

} // namespace

int64_t Database::SaveQueryResult(const QString& sql, const ParamList& params, const QString& table)
{
    auto [dest, name] = Target(Owner, *this, table);
    if (Pg && dest->Pg == Pg) { // the same server: the rows stay on it
        const int64_t n = PgSaveAnswer(sql, params, *dest, name);
        if (n >= 0)
            return n;
    }
    Cursor cur = Query(sql, params);
    const bool hasRow = cur.Next();
    QList<Column> cols;
    const TableDef def = AnswerTable(cur, name, cols);
    dest->RenewTable(def); // the last answer of the same query: only emptied
    if (dest->Pg)
        return dest->PgCopyRows(def, cur, hasRow);
    if (Pg)
        return CopyRowsThroughRows(cur, hasRow, *dest, name, cols, QString(), false);
    return CopyRows(cur, hasRow, *dest, Engine::Need(*dest), name, cols, dest->TxnTag());
}

int64_t Database::PgSaveAnswer(const QString& sql, const ParamList& params, Database& dest, const QString& table)
{
    QVariantList values;
    QHash<QString, QString> names;
    bool rowid = false;
    PgNoticeDeadSessions(true);
    const QString s = PgStatement(sql, values, params, &names, &rowid);
    Cursor shape(Pg, Pg->Describe(s, int(values.size()), Schema), names, !rowid);
    // a union's columns take their first part's types, as the query's own answer does
    if (shape.PgHasColumnsOfNoTable())
        if (const QString first = PgFirstUnionPart(s); !first.isEmpty()) {
            const auto parts = Pg->DescribeColumns(first, Schema);
            if (parts.empty()) // not told now: the answer itself types it
                return -1;
            shape.PgTypeAsFirstPart(parts);
        }
    QList<Column> cols;
    TableDef def = AnswerTable(shape, table, cols);
    QStringList alias;
    int last = 0;
    for (int i = 0; i < shape.ColumnCount(); ++i)
        last = std::max(last, shape.ServerColumn(i));
    for (int k = 0; k <= last; ++k)
        alias << QStringLiteral("_vl_c%1").arg(k);
    // A numeric of no table is typed by its rows (an integer when every value is one of at
    // most 18 digits, as the cursor reads it), which the server tells without sending them.
    QList<int> byRows;
    QStringList integral;
    for (int i = 0; i < shape.ColumnCount(); ++i) {
        const unsigned type = shape.ServerType(i);
        if (type == 1700 && shape.PgTypedByRows(i)) {
            byRows << i;
            integral << QStringLiteral("bool_and(CAST(q._vl_c%1 AS text) ~ '^-?[0-9]{1,18}$')").arg(shape.ServerColumn(i));
        } else if (!StoredAlike(type, def.Fields[i].Type)) {
            return -1;
        }
    }
    if (!byRows.isEmpty()) {
        const PgRes r(Pg->Run(QStringLiteral("SELECT %1 FROM (%2) AS q(%3)").arg(integral.join(','), s, alias.join(',')),
                              values, Schema));
        for (int k = 0; k < byRows.size(); ++k)
            def.Fields[byRows[k]].Type = !r.Null(0, k) && r.Text(0, k) == QLatin1String("t") ? FieldType::Integer
                                                                                             : FieldType::Float;
    }
    // Each column as a row write stores it: empty text and blobs as null, text cut to its size,
    // a numeric as the integer or double the cursor reads.
    QStringList to, from;
    for (int i = 0; i < shape.ColumnCount(); ++i) {
        const QString c = QStringLiteral("q._vl_c%1").arg(shape.ServerColumn(i));
        const FieldDef& f = def.Fields[i];
        const unsigned type = shape.ServerType(i);
        QString e = c;
        if (type == 1700)
            e = QStringLiteral("CAST(%1 AS %2)").arg(c, f.Type == FieldType::Integer ? QStringLiteral("bigint")
                                                                                   : QStringLiteral("double precision"));
        else if (type == 17)
            e = QStringLiteral("NULLIF(%1, ''::bytea)").arg(c);
        else if (type == 25 || type == 1043 || type == 1042)
            e = QStringLiteral("NULLIF(%1, '')").arg(c);
        if (f.Type == FieldType::String)
            e = QStringLiteral("CAST(%1 AS varchar(%2))").arg(e).arg(f.Size);
        to << PgIdent(f.Name);
        from << e;
    }
    dest.RenewTable(def);
    if (cols.isEmpty())
        return 0;
    const QString insert = QStringLiteral("INSERT INTO %1.%2(%3) SELECT %4 FROM (%5) AS q(%6)")
                               .arg(QuoteIdent(dest.Schema), PgIdent(table), to.join(','), from.join(','), s, alias.join(','));
    Pg->SetTxn(dest.TxnTag());
    if (dest.TxnId)
        dest.TxnDirty = true;
    return PgRes(Pg->Run(insert, values, Schema)).Changed();
}

int64_t Engine::BatchMove(const BatchMoveSpec& batch)
{
    if (!batch.Source || !batch.Dest || batch.DestTable.isEmpty() || (batch.SourceTable.isEmpty() && batch.SourceSql.isEmpty()))
        throw EEngineError(Code::General, QStringLiteral("Settings of component are not valid"));
    Database& src = *batch.Source;
    Database& dest = *batch.Dest;
    const QString destName = PlainTableName(batch.DestTable);
    // A table appended to another table of this engine on the same storage (the same file
    // set, or the same server): the destination reads it itself, one statement for all the
    // rows (each row still meets the table's rules); a server's table is not read here.
    const bool sameStorage = src.Pg ? src.Pg == dest.Pg : !dest.Pg;
    const bool whole = batch.Mode == BatchMode::Append && batch.SourceSql.isEmpty() && !batch.SkipProblems
                       && &src.Owner == this && sameStorage;
    Cursor cur = batch.SourceSql.isEmpty()
        ? src.Query(QStringLiteral("SELECT * FROM %1%2").arg(QuoteIdent(PlainTableName(batch.SourceTable)),
                                                             whole && src.Pg ? QStringLiteral(" LIMIT 0") : QString()))
        : src.Query(batch.SourceSql, batch.Params);
    const bool hasRow = cur.Next();
    QList<Column> cols;
    if (batch.Mappings.isEmpty()) {
        const TableDef destDef = batch.Mode != BatchMode::Copy ? dest.GetTableDef(destName) : TableDef();
        for (int i = 0; i < cur.ColumnCount(); ++i)
            if (batch.Mode == BatchMode::Copy || destDef.Field(cur.ColumnName(i)))
                cols << Column{batch.Mode == BatchMode::Copy ? cur.ColumnName(i)
                                                            : destDef.Field(cur.ColumnName(i))->Name, i};
    } else {
        for (const QString& m : batch.Mappings) {
            const QString d = m.section('=', 0, 0).trimmed();
            const QString s = m.contains('=') ? m.section('=', 1).trimmed() : d;
            const int i = cur.ColumnIndex(s);
            if (i < 0)
                throw EEngineError(Code::General, QStringLiteral("Pole %1 zdroje neexistuje.").arg(s));
            cols << Column{d, i};
        }
    }
    QByteArray update;
    if (batch.Mode == BatchMode::Update) {
        // The mapped key fields go last, as the WHERE part's parameters.
        const TableDef destDef = dest.GetTableDef(destName);
        QList<Column> set, key;
        for (const Column& c : cols) {
            const bool isKey = destDef.PrimaryKey.contains(c.Dest, Qt::CaseInsensitive);
            (isKey ? key : set) << c;
        }
        if (destDef.PrimaryKey.isEmpty() || key.size() != destDef.PrimaryKey.size() || set.isEmpty())
            throw EEngineError(Code::General, QStringLiteral("Settings of component are not valid"));
        QStringList assign, where;
        int n = 0;
        const QString mark = src.Pg || dest.Pg ? QStringLiteral("%1 = :p%2") : QStringLiteral("%1 = ?%2");
        for (const Column& c : set)
            assign << mark.arg(QuoteIdent(c.Dest)).arg(++n);
        for (const Column& c : key)
            where << mark.arg(QuoteIdent(c.Dest)).arg(++n);
        update = QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                     .arg(QuoteIdent(destName), assign.join(QStringLiteral(", ")), where.join(QStringLiteral(" AND ")))
                     .toUtf8();
        cols = set + key;
    }
    if (batch.Mode == BatchMode::Copy) {
        TableDef def;
        def.Name = destName;
        const TableDef srcDef = batch.SourceSql.isEmpty() ? src.GetTableDef(batch.SourceTable) : TableDef();
        for (const Column& c : cols) {
            const FieldDef* sf = srcDef.Field(cur.ColumnName(c.Source));
            FieldDef f = sf ? *sf : FieldOf(cur, c.Source, c.Dest);
            f.Name = c.Dest;
            if (f.Type == FieldType::AutoInc)
                f.Type = FieldType::Integer;
            def.Fields << f;
        }
        if (dest.TableExists(destName))
            dest.DeleteTable(destName);
        dest.CreateTable(def);
    }
    if (whole) {
        if (!hasRow && !src.Pg)
            return 0;
        QStringList to, from;
        for (const Column& c : cols) {
            to << QuoteIdent(c.Dest);
            from << QuoteIdent(cur.ColumnName(c.Source));
        }
        cur = Cursor();
        return dest.Exec(QStringLiteral("INSERT INTO %1(%2) SELECT %3 FROM :%4:%5%6")
                             .arg(QuoteIdent(destName), to.join(','), from.join(','), src.Alias(),
                                  QuoteIdent(PlainTableName(batch.SourceTable)),
                                  dest.Pg ? QStringLiteral(" ORDER BY rowid") : QString()));
    }
    if (src.Pg || dest.Pg)
        return CopyRowsThroughRows(cur, hasRow, dest, destName, cols, QString::fromUtf8(update), batch.SkipProblems);
    return CopyRows(cur, hasRow, dest, Need(dest), destName, cols, dest.TxnTag(), update, batch.SkipProblems);
}

int64_t Engine::CopyDirectory(Database& src, Database& dest)
{
    if (!dest.TableNames().isEmpty())
        throw EEngineError(Code::General,
                           QStringLiteral("Cílový adresář %1 není prázdný, migrace do něj nic nezapíše.").arg(dest.Path()));
    QList<TableDef> pending;
    for (const QString& t : src.TableNames())
        pending << src.GetTableDef(t);
    // Masters before the tables that link to them.
    QList<TableDef> ordered;
    while (!pending.isEmpty()) {
        bool moved = false;
        for (int i = 0; i < pending.size(); ++i) {
            bool ready = true;
            for (const LinkDef& l : pending[i].Links) {
                bool done = l.ParentTable.compare(pending[i].Name, Qt::CaseInsensitive) == 0;
                for (const TableDef& o : ordered)
                    done = done || o.Name.compare(l.ParentTable, Qt::CaseInsensitive) == 0;
                ready = ready && done;
            }
            if (ready) {
                ordered << pending.takeAt(i);
                moved = true;
                break;
            }
        }
        if (!moved)
            throw EEngineError(Code::General, QStringLiteral("Vazby tabulky %1 nelze zachovat.").arg(pending.first().Name));
    }
    int64_t rows = 0;
    QStringList made;
    try {
        for (const TableDef& def : ordered) {
            QStringList names;
            for (const FieldDef& f : def.Fields)
                names << f.Name;
            QStringList quoted;
            for (const QString& n : names)
                quoted << QuoteIdent(n);
            Cursor cur = src.Query(QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid").arg(quoted.join(','), QuoteIdent(def.Name)));
            if (dest.Pg) { // all at once, keys and links after the rows
                rows += dest.PgCopyTable(def, cur);
                made << def.Name;
                continue;
            }
            dest.CreateTable(def);
            made << def.Name;
            while (cur.Next()) {
                QVariantList values;
                for (int i = 0; i < names.size(); ++i)
                    values << cur.Value(i);
                dest.InsertRow(def.Name, names, values);
                ++rows;
            }
        }
    } catch (...) {
        for (auto it = made.crbegin(); it != made.crend(); ++it) {
            try {
                dest.DeleteTable(*it);
            } catch (...) {
            }
        }
        throw;
    }
    return rows;
}

Connection& Engine::Need(Database& db)
{
    if (db.Pg)
        throw EEngineError(Code::General, QStringLiteral("Operace není pro databázi na serveru k dispozici (%1).").arg(db.Alias()));
    if (!db.Conn)
        db.Connect();
    db.Conn->FlushPending(); // batch copies and maintenance run in SQLite transactions of their own
    return *db.Conn;
}

} // namespace engine
