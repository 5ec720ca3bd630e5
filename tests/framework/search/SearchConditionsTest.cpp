/*
 * Checks the search condition tree in memory, the engine that walks it and its conversion to and
 * from table rows. A tree has a root list holding conditions and nested lists, found by name. The
 * walker reports it through callbacks, which the tests record as text to compare the order, the
 * level and the active state. The row tests save a tree, load it into an empty one and save it
 * again, which shows what is left out, cut or reordered on the way.
 */
#include "framework/search/SearchCondRows.h"
#include "framework/search/SearchConditions.h"

#include <gtest/gtest.h>

TEST(SearchElementList, LookupCreatesOnlyWithAutoCreateAndIgnoresCase)
{
    TSearchElementList list;
    // The list is empty, so the lookup itself creates the condition, with the inactive defaults
    // checked below. Asking for "from" later returns the same object and the count stays 1.
    TSearchCondition* c = list.FindCondition(QStringLiteral("FROM"));
    ASSERT_NE(c, nullptr);
    EXPECT_FALSE(c->Active);
    EXPECT_FALSE(c->Negation);
    EXPECT_EQ(c->Operator, 0);
    EXPECT_TRUE(c->Value.isEmpty());
    EXPECT_EQ(list.FindCondition(QStringLiteral("from")), c);
    EXPECT_EQ(list.Count(), 1);

    // With creation switched off a missing name gives null and leaves the list as it was.
    list.AutoCreate = false;
    EXPECT_EQ(list.FindCondition(QStringLiteral("TO")), nullptr);
    EXPECT_EQ(list.FindList(QStringLiteral("Sub")), nullptr);
    EXPECT_EQ(list.Count(), 1);

    // A name holding the other kind of element is a type error.
    EXPECT_THROW(list.FindList(QStringLiteral("From")), EInvalidElement);
    // GetList makes the element even though AutoCreate is off, in contrast to the FindList call
    // above.
    list.GetList(QStringLiteral("Sub"));
    try {
        list.FindCondition(QStringLiteral("SUB"));
        FAIL();
    } catch (const EInvalidElement& e) {
        // The message quotes the name as it was asked for, "SUB", and not as it was stored, "Sub".
        EXPECT_EQ(e.Message(), QStringLiteral("Podmínka s ID SUB není požadovaného typu"));
    }
}

TEST(SearchConditions, StoreIsRequired)
{
    TSearchConditions sc;
    try {
        sc.SaveToStore();
        FAIL();
    } catch (const ESearchError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Není nastavena komponenta CondtionStore"));
    }
    EXPECT_THROW(sc.LoadFromStore(), ESearchError);
}

namespace {

// Records the walker's events as text.
struct Trace {
    QStringList Events;
    // The callbacks keep a pointer to this Trace, so it must stay alive and in place for as long
    // as the engine may run them. The active state is recorded as 1 or 0.
    void Bind(TSearchCondEngine& e)
    {
        e.OnStartElementListLevel = [this](TSearchCondEngine&, int l) { Events << QStringLiteral("start %1").arg(l); };
        e.OnEndElementListLevel = [this](TSearchCondEngine&, int l) { Events << QStringLiteral("end %1").arg(l); };
        e.OnProcessElementList = [this](TSearchCondEngine& w, TSearchElementList&, const QString& n) {
            Events << QStringLiteral("list %1 %2").arg(n).arg(w.EffectiveActive());
        };
        e.OnProcessCondition = [this](TSearchCondEngine& w, TSearchCondition&, const QString& n) {
            Events << QStringLiteral("cond %1 L%2 in %3 %4").arg(n).arg(w.Level()).arg(w.ParentName()).arg(w.EffectiveActive());
        };
    }
};

} // namespace

TEST(SearchCondEngine, WalksInCreationOrderWithEffectiveActive)
{
    TSearchConditions sc;
    sc.RootIndex = QStringLiteral("Root");
    TSearchCondEngine engine;
    engine.SearchConditions = &sc;
    Trace t;
    t.Bind(engine);

    // An inactive, empty root is still visited: the walk reports it with 0 and opens and closes
    // its level.
    engine.Execute();
    EXPECT_EQ(t.Events, (QStringList{"start 0", "list Root 0", "start 1", "end 1", "end 0"}));

    sc.SetActive(true);
    sc.FindCondition(QStringLiteral("b"));
    TSearchElementList* sub = sc.FindList(QStringLiteral("a"));
    sub->FindCondition(QStringLiteral("TO"));
    sub->FindCondition(QStringLiteral("FROM"));
    sc.FindCondition(QStringLiteral("c"));
    t.Events.clear();
    engine.Execute();
    // The state reported for a child comes from the lists above it and not from its own flag: b
    // was not activated, yet shows 1 under the active Root, while TO and FROM show 0 inside a,
    // which was not activated either. TO precedes FROM because it was created first.
    EXPECT_EQ(t.Events, (QStringList{"start 0", "list Root 1", "start 1", "cond b L1 in Root 1", "list a 1",
                                     "start 2", "cond TO L2 in a 0", "cond FROM L2 in a 0", "end 2",
                                     "cond c L1 in Root 1", "end 1", "end 0"}));
    EXPECT_EQ(engine.Level(), 0);
}

