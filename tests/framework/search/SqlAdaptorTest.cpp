/*
 * Checks the SQL text and parameter values that TSearchCondSQLAdaptor makes from a tree of search
 * conditions, first as strings and then by the rows they select in SQLite. A test fills a Module,
 * which ties the condition tree, the filter statement and the adaptor together; Execute carries
 * the active conditions into the statement, and the result is read back through CurrentSQL and
 * FilterParams. Conditions therefore have to be set before Execute runs. The string tests wrap the
 * expected condition in Head and Tail, while the database tests hand the same statement and
 * parameters to Db::Query. Date expressions and the sort order of TFilterStatement are tested
 * alongside.
 */
#include "framework/search/SearchCondSQLAdapt.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QDate>

namespace {

TSqlTable MakeTable(const QString& component, const QString& name, const QList<std::pair<QString, TSqlFieldKind>>& fields)
{
    TSqlTable t;
    t.ComponentName = component;
    t.TableName = name;
    // The empty last member means no alias info, so a column is named through its table: Popis in
    // Kniha.DB is expected as KNIHA."Popis".
    for (const auto& [f, k] : fields)
        t.Fields.append({f, name, k, std::nullopt});
    return t;
}

// Tables of a small book module: the book, its payer rows and persons.
struct Module {
    // String, Date, Integer, Float and Boolean fields stand side by side, so one table serves all
    // the typed value conversions tested below.
    TSqlTable Kniha = MakeTable("T_Kniha", "Kniha.DB",
                                {{"Doklad", TSqlFieldKind::String}, {"Popis", TSqlFieldKind::String},
                                 {"Datum", TSqlFieldKind::Date}, {"Pocet", TSqlFieldKind::Integer},
                                 {"Cena", TSqlFieldKind::Float}, {"Zauct", TSqlFieldKind::Boolean}});
    // Doklad has to stay the first field: the expected sub-select reads the detail table's first
    // field, as in KNIHA."Doklad" IN (SELECT "Doklad" FROM PLUHR ...).
    TSqlTable Uhr = MakeTable("T_Uhr", "PlUhr.DB", {{"Doklad", TSqlFieldKind::String}, {"Indx", TSqlFieldKind::String}});
    TSqlTable Osoby = MakeTable("T_Osoby", "Osoby.DB",
                                {{"Indx", TSqlFieldKind::String}, {"Narozen", TSqlFieldKind::Date}});

    // The adaptor is given the addresses of Sc and Query, and FindTable captures this, so a Module
    // must stay where it was built; a copy would still point into the old one.
    TSearchConditions Sc;
    TFilterStatement Query;
    TSearchCondSQLAdaptor Adaptor;

    explicit Module(const QString& base = QStringLiteral("SELECT KNIHA.DOKLAD, KNIHA.POPIS FROM KNIHA ORDER BY KNIHA.DOKLAD"),
                    const TSqlTable* master = nullptr)
    {
        // These two values make Uhr a detail of Kniha. Member initializers run before the
        // constructor body, so Kniha.TableName is already filled here.
        Uhr.MasterFields = QStringLiteral("Doklad");
        Uhr.MasterTableName = Kniha.TableName;
        Sc.SetActive(true);
        Sc.RootList().Conjunction = true;
        // Conditions on the master table go straight into the statement's WHERE; conditions on
        // other tables have to be linked to it through a sub-select.
        Query.ConditionMaster = master ? *master : Kniha;
        Query.StoreBaseSQL({base});
        Adaptor.SetSearchConditions(&Sc);
        Adaptor.FilterQuery = &Query;
        // Both names must match. A null result is what leads the adaptor to the error about a
        // missing TTable, which the Failures test provokes with an unknown component name.
        Adaptor.FindTable = [this](const QString& comp, const QString& table) -> const TSqlTable* {
            for (const TSqlTable* t : {&Kniha, &Uhr, &Osoby})
                if (t->ComponentName == comp && t->TableName == table)
                    return t;
            return nullptr;
        };
    }

