/*
 * Saves a tree of search conditions through the store module, then checks both the raw rows and
 * the tree read back from them. RootIndex and ObjectID together address one tree. The root, each
 * list and each active condition give an element row that names its parent, and conditions also
 * give a row with operator, value and fields. The last two tests check that trees do not touch
 * each other and that a failed save leaves the earlier one whole.
 */
#include "Fixture.h"
#include "framework/SearchCondStoreBDE_DM.h"
#include "framework/search/SearchCondRows.h"
#include "framework/search/SearchConditions.h"

namespace {

class StoreTest : public FilterFixture {
protected:
    TDM_SearchCondStoreBDE Store;
    void SetUp() override
    {
        FilterFixture::SetUp();
        // The store needs its engine and database before it can create its tables.
        Store.SetEngine(&Eng);
        Store.SetDatabaseName("data");
        Store.CreateTables();
    }
    // Builds the same tree for each test: a text condition and a negated date interval, both
    // active, and one condition that stays inactive. Only FROM gets a FieldA, so the round trip
    // covers both a filled and an empty first field.
    static void Tree(TSearchConditions& sc)
    {
        sc.ObjectID = 7;
        sc.RootIndex = "Bunka";
        sc.SetActive(true);
        sc.RootList().Conjunction = true;
        TSearchCondition* a = sc.FindCondition("QueryPanel_text");
        a->Active = true;
        a->Value = "Let*";
        a->FieldB = {"T_Kniha", "Kniha.DB", "Popis"};
        TSearchElementList* in = sc.FindList("QueryPanel_date");
        in->Active = true;
        in->Negation = true;
        in->Conjunction = true;
        TSearchCondition* f = in->FindCondition("FROM");
        f->Active = true;
        f->Operator = 4;
        f->Value = "01.05.2005";
        f->FieldA = {"T_A", "A.DB", "X"};
        f->FieldB = {"T_Kniha", "Kniha.DB", "Datum"};
        TSearchCondition* t = in->FindCondition("TO");
        t->Active = true;
        t->Operator = 5;
        t->Value = "31.05.2005";
        t->FieldB = {"T_Kniha", "Kniha.DB", "Datum"};
        TSearchCondition* off = sc.FindCondition("QueryPanel_off");
        off->Value = "not stored";
    }
};

TEST_F(StoreTest, RoundTripOfATreeWithANegatedSubList)
{
    TSearchConditions sc;
    sc.SearchCondStore = &Store;
    Tree(sc);
    sc.SaveToStore();

    const TSearchCondRows rows = Store.ReadRows("Bunka", 7);
    // Five rows: the root, the sub list and three active conditions. The fifth value is "A" for a
    // list whose members must all hold and empty for a condition; the sixth is "A" when negated
    // and "N" when not. FROM and TO name the sub list as their parent.
    const QList<TSearchElementRow> elements{
        {7, "Bunka", "", "Bunka", "A", "N"},
        {7, "QueryPanel_date", "Bunka", "Bunka", "A", "A"},
        {7, "QueryPanel_text", "Bunka", "Bunka", "", "N"},
        {7, "FROM", "QueryPanel_date", "Bunka", "", "N"},
        {7, "TO", "QueryPanel_date", "Bunka", "", "N"}};
    QList<TSearchElementRow> sorted = rows.Elements;
    ASSERT_EQ(sorted.size(), elements.size());
    // The order of the rows is left open; the equal count and the search for each expected row are
    // enough.
    for (const TSearchElementRow& e : elements)
        EXPECT_TRUE(sorted.contains(e)) << e.ElementID.toStdString();
    ASSERT_EQ(rows.Conditions.size(), 3);
    const TSearchConditionRow from{7, "FROM", "QueryPanel_date", "Bunka", 4, "01.05.2005", "X", "A.DB", "T_A",
                                   "Datum", "Kniha.DB", "T_Kniha"};
    EXPECT_TRUE(rows.Conditions.contains(from));

    TSearchConditions back;
    back.SearchCondStore = &Store;
    // Loading looks for the tree by these two values, so they must be set before the call.
    back.ObjectID = 7;
    back.RootIndex = "Bunka";
    back.LoadFromStore();
    EXPECT_TRUE(back.GetActive());
    EXPECT_TRUE(back.RootList().Conjunction);
    ASSERT_EQ(back.RootList().Count(), 2); // the inactive condition was not stored
    TSearchElementList* in = back.FindList("QueryPanel_date");
    ASSERT_TRUE(in);
    EXPECT_TRUE(in->Active);
    EXPECT_TRUE(in->Negation);
    EXPECT_EQ(in->FindCondition("TO")->Value, "31.05.2005");
    EXPECT_EQ(in->FindCondition("FROM")->FieldA, (TFieldIdent{"T_A", "A.DB", "X"}));
    EXPECT_EQ(back.FindCondition("QueryPanel_text")->Value, "Let*");
    EXPECT_TRUE(Store.ConditionsExist("Bunka", 7));
    EXPECT_FALSE(Store.ConditionsExist("Bunka", 8));
}

TEST_F(StoreTest, TreesApartAndAnInactiveRootDeletes)
{
    TSearchConditions a, b;
    for (TSearchConditions* sc : {&a, &b}) { sc->SearchCondStore = &Store; Tree(*sc); }
    // Tree() gives both sets ObjectID 7, so the second is changed after it. All element names are
    // equal, and only the number keeps the trees apart.
    b.ObjectID = 8;
    a.SaveToStore();
    b.SaveToStore();
    a.SetActive(false);
    // Saving a set whose root is inactive removes its stored rows; tree 8 keeps all five of its
    // own.
    a.SaveToStore();
    EXPECT_FALSE(Store.ConditionsExist("Bunka", 7));
    EXPECT_EQ(Store.ReadRows("Bunka", 8).Elements.size(), 5);
    // The set in memory still has its elements at this point. Loading a tree that is not stored
    // has to empty it.
    a.LoadFromStore();
    EXPECT_EQ(a.RootList().Count(), 0);
    Store.DeleteConditions("Bunka", 8);
    EXPECT_TRUE(Store.ReadRows("Bunka", 8).Elements.isEmpty());
    EXPECT_TRUE(Store.ReadRows("Bunka", 8).Conditions.isEmpty());
}

TEST_F(StoreTest, AFailedSaveKeepsTheStoredTree)
{
    TSearchConditions sc;
    sc.SearchCondStore = &Store;
    Tree(sc);
    sc.SaveToStore();
    sc.FindCondition("QueryPanel_text")->Value = "Vlek";
    Store.SetElementsTableName("Chybi.DB"); // condition rows go first, then this fails
    // By then the condition row with "Vlek" is already written, so the save has to undo it. The
    // table name is put back only so that the result can be read.
    EXPECT_ANY_THROW(sc.SaveToStore());
    Store.SetElementsTableName("PRPodmElement.DB");
    const TSearchCondRows rows = Store.ReadRows("Bunka", 7);
    EXPECT_EQ(rows.Elements.size(), 5);
    EXPECT_EQ(rows.Conditions.size(), 3);
    TSearchConditions back;
    back.SearchCondStore = &Store;
    back.ObjectID = 7;
    back.RootIndex = "Bunka";
    back.LoadFromStore();
    EXPECT_EQ(back.FindCondition("QueryPanel_text")->Value, "Let*");
}

} // namespace