TEST(SearchCondEngine, EndEventsRunWhenAChildFails)
{
    TSearchConditions sc;
    sc.SetActive(true);
    sc.FindList(QStringLiteral("a"))->FindCondition(QStringLiteral("x"));
    sc.FindCondition(QStringLiteral("never"));
    TSearchCondEngine engine;
    engine.SearchConditions = &sc;
    Trace t;
    t.Bind(engine);
    // Replaces the recording callback set by Bind, so the first condition reached, x, stops the
    // walk.
    engine.OnProcessCondition = [](TSearchCondEngine&, TSearchCondition&, const QString&) {
        throw ESearchError(QStringLiteral("boom"));
    };
    EXPECT_THROW(engine.Execute(), ESearchError);
    // Both open levels are closed from the inside out although the exception passes through, and
    // the condition "never" is not reached. The root has no name here, hence the two spaces in
    // "list  1".
    EXPECT_EQ(t.Events, (QStringList{"start 0", "list  1", "start 1", "list a 1", "start 2", "end 2", "end 1", "end 0"}));
    EXPECT_EQ(engine.Level(), 0);
}

namespace {

// Adds an active condition in which just the second field's name varies. The field triples are
// given as component, table, field; the stored rows hold the same three in the opposite order.
TSearchCondition* AddCond(TSearchElementList& list, const QString& name, int op, const QString& value,
                          const QString& field, bool negation = false)
{
    TSearchCondition* c = list.GetCondition(name);
    c->Active = true;
    c->Negation = negation;
    c->Operator = op;
    c->Value = value;
    c->FieldA = {QStringLiteral("T_A"), QStringLiteral("A.DB"), QStringLiteral("FA")};
    c->FieldB = {QStringLiteral("T_Mokn"), QStringLiteral("Mokn.DB"), field};
    return c;
}

} // namespace