    // The operator codes used in these tests are 0 for equality (like for text), 1 for inequality,
    // 2 for >, 4 for >= and 5 for <=. The value is passed as the user's text, and the adaptor
    // converts it by the kind of the field.
    TSearchCondition* Cond(TSearchElementList& list, const QString& name, const TSqlTable& t, const QString& field,
                           int op, const QString& value, bool negation = false)
    {
        TSearchCondition* c = list.GetCondition(name);
        c->Active = true;
        c->Negation = negation;
        c->Operator = op;
        c->Value = value;
        // The condition holds names and no table pointer, so Execute has to resolve the table
        // through FindTable.
        c->FieldB = {t.ComponentName, t.TableName, field};
        return c;
    }
    TSearchCondition* Cond(const QString& name, const QString& field, int op, const QString& value, bool negation = false)
    {
        return Cond(Sc.RootList(), name, Kniha, field, op, value, negation);
    }
    // Conjunction picks AND or OR between the members, and Negation puts one Not before the
    // bracket around them all.
    TSearchElementList* List(const QString& name, bool conjunction, bool negation = false)
    {
        TSearchElementList* l = Sc.FindList(name);
        l->Active = true;
        l->Conjunction = conjunction;
        l->Negation = negation;
        return l;
    }
    QString Run()
    {
        // CurrentSQL is read after Execute because the conditions enter the statement there.
        // Collapsing blanks keeps the expected strings independent of how the statement is laid
        // out.
        Adaptor.Execute();
        return CollapseBlanks(Query.CurrentSQL()).trimmed();
    }
};

// The default base statement has a blank after the comma in its column list, while the filter's
// output has none, hence DOKLAD,KNIHA here.
const QString Head = QStringLiteral("SELECT KNIHA.DOKLAD,KNIHA.POPIS FROM KNIHA WHERE ");
const QString Tail = QStringLiteral(" ORDER BY KNIHA.DOKLAD");

} // namespace

TEST(SearchCondSQLAdaptor, TextWithWildcards)
{
    Module m;
    m.Cond("QueryPanel_text", "Popis", 0, QStringLiteral("Čer*m?k"));
    // Equality on a text field becomes like with Upper on both sides, so case is ignored. The
    // wildcards are translated in the parameter and not in the SQL: * turns into % and ? into _,
    // giving Čer%m_k.
    EXPECT_EQ(m.Run(), Head + R"((Upper(KNIHA."Popis") like Upper(:VLSC1)))" + Tail);
    EXPECT_EQ(m.Query.FilterParams(), (QList<TSqlParam>{{"VLSC1", QStringLiteral("Čer%m_k")}}));
}

TEST(SearchCondSQLAdaptor, IntervalNegatedAndOrSubLists)
{
    {
        Module m;
        TSearchElementList* l = m.List("QueryPanel_date2", true);
        m.Cond(*l, "FROM", m.Kniha, "Datum", 4, QStringLiteral("1.5.2005"));
        m.Cond(*l, "TO", m.Kniha, "Datum", 5, QStringLiteral("31.05.2005"));
        // Parameters are numbered in the order the records are added, but a later record is
        // written further left. FROM is added first and gets VLSC1, yet stands last.
        EXPECT_EQ(m.Run(), Head + R"((KNIHA."Datum" <= :VLSC2 AND KNIHA."Datum" >= :VLSC1))" + Tail);
        // Day and month may be written with or without a leading zero; both bounds arrive as QDate
        // values.
        EXPECT_EQ(m.Query.FilterParams(),
                  (QList<TSqlParam>{{"VLSC1", QDate(2005, 5, 1)}, {"VLSC2", QDate(2005, 5, 31)}}));
    }
    {
        Module m;
        TSearchElementList* l = m.List("QueryPanel_date2", true, true);
        m.Cond(*l, "FROM", m.Kniha, "Datum", 4, QStringLiteral("1.5.2005"));
        m.Cond(*l, "TO", m.Kniha, "Datum", 5, QStringLiteral("31.5.2005"));
        // The negation belongs to the list, so one Not covers the whole interval and the inner
        // comparisons stay as they are.
        EXPECT_EQ(m.Run(), Head + R"(Not(KNIHA."Datum" <= :VLSC2 AND KNIHA."Datum" >= :VLSC1))" + Tail);
    }
    {
        Module m;
        TSearchElementList* l = m.List("Skupina", false);
        m.Cond(*l, "a", m.Kniha, "Pocet", 0, QStringLiteral("3"));
        m.Cond(*l, "b", m.Kniha, "Popis", 0, QStringLiteral("x"));
        EXPECT_EQ(m.Run(), Head + R"((Upper(KNIHA."Popis") like Upper(:VLSC2) OR KNIHA."Pocet" = :VLSC1))" + Tail);
        // Pocet is an Integer field, so the text 3 becomes a qlonglong, the type that Db::Query
        // binds as a 64-bit integer.
        EXPECT_EQ(m.Query.FilterParams()[0], (TSqlParam{"VLSC1", qlonglong(3)}));
    }
    {
        // A sub-list whose members are all inactive adds nothing.
        Module m;
        TSearchElementList* l = m.List("Skupina", false);
        m.Cond(*l, "a", m.Kniha, "Pocet", 0, QStringLiteral("3"))->Active = false;
        EXPECT_EQ(m.Run(), QStringLiteral("SELECT KNIHA.DOKLAD,KNIHA.POPIS FROM KNIHA") + Tail);
    }
    {
        // A negated member of a sub-list is refused; the gathered filter is still built.
        Module m;
        TSearchElementList* l = m.List("Skupina", false);
        m.Cond(*l, "a", m.Kniha, "Pocet", 0, QStringLiteral("3"));
        m.Cond(*l, "b", m.Kniha, "Pocet", 0, QStringLiteral("4"), true);
        // A try block is used in place of EXPECT_THROW because the message is compared too; FAIL
        // ends the test if nothing is thrown.
        try {
            m.Adaptor.Execute();
            FAIL();
        } catch (const ESearchError& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Funkčnost není podporována třídou TSearchCondSQLAdaptor"));
        }
        // Condition a was gathered before b was refused, so a keeps VLSC1 and b leaves no trace in
        // the statement.
        EXPECT_EQ(CollapseBlanks(m.Query.CurrentSQL()).trimmed(), Head + R"((KNIHA."Pocet" = :VLSC1))" + Tail);
    }
}

