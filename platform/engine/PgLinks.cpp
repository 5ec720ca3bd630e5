// The link triggers of the server storage. Each table has at most two functions: the child's
// (its own links) and the parent's (the links to it), each called once per statement with
// the statement's transition tables (n new rows, o old ones). The queries that run for every
// statement are kept by PL/pgSQL with the plan of the table's first statement, so they read
// the transition tables by set operations (EXCEPT) and by index probes of the other table,
// linear whatever the number of rows; a cascade, which pairs old and new rows by a join, is
// planned each time it runs (EXECUTE).
#include "platform/engine/PgLinks.h"
#include "platform/engine/EngineError.h"
#include "platform/engine/PgStore.h"
#include "platform/engine/SqlDialect.h"
#include <algorithm>

namespace engine {

const char* const PgRowLinkPrefix = "_vl_ri_";

namespace {

QString LkQualified(const QString& schema, const QString& table) { return QuoteIdent(schema) + '.' + PgIdent(table); }

QString LkList(const QStringList& fields, const QString& prefix = QString())
{
    QStringList out;
    for (const QString& f : fields)
        out << prefix + PgIdent(f);
    return out.join(QStringLiteral(", "));
}

// a.x1=b.y1 AND ... for the pairs of both lists
QString LkEqual(const QStringList& a, const QString& pa, const QStringList& b, const QString& pb)
{
    QStringList out;
    for (qsizetype i = 0; i < a.size() && i < b.size(); ++i)
        out << pa + PgIdent(a[i]) + '=' + pb + PgIdent(b[i]);
    return out.join(QStringLiteral(" AND "));
}

// A row tuple, in parentheses also for one field, for IS DISTINCT FROM.
QString LkRow(const QStringList& fields, const QString& prefix) { return '(' + LkList(fields, prefix) + ')'; }

// The parent's key (alias p) equal to the fields (prefix b). A key of several fields is
// compared as a row from both sides, which only the key's own index serves: with the fields
// compared one by one, a table without statistics yet (just made or filled) may be probed by
// another index on some of them, a scan of their every row for each row checked. (The
// collations are deterministic: a row neither below nor above another is equal to it.)
QString LkKeyEqual(const QStringList& key, const QStringList& b, const QString& pb)
{
    if (key.size() < 2 || key.size() != b.size())
        return LkEqual(key, QStringLiteral("p."), b, pb);
    const QString k = LkRow(key, QStringLiteral("p.")), v = LkRow(b, pb);
    return QStringLiteral("%1 >= %2 AND %1 <= %2").arg(k, v);
}

QString LkLiteral(const QString& text) { return '\'' + QString(text).replace('\'', QLatin1String("''")) + '\''; }

// The link's error, which the client turns into its Czech text (PgServer::Fail). USING
// MESSAGE: the name is no format (a '%' in it stays).
QString LkRaise(int code, const QString& link)
{
    return QStringLiteral("RAISE EXCEPTION USING MESSAGE = %1;").arg(LkLiteral(QStringLiteral("vl:%1:%2").arg(code).arg(link)));
}

// The body between dollar quotes that it does not contain.
QString LkFunctionSql(const QString& schema, const QString& name, const QString& body)
{
    QString tag = QStringLiteral("$vl$");
    for (int i = 1; body.contains(tag); ++i)
        tag = QStringLiteral("$vl%1$").arg(i);
    return QStringLiteral("CREATE OR REPLACE FUNCTION %1.%2() RETURNS trigger LANGUAGE plpgsql AS %3%4%3;")
        .arg(QuoteIdent(schema), QuoteIdent(name), tag, body);
}

QString LkTriggerSql(const QString& schema, const PgLinkSide& side, const QString& table, const QString& name,
                     const QString& event)
{
    return QStringLiteral("CREATE TRIGGER %1 %2 ON %3 %4 EXECUTE FUNCTION %5.%6();")
        .arg(QuoteIdent(name), event.section('|', 0, 0), LkQualified(schema, table), event.section('|', 1),
             QuoteIdent(schema), QuoteIdent(side.Function));
}

const QString LkReplaying = QStringLiteral(" IF coalesce(current_setting('vl.replay', true), '') = '1' THEN RETURN NULL; END IF;");

// An update's statement trigger has work only when a row trigger (_vl.link_flag, its WHEN
// evaluated without a call) marked a change of the fields for this table at this depth; the
// mark is taken away at once.
QString LkFlagged(char side)
{
    return QStringLiteral(" IF coalesce(current_setting('vl.link%1' || TG_RELID, true), '') <> pg_trigger_depth()::text"
                          " THEN RETURN NULL; END IF;\n PERFORM set_config('vl.link%1' || TG_RELID, '', true);")
        .arg(QString(QLatin1Char(side)));
}

// The row trigger that marks a change of the fields.
QString LkFlagTriggerSql(const QString& schema, const QString& table, const QString& name, const QStringList& fields, char side)
{
    return QStringLiteral("CREATE TRIGGER %1 BEFORE UPDATE OF %2 ON %3 FOR EACH ROW WHEN (%4 IS DISTINCT FROM %5)"
                          " EXECUTE FUNCTION _vl.link_flag('%6');")
        .arg(QuoteIdent(name), LkList(fields), LkQualified(schema, table), LkRow(fields, QStringLiteral("OLD.")),
             LkRow(fields, QStringLiteral("NEW.")), QString(QLatin1Char(side)));
}

// A check of the statement's rows (an EXISTS) that raises the link's error. The kept plan was
// made on the tables of the table's first statement, which may have been nearly empty then (a
// wrong index, or a scan, for each of many rows); a statement of many rows (big) has its
// check planned as it runs.
QString LkCheck(const QString& exists, const QString& raise)
{
    return QStringLiteral("  IF big THEN EXECUTE %1 INTO bad; ELSE bad := %2; END IF;\n  IF bad THEN %3 END IF;\n")
        .arg(LkLiteral(QStringLiteral("SELECT ") + exists), exists, raise);
}

QString LkBig(const char* rows)
{
    return QStringLiteral("  big := EXISTS(SELECT 1 FROM %1 OFFSET 32);\n").arg(QLatin1String(rows));
}

const QString LkDeclare = QStringLiteral(" DECLARE big boolean; bad boolean;");

QString LkName(const char* kind, const QString& table, const char* suffix = "")
{
    return QLatin1String(kind) + PgName(table) + QLatin1String(suffix);
}

struct LkIncoming {
    const TableDef* Child;
    const LinkDef* Link;
    QString Order; // the name of the earlier build's trigger, which fired in this order
};

} // namespace

QStringList PgLinkTriggerNames(const QString& table, bool parentSide)
{
    if (!parentSide)
        return {LkName("_vl_rc_", table, "_i"), LkName("_vl_rc_", table, "_u"), LkName("_vl_rc_", table, "_f")};
    return {LkName("_vl_rp_", table, "_d"), LkName("_vl_rp_", table, "_u"), LkName("_vl_rp_", table, "_f"),
            LkName("_vl_rp_", table, "_r")};
}

QStringList PgLinkFunctionNames(const QString& table) { return {LkName("_vl_rc_", table), LkName("_vl_rp_", table)}; }

QStringList PgLinkParents(const TableDef& def)
{
    QStringList out;
    for (const LinkDef& l : def.Links)
        if (l.ParentTable.compare(def.Name, Qt::CaseInsensitive) != 0
            && !out.contains(l.ParentTable, Qt::CaseInsensitive))
            out << l.ParentTable;
    return out;
}

PgLinkSide PgChildLinks(const QString& schema, const TableDef& child, const QList<TableDef>& all)
{
    PgLinkSide side;
    if (child.Links.isEmpty())
        return side;
    side.Function = LkName("_vl_rc_", child.Name);
    QString inserted, updated;
    QStringList allFields;
    // Rows (alias a) whose link names a master the parent lacks.
    const auto orphan = [&](const LinkDef& l, const QString& a) {
        const TableDef* parent = TableNamed(all, l.ParentTable);
        if (!parent)
            throw EEngineError(Code::TableMissing, QStringLiteral("Tabulka %1 neexistuje.").arg(l.ParentTable));
        QStringList notNull;
        for (const QString& f : l.ChildFields)
            notNull << a + '.' + PgIdent(f) + QStringLiteral(" IS NOT NULL");
        return QStringLiteral("%1 AND NOT EXISTS(SELECT 1 FROM %2 p WHERE %3)")
            .arg(notNull.join(QStringLiteral(" AND ")), LkQualified(schema, parent->Name),
                 LkKeyEqual(parent->PrimaryKey, l.ChildFields, a + '.'));
    };
    for (const LinkDef& l : child.Links) {
        const QString raise = LkRaise(Code::MasterMissing, l.Name);
        inserted += LkCheck(QStringLiteral("EXISTS(SELECT 1 FROM n WHERE %1)").arg(orphan(l, QStringLiteral("n"))), raise);
        // the rows whose link fields are new at their rowid: changed, or moved to another rowid
        const QString fields = QStringLiteral("rowid, ") + LkList(l.ChildFields);
        updated += LkCheck(QStringLiteral("EXISTS(SELECT 1 FROM (SELECT %1 FROM n EXCEPT SELECT %1 FROM o) x WHERE %2)")
                               .arg(fields, orphan(l, QStringLiteral("x"))),
                           raise);
        for (const QString& f : l.ChildFields)
            if (!allFields.contains(PgName(f)))
                allFields << PgName(f);
    }
    side.Body = QStringLiteral("%1 BEGIN%2\n IF TG_OP = 'INSERT' THEN\n%3%4  RETURN NULL;\n END IF;\n%5\n%3%6 RETURN NULL;\n END ")
                    .arg(LkDeclare, LkReplaying, LkBig("n"), inserted, LkFlagged('c'), updated);
    side.Triggers = PgLinkTriggerNames(child.Name, false);
    side.Sql = LkFunctionSql(schema, side.Function, side.Body)
             + LkTriggerSql(schema, side, child.Name, side.Triggers[0],
                            QStringLiteral("AFTER INSERT|REFERENCING NEW TABLE AS n FOR EACH STATEMENT"))
             + LkTriggerSql(schema, side, child.Name, side.Triggers[1],
                            QStringLiteral("AFTER UPDATE|REFERENCING OLD TABLE AS o NEW TABLE AS n FOR EACH STATEMENT"))
             + LkFlagTriggerSql(schema, child.Name, side.Triggers[2], allFields, 'c');
    return side;
}

PgLinkSide PgParentLinks(const QString& schema, const TableDef& parent, const QList<TableDef>& all)
{
    PgLinkSide side;
    QList<LkIncoming> links;
    for (const TableDef& t : all)
        for (qsizetype i = 0; i < t.Links.size(); ++i)
            if (t.Links[i].ParentTable.compare(parent.Name, Qt::CaseInsensitive) == 0)
                links << LkIncoming{&t, &t.Links[i], QStringLiteral("%1_%2_").arg(PgName(t.Name)).arg(i + 1)};
    if (links.isEmpty())
        return side;
    std::sort(links.begin(), links.end(), [](const LkIncoming& a, const LkIncoming& b) { return a.Order < b.Order; });
    side.Function = LkName("_vl_rp_", parent.Name);
    const QStringList& key = parent.PrimaryKey;
    const QString keys = LkList(key);
    // a key that left the table (alias x) and that a detail (alias c) still names
    const auto details = [&](const LkIncoming& in, const QString& from) {
        return QStringLiteral("EXISTS(SELECT 1 FROM %1 WHERE EXISTS(SELECT 1 FROM %2 c WHERE %3))")
            .arg(from, LkQualified(schema, in.Child->Name),
                 LkEqual(in.Link->ChildFields, QStringLiteral("c."), key, QStringLiteral("x.")));
    };
    QString deleted, restricted, cascaded, rowForm;
    for (const LkIncoming& in : std::as_const(links)) {
        const QString raise = LkRaise(Code::MasterHasDetails, in.Link->Name);
        deleted += LkCheck(details(in, QStringLiteral("o x")), raise);
        if (!in.Link->CascadeModify) {
            restricted += LkCheck(details(in, QStringLiteral("(SELECT %1 FROM o EXCEPT SELECT %1 FROM n) x").arg(keys)), raise);
            continue;
        }
        QStringList set, oldNew;
        for (qsizetype i = 0; i < key.size() && i < in.Link->ChildFields.size(); ++i) {
            set << QStringLiteral("%1=x.n%2").arg(PgIdent(in.Link->ChildFields[i])).arg(i + 1);
            oldNew << QStringLiteral("o.%1 AS o%2, n.%1 AS n%2").arg(PgIdent(key[i])).arg(i + 1);
        }
        QStringList matchOld, matchRow, setRow;
        for (qsizetype i = 0; i < key.size() && i < in.Link->ChildFields.size(); ++i) {
            matchOld << QStringLiteral("c.%1=x.o%2").arg(PgIdent(in.Link->ChildFields[i])).arg(i + 1);
            matchRow << QStringLiteral("%1=OLD.%2").arg(PgIdent(in.Link->ChildFields[i]), PgIdent(key[i]));
            setRow << QStringLiteral("%1=NEW.%2").arg(PgIdent(in.Link->ChildFields[i]), PgIdent(key[i]));
        }
        const QString update = QStringLiteral("UPDATE %1 c SET %2 FROM (SELECT %3 FROM o JOIN n USING (rowid) WHERE %4 IS DISTINCT FROM %5) x"
                                              " WHERE %6")
                                   .arg(LkQualified(schema, in.Child->Name), set.join(','), oldNew.join(", "),
                                        LkRow(key, QStringLiteral("o.")), LkRow(key, QStringLiteral("n.")),
                                        matchOld.join(QStringLiteral(" AND ")));
        cascaded += QStringLiteral("  EXECUTE %1;").arg(LkLiteral(update));
        rowForm += QStringLiteral("   UPDATE %1 SET %2 WHERE %3;")
                       .arg(LkQualified(schema, in.Child->Name), setRow.join(','), matchRow.join(QStringLiteral(" AND ")));
    }
    side.Triggers = PgLinkTriggerNames(parent.Name, true);
    QString rowBranch, flag, cascade;
    if (!cascaded.isEmpty()) {
        // An update that names the rowid goes row by row (its old and new rows may not pair by
        // rowid): the row trigger carries each key change over and tells the statement's
        // trigger, which then carries nothing.
        const QString mark = QStringLiteral("TG_RELID::text || '/' || pg_trigger_depth()");
        rowBranch = QStringLiteral("\n IF TG_LEVEL = 'ROW' THEN\n  PERFORM set_config('vl.rowform', %1, true);\n"
                                   "  IF %2 IS DISTINCT FROM %3 THEN\n%4\n  END IF;\n  RETURN NULL;\n END IF;")
                        .arg(mark, LkRow(key, QStringLiteral("OLD.")), LkRow(key, QStringLiteral("NEW.")), rowForm);
        flag = QStringLiteral("\n rowform := coalesce(current_setting('vl.rowform', true), '') = %1;"
                              "\n IF rowform THEN PERFORM set_config('vl.rowform', '', true); END IF;")
                   .arg(mark);
        cascade = QStringLiteral("\n IF NOT rowform THEN\n%1\n END IF;").arg(cascaded);
    } else {
        side.Triggers.removeLast();
    }
    if (!restricted.isEmpty())
        restricted.prepend(LkBig("o"));
    side.Body = QStringLiteral("%1%2 BEGIN%3%4\n IF TG_OP = 'DELETE' THEN\n%5%6  RETURN NULL;\n END IF;%7\n%8\n%9%10\n"
                               " RETURN NULL;\n END ")
                    .arg(LkDeclare, cascaded.isEmpty() ? QString() : QStringLiteral(" rowform boolean;"), LkReplaying, rowBranch,
                         LkBig("o"), deleted, flag, LkFlagged('p'), restricted, cascade);
    side.Sql = LkFunctionSql(schema, side.Function, side.Body)
             + LkTriggerSql(schema, side, parent.Name, side.Triggers[0],
                            QStringLiteral("AFTER DELETE|REFERENCING OLD TABLE AS o FOR EACH STATEMENT"))
             + LkTriggerSql(schema, side, parent.Name, side.Triggers[1],
                            QStringLiteral("AFTER UPDATE|REFERENCING OLD TABLE AS o NEW TABLE AS n FOR EACH STATEMENT"))
             + LkFlagTriggerSql(schema, parent.Name, side.Triggers[2], key, 'p');
    if (side.Triggers.size() > 3)
        side.Sql += LkTriggerSql(schema, side, parent.Name, side.Triggers[3], QStringLiteral("AFTER UPDATE OF rowid|FOR EACH ROW"));
    return side;
}

} // namespace engine
