// The server's rewrite of a translated statement: each pass on its own, then all in order.
#include <gtest/gtest.h>
#include "platform/engine/PgRewrite.h"
#include <QStringList>

using namespace engine;

namespace {

// Table-driven checks that feed SQL text to the rewrite functions and compare the result character
// by character. A row picks a single pass or the full rewrite, and the loop in the first test
// turns that choice into a call to PgRewritePass or PgRewrite. Both calls also fill a hash of
// alias spellings, which RewriteNames flattens to one string so that a row can state it as a
// literal. The second test uses plain input and output pairs for PgFirstUnionPart, which collects
// no names.
struct RewriteCase {
    // Must match a key of the passes table exactly; an empty string selects the full rewrite. A
    // misspelled key does not stop the test, since QHash::value then returns a default-constructed
    // PgPass and the row runs with that.
    const char* Pass;
    const char* In;
    const char* Out;
    // Compared for every row, so leaving it out asserts that no alias was collected.
    const char* Names = ""; // lower=Spelling, sorted, for the Names pass and the whole rewrite
};

// Joins the entries as key=value pairs with commas, so an empty hash gives an empty string, which
// matches the default of Names.
QString RewriteNames(const QHash<QString, QString>& names)
{
    QStringList out;
    for (auto it = names.cbegin(); it != names.cend(); ++it)
        out << it.key() + '=' + it.value();
    // QHash iterates in no fixed order; without the sort, a row with two aliases such as
    // cislo=Cislo,name=Name could fail at random.
    out.sort();
    return out.join(',');
}

} // namespace