TEST(SearchCondSQLAdaptor, EmptyValues)
{
    {
        Module m;
        m.Cond("QueryPanel_text", "Popis", 0, QString());
        // The inner brackets hold the OR together, and the outer pair is the record's own, which
        // turns into Not(...) under negation. No value is compared, so no parameter is made.
        EXPECT_EQ(m.Run(), Head + R"(((KNIHA."Popis" is null OR KNIHA."Popis" = '')))" + Tail);
        EXPECT_TRUE(m.Query.FilterParams().isEmpty());
    }
    {
        Module m;
        m.Cond("QueryPanel_text", "Popis", 0, QString(), true);
        m.Cond("QueryPanel_pocet", "Pocet", 0, QString());
        // A number column has no empty text, so a blank value tests for null alone. The text
        // condition is recorded first, as a null-or-empty group, and is therefore written last.
        EXPECT_EQ(m.Run(), Head + R"((KNIHA."Pocet" is null) AND Not((KNIHA."Popis" is null OR KNIHA."Popis" = '')))" + Tail);
    }
    {
        // Inside an interval a blank text bound matches null and empty text alike.
        Module m;
        m.Cond(*m.List("QueryPanel_indx", true), "FROM", m.Kniha, "Popis", 0, QString());
        EXPECT_EQ(m.Run(), Head + R"(((KNIHA."Popis" is null OR KNIHA."Popis" = '')))" + Tail);
    }
}