TEST(SearchCondRows, RoundTripOfTreeWithNegatedSubList)
{
    TSearchConditions sc;
    sc.ObjectID = 7;
    sc.RootIndex = QStringLiteral("Bunka1");
    sc.SetActive(true);
    sc.RootList().Conjunction = true;
    AddCond(sc.RootList(), QStringLiteral("QueryPanel_text"), 0, QStringLiteral("Čer*"), QStringLiteral("Popis"));
    TSearchElementList* sub = sc.FindList(QStringLiteral("QueryPanel_date2"));
    sub->Active = true;
    sub->Negation = true;
    sub->Conjunction = true;
    AddCond(*sub, QStringLiteral("TO"), 5, QStringLiteral("31.05.2005"), QStringLiteral("Datum"));
    AddCond(*sub, QStringLiteral("FROM"), 4, QStringLiteral("01.05.2005"), QStringLiteral("Datum"));
    // Switched off right after it is added, so no row may appear for it.
    AddCond(sc.RootList(), QStringLiteral("Vypnuto"), 1, QStringLiteral("x"), QStringLiteral("Popis"))->Active = false;
    // An active condition inside an inactive list is not stored either.
    TSearchElementList* off = sc.FindList(QStringLiteral("Off"));
    off->Active = false;
    AddCond(*off, QStringLiteral("FROM"), 4, QStringLiteral("1"), QStringLiteral("Cena"));

    const TSearchCondRows rows = SearchConditionsToRows(sc);
    const QString R = QStringLiteral("Bunka1");
    // The rows follow the order of creation, a parent before its children. The root has an empty
    // parent. The last two columns are conjunction and negation, "A" when set and "N" when not; a
    // condition leaves the conjunction empty.
    const QList<TSearchElementRow> elements{
        {7, R, "", R, "A", "N"},
        {7, "QueryPanel_text", R, R, "", "N"},
        {7, "QueryPanel_date2", R, R, "A", "A"},
        {7, "TO", "QueryPanel_date2", R, "", "N"},
        {7, "FROM", "QueryPanel_date2", R, "", "N"},
    };
    EXPECT_EQ(rows.Elements, elements);
    const QList<TSearchConditionRow> conditions{
        {7, "QueryPanel_text", R, R, 0, "Čer*", "FA", "A.DB", "T_A", "Popis", "Mokn.DB", "T_Mokn"},
        {7, "TO", "QueryPanel_date2", R, 5, "31.05.2005", "FA", "A.DB", "T_A", "Datum", "Mokn.DB", "T_Mokn"},
        {7, "FROM", "QueryPanel_date2", R, 4, "01.05.2005", "FA", "A.DB", "T_A", "Datum", "Mokn.DB", "T_Mokn"},
    };
    EXPECT_EQ(rows.Conditions, conditions);

    // Rows of another tree in the same tables do not disturb the load.
    TSearchCondRows shared = rows;
    // This tree has the same root name as the first, so only the object id, 8 against 7, tells
    // their rows apart in the shared tables.
    TSearchConditions other;
    other.ObjectID = 8;
    other.RootIndex = R;
    other.SetActive(true);
    AddCond(other.RootList(), QStringLiteral("Jiny"), 2, QStringLiteral("5"), QStringLiteral("Cena"));
    const TSearchCondRows otherRows = SearchConditionsToRows(other);
    shared.Elements += otherRows.Elements;
    shared.Conditions += otherRows.Conditions;

    TSearchConditions loaded;
    loaded.ObjectID = 7;
    loaded.RootIndex = R;
    SearchConditionsFromRows(loaded, shared);
    EXPECT_TRUE(loaded.GetActive());
    EXPECT_TRUE(loaded.RootList().Conjunction);
    // Counted before the lookups below, since FindList and FindCondition would create a missing
    // element and hide its loss.
    ASSERT_EQ(loaded.RootList().Count(), 2);
    EXPECT_EQ(loaded.RootList().Find(QStringLiteral("Jiny")), nullptr);
    TSearchElementList* lsub = loaded.FindList(QStringLiteral("QueryPanel_date2"));
    ASSERT_NE(lsub, nullptr);
    EXPECT_TRUE(lsub->Active);
    EXPECT_TRUE(lsub->Negation);
    // Within a list the elements come in the order of their names.
    ASSERT_EQ(lsub->Count(), 2);
    EXPECT_EQ(lsub->Children()[0].first, QStringLiteral("FROM"));
    const TSearchCondition* to = lsub->FindCondition(QStringLiteral("TO"));
    EXPECT_TRUE(to->Active);
    EXPECT_EQ(to->Operator, 5);
    EXPECT_EQ(to->Value, QStringLiteral("31.05.2005"));
    EXPECT_EQ(to->FieldB, (TFieldIdent{"T_Mokn", "Mokn.DB", "Datum"}));
    EXPECT_EQ(to->FieldA, (TFieldIdent{"T_A", "A.DB", "FA"}));

    // Saving the loaded tree gives the same rows, names sorted within each list.
    TSearchCondRows again = SearchConditionsToRows(loaded);
    EXPECT_EQ(again.Elements.size(), elements.size());
    // Sorting by name turns the saved order root, text, date2, TO, FROM into root, date2, FROM,
    // TO, text, so the new row 1 is the old row 2 and the new row 4 the old row 1.
    EXPECT_EQ(again.Elements[1], elements[2]);
    EXPECT_EQ(again.Elements[2], elements[4]);
    EXPECT_EQ(again.Elements[3], elements[3]);
    EXPECT_EQ(again.Elements[4], elements[1]);
}

TEST(SearchCondRows, InactiveRootStoresNothingAndLongTextsAreCut)
{
    TSearchConditions sc;
    sc.RootIndex = QStringLiteral("R");
    AddCond(sc.RootList(), QStringLiteral("a"), 0, QStringLiteral("x"), QStringLiteral("Popis"));
    // The condition is active, but the root above it is not, and that alone keeps the whole tree
    // out of the rows.
    EXPECT_TRUE(SearchConditionsToRows(sc).Elements.isEmpty());

    sc.SetActive(true);
    // Each text is longer than its column: the name has 45 characters for 40, the value 50 for 40,
    // the field 25 for 20 and the component name 35 for 30. The excess is cut without an error.
    TSearchCondition* c = AddCond(sc.RootList(), QString(45, u'n'), 0, QString(50, u'v'), QString(25, u'f'));
    c->FieldB.ComponentName = QString(35, u'c');
    const TSearchCondRows rows = SearchConditionsToRows(sc);
    ASSERT_EQ(rows.Conditions.size(), 2);
    const TSearchConditionRow& r = rows.Conditions[1];
    EXPECT_EQ(r.ElementID.size(), 40);
    EXPECT_EQ(r.ValueA.size(), 40);
    EXPECT_EQ(r.FieldB.size(), 20);
    EXPECT_EQ(r.TableBObj.size(), 30);

    TSearchConditions empty;
    empty.RootIndex = QStringLiteral("R");
    // Loading from no rows is allowed and leaves an inactive tree with an empty root.
    SearchConditionsFromRows(empty, {});
    EXPECT_FALSE(empty.GetActive());
    EXPECT_EQ(empty.RootList().Count(), 0);
}
