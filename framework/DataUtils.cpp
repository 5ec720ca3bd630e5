/*
 * Collects helpers over fields, queries and data sets: conversions between stored values and shown
 * text, edits of query text and parameters, a batch move between databases, and checks on keys and
 * names. Most are independent functions that keep no state between calls. Those that open a query
 * or lift a filter put it back through a local guard object, also when an exception passes. The
 * last two functions work on the database directly and take lists of references written as
 * "Table.Field".
 */
#include "framework/DataUtils.h"
#include "core/PomProc.h"
#include "platform/data/DbExceptions.h"
#include "platform/engine/CzechText.h"
#include "platform/engine/Engine.h"
#include "platform/engine/SqlDialect.h"


void MemoFromStrings(TField& memo, const QStringList& lines)
{
    // Every line ends with a line break, the last one too: "a" and "b" become "a\r\nb\r\n". An
    // empty list gives empty text, not one blank line.
    memo.SetAsString(lines.isEmpty() ? QString() : lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

void SetYesNoField(TField& field, const QString& text)
{
    // Only the exact words count; any other text, including other letter case, clears the field.
    if (text == QLatin1String("Ano")) field.SetAsString(QStringLiteral("T"));
    else if (text == QLatin1String("Ne")) field.SetAsString(QStringLiteral("F"));
    else field.Clear();
}

QString GetYesNoText(const TField& field)
{
    const QString v = field.AsString();
    if (v == QLatin1String("T")) return QStringLiteral("Ano");
    if (v == QLatin1String("F")) return QStringLiteral("Ne");
    return {};
}

void SetMinutesFieldText(TField& field, const QString& text)
{
    // Blank text means no time at all and is stored as null, which stays distinct from zero
    // minutes.
    if (text.trimmed().isEmpty()) field.Clear();
    else field.SetAsInteger(TimeTextToMinutes(text));
}

QString GetMinutesText(const TField& field)
{
    return field.IsNull() ? QString() : MinutesToTimeText(field.AsInteger());
}

QString GetMinutesFieldText(const TField& field)
{
    // For fields holding minutes as a fraction: 89.6 is rounded to 90 before it is formatted,
    // where a plain cast would give 89.
    return field.IsNull() ? QString() : MinutesToTimeText(int(std::lround(field.AsFloat())));
}

void SetParamsByPrefix(TQuery& query, const QString& prefix, const QVariant& value)
{
    TParams& ps = query.Params();
    for (int i = 0; i < ps.Count(); ++i)
        if (ps[i].Name.startsWith(prefix, Qt::CaseSensitive))
            ps[i].Value = value;
}

QString TableFileName(const QString& tableName)
{
    // Upper case comes first so that the extension is found however it was written: "Adresy.db"
    // becomes "ADRESY".
    QString s = tableName.toUpper();
    s.remove(QStringLiteral(".DB"));
    return s;
}

int64_t SaveQueryResult(TQuery& query, const QString& tableName)
{
    const bool wasOpen = query.Active();
    if (!wasOpen)
        query.Open();
    // Closes the query only if it was opened here, and does so even when saving throws. A query
    // the caller had open stays open.
    struct Restore { TQuery& q; bool open; ~Restore() { if (!open) q.Close(); } } restore{query, wasOpen};
    return query.SaveAnswer(tableName);
}

int NextIntegerKey(TDataSet& ds, const QString& fieldName)
{
    const bool filtered = ds.Filtered();
    ds.DisableControls();
    struct Restore {
        TDataSet& d; bool f;
        // Errors are swallowed because the destructor may run while another exception is passing.
        // The controls are enabled again in either case.
        ~Restore() { try { d.SetFiltered(f); } catch (...) {} d.EnableControls(); }
    } restore{ds, filtered};
    // Rows hidden by a filter hold keys as well, and leaving them out could give a number already
    // in use.
    ds.SetFiltered(false);
    if (ds.IsEmpty())
        return 1;
    // The last row is taken as the highest, so the data set must be ordered by this field,
    // ascending. Keys 1, 2 and 7 give 8; gaps are not filled. The cursor is moved by this call.
    ds.Last();
    return ds.FieldByName(fieldName).AsInteger() + 1;
}

void ReplaceInSQL(TQuery& query, const QString& oldText, const QString& newText)
{
    if (oldText == newText)
        return;
    QStringList lines = query.SQL();
    // Works line by line, so text that spans a line break is not found. Matches inside longer
    // words are replaced too.
    for (QString& l : lines)
        l.replace(oldText, newText, Qt::CaseInsensitive);
    query.SetSQL(lines);
}

void TSimpleBMove::Execute()
{
    engine::Engine& eng = Engine ? *Engine : engine::Engine::Default();
    auto invalid = [] { throw Exception(QStringLiteral("Settings of component are not valid")); };
    engine::BatchMoveSpec batch;
    QString sourceTable;
    if (Source) {
        batch.Source = &Source->Database();
        // A table is handed over by name only, so its filter and position do not limit the move. A
        // query is handed over as its SQL with parameters.
        if (auto* t = qobject_cast<TTable*>(Source)) {
            batch.SourceTable = t->TableName();
        } else if (auto* q = qobject_cast<TQuery*>(Source)) {
            batch.SourceSql = q->SQLText();
            // Currency values are passed as their raw 64-bit integer; other values go through
            // unchanged.
            for (const TParam& p : q->Params().List())
                batch.Params << engine::Param{p.Name, p.Value.typeId() == qMetaTypeId<Currency>()
                                                           ? QVariant(qint64(p.Value.value<Currency>().ToRaw())) : p.Value};
        }
        sourceTable = batch.SourceTable;
    } else {
        if (SourceDB.isEmpty() || SourceTableName.isEmpty())
            invalid();
        batch.Source = &eng.GetDatabase(SourceDB);
        batch.SourceTable = SourceTableName;
        sourceTable = SourceTableName;
    }
    if (Destination) {
        batch.Dest = &Destination->Database();
        batch.DestTable = Destination->TableName();
    } else {
        if (DestDB.isEmpty())
            invalid();
        batch.Dest = &eng.GetDatabase(DestDB);
        // Without a destination name the source table's name is reused. A query source has no such
        // name, so there the destination must be named or the settings are refused.
        batch.DestTable = !DestTableName.isEmpty() ? DestTableName : (!sourceTable.isEmpty() ? sourceTable : SourceTableName);
        if (batch.DestTable.isEmpty())
            invalid();
    }
    // Any mode other than copy and update is run as an append.
    batch.Mode = Mode == batCopy ? engine::BatchMode::Copy : Mode == batUpdate ? engine::BatchMode::Update : engine::BatchMode::Append;
    batch.SkipProblems = SkipProblems;
    batch.Mappings = Mappings;
    // An open destination has to be refreshed after the move to show the new rows; a closed one is
    // left closed.
    const bool reopen = Destination && Destination->Active();
    MovedCount = eng.BatchMove(batch);
    if (reopen)
        Destination->Refresh();
}

void CheckUniqueText(TDataSet& dataSet, const QString& fieldName)
{
    TField& f = dataSet.FieldByName(fieldName);
    const QString text = f.AsString().trimmed();
    if (text.isEmpty()) return;
    // While editing, the row itself would match its own text, so it is skipped. In other states -1
    // excludes no row.
    const int own = dataSet.State() == dsEdit ? dataSet.ActiveRow() : -1;
    for (int r = 0; r < dataSet.RecordCount(); ++r) {
        if (r == own) continue;
        QString other;
        {
            // The field reads from row r only inside this scope, which is why the text to compare
            // was taken before the loop. The scope ends before the comparison, so the exception is
            // not thrown from within it.
            TDataSet::RowScope s(dataSet, r);
            other = f.AsString().trimmed();
        }
        if (engine::CzechCompare(other, text, true) == 0)
            throw Exception(QStringLiteral("%1 \"%2\" již v seznamu je").arg(f.DisplayLabel(), text));
    }
}

void YesNoDisplayText(TField& field, QString& text, bool)
{
    text = field.IsNull() ? QString() : field.AsBoolean() ? QStringLiteral("Ano") : QStringLiteral("Ne");
}

THeldRow RowHeldNaming(engine::Database& db, const QString& name, const QStringList& references)
{
    if (name.isEmpty()) return {};
    for (const QString& r : references) {
        // Splits at the first dot: "Orders.Customer" gives table "Orders" and field "Customer".
        const QString table = r.section(QLatin1Char('.'), 0, 0), field = r.section(QLatin1Char('.'), 1);
        if (!db.TableExists(table)) continue;
        const engine::TableDef def = db.GetTableDef(table);
        QString document;
        // The first of these two columns that the table has identifies the document; with neither,
        // the result carries just the table name.
        for (const char* f : {"CisDokl", "Doklad"})
            if (document.isEmpty() && def.Field(QString::fromLatin1(f))) document = QString::fromLatin1(f);
        // The row id is always column 0 and the document number, when there is one, column 1.
        // Names cannot be bound as parameters, so they are quoted, while the searched value is
        // bound.
        engine::Cursor c = db.Query(QStringLiteral("SELECT rowid%1 FROM %2 WHERE %3 = :N")
                                        .arg(document.isEmpty() ? QString() : QStringLiteral(", ") + engine::QuoteIdent(document),
                                             engine::QuoteIdent(table), engine::QuoteIdent(field)),
                                    {{QStringLiteral("N"), name}});
        // Stops at the first row held by someone else, so the result names one obstacle and not
        // all of them.
        while (c.Next())
            if (db.RowHeldByOthers(table, c.Int(0))) return {def.Name, document.isEmpty() ? QString() : c.Text(1).trimmed()};
    }
    return {};
}

void CarryRenamedName(engine::Database& db, const QString& from, const QString& to, const QStringList& references)
{
    // An empty old name would match every row whose field is empty and fill them all with the new
    // name.
    if (from.isEmpty() || from == to) return;
    for (const QString& r : references) {
        const QString table = r.section(QLatin1Char('.'), 0, 0), field = r.section(QLatin1Char('.'), 1);
        if (!db.TableExists(table)) continue;
        // Each table gets its own statement and no transaction is opened here, so a caller that
        // needs all references changed together must hold one.
        db.Exec(QStringLiteral("UPDATE %1 SET %2 = :To WHERE %2 = :From").arg(engine::QuoteIdent(table), engine::QuoteIdent(field)),
                {{QStringLiteral("To"), to}, {QStringLiteral("From"), from}});
    }
}