TEST(SearchCondSQLAdaptor, TypedOperatorsAndOrder)
{
    Module m;
    // The order of the records: null-or-empty groups, sub-list groups, then the top level;
    // the statement shows them reversed.
    m.Cond("c_datum", "Datum", 0, QStringLiteral("15.03.2004"));
    // Although added second, this blank condition is recorded first and so appears last in the
    // statement. It takes no number, which leaves VLSC1 for Cena.
    m.Cond("c_popis", "Popis", 0, QString());
    // The decimal comma is accepted: 10,5 arrives as the double 10.5.
    m.Cond(*m.List("g", true), "FROM", m.Kniha, "Cena", 2, QStringLiteral("10,5"));
    // A wildcard turns the number comparison into like, so the parameter is the text 1% and not an
    // integer.
    m.Cond("c_pocet", "Pocet", 0, QStringLiteral("1*"), true);
    m.Cond("c_zauct", "Zauct", 0, QStringLiteral("True"));
    // An inactive condition adds neither SQL nor a parameter, so the numbering ends at VLSC4.
    m.Cond("c_off", "Pocet", 1, QStringLiteral("9"))->Active = false;
    EXPECT_EQ(m.Run(), Head
                  + R"((KNIHA."Zauct" = :VLSC4) AND Not(KNIHA."Pocet" like :VLSC3) AND (KNIHA."Datum" = :VLSC2) AND )"
                  + R"((KNIHA."Cena" > :VLSC1) AND ((KNIHA."Popis" is null OR KNIHA."Popis" = '')))" + Tail);
    EXPECT_EQ(m.Query.FilterParams(),
              (QList<TSqlParam>{{"VLSC1", 10.5}, {"VLSC2", QDate(2004, 3, 15)}, {"VLSC3", QStringLiteral("1%")},
                                {"VLSC4", true}}));

    // Filter switched off: the base statement alone.
    m.Sc.SetActive(false);
    // Running again with the filter off starts from the base statement and also drops the four
    // parameters of the previous run.
    EXPECT_EQ(m.Run(), QStringLiteral("SELECT KNIHA.DOKLAD,KNIHA.POPIS FROM KNIHA") + Tail);
    EXPECT_TRUE(m.Query.FilterParams().isEmpty());
}

TEST(SearchCondSQLAdaptor, DetailTableAndOwnWhere)
{
    {
        Module m;
        m.Cond(m.Sc.RootList(), "QueryPanel_platce", m.Uhr, "Indx", 0, QStringLiteral("001"));
        // Uhr is not the master, so its condition moves into a sub-select linked by Doklad, and
        // the master row is kept if a matching detail row exists.
        EXPECT_EQ(m.Run(), Head + R"(KNIHA."Doklad" IN (SELECT "Doklad" FROM PLUHR WHERE (Upper(PLUHR."Indx") like Upper(:VLSC1))))" + Tail);
    }
    {
        Module m(QStringLiteral("SELECT * FROM KNIHA WHERE KNIHA.POCET > 0 ORDER BY KNIHA.DOKLAD"));
        m.Cond("QueryPanel_text", "Popis", 0, QStringLiteral("a*"));
        // The new condition is put directly after WHERE and joined by AND to the statement's own
        // condition.
        EXPECT_EQ(m.Run(), R"(SELECT * FROM KNIHA WHERE (Upper(KNIHA."Popis") like Upper(:VLSC1)) AND KNIHA.POCET > 0)" + Tail);
    }
}

TEST(SearchCondSQLAdaptor, Failures)
{
    {
        Module m;
        // The table name stays Kniha.DB and the component name alone is changed, which is enough
        // for FindTable to return null.
        m.Cond("x", "Popis", 0, QStringLiteral("a"))->FieldB.ComponentName = QStringLiteral("T_Jina");
        try {
            m.Adaptor.Execute();
            FAIL();
        } catch (const ESearchError& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Nepodařilo se nalézt objekt TTable s názvem T_Jina pro tabulku Kniha.DB"));
        }
    }
    {
        Module m;
        // The text cannot be read as a whole number, so Execute throws and names the field; the
        // text does not reach the SQL.
        m.Cond("x", "Pocet", 2, QStringLiteral("1 OR 1=1"));
        try {
            m.Adaptor.Execute();
            FAIL();
        } catch (const ESearchError& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Pole Pocet nemá korektní hodnotu"));
        }
    }
    {
        Module m;
        // Sub-lists work one level deep: an active list inside another active list ends in
        // ESearchError.
        m.List("a", true)->FindList(QStringLiteral("b"))->Active = true;
        EXPECT_THROW(m.Adaptor.Execute(), ESearchError);
    }
}

