/*
 * Checks how TSQLStatement inserts conditions into an existing SELECT, and how the ORDER BY
 * helpers and TFieldNames behave. The usual path is a base text, then a master table, then
 * conditions added one by one, after which GetSQL returns the combined statement and Params the
 * bound values. The master must be known before the first condition is added. Later conditions are
 * written further left, while parameter numbers follow the order of adding. The tests build
 * conditions by hand, without a search tree or a database.
 */
#include "framework/search/QueryMisc.h"
#include "framework/search/SearchConditions.h"

#include <gtest/gtest.h>

namespace {

// Name T gives component T_T and table T.DB, and all fields share one kind. The Integer default
// keeps Upper out of the expected comparisons, which text fields would bring in.
TSqlTable Table(const QString& name, const QStringList& fields, TSqlFieldKind kind = TSqlFieldKind::Integer)
{
    TSqlTable t;
    t.ComponentName = QStringLiteral("T_") + name;
    t.TableName = name + QStringLiteral(".DB");
    for (const QString& f : fields)
        t.Fields.append({f, t.TableName, kind, std::nullopt});
    return t;
}

TCondition Cond(const TSqlTable& t, const QString& field, const QString& op, const QVariant& value,
                bool negation = false, int pos = 0, bool join = false)
{
    TCondition c;
    c.Table = t;
    // The field must exist in the table, because the result of the search is dereferenced
    // directly.
    c.Field = *t.FindField(field);
    c.Operator = op;
    c.Value = value;
    c.Negation = negation;
    // Position 0 is a condition on its own. In a group of two, the record added first has 2 and
    // the last has 1, which opens the bracket in the reversed output. Join true puts OR between
    // them, false puts AND.
    c.GroupPosition = pos;
    c.Join = join;
    return c;
}

QString Build(const QString& base, const TSqlTable& master, const QList<TCondition>& conds)
{
    TSQLStatement s;
    // The order matters: AddCondition refuses a record while no master table is set.
    s.SetSQL(base);
    s.SetMasterTable(master);
    for (const TCondition& c : conds)
        s.AddCondition(c);
    return CollapseBlanks(s.GetSQL()).trimmed();
}

const TSqlTable T = Table(QStringLiteral("T"), {QStringLiteral("A"), QStringLiteral("B")});

} // namespace

