/*
 * Builds filters as trees of search conditions, runs them through the adaptor against the
 * fixture's tables, and checks the rows that a TFilterQuery then returns. A test calls Base()
 * first, which gives the query its condition master and the statement that filtering starts from,
 * then fills Sc and calls Adaptor.Execute(). Changes to Sc reach the query only through that call.
 * The later tests turn to the query itself: its sort order, parameters, key fields and temporary
 * ordering, and the splitting of long statements into lines.
 */
#include "Fixture.h"
#include "framework/Search.h"
#include "framework/u_TFilterQuery.h"
#include "platform/data/DbExceptions.h"

namespace {

// Q gets Module as its owner, like the tables of the fixture, and no test deletes it. Sc and
// Adaptor are members, so each test starts with an empty set of conditions.
class FilterQueryTest : public FilterFixture {
protected:
    TFilterQuery* Q = nullptr;
    TSearchConditions Sc;
    TSearchCondSQLAdaptor Adaptor;

    void SetUp() override
    {
        FilterFixture::SetUp();
        Q = new TFilterQuery(&Module, "Q_Read");
        Q->SetEngine(&Eng);
        Q->SetDatabaseName("data");
        Adaptor.FilterQuery = Q;
        Adaptor.SetSearchConditions(&Sc);
        // Conditions refer to tables only by object, table and field name, so the adaptor is given
        // the owner of the table objects here.
        BindOwnerTables(Adaptor, &Module);
        Sc.SetActive(true);
        // Conditions put straight into the root list must all hold for a row to stay.
        Sc.RootList().Conjunction = true;
    }
    // StoreBaseSQL() follows SetSQL() so that the new text becomes the base the filter is added
    // to. A test may call this again in the middle to change to another statement, as the sort
    // test does.
    void Base(TTable* master, const QString& sql)
    {
        Q->SetConditionMaster(master);
        Q->SetSQL(sql);
        Q->StoreBaseSQL();
        Q->ReopenWithSQL();
    }
    // The name is usually new to the list and the result is used unchecked, so GetCondition() has
    // to create a missing entry. The value is passed as text for dates and numbers too, and the
    // column to compare goes into FieldB.
    TSearchCondition* Cond(TSearchElementList& list, const QString& name, TTable* t, const QString& field,
                           int op, const QString& value)
    {
        TSearchCondition* c = list.GetCondition(name);
        c->Active = true;
        c->Operator = op;
        c->Value = value;
        c->FieldB = {t->objectName(), t->TableName(), field};
        return c;
    }
};

// Operator 4 is "at least" and 5 "at most", so both end days belong to the interval: MO-050002 is
// dated 1.5.2005 and MO-050003 31.5.2005. MO-040001 of 15.5.2004 would fall between the bounds if
// they were compared as text, so its absence shows that real dates are compared.
TEST_F(FilterQueryTest, DateIntervalAcrossMonthsAndYears)
{
    Base(Kniha, "SELECT Doklad, Datum FROM Kniha ORDER BY Doklad");
    TSearchElementList* in = Sc.RootList().GetList("QueryPanel_date");
    in->Active = true;
    in->Conjunction = true;
    Cond(*in, "FROM", Kniha, "Datum", 4, "01.05.2005");
    Cond(*in, "TO", Kniha, "Datum", 5, "31.05.2005");
    Adaptor.Execute();
    EXPECT_EQ(Column(*Q, "Doklad"), "MO-050002,MO-050003");

    // Negated, the same interval keeps the other three.
    in->Negation = true;
    Adaptor.Execute();
    EXPECT_EQ(Column(*Q, "Doklad"), "MO-040001,MO-050001,MO-050004");

    // Switched off: the base statement's rows.
    Sc.SetActive(false);
    Adaptor.Execute();
    EXPECT_EQ(Q->RecordCount(), 5);
}

TEST_F(FilterQueryTest, AgeIntervalAtTheWorkingDate)
{
    Base(Lide, "SELECT Indx FROM Lide ORDER BY Indx");
    // SYSDATE in a condition value stands for this date, so the expected ages do not depend on the
    // day the test runs.
    Adaptor.BaseDateTime = QDate(2004, 3, 15);
    TSearchElementList* age = Sc.RootList().GetList("QueryPanel_age");
    age->Active = true;
    age->Conjunction = true;
    // The number counts years back from the working date: 18 gives 15.3.1986 and 27 gives
    // 15.3.1977. The lower age sets the latest birth date, so FROM uses operator 5 (at most) and
    // TO uses operator 2 (strictly after).
    Cond(*age, "FROM", Lide, "Narozen", 5, "AddMonths(SYSDATE,18)");
    Cond(*age, "TO", Lide, "Narozen", 2, "AddMonths(SYSDATE,27)");
    Adaptor.Execute();
    // 15.3.1986 is 18 that day, 16.3.1986 only 17; 16.3.1977 is 26, 15.3.1977 already 27;
    // 1.6.1980 is 23, 1.1.1990 is 14.
    EXPECT_EQ(Column(*Q, "Indx"), "001,003,006,007,008");
}

// The expected order is the Czech one without regard to case: Č follows every C, and Ch follows
// every H, so Chalupa comes after Hora. Matching ignores case but not the accents, which is why
// "ČERMÁK*" finds čermáková and leaves out Cermak.
TEST_F(FilterQueryTest, CzechTextMatchAndOrder)
{
    Base(Lide, "SELECT Indx, Jmeno FROM Lide ORDER BY Jmeno");
    EXPECT_EQ(Column(*Q, "Jmeno"), "Adam,Cermak,Čermák,čermáková,Hora,Chalupa,nosek,Novák");
    Cond(Sc.RootList(), "QueryPanel_text", Lide, "Jmeno", 0, "ČERMÁK*");
    Adaptor.Execute();
    EXPECT_EQ(Column(*Q, "Jmeno"), "Čermák,čermáková");
    // The incremental search follows the same order and letter rule.
    Sc.Clear();
    // Running the empty set brings all eight rows back, which the searches below need.
    Adaptor.Execute();
    Q->SearchFieldName = "Jmeno";
    EXPECT_TRUE(SearchInQuery(*Q, "čerm"));
    EXPECT_EQ(Q->FieldByName("Jmeno").AsString(), "Čermák");
    // Two names start with these letters; the search stops at the first in the query's order,
    // nosek before Novák.
    EXPECT_TRUE(SearchInQuery(*Q, "NO"));
    EXPECT_EQ(Q->FieldByName("Jmeno").AsString(), "nosek");
    EXPECT_TRUE(SearchInQuery(*Q, "nov"));
    EXPECT_EQ(Q->FieldByName("Jmeno").AsString(), "Novák");
    EXPECT_TRUE(SearchInQuery(*Q, "ch"));
    EXPECT_EQ(Q->FieldByName("Jmeno").AsString(), "Chalupa");
    EXPECT_FALSE(SearchInQuery(*Q, "zz"));
    EXPECT_EQ(Q->FieldByName("Jmeno").AsString(), "Novák");
    // without a match: the last row before the value, the first row when none lies before
    const QList<std::pair<const char*, const char*>> near = {{"Hn", "čermáková"}, {"Hz", "Hora"}, {"ca", "Adam"},
                                                             {"Cz", "Cermak"}, {"Aa", "Adam"}, {"np", "Novák"}};
    // "Hn" lies before Hora, so the row before it is čermáková. "Hz" still lies before Chalupa
    // because Ch counts as a letter of its own, and "Cz" lies before both names with Č. Nothing
    // precedes "Aa", so the first row is taken.
    for (const auto& [typed, row] : near) {
        EXPECT_FALSE(SearchInQuery(*Q, QString::fromUtf8(typed))) << typed;
        EXPECT_EQ(Q->FieldByName("Jmeno").AsString(), QString::fromUtf8(row)) << typed;
    }
}

TEST_F(FilterQueryTest, BlankValueMatchesNullAndEmptyText)
{
    Base(Kniha, "SELECT Doklad FROM Kniha ORDER BY Doklad");
    // The fixture never sets Popis of MO-050003, so it is null, while MO-050004 gets an empty text
    // here. A blank condition value has to find both.
    Kniha->Locate("Doklad", "MO-050004");
    Kniha->Edit();
    Kniha->FieldByName("Popis").SetAsString("");
    Kniha->Post();
    Cond(Sc.RootList(), "QueryPanel_text", Kniha, "Popis", 0, "");
    Adaptor.Execute();
    EXPECT_EQ(Column(*Q, "Doklad"), "MO-050003,MO-050004");
}

TEST_F(FilterQueryTest, ValuesNeverChangeTheStatement)
{
    Base(Kniha, "SELECT Doklad FROM Kniha ORDER BY Doklad");
    TSearchCondition* c = Cond(Sc.RootList(), "QueryPanel_text", Kniha, "Popis", 0, "");
    // Each value has to be compared as plain text, and no Popis holds such a text. Read as SQL
    // they would bring rows back: "1"="1" is true everywhere, and POPIS compared with itself is
    // true for each row that has a description.
    for (const char* v : {"x\") OR (\"1\"=\"1", "x' OR '1'='1", "POPIS", "\"Popis\"", "Let%') OR 1=1 --"}) {
        c->Value = QString::fromUtf8(v);
        Adaptor.Execute();
        EXPECT_EQ(Q->RecordCount(), 0) << v;
    }
    // A number that is no number is refused before anything runs.
    Cond(Sc.RootList(), "QueryPanel_n", Kniha, "Pocet", 0, "1 OR 1=1");
    // The text condition is switched off so that the number alone decides. The pointer is used
    // after a second condition has joined the list, so the list must not move its entries.
    c->Active = false;
    EXPECT_THROW(Adaptor.Execute(), ESearchError);
}

// SortBy() moves the chosen column to the front and leaves the others in their order: B,C,D
// becomes C,B,D and then D,C,B. The column name may be given in either case, and choosing the
// leading column again changes nothing.
TEST_F(FilterQueryTest, SortOrderSequencesSurviveAFilterRun)
{
    Base(Kniha, "SELECT Doklad, B, C, D FROM Kniha ORDER BY B, C, D");
    EXPECT_EQ(Q->CurrentSQL(), " SELECT DOKLAD,B,C,D FROM KNIHA ORDER BY B,C,D");
    Q->SortBy("C");
    EXPECT_TRUE(Q->CurrentSQL().endsWith("ORDER BY C,B,D"));
    Q->SortBy("d");
    EXPECT_TRUE(Q->CurrentSQL().endsWith("ORDER BY D,C,B"));
    // The base statement has to take over the new order as well, since a filter run starts from it
    // and would otherwise fall back to B,C,D.
    EXPECT_TRUE(Q->BaseSQL().endsWith("ORDER BY D,C,B"));
    EXPECT_EQ(Column(*Q, "Doklad"), "MO-050003,MO-040001,MO-050002,MO-050001,MO-050004");
    Q->SortBy("D");
    EXPECT_TRUE(Q->CurrentSQL().endsWith("ORDER BY D,C,B"));

    Cond(Sc.RootList(), "QueryPanel_text", Kniha, "Popis", 0, "let*");
    Adaptor.Execute();
    EXPECT_TRUE(Q->CurrentSQL().endsWith("ORDER BY D,C,B "));
    // All three rows start with "Let". MO-040001 and MO-050002 share D = 2 and are ordered by C (2
    // before 3); MO-050001 has D = 3 and comes last.
    EXPECT_EQ(Column(*Q, "Doklad"), "MO-040001,MO-050002,MO-050001");
    Q->SortBy("B");
    EXPECT_TRUE(Q->CurrentSQL().contains("WHERE"));
    EXPECT_TRUE(Q->CurrentSQL().endsWith("ORDER BY B,D,C"));
    EXPECT_EQ(Column(*Q, "Doklad"), "MO-050002,MO-040001,MO-050001");

    // A statement without ORDER BY gets one.
    Base(Kniha, "SELECT Doklad FROM Kniha");
    Q->SortBy("Pocet");
    EXPECT_TRUE(Q->CurrentSQL().endsWith(" ORDER BY POCET"));

    // Keywords and names go upper case; a literal of the base statement and a name given
    // after AS keep their case.
    Base(Kniha, "select Doklad as Cislo_dokladu from Kniha where Popis <> 'Vlek' and Popis <> 'It''s' order by Doklad");
    EXPECT_TRUE(Q->BaseSQL().contains("SELECT DOKLAD AS Cislo_dokladu FROM KNIHA WHERE POPIS <> 'Vlek' AND POPIS <> 'It''s' ORDER BY DOKLAD"))
        << Q->BaseSQL().toStdString();
    EXPECT_EQ(Q->Fields(0)->FieldName(), "Cislo_dokladu");
    // MO-050003 is missing because its Popis is null, and a comparison with null is not true even
    // for <>.
    EXPECT_EQ(Column(*Q, "Cislo_dokladu"), "MO-040001,MO-050001,MO-050002");
}

TEST_F(FilterQueryTest, ParametersOfTheBaseStatementAreKept)
{
    // Base() cannot be used here: the parameter needs its value after SetSQL() and before
    // ReopenWithSQL() runs the statement.
    Q->SetConditionMaster(Kniha);
    Q->SetSQL("SELECT Doklad FROM Kniha WHERE Datum >= :Od ORDER BY Doklad");
    Q->StoreBaseSQL();
    Q->ParamByName("Od").Value = QDate(2005, 5, 1);
    Q->ReopenWithSQL();
    EXPECT_EQ(Q->RecordCount(), 3);
    Cond(Sc.RootList(), "QueryPanel_n", Kniha, "Pocet", 4, "3");
    Adaptor.Execute();
    // The parameter leaves the three documents from 1.5.2005 on, and the filter keeps those with
    // Pocet of at least 3, so both limits apply together.
    EXPECT_EQ(Column(*Q, "Doklad"), "MO-050003,MO-050004");
    EXPECT_EQ(Q->ParamByName("Od").Value.toDate(), QDate(2005, 5, 1));
}

TEST_F(FilterQueryTest, KeyFieldsAndOrderReplacement)
{
    // The key is made of the first IndFieldCount columns of the query, joined by semicolons.
    // Without a statement there are no columns to take, so the call throws.
    Q->IndFieldCount = 2;
    EXPECT_THROW(Q->strIndFieldNames(), EDatabaseError);
    Base(Kniha, "SELECT Doklad, Pocet, Popis FROM Kniha ORDER BY Doklad");
    EXPECT_EQ(Q->strIndFieldNames(), "Doklad;Pocet");
    EXPECT_EQ(Q->strIndFieldValues(), "MO-040001;5");

    // MO-040001 has the highest Pocet and so comes first in both orders. The last row shows the
    // change: MO-050001 with Pocet 1.
    Q->ReplaceOrderBy("Pocet DESC");
    EXPECT_EQ(Q->strIndFieldValues(), "MO-040001;5");
    Q->Last();
    EXPECT_EQ(Q->strIndFieldValues(), "MO-050001;1");
    try {
        // One replacement may be in force at a time; RestoreOrderBy() has to end it before another
        // can begin.
        Q->ReplaceOrderBy("Popis");
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), "Objekt TSQLOrderBy je již vytvořen");
    }
    Q->RestoreOrderBy();
    EXPECT_TRUE(Q->CurrentSQL().endsWith("ORDER BY DOKLAD"));
    EXPECT_EQ(Column(*Q, "Doklad"), "MO-040001,MO-050001,MO-050002,MO-050003,MO-050004");
    Q->Close();
    EXPECT_THROW(Q->strIndFieldValues(), EDatabaseError);
}

TEST(FilterQueryLines, LongStatementsSplitAtAKeyword)
{
    const QString head = " SELECT A FROM T ";
    const QString where = "WHERE X = 1";
    QString filler(250 - head.size() - where.size(), u'B');
    const QString s250 = head + filler.replace(0, 1, u' ') + where;
    // Build a 250-character statement whose WHERE is at the end.
    QString exact = " SELECT A FROM T" + QString(250 - 16 - 11, u' ') + "WHERE X = 1";
    ASSERT_EQ(exact.size(), 250);
    EXPECT_EQ(TFilterQuery::SplitLines(exact), QStringList{exact});
    const QString longer = exact + u' ';
    const QStringList two = TFilterQuery::SplitLines(longer);
    ASSERT_EQ(two.size(), 2);
    EXPECT_TRUE(two[1].startsWith("WHERE X = 1"));
    EXPECT_EQ(two.join(QString()), longer);
    // There is no later keyword to split at, so the first line comes out empty and the second
    // carries all 268 characters.
    const QString noKey = " SELECT " + QString(260, u'A');
    EXPECT_EQ(TFilterQuery::SplitLines(noKey), (QStringList{QString(), noKey}));
    Q_UNUSED(s250);
}

} // namespace
