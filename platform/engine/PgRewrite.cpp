// The server's rewrite of a translated statement, pass by pass, and the _vl functions that
// stand in for the folder's.
#include "platform/engine/PgRewrite.h"
#include "platform/engine/SqlDialect.h"
#include "platform/engine/SqlLexer.h"
#include <QList>

namespace engine {

// Sums as the folder gives them: of integers an integer (SUM(x)/3 divides whole numbers);
// SQLite's functions that the program's statements use.
const char* const PgStandInSql =
    "CREATE OR REPLACE AGGREGATE _vl.sum(bigint)(SFUNC=int8pl, STYPE=bigint, COMBINEFUNC=int8pl, PARALLEL=SAFE);"
    "CREATE OR REPLACE AGGREGATE _vl.sum(integer)(SFUNC=int4_sum, STYPE=bigint, COMBINEFUNC=int8pl, PARALLEL=SAFE);"
    "CREATE OR REPLACE AGGREGATE _vl.sum(smallint)(SFUNC=int2_sum, STYPE=bigint, COMBINEFUNC=int8pl, PARALLEL=SAFE);"
    "CREATE OR REPLACE AGGREGATE _vl.sum(double precision)(SFUNC=float8pl, STYPE=double precision,"
    " COMBINEFUNC=float8pl, PARALLEL=SAFE);"
    "CREATE OR REPLACE AGGREGATE _vl.sum(numeric)(SFUNC=numeric_add, STYPE=numeric, COMBINEFUNC=numeric_add, PARALLEL=SAFE);"
    "CREATE OR REPLACE FUNCTION _vl.ifnull(anycompatible, anycompatible) RETURNS anycompatible"
    " LANGUAGE sql IMMUTABLE AS 'SELECT coalesce($1, $2)';"
    "CREATE OR REPLACE FUNCTION _vl.instr(text, text) RETURNS integer LANGUAGE sql IMMUTABLE"
    " AS 'SELECT strpos($1, $2)';"
    // a date's part as of its stored text "yyyy-MM-dd"
    "CREATE OR REPLACE FUNCTION _vl.substr(date, integer, integer) RETURNS text LANGUAGE sql IMMUTABLE"
    " AS 'SELECT substr(to_char($1, ''YYYY-MM-DD''), $2, $3)';"
    "CREATE OR REPLACE FUNCTION _vl.substr(date, integer) RETURNS text LANGUAGE sql IMMUTABLE"
    " AS 'SELECT substr(to_char($1, ''YYYY-MM-DD''), $2)';";

namespace {

using Tokens = std::vector<SqlToken>;

// A pass's output: the statement's spans between the pass's changes copied whole. A statement
// the pass leaves alone is given back as it is.
class PgEdit {
public:
    explicit PgEdit(const QString& s) : S(s) {}
    void Replace(const SqlToken& t, QStringView with) { Replace(t.Start, t.End(), with); }
    void Replace(qsizetype from, qsizetype to, QStringView with)
    {
        if (!Changed)
            R.reserve(S.size() + 32);
        Changed = true;
        R += QStringView(S).mid(Done, from - Done);
        R += with;
        Done = to;
    }
    void Insert(qsizetype at, QStringView text) { Replace(at, at, text); }
    QString Finish()
    {
        if (!Changed)
            return S;
        R += QStringView(S).mid(Done);
        return R;
    }

private:
    const QString& S;
    QString R;
    qsizetype Done = 0;
    bool Changed = false;
};

// ---------------------------------------------------------------- placeholders

QString PgPlaceholdersPass(const QString& s)
{
    PgEdit r(s);
    for (const SqlToken& t : SqlTokens(s))
        if (t.K == SqlToken::Param)
            r.Replace(t.Start, t.Start + 1, u"$");
    return r.Finish();
}

// ---------------------------------------------------------------- functions and casts

// The server's type for the type a cast names, or empty when the name means the same there.
QString PgCastType(QStringView type, QChar next)
{
    const QString t = type.toString().toUpper();
    const auto is = [&](const char* name) { return t == QLatin1String(name); };
    if (is("INTEGER") || is("INT"))
        return QStringLiteral("bigint");
    if (is("REAL") || is("FLOAT"))
        return QStringLiteral("double precision");
    if (is("DOUBLE") && next.toUpper() != 'P')
        return QStringLiteral("double precision");
    if (is("CHAR") && next != '(')
        return QStringLiteral("text");
    return {};
}

// ROUND(x[, n]) rounds the decimal value half away from zero, as on a file (the server has no
// round of a double to n places and rounds a double alone half to even); CAST(x AS INTEGER)
// is 64-bit and cuts a fraction off, AS REAL/FLOAT/DOUBLE is a double, AS CHAR (no length)
// text. A double goes to the decimal value through its shortest text, which reads back as
// the same double: the decimal digits a file rounds (2.675 to 2.68), not the binary value's.
QString PgFunctionsCastsPass(const QString& s)
{
    enum Kind { Plain, Round, Cast };
    struct Frame {
        Kind K;
        bool SecondArg = false;
        qsizetype Start = 0; // where the cast's value begins in r
    };
    QList<Frame> open;
    QString r;
    r.reserve(s.size() + 32);
    bool castType = false; // the word after AS of a cast's own level
    qsizetype asAt = 0;    // where that AS stands in r
    const Tokens tokens = SqlTokens(s);
    for (size_t k = 0; k < tokens.size(); ++k) {
        const SqlToken& t = tokens[k];
        if (t.K == SqlToken::Word) {
            const size_t nx = NextSolid(tokens, k);
            const QChar next = nx < tokens.size() ? tokens[nx].Text.front() : QChar();
            if (castType) {
                castType = false;
                const QString type = PgCastType(t.Text, next);
                if (type == QLatin1String("bigint")) { // cut toward zero, as a file does, not rounded
                    const QString cut = QStringLiteral("trunc(((");
                    r.insert(open.last().Start, cut);
                    r.truncate(asAt + cut.size());
                    r += QStringLiteral(")::text)::numeric)::bigint");
                    r.remove(open.last().Start - 5, 4); // only the cast's parenthesis stays
                    continue;
                }
                r += type.isEmpty() ? t.Text.toString() : type;
                continue;
            }
            if (!open.isEmpty() && open.last().K == Cast && t.IsWord(QLatin1String("AS"))) {
                castType = true;
                asAt = r.size();
            }
            const bool round = t.IsWord(QLatin1String("ROUND"));
            const bool cast = t.IsWord(QLatin1String("CAST"));
            if ((round || cast) && next == '(') {
                k = nx; // the white space before the parenthesis goes
                r += round ? QStringLiteral("(round(((") : t.Text.toString() + QLatin1Char('(');
                open << Frame{round ? Round : Cast, false, r.size()};
                continue;
            }
            r += t.Text;
            continue;
        }
        if (t.Is('(')) {
            open << Frame{Plain};
        } else if (t.Is(',') && !open.isEmpty() && open.last().K == Round && !open.last().SecondArg) {
            open.last().SecondArg = true;
            r += QStringLiteral(")::text)::numeric, ((");
            continue;
        } else if (t.Is(')') && !open.isEmpty()) {
            const Frame f = open.takeLast();
            if (f.K == Cast)
                castType = false; // a cast that named no type
            if (f.K == Round) {
                r += f.SecondArg ? QStringLiteral("))::integer)::double precision)")
                                 : QStringLiteral(")::text)::numeric)::double precision)");
                continue;
            }
        }
        r += t.Text;
    }
    return r;
}

// ---------------------------------------------------------------- names

// Names are lower case on the server, quoted ones too; a name after AS keeps its spelling
// for the cursor.
QString PgNamesPass(const QString& s, QHash<QString, QString>* outNames)
{
    PgEdit r(s);
    bool afterAs = false;
    for (const SqlToken& t : SqlTokens(s)) {
        switch (t.K) {
        case SqlToken::QuotedName:
        case SqlToken::BracketName: {
            const QString name = t.Name();
            if (outNames && afterAs)
                outNames->insert(name.toLower(), name);
            const QString lower = QuoteIdent(name.toLower());
            if (lower != t.Text)
                r.Replace(t, lower);
            afterAs = false;
            break;
        }
        case SqlToken::Word:
            if (outNames && afterAs)
                outNames->insert(t.Text.toString().toLower(), t.Text.toString());
            afterAs = t.IsWord(QLatin1String("AS"));
            break;
        case SqlToken::Space:
        case SqlToken::Comment:
            break;
        default:
            afterAs = false;
        }
    }
    return r.Finish();
}

// ---------------------------------------------------------------- ILIKE

QString PgIlikePass(const QString& s)
{
    PgEdit r(s);
    for (const SqlToken& t : SqlTokens(s))
        if (t.IsWord(QLatin1String("LIKE")))
            r.Replace(t, u"ILIKE");
    return r.Finish();
}

// ---------------------------------------------------------------- NULLS FIRST / LAST

// The sort lists of a statement as the folder sorts: empty values first going up, last going
// down (NULLS FIRST / NULLS LAST after each item that names neither).
class PgOrderLists {
public:
    explicit PgOrderLists(PgEdit& out) : R(out) {}
    // A token of the statement, ending at end, at the given depth of parentheses.
    void Token(QStringView word, qsizetype end, int depth)
    {
        Last = end;
        if (!Open.isEmpty() && Open.last().Depth == depth) {
            Item& it = Open.last();
            if (word.compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0)
                it.Desc = true;
            else if (word.compare(QLatin1String("NULLS"), Qt::CaseInsensitive) == 0)
                it.Nulls = true;
        }
        const bool by = word.compare(QLatin1String("BY"), Qt::CaseInsensitive) == 0;
        if (by && AfterOrder)
            Open.push_back({depth, false, false});
        AfterOrder = word.compare(QLatin1String("ORDER"), Qt::CaseInsensitive) == 0;
    }
    // Before a token that may end the current item or the list at this depth.
    void Before(QStringView token, int depth)
    {
        if (Open.isEmpty() || Open.last().Depth != depth)
            return;
        static const char* const ends[] = {"LIMIT", "OFFSET", "FETCH", "FOR", "UNION", "EXCEPT", "INTERSECT",
                                           "ROWS", "RANGE", "GROUPS", ")", ";"};
        if (token == QLatin1String(",")) {
            EndItem();
            Open.last() = {depth, false, false};
            return;
        }
        for (const char* end : ends)
            if (token.compare(QLatin1String(end), Qt::CaseInsensitive) == 0) {
                EndItem();
                Open.pop_back();
                return;
            }
    }
    void Finish()
    {
        while (!Open.isEmpty()) {
            EndItem();
            Open.pop_back();
        }
    }

private:
    struct Item { int Depth; bool Desc, Nulls; };
    void EndItem()
    {
        const Item& it = Open.last();
        if (!it.Nulls && Last >= 0)
            R.Insert(Last, it.Desc ? QStringView(u" NULLS LAST") : QStringView(u" NULLS FIRST"));
        Last = -1;
    }
    PgEdit& R;
    QList<Item> Open;
    qsizetype Last = -1; // where the last token of the statement ended
    bool AfterOrder = false;
};

QString PgNullsOrderPass(const QString& s)
{
    PgEdit r(s);
    PgOrderLists order(r);
    int depth = 0;
    for (const SqlToken& t : SqlTokens(s)) {
        switch (t.K) {
        case SqlToken::Space:
        case SqlToken::Comment:
            break;
        case SqlToken::Word:
            order.Before(t.Text, depth);
            order.Token(t.Text, t.End(), depth);
            break;
        case SqlToken::Punct:
            if (t.Is(',') || t.Is(')') || t.Is(';'))
                order.Before(t.Text, depth);
            if (t.Is(')'))
                --depth;
            if (t.Is('('))
                ++depth;
            else
                order.Token({}, t.End(), depth);
            break;
        default:
            order.Token({}, t.End(), depth);
        }
    }
    order.Finish();
    return r.Finish();
}

// ---------------------------------------------------------------- sums

QString PgSumsPass(const QString& s)
{
    PgEdit r(s);
    const Tokens tokens = SqlTokens(s);
    for (size_t k = 0; k < tokens.size(); ++k) {
        const SqlToken& t = tokens[k];
        if (!t.IsWord(QLatin1String("SUM")))
            continue;
        const size_t nx = NextSolid(tokens, k);
        if (nx < tokens.size() && tokens[nx].Is('(') && !(k > 0 && tokens[k - 1].Is('.')))
            r.Replace(t, u"_vl.sum");
    }
    return r.Finish();
}

// ---------------------------------------------------------------- INSERT ... SELECT

bool PgAsciiSpace(QStringView text)
{
    for (const QChar c : text)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\v' && c != '\f' && c != '\r')
            return false;
    return true;
}

// A name as "INSERT INTO name" writes it: in quotes (no quote inside) or of ASCII letters,
// digits and "_".
bool PgPlainTableName(const SqlToken& t)
{
    if (t.K == SqlToken::QuotedName)
        return t.Closed && !t.Text.mid(1, t.Text.size() - 2).contains(QLatin1Char('"'));
    if (t.K != SqlToken::Word)
        return false;
    for (const QChar c : t.Text)
        if (!(c.unicode() < 128 && (c.isLetterOrNumber() || c == '_')))
            return false;
    return true;
}

// "INSERT INTO t SELECT * FROM s": a server table's "*" carries its rowid, which SQLite's
// leaves out; the target numbers the rows anew.
QString PgInsertSelectPass(const QString& s)
{
    const Tokens tokens = SqlTokens(s);
    size_t k = 0;
    const auto at = [&](size_t i) -> const SqlToken* { return i < tokens.size() ? &tokens[i] : nullptr; };
    const auto space = [&](size_t& i) {
        if (at(i) && at(i)->K == SqlToken::Space && PgAsciiSpace(at(i)->Text)) {
            ++i;
            return true;
        }
        return false;
    };
    const auto word = [&](size_t& i, const char* w) { return at(i) && at(i++)->IsWord(QLatin1String(w)); };
    const auto name = [&](size_t& i) { return at(i) && PgPlainTableName(*at(i++)); };
    space(k);
    if (!word(k, "INSERT") || !space(k) || !word(k, "INTO") || !space(k) || !name(k))
        return s;
    size_t q = k; // a qualified name: schema.table
    space(q);
    if (at(q) && at(q)->Is('.')) {
        ++q;
        space(q);
        if (name(q))
            k = q;
    }
    if (!space(k) || !at(k) || !(at(k)->IsWord(QLatin1String("SELECT")) || at(k)->IsWord(QLatin1String("WITH"))))
        return s;
    PgEdit r(s);
    r.Insert(at(k)->Start, u"OVERRIDING USER VALUE ");
    return r.Finish();
}

} // namespace

QString PgRewritePass(PgPass pass, const QString& sql, QHash<QString, QString>* outNames)
{
    switch (pass) {
    case PgPass::Placeholders: return PgPlaceholdersPass(sql);
    case PgPass::FunctionsCasts: return PgFunctionsCastsPass(sql);
    case PgPass::Names: return PgNamesPass(sql, outNames);
    case PgPass::Ilike: return PgIlikePass(sql);
    case PgPass::NullsOrder: return PgNullsOrderPass(sql);
    case PgPass::Sums: return PgSumsPass(sql);
    case PgPass::InsertSelect: return PgInsertSelectPass(sql);
    }
    return sql;
}

namespace {

// Whether the pass can change the statement at all: without the text it looks for (in a word
// or not) it gives the statement back as it is, so the rewrite does not read it again.
bool PgPassApplies(PgPass pass, const QString& s, bool names)
{
    const auto has = [&s](const char* text) { return s.contains(QLatin1String(text), Qt::CaseInsensitive); };
    switch (pass) {
    case PgPass::Placeholders: return s.contains(QLatin1Char('?'));
    case PgPass::FunctionsCasts: return has("round") || has("cast");
    case PgPass::Names: return s.contains(QLatin1Char('"')) || s.contains(QLatin1Char('[')) || (names && has("as"));
    case PgPass::Ilike: return has("like");
    case PgPass::NullsOrder: return has("order");
    case PgPass::Sums: return has("sum");
    case PgPass::InsertSelect: return QStringView(s).trimmed().startsWith(QLatin1String("insert"), Qt::CaseInsensitive);
    }
    return true;
}

} // namespace

QString PgRewrite(const QString& translated, QHash<QString, QString>* outNames)
{
    QString s = translated;
    for (const PgPass pass : {PgPass::Placeholders, PgPass::FunctionsCasts, PgPass::Names, PgPass::Ilike,
                              PgPass::NullsOrder, PgPass::Sums, PgPass::InsertSelect})
        if (PgPassApplies(pass, s, outNames != nullptr))
            s = PgRewritePass(pass, s, outNames);
    return s;
}

QString PgFirstUnionPart(const QString& sql)
{
    int depth = 0;
    for (const SqlToken& t : SqlTokens(sql)) {
        if ((t.K == SqlToken::String || t.K == SqlToken::QuotedName) && !t.Closed)
            return {};
        if (t.Is('('))
            ++depth;
        else if (t.Is(')'))
            --depth;
        else if (depth == 0 && t.IsWord(QLatin1String("UNION")))
            return sql.left(t.Start).trimmed();
    }
    return {};
}

} // namespace engine