TEST(SQLStatement, InsertsIntoTheRightPlace)
{
    const TCondition a = Cond(T, QStringLiteral("A"), QStringLiteral(" = "), 1);
    // Conditions go directly after the statement's own WHERE, or into a new one before GROUP BY,
    // UNION or ORDER BY. If there is a HAVING and no WHERE, they go into the HAVING. A base
    // condition with OR gets brackets because AND binds tighter: without them a row with B = 3
    // would pass whatever A is.
    const struct {
        const char* base;
        const char* expected;
    } cases[] = {
        {"SELECT A FROM T ORDER BY X", R"(SELECT A FROM T WHERE (T."A" = :VLSC1) ORDER BY X)"},
        {"SELECT A FROM T", R"(SELECT A FROM T WHERE (T."A" = :VLSC1))"},
        {"SELECT A FROM T WHERE B = 2 ORDER BY X", R"(SELECT A FROM T WHERE (T."A" = :VLSC1) AND B = 2 ORDER BY X)"},
        // A base condition with OR keeps its meaning.
        {"SELECT A FROM T WHERE B = 2 OR B = 3 ORDER BY X",
         R"(SELECT A FROM T WHERE (T."A" = :VLSC1) AND (B = 2 OR B = 3) ORDER BY X)"},
        {"SELECT A,COUNT(*) FROM T GROUP BY A", R"(SELECT A,COUNT(*) FROM T WHERE (T."A" = :VLSC1) GROUP BY A)"},
        {"SELECT A FROM T GROUP BY A HAVING COUNT(*) > 1",
         R"(SELECT A FROM T GROUP BY A HAVING (T."A" = :VLSC1) AND COUNT(*) > 1)"},
        // Keywords inside sub-selects, quoted texts and comments are not the statement's own.
        {"SELECT A FROM T WHERE A IN (SELECT B FROM U WHERE C = 1 ORDER BY B) ORDER BY A",
         R"(SELECT A FROM T WHERE (T."A" = :VLSC1) AND A IN (SELECT B FROM U WHERE C = 1 ORDER BY B) ORDER BY A)"},
        {"SELECT 'x WHERE y' AS W, \"GROUP BY\" FROM T /* ORDER BY */ ORDER BY W",
         R"(SELECT 'x WHERE y' AS W, "GROUP BY" FROM T /* ORDER BY */ WHERE (T."A" = :VLSC1) ORDER BY W)"},
        {"SELECT A FROM (SELECT A FROM T WHERE A > 0) Q", R"(SELECT A FROM (SELECT A FROM T WHERE A > 0) Q WHERE (T."A" = :VLSC1))"},
        // Conditions go into the first part of a union.
        {"SELECT A FROM T UNION ALL SELECT A FROM U WHERE A > 0 ORDER BY 1",
         R"(SELECT A FROM T WHERE (T."A" = :VLSC1) UNION ALL SELECT A FROM U WHERE A > 0 ORDER BY 1)"},
        {"SELECT A FROM T WHERE A < 9 UNION ALL SELECT A FROM U",
         R"(SELECT A FROM T WHERE (T."A" = :VLSC1) AND A < 9 UNION ALL SELECT A FROM U)"},
        // Blanks inside quotes stay.
        {"SELECT  'a  b'  FROM T", R"(SELECT 'a  b' FROM T WHERE (T."A" = :VLSC1))"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Build(QString::fromUtf8(c.base), T, {a}), QString::fromUtf8(c.expected)) << c.base;
}

TEST(SQLStatement, GroupsNegationAndReverseOrder)
{
    const TCondition a = Cond(T, QStringLiteral("A"), QStringLiteral(" = "), 1);
    const TCondition b = Cond(T, QStringLiteral("B"), QStringLiteral(" > "), 2);
    // Takes the condition by value, so a and b stay unchanged and can be used again with other
    // group settings.
    auto g = [](TCondition c, bool neg, int pos, bool join) {
        c.Negation = neg;
        c.GroupPosition = pos;
        c.Join = join;
        return c;
    };
    const QString base = QStringLiteral("SELECT A FROM T ORDER BY A");
    // The first record carries 2 and the second 1, so b opens the bracket and a closes it: (B OR
    // A) with VLSC2 before VLSC1.
    EXPECT_EQ(Build(base, T, {g(a, false, 2, true), g(b, false, 1, true)}),
              R"(SELECT A FROM T WHERE (T."B" > :VLSC2 OR T."A" = :VLSC1) ORDER BY A)");
    // Both members are negated, yet a single Not is written for the whole group and none inside
    // it.
    EXPECT_EQ(Build(base, T, {g(a, true, 2, true), g(b, true, 1, true)}),
              R"(SELECT A FROM T WHERE Not(T."B" > :VLSC2 OR T."A" = :VLSC1) ORDER BY A)");
    // A group whose opening record never comes is still closed, here by the end of the list.
    EXPECT_EQ(Build(base, T, {g(a, true, 2, false)}), R"(SELECT A FROM T WHERE Not(T."A" = :VLSC1) ORDER BY A)");
    // Last inserted stands first; a group is closed by the next record's opener.
    EXPECT_EQ(Build(base, T, {g(a, false, 2, false), g(b, false, 1, false), g(a, true, 0, false), g(b, false, 0, false)}),
              R"(SELECT A FROM T WHERE (T."B" > :VLSC4) AND Not(T."A" = :VLSC3) AND (T."B" > :VLSC2 AND T."A" = :VLSC1) ORDER BY A)");
}

TEST(SQLStatement, ReferencesAndRightSides)
{
    TSqlTable plkn = Table(QStringLiteral("PlKn"), {QStringLiteral("Popis"), QStringLiteral("Datum")},
                           TSqlFieldKind::String);
    // The key used in references is the table name without its extension, in upper case.
    EXPECT_EQ(TSQLStatement::TableKey(QStringLiteral("PlKn.DB")), QStringLiteral("PLKN"));
    EXPECT_EQ(TSQLStatement::GetFieldReference(plkn.Fields[0]), QStringLiteral(R"(PLKN."Popis")"));
    TSqlField aliased = plkn.Fields[0];
    // With alias info the reference uses the alias in place of the table key; the field name keeps
    // its case in quotes.
    aliased.Info = TFieldInfo{QStringLiteral("EM"), true};
    EXPECT_EQ(TSQLStatement::GetFieldReference(aliased), QStringLiteral(R"(EM."Popis")"));

    TSQLStatement s;
    s.SetSQL(QStringLiteral("SELECT * FROM PLKN"));
    s.SetMasterTable(plkn);
    // An empty QVariant is written as the word null in the statement, so no parameter is made and
    // the operator has to be is.
    s.AddCondition(Cond(plkn, QStringLiteral("Popis"), QStringLiteral(" is "), QVariant()));
    TCondition byColumn = Cond(plkn, QStringLiteral("Datum"), QStringLiteral(" > "), QVariant());
    // ValueField puts a column on the right side, again without a parameter. Both sides stay
    // without Upper, although the field is a String.
    byColumn.ValueField = QStringLiteral(R"(PLKN."Popis")");
    s.AddCondition(byColumn);
    TCondition text = Cond(plkn, QStringLiteral("Popis"), QStringLiteral(" like "), QStringLiteral("a%"));
    s.AddCondition(text);
    // A field with a direct alias stays in the statement although its table is not named.
    TSqlTable other = Table(QStringLiteral("Jina"), {QStringLiteral("Nazev")});
    TCondition direct = Cond(other, QStringLiteral("Nazev"), QStringLiteral(" = "), 5);
    // The flag true marks the field as reachable in the outer statement under alias J. Without it
    // this foreign table would be linked through a sub-select.
    direct.Field->Info = TFieldInfo{QStringLiteral("J"), true};
    s.AddCondition(direct);
    EXPECT_EQ(CollapseBlanks(s.GetSQL()).trimmed(),
              R"(SELECT * FROM PLKN WHERE (J."Nazev" = :VLSC2) AND (Upper(PLKN."Popis") like Upper(:VLSC1)) AND )"
              R"((PLKN."Datum" > PLKN."Popis") AND (PLKN."Popis" is null))");
    // Numbers are given to bound values alone: the like condition is the third record but the
    // first with a value, so it gets VLSC1.
    EXPECT_EQ(s.Params(), (QList<TSqlParam>{{"VLSC1", QStringLiteral("a%")}, {"VLSC2", 5}}));
}

TEST(SQLStatement, DetailTablesGoToSubSelects)
{
    TSqlTable kniha = Table(QStringLiteral("Kniha"), {QStringLiteral("Doklad"), QStringLiteral("Cena")});
    // Doklad comes first because a sub-select reads the detail table's first field. For Poznamky,
    // which has no master link, that field is Cislo.
    TSqlTable uhr = Table(QStringLiteral("MoUhr"), {QStringLiteral("Doklad"), QStringLiteral("Indx")}, TSqlFieldKind::String);
    uhr.MasterFields = QStringLiteral("Doklad");
    uhr.MasterTableName = kniha.TableName;
    TSqlTable poz = Table(QStringLiteral("Poznamky"), {QStringLiteral("Cislo"), QStringLiteral("Text")}, TSqlFieldKind::String);

    const QString base = QStringLiteral("SELECT * FROM KNIHA ORDER BY KNIHA.DOKLAD");
    // The link takes its master column from MasterFields, and the sub-select holds the complete
    // condition, Upper included.
    EXPECT_EQ(Build(base, kniha, {Cond(uhr, QStringLiteral("Indx"), QStringLiteral(" like "), QStringLiteral("001"))}),
              R"(SELECT * FROM KNIHA WHERE KNIHA."Doklad" IN (SELECT "Doklad" FROM MOUHR WHERE )"
              R"((Upper(MOUHR."Indx") like Upper(:VLSC1))) ORDER BY KNIHA.DOKLAD)");
    // A direct condition, two conditions on one detail table and one on a table without a
    // master link (linked by the master's first field).
    EXPECT_EQ(Build(base, kniha,
                    {Cond(uhr, QStringLiteral("Indx"), QStringLiteral(" like "), QStringLiteral("001")),
                     Cond(kniha, QStringLiteral("Cena"), QStringLiteral(" > "), 100),
                     Cond(uhr, QStringLiteral("Indx"), QStringLiteral(" <> "), QStringLiteral("002"), true),
                     Cond(poz, QStringLiteral("Text"), QStringLiteral(" like "), QStringLiteral("x%"))}),
              R"(SELECT * FROM KNIHA WHERE (KNIHA."Cena" > :VLSC2) AND KNIHA."Doklad" IN (SELECT "Doklad" FROM MOUHR WHERE )"
              R"(Not(Upper(MOUHR."Indx") <> Upper(:VLSC3)) AND (Upper(MOUHR."Indx") like Upper(:VLSC1))) AND )"
              R"(KNIHA."Doklad" IN (SELECT "Cislo" FROM POZNAMKY WHERE (Upper(POZNAMKY."Text") like Upper(:VLSC4))) )"
              R"(ORDER BY KNIHA.DOKLAD)");
    // With its own WHERE the sub-select is joined by AND.
    EXPECT_EQ(Build(QStringLiteral("SELECT * FROM KNIHA WHERE KNIHA.CENA > 0"), kniha,
                    {Cond(uhr, QStringLiteral("Indx"), QStringLiteral(" like "), QStringLiteral("001"))}),
              R"(SELECT * FROM KNIHA WHERE KNIHA.CENA > 0 AND KNIHA."Doklad" IN (SELECT "Doklad" FROM MOUHR WHERE )"
              R"((Upper(MOUHR."Indx") like Upper(:VLSC1))))");
}

// A master under an alias: its own fields and the detail links name the alias; a detail table
// the statement joins (for a count) still goes to a sub-select when its fields say not direct.
TEST(SQLStatement, AliasedMasterAndJoinedDetailTable)
{
    TSqlTable im = Table(QStringLiteral("IMPohyb"), {QStringLiteral("CisDokl"), QStringLiteral("Castka")});
    TSqlTable uhr = Table(QStringLiteral("IMUhrada"), {QStringLiteral("Doklad"), QStringLiteral("Indx")}, TSqlFieldKind::String);
    // Of several linked fields the first one makes the link: CisDokl is used and Banka does not
    // appear.
    uhr.MasterFields = QStringLiteral("CisDokl;Banka");
    uhr.MasterTableName = im.TableName;
    // The flag false says the fields are not reachable in the outer statement, so the join already
    // present does not keep the condition there.
    for (TSqlField& f : uhr.Fields) f.Info = TFieldInfo{QStringLiteral("IMUHRADA"), false};
    TSQLStatement s;
    s.SetSQL(QStringLiteral("SELECT P.CisDokl, COUNT(U.Indx) FROM IMPohyb P LEFT OUTER JOIN IMUhrada U ON (U.Doklad = P.CisDokl) "
                            "GROUP BY P.CisDokl"));
    // From here on the master's columns are written with P, both in its own condition and on the
    // left of IN. Using IMPOHYB would name a table that the statement knows under its alias alone.
    s.SetMasterTable(im, QStringLiteral("P"));
    s.AddCondition(Cond(im, QStringLiteral("Castka"), QStringLiteral(" > "), 100));
    s.AddCondition(Cond(uhr, QStringLiteral("Indx"), QStringLiteral(" = "), QStringLiteral("042")));
    EXPECT_EQ(CollapseBlanks(s.GetSQL()).trimmed(),
              R"(SELECT P.CisDokl, COUNT(U.Indx) FROM IMPohyb P LEFT OUTER JOIN IMUhrada U ON (U.Doklad = P.CisDokl) )"
              R"(WHERE (P."Castka" > :VLSC1) AND P."CisDokl" IN (SELECT "Doklad" FROM IMUHRADA WHERE )"
              R"((Upper(IMUHRADA."Indx") = Upper(:VLSC2))) GROUP BY P.CisDokl)");
}

TEST(SQLStatement, RejectsIncompleteRecords)
{
    TSQLStatement s;
    s.SetSQL(QStringLiteral("SELECT A FROM T"));
    // Returns the error text, or an empty string if the record was accepted, so that both outcomes
    // can be compared in one line.
    auto message = [&](const TCondition& c) {
        try {
            s.AddCondition(c);
        } catch (const ESearchError& e) {
            return e.Message();
        }
        return QString();
    };
    const TCondition a = Cond(T, QStringLiteral("A"), QStringLiteral(" = "), 1);
    // The record itself is complete; it is refused because SetMasterTable has not been called yet.
    EXPECT_EQ(message(a), QStringLiteral("Není zadána MASTER tabulka (ftblMainTable)"));
    s.SetMasterTable(T);
    TCondition noTable = a;
    noTable.Table = {};
    EXPECT_EQ(message(noTable), QStringLiteral("Není zadána tabulka podmínky (tblTable)"));
    TCondition noOp = a;
    noOp.Operator.clear();
    EXPECT_EQ(message(noOp), QStringLiteral("Není zadáno znaménko (sgSign)"));
    TCondition noField = a;
    noField.Field.reset();
    // A missing field is no error: the record is accepted in silence and adds nothing.
    EXPECT_EQ(message(noField), QString());
    // None of the refused records may leave a part behind, so the text still equals the base.
    EXPECT_EQ(CollapseBlanks(s.GetSQL()).trimmed(), QStringLiteral("SELECT A FROM T"));
}

TEST(SQLOrderBy, ReplaceAndRestore)
{
    TSQLOrderBy o;
    o.SetSQL(QStringLiteral("SELECT A FROM T ORDER BY A,B"));
    // Replace swaps the whole sort list, and Restore brings back the list from the last SetSQL.
    o.Replace(QStringLiteral("B DESC"));
    EXPECT_EQ(o.GetSQL(), QStringLiteral("SELECT A FROM T ORDER BY B DESC"));
    o.Restore();
    EXPECT_EQ(o.GetSQL(), QStringLiteral("SELECT A FROM T ORDER BY A,B"));
    o.SetSQL(QStringLiteral("SELECT A FROM T"));
    // Without an ORDER BY in the text, Replace adds one at the end.
    o.Replace(QStringLiteral("A"));
    EXPECT_EQ(o.GetSQL(), QStringLiteral("SELECT A FROM T ORDER BY A"));
}

TEST(SetOrderField, SortSequences)
{
    QString sql = QStringLiteral("SELECT * FROM T ORDER BY B,C,D");
    // Every step starts from the result of the one before. A known column moves to the front, a
    // column already in front changes nothing, and an unknown one such as E is put before the
    // rest. The name is written in upper case, so c gives C,B,D.
    const struct {
        const char* column;
        const char* list;
    } steps[] = {
        {"c", "C,B,D"}, {"D", "D,C,B"}, {"D", "D,C,B"}, {"B", "B,D,C"}, {"E", "E,B,D,C"}, {"C", "C,E,B,D"},
    };
    for (const auto& s : steps) {
        sql = SetOrderField(sql, QString::fromUtf8(s.column));
        EXPECT_EQ(sql, QStringLiteral("SELECT * FROM T ORDER BY ") + QString::fromUtf8(s.list)) << s.column;
    }
    // With no sort list yet, a new ORDER BY is appended, here with a turned into A.
    EXPECT_EQ(SetOrderField(QStringLiteral("SELECT * FROM T"), QStringLiteral("a")),
              QStringLiteral("SELECT * FROM T ORDER BY A"));
    // Entries are whole names; a moved entry keeps its direction.
    EXPECT_EQ(SetOrderField(QStringLiteral("SELECT * FROM T ORDER BY K.DATUM DESC,K.DAT"), QStringLiteral("K.DAT")),
              QStringLiteral("SELECT * FROM T ORDER BY K.DAT,K.DATUM DESC"));
    // C brings its DESC along to the front, while B, which had no direction, gets none.
    EXPECT_EQ(SetOrderField(QStringLiteral("SELECT * FROM T ORDER BY B,C DESC"), QStringLiteral("C")),
              QStringLiteral("SELECT * FROM T ORDER BY C DESC,B"));
    // An ORDER BY of a sub-select is not the statement's.
    EXPECT_EQ(SetOrderField(QStringLiteral("SELECT * FROM T WHERE A IN (SELECT A FROM U ORDER BY A)"), QStringLiteral("B")),
              QStringLiteral("SELECT * FROM T WHERE A IN (SELECT A FROM U ORDER BY A) ORDER BY B"));
}

TEST(FieldNames, Walk)
{
    TFieldNames n;
    n.SetText(QString());
    // An empty text has no names at all, so the walk is finished before it starts.
    EXPECT_TRUE(n.Eof());
    n.SetText(QStringLiteral("Indx;Datum"));
    EXPECT_EQ(n.Count(), 2);
    QStringList seen;
    // First puts the walk at index 0, and Eof becomes true after the last name. Names are
    // separated by semicolons, so Indx;Datum gives 0:Indx and 1:Datum.
    for (n.First(); !n.Eof(); n.Next())
        seen << QStringLiteral("%1:%2").arg(n.Index()).arg(n.Current());
    EXPECT_EQ(seen, (QStringList{"0:Indx", "1:Datum"}));
}