TEST(ExpressionEval, YearsBeforeTheBaseDate)
{
    // The number in AddMonths counts years back from SYSDATE: 18 turns 15.03.2004 into 15.03.1986,
    // and -1 moves 30.12.1899 forward to 30.12.1900. From 29.02.2004 one year back gives
    // 28.02.2003, as 2003 has no leap day. Text without the function comes back unchanged, so
    // 12.5.2004 gets no leading zero.
    const struct {
        QDate base;
        const char* expr;
        const char* result;
    } cases[] = {
        {QDate(2004, 3, 15), "AddMonths(SYSDATE,18)", "15.03.1986"},
        {QDate(2004, 3, 15), "AddMonths(SYSDATE, 0)", "15.03.2004"},
        {QDate(2004, 2, 29), "AddMonths(SYSDATE,1)", "28.02.2003"},
        {QDate(1899, 12, 30), "AddMonths(SYSDATE,-1)", "30.12.1900"},
        {QDate(2004, 3, 15), "12.5.2004", "12.5.2004"},
    };
    for (const auto& c : cases) {
        TExpressionEval e(c.base);
        e.SetExpression(QString::fromUtf8(c.expr));
        EXPECT_EQ(e.Evaluate(), QString::fromUtf8(c.result)) << c.expr;
    }
    TExpressionEval bad(QDate(2004, 3, 15));
    bad.SetExpression(QStringLiteral("AddMonths(SYSDATE,x)"));
    // Starting from true proves that Evaluate itself clears the flag when the argument is not a
    // number.
    bool ok = true;
    bad.Evaluate(&ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(TSearchCondSQLAdaptor().BaseDateTime, QDate(1899, 12, 30));
}

TEST(FilterStatement, SortOrderKeptAcrossFilterRuns)
{
    Module m(QStringLiteral("SELECT * FROM KNIHA ORDER BY KNIHA.DOKLAD, KNIHA.DATUM, KNIHA.POPIS"));
    // The column is found without regard to case and moved to the front; the other entries keep
    // their order behind it.
    m.Query.SetOrderField(QStringLiteral("kniha.datum"));
    m.Cond("x", "Pocet", 0, QStringLiteral("2"));
    EXPECT_EQ(m.Run(), R"(SELECT * FROM KNIHA WHERE (KNIHA."Pocet" = :VLSC1) ORDER BY KNIHA.DATUM,KNIHA.DOKLAD,KNIHA.POPIS)");
    m.Query.SetOrderField(QStringLiteral("KNIHA.POPIS"));
    // Read without another Execute: a new sort order changes the current statement at once and
    // leaves its WHERE in place.
    EXPECT_EQ(CollapseBlanks(m.Query.CurrentSQL()).trimmed(),
              R"(SELECT * FROM KNIHA WHERE (KNIHA."Pocet" = :VLSC1) ORDER BY KNIHA.POPIS,KNIHA.DATUM,KNIHA.DOKLAD)");
    m.Sc.SetActive(false);
    // Rebuilding the statement without the filter must not bring back the sort order of the base
    // text.
    EXPECT_EQ(m.Run(), QStringLiteral("SELECT * FROM KNIHA ORDER BY KNIHA.POPIS,KNIHA.DATUM,KNIHA.DOKLAD"));

    // The owner may rewrite the finished statement.
    m.Query.OnEndNewFilter = [](TFilterStatement&, QString& sql) { sql += QStringLiteral(" /* x */"); };
    // The added text stands at the very end, so the handler is called after the ORDER BY has been
    // written.
    EXPECT_TRUE(m.Run().endsWith(QStringLiteral("/* x */")));
}

// ---- the generated statements on a small database -------------------------------------

namespace {

// Replaces SQLite's own upper, which changes ASCII letters only. Without it čermáková would become
// čERMáKOVá and would not match ČERMÁK%.
void UpperFunc(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    // Null has to stay null. Turned into an empty text, it would make a negated like true for rows
    // without a value.
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const QByteArray u = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(argv[0]))).toUpper().toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because the byte array is
    // destroyed on return.
    sqlite3_result_text(ctx, u.constData(), int(u.size()), SQLITE_TRANSIENT);
}

