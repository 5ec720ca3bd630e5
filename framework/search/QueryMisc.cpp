/*
 * Edits SELECT texts as plain strings: a small scanner finds the top-level clause keywords, and
 * conditions or order entries are inserted at those positions. A statement needs its text and its
 * master table first, then takes conditions one at a time, and GetSQL finishes a copy of the text.
 * A condition goes either straight behind WHERE (or HAVING) or into a subquery on its own table,
 * itself a statement owned by the outer one. Values are collected as parameters in the outermost
 * statement. Scanned positions go stale with an insert, so the text is then scanned again.
 */
#include "framework/search/QueryMisc.h"
#include "framework/search/SearchConditions.h"

#include <QRegularExpression>
#include <functional>

namespace {

bool IsIdent(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

// Index behind a quoted text, comment or nothing special starting at i (i when none).
int SkipSpecial(const QString& s, int i)
{
    const int n = int(s.size());
    const QChar c = s[i];
    if (c == u'\'' || c == u'"') {
        int j = i + 1;
        while (j < n) {
            if (s[j] == c) {
                // A doubled quote stands for one quote inside the text, so 'it''s' is passed over
                // as one piece.
                if (j + 1 < n && s[j + 1] == c) { j += 2; continue; }
                return j + 1;
            }
            ++j;
        }
        // An unclosed quote runs to the end of the text, so the callers' loops still come to an
        // end.
        return n;
    }
    if (c == u'-' && i + 1 < n && s[i + 1] == u'-') {
        const int j = int(s.indexOf(u'\n', i));
        return j < 0 ? n : j + 1;
    }
    if (c == u'/' && i + 1 < n && s[i + 1] == u'*') {
        const int j = int(s.indexOf(QStringLiteral("*/"), i + 2));
        return j < 0 ? n : j + 2;
    }
    return i;
}

// Calls fn(start, end) for every word outside quotes, comments and parentheses.
void ForEachTopWord(const QString& s, const std::function<void(int, int)>& fn)
{
    const int n = int(s.size());
    // Above 0 inside a subquery or function call, so the WHERE in "IN (SELECT ... WHERE ...)" is
    // not taken for the statement's own.
    int depth = 0;
    for (int i = 0; i < n;) {
        const int j = SkipSpecial(s, i);
        if (j != i) { i = j; continue; }
        const QChar c = s[i];
        if (c == u'(') { ++depth; ++i; continue; }
        if (c == u')') { --depth; ++i; continue; }
        if (IsIdent(c) && (i == 0 || !IsIdent(s[i - 1]) )) {
            int e = i;
            while (e < n && IsIdent(s[e])) ++e;
            // A word right behind a colon is a parameter name; :Order must not be read as a
            // keyword.
            if (depth == 0 && !(i > 0 && s[i - 1] == u':'))
                fn(i, e);
            i = e;
            continue;
        }
        ++i;
    }
}

// Positions of the keywords of the first part of a statement (before a top-level UNION);
// ORDER BY is the last top-level one.
struct Layout {
    int Where = -1, WhereEnd = -1, Having = -1, HavingEnd = -1, GroupBy = -1, Union = -1;
    int OrderBy = -1, OrderByEnd = -1;

    // Where a clause of the first part may be inserted: before GROUP BY, UNION, ORDER BY.
    int InsertPos(int len) const
    {
        // Listed in the order they have in the text, so the first one that is set is the earliest.
        for (int p : {GroupBy, Union, OrderBy})
            if (p >= 0) return p;
        return len;
    }
    // End of the clause that starts at pos.
    int ClauseEnd(int pos, int len) const
    {
        // Takes the nearest keyword behind pos, HAVING included; keywords in front of pos do not
        // count.
        int end = len;
        for (int p : {GroupBy, Having, Union, OrderBy})
            if (p > pos && p < end) end = p;
        return end;
    }
};

Layout Scan(const QString& s)
{
    Layout l;
    const int n = int(s.size());
    // Word following position e (skipping blanks), upper-cased, with its end.
    auto nextWord = [&](int e, int& end) {
        int k = e;
        while (k < n && s[k].isSpace()) ++k;
        end = k;
        while (end < n && IsIdent(s[end])) ++end;
        return s.mid(k, end - k).toUpper();
    };
    ForEachTopWord(s, [&](int b, int e) {
        const QString w = s.mid(b, e - b).toUpper();
        int end = 0;
        if (w == u"UNION") {
            if (l.Union < 0) l.Union = b;
        } else if (w == u"ORDER") {
            // Tested ahead of the UNION check below, because the ORDER BY of a union stands after
            // its last part.
            if (nextWord(e, end) == u"BY") { l.OrderBy = b; l.OrderByEnd = end; }
        } else if (l.Union >= 0) {
            // Leaves only this callback. The walk goes on to find ORDER BY, while the other
            // clauses of later union parts are passed over.
            return;
        } else if (w == u"WHERE") {
            if (l.Where < 0) { l.Where = b; l.WhereEnd = e; }
        } else if (w == u"HAVING") {
            if (l.Having < 0) { l.Having = b; l.HavingEnd = e; }
        } else if (w == u"GROUP") {
            if (l.GroupBy < 0 && nextWord(e, end) == u"BY") l.GroupBy = b;
        }
    });
    return l;
}

bool HasTopWord(const QString& s, int from, int to, const QString& word)
{
    bool found = false;
    // The walk starts at 0 and not at from, so that the nesting depth and open quotes are right
    // when it gets there.
    ForEachTopWord(s, [&](int b, int e) {
        if (b >= from && e <= to && s.mid(b, e - b).compare(word, Qt::CaseInsensitive) == 0)
            found = true;
    });
    return found;
}

bool ContainsWord(const QString& s, const QString& word)
{
    if (word.isEmpty()) return false;
    // PLKN is found in "FROM PLKN P", but not in PLKN2 or in the parameter :PLKN.
    const QRegularExpression re(QStringLiteral("(?<![\\w:])%1(?!\\w)").arg(QRegularExpression::escape(word)),
                                QRegularExpression::CaseInsensitiveOption);
    return re.match(s).hasMatch();
}

QString Quoted(const QString& ident)
{
    QString q = ident;
    q.replace(u'"', QStringLiteral("\"\""));
    return u'"' + q + u'"';
}

// Removes a conjunction " AND " that ends right before pos.
void RemoveTrailingAnd(QString& s, int pos)
{
    int j = pos;
    while (j > 0 && s[j - 1] == u' ') --j;
    // The blank in front is required, so that a word such as BRAND keeps its end. From "(x) AND "
    // the three letters go and the blanks stay.
    if (j >= 4 && s.mid(j - 3, 3).compare(u"AND", Qt::CaseInsensitive) == 0 && s[j - 4] == u' ')
        s.remove(j - 3, 3);
}

} // namespace

QString CollapseBlanks(const QString& sql)
{
    QString out;
    out.reserve(sql.size());
    const int n = int(sql.size());
    for (int i = 0; i < n;) {
        const int j = SkipSpecial(sql, i);
        // Copied whole, so two blanks inside a quoted text survive. Elsewhere only the blank
        // character is squeezed; tabs and line ends stay.
        if (j != i) { out += QStringView(sql).mid(i, j - i); i = j; continue; }
        if (sql[i] == u' ' && out.endsWith(u' ')) { ++i; continue; }
        out += sql[i++];
    }
    return out;
}

const TSqlField* TSqlTable::FindField(const QString& name) const
{
    for (const TSqlField& f : Fields)
        if (f.FieldName.compare(name, Qt::CaseInsensitive) == 0)
            return &f;
    // A pointer returned above leads into Fields and holds only while that list is unchanged.
    return nullptr;
}

void TFieldNames::SetText(const QString& text)
{
    Text = text;
    // Splitting an empty text would give one empty name, and Eof() would not be true at once.
    Names = text.isEmpty() ? QStringList() : text.split(u';');
    Pos = 0;
}

QString TSQLStatement::TableKey(const QString& tableName)
{
    QString key = tableName.toUpper();
    // Searched after upper-casing, so ".db" is cut as well: "PlKn.DB" gives PLKN.
    const int dot = int(key.indexOf(QStringLiteral(".DB")));
    return dot >= 0 ? key.left(dot) : key;
}

QString TSQLStatement::GetFieldReference(const TSqlField& f)
{
    // An Info with an empty alias gives the bare quoted column; without Info the table's key is
    // put in front, as in PLKN."Name".
    const QString prefix = f.Info ? f.Info->Alias : TableKey(f.TableName);
    return (prefix.isEmpty() ? QString() : prefix + u'.') + Quoted(f.FieldName);
}

void TSQLStatement::SetSQL(const QString& sql)
{
    Text = sql;
    Inserted = false;
}

void TSQLStatement::SetMasterTable(const TSqlTable& table, const QString& alias)
{
    Master = table;
    MasterKey = alias.isEmpty() ? TableKey(table.TableName) : alias;
}

QString TSQLStatement::NewParam(const QVariant& value)
{
    // Subqueries number their parameters at the outermost statement, so names stay unique across
    // the whole text and Params() finds all values in one list.
    TSQLStatement* root = this;
    while (root->Owner) root = root->Owner;
    const QString name = QLatin1String(SearchParamPrefix) + QString::number(++root->ParamCount);
    root->FParams.append({name, value});
    return name;
}

QString TSQLStatement::BuildConditionText(const TCondition& c)
{
    // The master's own fields take the name given to SetMasterTable, since SQL expects the alias
    // once a table has one.
    const bool ownField = !c.Field->Info && c.Field->TableName.compare(Master.TableName, Qt::CaseInsensitive) == 0;
    const QString ref = ownField ? MasterKey + u'.' + Quoted(c.Field->FieldName) : GetFieldReference(*c.Field);
    // Column comparisons and null tests return before NewParam, so no parameter is made that the
    // text does not use.
    if (!c.ValueField.isEmpty())
        return ref + c.Operator + c.ValueField;
    const bool text = c.Field->Kind == TSqlFieldKind::String;
    if (c.Operator.contains(QStringLiteral("is"), Qt::CaseInsensitive)) {
        // The parentheses keep this OR together when the condition is joined to others with AND.
        if (c.OrEmpty && text)
            return u'(' + ref + QStringLiteral(" is null OR ") + ref + QStringLiteral(" = '')");
        return ref + c.Operator + QStringLiteral("null");
    }
    const QString p = u':' + NewParam(c.Value);
    // Upper on both sides makes text comparisons ignore case.
    if (text)
        return QStringLiteral("Upper(") + ref + u')' + c.Operator + QStringLiteral("Upper(") + p + u')';
    return ref + c.Operator + p;
}

void TSQLStatement::AddCondition(const TCondition& c)
{
    if (Master.IsEmpty() || MasterKey.isEmpty())
        throw ESearchError(QString::fromUtf8(SearchText::NoMasterTable));
    if (c.Table.IsEmpty())
        throw ESearchError(QString::fromUtf8(SearchText::NoConditionTable));
    // A record without a field is dropped silently, but only after the master and table checks,
    // which still throw.
    if (!c.Field)
        return;
    if (c.Operator.trimmed().isEmpty())
        throw ESearchError(QString::fromUtf8(SearchText::NoOperator));

    // The inserts below work by position and count on a blank behind the last word.
    Text = CollapseBlanks(Text);
    if (!Text.endsWith(u' '))
        Text += u' ';
    const Layout l = Scan(Text);
    if (l.Where < 0 && l.Having < 0) {
        const int at = l.InsertPos(int(Text.size()));
        // "SELECT * FROM T ORDER BY A" becomes "SELECT * FROM T WHERE ORDER BY A " until a
        // condition fills the gap. OwnWhere then records that no base condition follows the
        // inserted ones.
        Text.insert(at, at > 0 && Text[at - 1] != u' ' ? QStringLiteral(" WHERE ") : QStringLiteral("WHERE "));
        OwnWhere = false;
    }
    // Info decides where there is one, otherwise whether the text names the table. A condition on
    // the master table is direct in either case.
    const bool direct = (c.Field->Info ? c.Field->Info->Direct : ContainsWord(Text, TableKey(c.Table.TableName)))
        || c.Table.TableName.compare(Master.TableName, Qt::CaseInsensitive) == 0;
    if (direct)
        AddDirect(c);
    else
        AddDetailCondition(c);
}

// Each condition goes in front of the earlier ones, so a group is built from its closing end. On
// "WHERE A = 1", X at position 2 gives "WHERE X) AND A = 1" with "(" kept in Opener; Y at position
// 1 with Join gives "WHERE Y OR X) AND A = 1"; GetSQL then returns "WHERE (Y OR X) AND A = 1".
void TSQLStatement::AddDirect(const TCondition& c)
{
    Layout l = Scan(Text);
    const int k = l.Where >= 0 ? l.WhereEnd : l.HavingEnd;
    // A line break may follow the keyword; the added blank makes k + 1 a valid place to insert in
    // that case too.
    if (k >= int(Text.size()) || Text[k] != u' ')
        Text.insert(k, u' ');
    int p = k + 1;
    if (OwnWhere && !BaseWrapped) {
        // A base condition with a top-level OR is put in parentheses, so that the
        // conditions inserted in front of it bind to all of it.
        l = Scan(Text);
        int end = l.ClauseEnd(p, int(Text.size()));
        while (end > p && Text[end - 1] == u' ') --end;
        if (HasTopWord(Text, p, end, QStringLiteral("OR"))) {
            // The closing one goes in first, since an insert at p would shift end.
            Text.insert(end, u')');
            Text.insert(p, u'(');
        }
    }
    // Checked only before the first insert: later the text may hold a group still lacking its
    // opener, whose OR would be taken for the base condition's.
    BaseWrapped = true;

    const QString cond = BuildConditionText(c);
    auto insertOpener = [&] {
        if (!Opener.isEmpty()) {
            // Must come before the new condition is inserted at the same p, or the parenthesis
            // would enclose that one too.
            Text.insert(p, Opener);
            Opener.clear();
        }
    };
    switch (c.GroupPosition) {
    case 0:
        insertOpener();
        Text.insert(p, (c.Negation ? QStringLiteral("Not(") : QStringLiteral("(")) + cond + QStringLiteral(") AND "));
        break;
    case 2:
        insertOpener();
        Text.insert(p, cond + QStringLiteral(") AND "));
        // Negation of this record covers the whole group, because Not( is written where the group
        // opens.
        Opener = c.Negation ? QStringLiteral("Not(") : QStringLiteral("(");
        break;
    default:
        Text.insert(p, cond + (c.Join ? QStringLiteral(" OR ") : QStringLiteral(" AND ")));
        break;
    }
    Inserted = true;
}

void TSQLStatement::AddDetailCondition(const TCondition& c)
{
    Sub* sub = nullptr;
    // Conditions on the same detail table share one subquery, so they are tested on the same
    // detail row.
    for (Sub& s : Subs)
        if (s.TableName.compare(c.Table.TableName, Qt::CaseInsensitive) == 0)
            sub = &s;
    if (!sub) {
        auto st = std::make_unique<TSQLStatement>();
        st->Owner = this;
        st->SetSQL(QStringLiteral("SELECT ") + Quoted(c.Table.FirstFieldName()) + QStringLiteral(" FROM ")
                   + TableKey(c.Table.TableName));
        st->SetMasterTable(c.Table);
        QString link = Master.FirstFieldName();
        // The detail's first link field counts only if its master is this statement's table;
        // otherwise the master's first field is the link.
        if (!c.Table.MasterFields.isEmpty()
            && c.Table.MasterTableName.compare(Master.TableName, Qt::CaseInsensitive) == 0)
            link = c.Table.MasterFields.section(u';', 0, 0);
        Subs.push_back({c.Table.TableName, link, std::move(st)});
        sub = &Subs.back();
    }
    // The subquery's master is this very table, so the condition is direct there and nests no
    // further.
    sub->Statement->AddCondition(c);
}

QString TSQLStatement::GetSQL() const
{
    // Text and Opener stay as they are, so more conditions can be added after a call.
    QString t = Text;
    if (!Opener.isEmpty()) {
        const Layout l = Scan(t);
        const int k = l.Where >= 0 ? l.WhereEnd : l.HavingEnd;
        if (k >= 0)
            t.insert(k + 1, Opener);
    }
    const Layout l = Scan(t);
    const int at = l.InsertPos(int(t.size()));
    if (!Subs.empty()) {
        QString seg;
        bool first = true;
        for (const Sub& s : Subs) {
            // Behind an inserted WHERE the text already ends in "WHERE " or a left-over " AND ",
            // so the first subquery brings none of its own.
            if (!(first && !OwnWhere))
                seg += QStringLiteral(" AND ");
            first = false;
            seg += MasterKey + u'.' + Quoted(s.LinkField) + QStringLiteral(" IN (") + s.Statement->GetSQL().trimmed()
                + QStringLiteral(") ");
        }
        t.insert(at, seg);
    } else if (!OwnWhere && Inserted) {
        // With neither a subquery nor a base condition to follow, the last AND would join nothing:
        // "WHERE (x) AND " loses it.
        RemoveTrailingAnd(t, at);
    }
    return CollapseBlanks(t);
}

void TSQLOrderBy::SetSQL(const QString& sql)
{
    const Layout l = Scan(sql);
    if (l.OrderBy < 0) {
        Text = sql.trimmed() + QStringLiteral(" ORDER BY ");
        CurrentList.clear();
    } else {
        Text = sql.left(l.OrderByEnd) + u' ';
        CurrentList = sql.mid(l.OrderByEnd).trimmed();
    }
    SavedList.clear();
}

void TSQLOrderBy::Replace(const QString& orderList)
{
    // Only one list is kept, so a second Replace overwrites what Restore would bring back.
    SavedList = CurrentList;
    CurrentList = orderList;
}

void TSQLOrderBy::Restore()
{
    CurrentList = SavedList;
}

QString SetOrderField(const QString& sql, const QString& column)
{
    const QString col = column.trimmed().toUpper();
    const Layout l = Scan(sql);
    QString head;
    QString list;
    if (l.OrderBy < 0) {
        head = sql + QStringLiteral(" ORDER BY ");
    } else {
        head = sql.left(l.OrderByEnd) + u' ';
        list = sql.mid(l.OrderByEnd).trimmed();
    }
    if (list.isEmpty())
        return head + col;

    // Entries split at top-level commas.
    QStringList entries;
    int depth = 0, start = 0;
    for (int i = 0; i < list.size(); ++i) {
        const int j = SkipSpecial(list, i);
        // One less than j, because the loop adds one.
        if (j != i) { i = j - 1; continue; }
        if (list[i] == u'(') ++depth;
        else if (list[i] == u')') --depth;
        else if (list[i] == u',' && depth == 0) { entries << list.mid(start, i - start).trimmed(); start = i + 1; }
    }
    entries << list.mid(start).trimmed();
    static const QRegularExpression dir(QStringLiteral("\\s+(ASC|DESC)$"), QRegularExpression::CaseInsensitiveOption);
    // Works on a copy, so the entry itself keeps its direction.
    auto nameOf = [&](QString e) { return e.remove(dir).trimmed(); };

    if (nameOf(entries.first()).compare(col, Qt::CaseInsensitive) == 0)
        return sql;
    QString moved = col;
    for (int i = 1; i < entries.size(); ++i)
        if (nameOf(entries[i]).compare(col, Qt::CaseInsensitive) == 0) {
            moved = entries.takeAt(i);
            break;
        }
    // With the list "A, B DESC", column b gives "B DESC,A" and column c gives "C,A,B DESC".
    return head + moved + u',' + entries.join(u',');
}