TEST(PgRewrite, EachPassAndTheWholeRewrite)
{
    // Maps the labels used in the rows to passes; a new pass needs an entry here before a row can
    // name it.
    const QHash<QString, PgPass> passes = {
        {"Placeholders", PgPass::Placeholders}, {"FunctionsCasts", PgPass::FunctionsCasts}, {"Names", PgPass::Names},
        {"Ilike", PgPass::Ilike}, {"NullsOrder", PgPass::NullsOrder}, {"Sums", PgPass::Sums},
        {"InsertSelect", PgPass::InsertSelect}};
    // Expected text keeps the spacing of the input: ROUND(x, 2) splits at its outer comma and the
    // second argument keeps its leading space, giving (( 2))::integer, while the comma inside f(x,
    // y) does not split. INTEGER casts expect trunc before ::bigint because PostgreSQL rounds when
    // casting numeric to bigint, so 2.7 would become 3 instead of 2. PostgreSQL sorts nulls as
    // larger than other values, so the NULLS clauses reverse its default. Quoted text, comments
    // and longer words such as ROUNDED must come through unchanged.
    const RewriteCase cases[] = {
        {"Placeholders", "WHERE a = ?1 AND b = ?12 OR c = ?", "WHERE a = $1 AND b = $12 OR c = ?"},
        {"Placeholders", "WHERE t = '?1' -- ?2\n AND \"?3\" = [?4] /* ?5 */ AND d = ?1", "WHERE t = '?1' -- ?2\n AND \"?3\" = [?4] /* ?5 */ AND d = $1"},

        {"FunctionsCasts", "SELECT ROUND(x, 2), round (a*b) FROM t",
         "SELECT (round(((x)::text)::numeric, (( 2))::integer)::double precision), (round(((a*b)::text)::numeric)::double precision) FROM t"},
        {"FunctionsCasts", "SELECT ROUND(f(x, y), 1)", "SELECT (round(((f(x, y))::text)::numeric, (( 1))::integer)::double precision)"},
        {"FunctionsCasts", "SELECT CAST(x AS INTEGER), cast(y as int)", "SELECT (trunc(((x )::text)::numeric)::bigint), (trunc(((y )::text)::numeric)::bigint)"},
        {"FunctionsCasts", "SELECT CAST(y AS REAL), CAST(y AS FLOAT), CAST(z AS DOUBLE), CAST(z AS DOUBLE PRECISION)",
         "SELECT CAST(y AS double precision), CAST(y AS double precision), CAST(z AS double precision), CAST(z AS DOUBLE PRECISION)"},
        {"FunctionsCasts", "SELECT CAST(n AS CHAR), CAST(n AS CHAR(5)), CAST(d AS DATE)", "SELECT CAST(n AS text), CAST(n AS CHAR(5)), CAST(d AS DATE)"},
        {"FunctionsCasts", "SELECT CAST(ROUND(x) AS INT)",
         "SELECT (trunc((((round(((x)::text)::numeric)::double precision) )::text)::numeric)::bigint)"},
        {"FunctionsCasts", "SELECT CAST((SELECT a AS b FROM t) AS INTEGER)", "SELECT (trunc((((SELECT a AS b FROM t) )::text)::numeric)::bigint)"},
        {"FunctionsCasts", "SELECT 'ROUND(1)', \"CAST(x AS INTEGER)\", [round(2)] -- ROUND(3)\n, ROUNDED(4) /* CAST(x AS INT) */",
         "SELECT 'ROUND(1)', \"CAST(x AS INTEGER)\", [round(2)] -- ROUND(3)\n, ROUNDED(4) /* CAST(x AS INT) */"},

        {"Names", "SELECT \"Indx\" AS \"Cislo\", Jmeno AS Name, [Obec] FROM \"Lide\"",
         "SELECT \"indx\" AS \"cislo\", Jmeno AS Name, \"obec\" FROM \"lide\"", "cislo=Cislo,name=Name"},
        {"Names", "SELECT \"A\"\"b\" AS x, 'It''s \"Q\"' AS -- c\n Popis", "SELECT \"a\"\"b\" AS x, 'It''s \"Q\"' AS -- c\n Popis",
         "popis=Popis,x=x"},

        {"Ilike", "WHERE a LIKE 'x%' AND b NOT like $1 AND c = 'LIKE' AND \"like\" = 1 AND Unlikely = 2",
         "WHERE a ILIKE 'x%' AND b NOT ILIKE $1 AND c = 'LIKE' AND \"like\" = 1 AND Unlikely = 2"},

        {"NullsOrder", "SELECT a FROM t ORDER BY a, b DESC", "SELECT a FROM t ORDER BY a NULLS FIRST, b DESC NULLS LAST"},
        {"NullsOrder", "SELECT a FROM t ORDER BY a NULLS LAST, f(x, y) LIMIT 5", "SELECT a FROM t ORDER BY a NULLS LAST, f(x, y) NULLS FIRST LIMIT 5"},
        {"NullsOrder", "SELECT * FROM (SELECT a FROM t ORDER BY a) s ORDER BY 1 DESC -- last",
         "SELECT * FROM (SELECT a FROM t ORDER BY a NULLS FIRST) s ORDER BY 1 DESC NULLS LAST -- last"},
        {"NullsOrder", "SELECT a FROM t UNION SELECT b FROM u ORDER BY \"a\";", "SELECT a FROM t UNION SELECT b FROM u ORDER BY \"a\" NULLS FIRST;"},
        {"NullsOrder", "SELECT ROW_NUMBER() OVER (ORDER BY a ROWS UNBOUNDED PRECEDING) FROM t",
         "SELECT ROW_NUMBER() OVER (ORDER BY a NULLS FIRST ROWS UNBOUNDED PRECEDING) FROM t"},
        {"NullsOrder", "SELECT 'ORDER BY a' FROM t /* ORDER BY b */ GROUP BY c", "SELECT 'ORDER BY a' FROM t /* ORDER BY b */ GROUP BY c"},

        {"Sums", "SELECT SUM(x)/3, sum (y), t.sum(z), \"sum\"(w), 'SUM(v)', sum, Suma(u) FROM t",
         "SELECT _vl.sum(x)/3, _vl.sum (y), t.sum(z), \"sum\"(w), 'SUM(v)', sum, Suma(u) FROM t"},

        {"InsertSelect", "INSERT INTO \"temp\".\"transfer\" SELECT * FROM lide",
         "INSERT INTO \"temp\".\"transfer\" OVERRIDING USER VALUE SELECT * FROM lide"},
        {"InsertSelect", " insert into kopie WITH x AS (SELECT 1) SELECT * FROM x",
         " insert into kopie OVERRIDING USER VALUE WITH x AS (SELECT 1) SELECT * FROM x"},
        {"InsertSelect", "INSERT INTO t (a, b) SELECT a, b FROM s", "INSERT INTO t (a, b) SELECT a, b FROM s"},
        {"InsertSelect", "INSERT INTO t VALUES (1)", "INSERT INTO t VALUES (1)"},
        {"InsertSelect", "SELECT 'INSERT INTO t SELECT 1'", "SELECT 'INSERT INTO t SELECT 1'"},

        {"", "SELECT \"Jmeno\" AS \"Name\", SUM(ROUND(Castka, 2)) FROM \"Platby\" WHERE Popis LIKE ?1 GROUP BY \"Jmeno\" ORDER BY 2 DESC",
         "SELECT \"jmeno\" AS \"name\", _vl.sum((round(((Castka)::text)::numeric, (( 2))::integer)::double precision)) FROM \"platby\""
         " WHERE Popis ILIKE $1 GROUP BY \"jmeno\" ORDER BY 2 DESC NULLS LAST",
         "name=Name"},
        {"", "INSERT INTO \"Temp\".\"Kopie\" SELECT CAST(a AS INTEGER) AS \"A\" FROM \"Lide\" ORDER BY a",
         "INSERT INTO \"temp\".\"kopie\" OVERRIDING USER VALUE SELECT (trunc(((a )::text)::numeric)::bigint) AS \"a\" FROM \"lide\""
         " ORDER BY a NULLS FIRST",
         "a=A"},
        {"", "SELECT 'a LIKE b ORDER BY c', \"x\"\"y\" FROM t -- SUM(x) LIKE ?1", "SELECT 'a LIKE b ORDER BY c', \"x\"\"y\" FROM t -- SUM(x) LIKE ?1"},
    };
    for (const RewriteCase& c : cases) {
        // Declared inside the loop so that aliases from one row cannot show up in the next row's
        // comparison.
        QHash<QString, QString> names;
        const QString in = QString::fromUtf8(c.In);
        // Tests the first character of Pass, which is the terminating zero for an empty string.
        const QString out = *c.Pass ? PgRewritePass(passes.value(c.Pass), in, &names) : PgRewrite(in, &names);
        EXPECT_EQ(out, QString::fromUtf8(c.Out)) << c.Pass << ": " << c.In;
        // Keys are lowercase and values keep the alias as written: AS "Cislo" gives cislo=Cislo
        // although the SQL now says "cislo". The type after AS in a CAST is not an alias, so the
        // full rewrite of CAST(a AS INTEGER) AS "A" yields just a=A.
        EXPECT_EQ(RewriteNames(names), QString::fromUtf8(c.Names)) << c.Pass << ": " << c.In;
    }
}

TEST(PgRewrite, FirstUnionPart)
{
    // The expected part ends before the first UNION outside parentheses and quotes, in either
    // letter case, with the spaces before it dropped. An empty result means there is no such
    // UNION, as when it sits in a subquery, is part of the word Unions or follows a quote that
    // never closes.
    const std::pair<const char*, const char*> cases[] = {
        {"SELECT a FROM t UNION ALL SELECT b FROM u", "SELECT a FROM t"},
        {"SELECT a FROM t  union SELECT b FROM u UNION SELECT c FROM v", "SELECT a FROM t"},
        {"SELECT (SELECT 1 UNION SELECT 2) AS x FROM t", ""},
        {"SELECT 'UNION', \"union\", Unions FROM t", ""},
        {"SELECT 'open UNION SELECT 1", ""},
    };
    // QString compares null and empty strings as equal, so these rows do not tell which of the two
    // comes back.
    for (const auto& [in, out] : cases)
        EXPECT_EQ(PgFirstUnionPart(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}