// An in-memory database filled once and then only read by the tests, so one instance can serve
// many filters.
class Db {
public:
    Db()
    {
        sqlite3_open(":memory:", &H);
        sqlite3_create_function(H, "Upper", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, UpperFunc, nullptr, nullptr);
        // Dates are stored as ISO text, whose alphabetical order is also the order of time. The
        // rows of Kniha surround May 2005: one on the day before, one on each end, and one in May
        // of 2004 and of 2006, so comparing month or year alone would give wrong rows.
        Exec("CREATE TABLE Kniha (Doklad TEXT, Popis TEXT, Datum TEXT, Pocet INTEGER, Cena REAL, Zauct INTEGER);"
             "CREATE TABLE PlUhr (Doklad TEXT, Indx TEXT);"
             "CREATE TABLE Osoby (Indx TEXT, Narozen TEXT);"
             "INSERT INTO Kniha VALUES ('MO-1','Čermák','2005-04-30',1,10,1),('MO-2','čermáková','2005-05-01',2,20,0),"
             "('MO-3',NULL,'2005-05-31',3,30,1),('MO-4','','2004-05-15',4,40,0),('MO-5','Novák','2006-05-10',5,50,1);"
             "INSERT INTO PlUhr VALUES ('MO-1','001'),('MO-3','002'),('MO-5','001');"
             "INSERT INTO Osoby VALUES ('001','1986-03-15'),('002','1986-03-16'),('003','1977-03-16'),"
             "('004','1977-03-15'),('005','1990-01-01');");
    }
    ~Db() { sqlite3_close(H); }
    // ASSERT_EQ returns from the enclosing function and is not allowed in a constructor, so it
    // sits in this void helper.
    void Exec(const char* sql) { ASSERT_EQ(sqlite3_exec(H, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(H); }

    // First column of every row of the statement with its parameters bound by name.
    QStringList Query(const QString& sql, const QList<TSqlParam>& params)
    {
        sqlite3_stmt* st = nullptr;
        const QByteArray text = sql.toUtf8();
        // A function that returns a value cannot use ASSERT, so the failure is recorded and an
        // empty list returned. After a failed prepare there is no statement to finalize.
        if (sqlite3_prepare_v2(H, text.constData(), -1, &st, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sqlite3_errmsg(H) << " in " << text.constData();
            return {};
        }
        for (const TSqlParam& p : params) {
            // SQLite wants the name with its colon, while TSqlParam holds it without. Binding by
            // position would mix values up, since :VLSC2 can stand before :VLSC1. Index 0 means
            // the name is not in the statement.
            const int i = sqlite3_bind_parameter_index(st, (u':' + p.Name).toUtf8().constData());
            EXPECT_GT(i, 0) << p.Name.toStdString();
            const QVariant& v = p.Value;
            switch (v.typeId()) {
            case QMetaType::QDate: {
                // Written as ISO text to compare correctly with the stored dates; 1.5.2005 is
                // bound as 2005-05-01.
                const QByteArray d = v.toDate().toString(Qt::ISODate).toUtf8();
                sqlite3_bind_text(st, i, d.constData(), int(d.size()), SQLITE_TRANSIENT);
                break;
            }
            case QMetaType::LongLong: sqlite3_bind_int64(st, i, v.toLongLong()); break;
            case QMetaType::Double: sqlite3_bind_double(st, i, v.toDouble()); break;
            case QMetaType::Bool: sqlite3_bind_int(st, i, v.toBool() ? 1 : 0); break;
            default: {
                // as the engine does: an empty text is bound as null
                const QByteArray s = v.toString().toUtf8();
                if (s.isEmpty()) sqlite3_bind_null(st, i);
                else sqlite3_bind_text(st, i, s.constData(), int(s.size()), SQLITE_TRANSIENT);
            }
            }
        }
        QStringList rows;
        while (sqlite3_step(st) == SQLITE_ROW)
            rows << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        return rows;
    }

    sqlite3* H = nullptr;
};

// The statement goes to SQLite exactly as built, without the blank collapsing that Run does for
// comparisons.
QStringList RunOn(Db& db, Module& m)
{
    m.Adaptor.Execute();
    return db.Query(m.Query.CurrentSQL(), m.Query.FilterParams());
}

} // namespace

TEST(SearchCondSQLAdaptorOnDatabase, ReturnsExactlyTheRowsOfTheFilter)
{
    Db db;
    const QStringList all{"MO-1", "MO-2", "MO-3", "MO-4", "MO-5"};
    // Every filter gets a fresh Module, so conditions cannot leak from one expectation to the
    // next.
    auto rows = [&](const std::function<void(Module&)>& setup) {
        Module m;
        setup(m);
        return RunOn(db, m);
    };
    EXPECT_EQ(rows([](Module&) {}), all);
    // May 2005 across months and years.
    EXPECT_EQ(rows([](Module& m) {
                  TSearchElementList* l = m.List("QueryPanel_date2", true);
                  m.Cond(*l, "FROM", m.Kniha, "Datum", 4, QStringLiteral("01.05.2005"));
                  m.Cond(*l, "TO", m.Kniha, "Datum", 5, QStringLiteral("31.05.2005"));
              }),
              (QStringList{"MO-2", "MO-3"}));
    // The negated interval returns precisely the rows the previous one left out, because no Datum
    // is null.
    EXPECT_EQ(rows([](Module& m) {
                  TSearchElementList* l = m.List("QueryPanel_date2", true, true);
                  m.Cond(*l, "FROM", m.Kniha, "Datum", 4, QStringLiteral("01.05.2005"));
                  m.Cond(*l, "TO", m.Kniha, "Datum", 5, QStringLiteral("31.05.2005"));
              }),
              (QStringList{"MO-1", "MO-4", "MO-5"}));
    EXPECT_EQ(rows([](Module& m) { m.Cond("d", "Datum", 0, QStringLiteral("31.5.2005")); }), (QStringList{"MO-3"}));
    // Czech text without regard to case.
    EXPECT_EQ(rows([](Module& m) { m.Cond("t", "Popis", 0, QStringLiteral("ČERMÁK*")); }), (QStringList{"MO-1", "MO-2"}));
    // Blank: null and empty text alike.
    EXPECT_EQ(rows([](Module& m) { m.Cond("t", "Popis", 0, QString()); }), (QStringList{"MO-3", "MO-4"}));
    // The test for null yields true or false and not null, so its negation is the exact complement
    // of the rows above.
    EXPECT_EQ(rows([](Module& m) { m.Cond("t", "Popis", 0, QString(), true); }), (QStringList{"MO-1", "MO-2", "MO-5"}));
    EXPECT_EQ(rows([](Module& m) { m.Cond("b", "Zauct", 0, QStringLiteral("True")); }), (QStringList{"MO-1", "MO-3", "MO-5"}));
    EXPECT_EQ(rows([](Module& m) { m.Cond("p", "Pocet", 0, QStringLiteral("3")); }), (QStringList{"MO-3"}));
    // Detail rows.
    EXPECT_EQ(rows([](Module& m) { m.Cond(m.Sc.RootList(), "u", m.Uhr, "Indx", 0, QStringLiteral("001")); }),
              (QStringList{"MO-1", "MO-5"}));
    // Values that look like SQL stay values.
    for (const char* evil : {"x\") OR (\"1\"=\"1", "x') OR ('1'='1", "Popis", "KNIHA.\"Popis\"", "%' --"}) {
        // Taken as a value, none of these texts equals a Popis. Were Popis read as a column name,
        // the condition would compare the column with itself and return rows.
        EXPECT_TRUE(rows([&](Module& m) { m.Cond("t", "Popis", 0, QString::fromUtf8(evil)); }).isEmpty()) << evil;
        // Doklad differs from the text in all five rows and nic matches none, so five rows show
        // that the bracket and its OR were not broken up.
        EXPECT_TRUE(rows([&](Module& m) {
                        TSearchElementList* l = m.List("g", false);
                        m.Cond(*l, "a", m.Kniha, "Doklad", 1, QString::fromUtf8(evil));
                        m.Cond(*l, "b", m.Kniha, "Popis", 0, QStringLiteral("nic"));
                    }).size() == 5)
            << evil;
    }
}

TEST(SearchCondSQLAdaptorOnDatabase, AgeInterval)
{
    Db db;
    Module m(QStringLiteral("SELECT OSOBY.INDX FROM OSOBY ORDER BY OSOBY.INDX"), nullptr);
    // The tables exist only once the Module is built, so the master is replaced afterwards; it has
    // to happen before RunOn.
    m.Query.ConditionMaster = m.Osoby;
    m.Adaptor.BaseDateTime = QDate(2004, 3, 15);
    TSearchElementList* l = m.List("QueryPanel_vek", true);
    // A minimum age is a latest birth date, so FROM uses <=. With 15.03.2004 as SYSDATE the bounds
    // are born on or before 15.03.1986 and after 15.03.1977: 001 was born on the first limit and
    // is kept, 002 a day later is not, 003 is a day inside the second limit, and 004 on it is left
    // out.
    m.Cond(*l, "FROM", m.Osoby, "Narozen", 5, QStringLiteral("AddMonths(SYSDATE,18)"));
    m.Cond(*l, "TO", m.Osoby, "Narozen", 2, QStringLiteral("AddMonths(SYSDATE,27)"));
    EXPECT_EQ(RunOn(db, m), (QStringList{"001", "003"}));
}
