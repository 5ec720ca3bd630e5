// The summaries: cells computed from their own stored conditions over the persons list and
// the books, manual cells, copies, deletion and the carry-over into a new year.
#include "accounts/persons/Persons_DM.h"
#include "flights/books/MoKn_DM.h"
#include "flights/books/PlKn_DM.h"
#include "flights/summaries/SummaryP1_DM.h"
#include "flights/summaries/SummaryP2_DM.h"
#include "flights/summaries/SummaryView_f.h"
#include "framework/SearchCondStoreBDE_DM.h"
#include "framework/print/DefaultTemplates.h"
#include "framework/print/Print_DM.h"
#include "framework/search/SearchCondRows.h"
#include "framework/search/SearchCondSQLAdapt.h"
#include "framework/u_TFilterQuery.h"
#include "framework/u_TTableCopy.h"
#include "platform/engine/Engine.h"
#include "tests/fixtures/ReportCapture.h"
#include "tests/flights/books/BookFixture.h"
#include "tests/flights/records/TechRecFixture.h"
#include <QProcess>

// Checks summary cells whose values are computed from search conditions stored with the summary.
// SetUp writes a fixed set of motor and glider flights, and the tests give cells their conditions
// through EditCellCondition, whose callback fills the filter of the matching book or persons
// module. After that the summaries are saved, recomputed, copied, deleted, carried into another
// database and printed. Expected numbers are sums over the flights of SetUp, plus those a test
// adds later. Count, TreeRows and Tree look past the modules into what is stored.
class SummaryTest : public BookFixture {
protected:
    void SetUp() override
    {
        BookFixture::SetUp();
        CreateSummaryTables(Db());
        CreateSearchCondTables(QStringLiteral("data"), &Eng);
        engine::Cursor c = Db().Query(QStringLiteral("SELECT Imatrikulace FROM Letadla WHERE Typ = 5 ORDER BY Imatrikulace"));
        EXPECT_TRUE(c.Next());
        Motor = c.Text(0);
        // Other has to differ from Motor and from the OK8 registrations, which include the Glider
        // used here, so that its tow tests the aircraft condition.
        c = Db().Query(QStringLiteral("SELECT Imatrikulace FROM Letadla WHERE Imatrikulace <> :M AND Imatrikulace NOT LIKE 'OK8%' "
                                      "ORDER BY Imatrikulace"),
                       {{QStringLiteral("M"), Motor}});
        EXPECT_TRUE(c.Next());
        Other = c.Text(0);
        // tows of the aircraft, a training flight of it, a tow of another one, glider flights
        Flight(false, "MO-260001", Motor, "Vlek", 20, 1);
        Flight(false, "MO-260002", Motor, "Vlek", 35, 2);
        Flight(false, "MO-260003", Motor, "Trénink", 50, 1);
        Flight(false, "MO-260004", Other, "Vlek", 15, 1);
        Flight(true, "PO-260001", Glider, "Trénink", 40, 1);
        Flight(true, "PO-260002", Glider, "Trénink", 25, 1);
    }
    QString Motor, Other;
    const QString Glider = QStringLiteral("OK801");
    int Number = 10;

    // Writes straight into PlKn or MoKn. The shared columns come first, then those written for one
    // book only: ZpusVzlet for gliders, Vicepilotni and IFR for motor flights. The date is the
    // same for each flight, so tests tell flights apart by aircraft, task and book.
    void Flight(bool glider, const char* number, const QString& reg, const char* task, int minutes, int starts)
    {
        QStringList fields = {"CisDokl", "Datum", "Imatrikulace", "Clen1", "Clen1Ozn", "PilotMod", "CasLetu", "PocStartu",
                              "MistVzletu", "MistPrist", "Ukol", "NocniLet", "AkrobLet", "Pristroje"};
        QVariantList values = {QString::fromLatin1(number), QDate(2026, 5, 9), reg, "001", "001", 0, minutes, starts,
                               "LKHO", "LKHO", QString::fromUtf8(task), false, false, false};
        if (glider) {
            fields << "ZpusVzlet";
            values << "A";
        } else {
            fields << "Vicepilotni" << "IFR";
            values << false << false;
        }
        Db().InsertRow(glider ? "PlKn" : "MoKn", fields, values);
    }
    static void Condition(TSearchConditions& sc, const QString& list, TTable& table, const QString& field, int op,
                          const QString& value)
    {
        // Activity is set on three levels: the whole tree, the list and the condition.
        sc.SetActive(true);
        TSearchElementList* l = sc.RootList().GetList(list);
        l->Active = true;
        l->Conjunction = true;
        // The key joins field and operator, so the two bounds of a range, Indx4 and Indx5, stand
        // as separate conditions in the same list instead of sharing one.
        TSearchCondition* c = l->GetCondition(field + QString::number(op));
        c->Active = true;
        c->Operator = op;
        c->Value = value;
        // The field is named by table object, database table and column, taken from the module the
        // callback receives. That lets the same helper serve the motor book, the glider book and
        // the persons.
        c->FieldB = {table.objectName(), table.TableName(), field};
    }
    // The book's tows of one aircraft, as the book filter's panels store them.
    static void TowsOf(TSearchConditions& sc, TTable& book, const QString& reg, const QString& task = QStringLiteral("Vlek"))
    {
        Condition(sc, QStringLiteral("QueryPanel_Imatrikulace"), book, QStringLiteral("Imatrikulace"), 0, reg);
        Condition(sc, QStringLiteral("QueryPanel_Ukol"), book, QStringLiteral("Ukol"), 0, task);
    }
    // Operator 4 carries the lower bound and 5 the upper. Both sit in one list with Conjunction
    // set, so a person has to meet both.
    static void IndexRange(TSearchConditions& sc, TTable& accounts, const QString& from, const QString& to)
    {
        Condition(sc, QStringLiteral("QueryPanel_Indx"), accounts, QStringLiteral("Indx"), 4, from);
        Condition(sc, QStringLiteral("QueryPanel_Indx"), accounts, QStringLiteral("Indx"), 5, to);
    }
    template <class T> std::unique_ptr<T> Summary() { return Opened(std::make_unique<T>()); }
    static int Value(TTableCopy& t, const char* field) { return t.FieldByName(QString::fromLatin1(field)).AsInteger(); }
    // Adds up the rows of both tables that hold condition trees for one summary number, over all
    // its cells.
    int64_t TreeRows(int id)
    {
        return Count(QStringLiteral("SELECT COUNT(*) FROM PRPodmElement WHERE ObjectID = :O"), {{"O", id}})
               + Count(QStringLiteral("SELECT COUNT(*) FROM PRPodm WHERE ObjectID = :O"), {{"O", id}});
    }
    // The stored values of one tree.
    QStringList Tree(TDM_Summary& m, const QString& key, int id)
    {
        QStringList out;
        for (const TSearchConditionRow& r : m.Store->ReadRows(key, id).Conditions) out << r.FieldB + u'=' + r.ValueA;
        return out;
    }
};

TEST_F(SummaryTest, CellsAgreeWithTheSameConditionsInTheListFilters)
{
    auto p1 = Summary<TDM_SummaryP1>();
    p1->InsertRecord();
    p1->T_Master->FieldByName("Nazev").SetAsString(QStringLiteral("Výkaz pro svaz"));
    // new block rows and every cell manual until a condition is stored
    EXPECT_EQ(Value(*p1->T_PRLide3, "Poradi"), 3);
    EXPECT_EQ(p1->T_PRLety->FieldByName("Kniha").AsString(), "M");
    EXPECT_TRUE(p1->IsCellManual(*p1->T_PRLety, QStringLiteral("Le2Hod")));

    // Returning true from the callback accepts the conditions and computes the cell. The tree
    // belongs to Le2Hod, but the starts in Le2Ps are filled from it as well, as the checks further
    // down show.
    EXPECT_TRUE(p1->EditCellCondition(*p1->T_PRLety, QStringLiteral("Le2Hod"), [&](TDM_Main& m) {
        TowsOf(*m.Sc_Read, *m.T_Master, Motor);
        return true;
    }));
    EXPECT_TRUE(p1->EditCellCondition(*p1->T_PRLide2, QStringLiteral("Cl3Hodn"), [&](TDM_Main& m) {
        IndexRange(*m.Sc_Read, *m.T_Master, QStringLiteral("003"), QStringLiteral("007"));
        return true;
    }));
    // a cell whose filter is left with "Zpět" stays as it was
    EXPECT_FALSE(p1->EditCellCondition(*p1->T_PRLide1, QStringLiteral("Cl2Hodn"), [](TDM_Main&) { return false; }));
    // SetText enters the value as a user would type it, and the cell remains manual.
    p1->T_PRLide1->FieldByName("Cl1Hodn").SetText(QStringLiteral("42"));
    EXPECT_TRUE(p1->BookCellsHaveConditions);

    // the same conditions in the motor book's and the persons' own list
    const auto book = Opened(std::make_unique<TDM_Mokn>());
    // The expected values come from the list filter of a separate module given the same
    // conditions, so this test fails if cell and list ever select different flights.
    TowsOf(*book->Sc_Read, *book->T_Master, Motor);
    book->ScSQLA_Read->Execute();
    int minutes = 0, starts = 0;
    for (book->Q_Read->First(); !book->Q_Read->Eof(); book->Q_Read->Next()) {
        minutes += book->Q_Read->FieldByName("Cas_letuM").AsInteger();
        starts += book->Q_Read->FieldByName("Pocet_startu").AsInteger();
    }
    const auto persons = Opened(std::make_unique<TDM_Persons>());
    IndexRange(*persons->Sc_Read, *persons->T_Master, QStringLiteral("003"), QStringLiteral("007"));
    persons->ScSQLA_Read->Execute();

    // Fixed numbers as well as the comparison: without them, a cell and a list that both found
    // nothing would agree at 0.
    EXPECT_EQ(minutes, 55);
    EXPECT_EQ(starts, 3);
    EXPECT_EQ(Value(*p1->T_PRLety, "Le2Hod"), minutes);
    EXPECT_EQ(Value(*p1->T_PRLety, "Le2Ps"), starts);
    // The field holds minutes, and its display text turns 55 into 0:55.
    EXPECT_EQ(p1->T_PRLety->FieldByName("Le2Hod").DisplayText(), "0:55");
    // Guards the next check, which would say little if the range matched no one or a single
    // person.
    EXPECT_GT(persons->Q_Read->RecordCount(), 1);
    EXPECT_EQ(Value(*p1->T_PRLide2, "Cl3Hodn"), persons->Q_Read->RecordCount());
    EXPECT_FALSE(p1->IsCellManual(*p1->T_PRLide2, QStringLiteral("Cl3Hodn")));
    EXPECT_TRUE(p1->IsCellManual(*p1->T_PRLide1, QStringLiteral("Cl1Hodn")));
    p1->PostRecord();

    const int id = Value(*p1->T_Master, "PRZakladID");
    // A stored tree is found by table, dot and cell field together with the summary number. The
    // cell whose callback returned false must have none.
    EXPECT_TRUE(p1->Store->ConditionsExist(QStringLiteral("T_PRLety.Le2Hod"), id));
    EXPECT_TRUE(p1->Store->ConditionsExist(QStringLiteral("T_PRLide2.Cl3Hodn"), id));
    EXPECT_FALSE(p1->Store->ConditionsExist(QStringLiteral("T_PRLide1.Cl2Hodn"), id));
    EXPECT_EQ(Count("SELECT Cl1Hodn FROM PRLide WHERE PRZakladID = :K AND Poradi = 1", {{"K", id}}), 42);

    // "Aktualizovat" after another tow: computed cells follow, the typed one stays
    Flight(false, "MO-260005", Motor, "Vlek", 10, 1);
    p1->RefreshRead();
    p1->EditCurrent();
    EXPECT_TRUE(p1->BookCellsHaveConditions);
    p1->RecomputeAll();
    EXPECT_EQ(Value(*p1->T_PRLety, "Le2Hod"), 65);
    EXPECT_EQ(Value(*p1->T_PRLety, "Le2Ps"), 4);
    EXPECT_EQ(Value(*p1->T_PRLide1, "Cl1Hodn"), 42);
    // typing over a computed cell makes it manual; the save drops its condition
    p1->T_PRLide2->FieldByName("Cl3Hodn").SetText(QStringLiteral("9"));
    p1->PostRecord();
    EXPECT_FALSE(p1->Store->ConditionsExist(QStringLiteral("T_PRLide2.Cl3Hodn"), id));
    EXPECT_TRUE(p1->Store->ConditionsExist(QStringLiteral("T_PRLety.Le2Hod"), id));
    // The typed 9 is saved in the row with Poradi 2, and the neighbouring computed cell keeps its
    // 65 and its condition.
    EXPECT_EQ(Count("SELECT Cl3Hodn FROM PRLide WHERE PRZakladID = :K AND Poradi = 2", {{"K", id}}), 9);
    EXPECT_EQ(Count("SELECT Le2Hod FROM PRLety WHERE PRZakladID = :K", {{"K", id}}), 65);
}

// Copies a summary, changes the condition of the copy and checks that neither record reaches into
// the other. It then creates a summary of the second kind to show that both draw on one number
// series.
TEST_F(SummaryTest, ACopyGetsItsOwnTreesAndBothPatternsShareTheNumbering)
{
    auto p1 = Summary<TDM_SummaryP1>();
    p1->InsertRecord();
    p1->EditCellCondition(*p1->T_PRLety, QStringLiteral("Le1Hod"), [&](TDM_Main& m) {
        TowsOf(*m.Sc_Read, *m.T_Master, Motor);
        return true;
    });
    p1->PostRecord();
    const int source = Value(*p1->T_Master, "PRZakladID");
    p1->RefreshRead();
    // CopyRecord works on the current row of the list, so the source is located first.
    ASSERT_TRUE(p1->Q_Read->Locate(QStringLiteral("PRZakladID"), source));
    p1->CopyRecord();
    p1->PostRecord();
    const int copy = Value(*p1->T_Master, "PRZakladID");
    EXPECT_EQ(copy, source + 1);
    const QString key = QStringLiteral("T_PRLety.Le1Hod");
    // Equal contents under two different numbers show that the tree was duplicated along with the
    // cell value.
    EXPECT_EQ(Tree(*p1, key, copy), Tree(*p1, key, source));
    EXPECT_EQ(Count("SELECT Le1Hod FROM PRLety WHERE PRZakladID = :K", {{"K", copy}}), 55);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PRLide WHERE PRZakladID = :K", {{"K", copy}}), 3);

    // the copy's condition changed: the source keeps its own
    p1->RefreshRead();
    ASSERT_TRUE(p1->Q_Read->Locate(QStringLiteral("PRZakladID"), copy));
    p1->EditCurrent();
    p1->EditCellCondition(*p1->T_PRLety, QStringLiteral("Le1Hod"), [&](TDM_Main& m) {
        TowsOf(*m.Sc_Read, *m.T_Master, Motor, QStringLiteral("Trénink"));
        return true;
    });
    // The only training flight of Motor lasts 50 minutes, so this value shows that the changed
    // condition was used.
    EXPECT_EQ(Value(*p1->T_PRLety, "Le1Hod"), 50);
    p1->PostRecord();
    EXPECT_TRUE(Tree(*p1, key, copy).contains(QStringLiteral("Ukol=Trénink")));
    EXPECT_TRUE(Tree(*p1, key, source).contains(QStringLiteral("Ukol=Vlek")));
    ASSERT_TRUE(p1->Q_Read->Locate(QStringLiteral("PRZakladID"), source));
    p1->EditCurrent();
    // Recomputing the source is the stronger check: its saved value would still read 55 even if
    // its tree had been overwritten, but a recomputation from the wrong tree would give 50.
    p1->RecomputeAll();
    EXPECT_EQ(Value(*p1->T_PRLety, "Le1Hod"), 55);
    p1->CancelRecord();

    // a summary of the other pattern takes the next number of the one series
    auto p2 = Summary<TDM_SummaryP2>();
    p2->InsertRecord();
    p2->PostRecord();
    EXPECT_EQ(Value(*p2->T_Master, "PRZakladID"), copy + 1);
    // The list is not re-read by PostRecord, so it is empty until RefreshRead. Then it shows one
    // row, although the source and the copy share the number series.
    EXPECT_EQ(p2->Q_Read->RecordCount(), 0);
    p2->RefreshRead();
    EXPECT_EQ(p2->Q_Read->RecordCount(), 1);
}

// Follows the items of a summary from creation through recomputing to deletion. Items are rows the
// user adds, each with its own book and condition, so their trees are keyed by RecID rather than
// by a table name.
TEST_F(SummaryTest, ItemsComputeFromTheirOwnBooksAndDeletingLeavesNoTreeRows)
{
    auto p2 = Summary<TDM_SummaryP2>();
    p2->InsertRecord();
    // The master row is posted first, since the item rows refer to it by PRZakladID.
    p2->PostInsertedMaster();
    TTableCopy& items = *p2->T_PRLetyPol;
    const auto item = [&](const char* book, const std::function<void(TDM_Main&)>& condition) {
        items.Insert();
        // The book is set before the condition is edited, because it decides which module the
        // callback gets: item "M" filters motor flights and item "P" glider flights.
        items.FieldByName("Kniha").SetAsString(QString::fromLatin1(book));
        if (condition)
            p2->EditCellCondition(items, QStringLiteral("LeHod"), [&](TDM_Main& m) { condition(m); return true; });
        p2->PostItem();
    };
    item("M", [&](TDM_Main& m) { TowsOf(*m.Sc_Read, *m.T_Master, Motor); });
    item("P", [&](TDM_Main& m) {
        Condition(*m.Sc_Read, QStringLiteral("QueryPanel_Imatrikulace"), *m.T_Master, QStringLiteral("Imatrikulace"), 0, Glider);
    });
    // typed by hand and left out of the total
    items.Insert();
    // The text 1:30 is read as hours and minutes and stored as 90. Kniha is not set for this item,
    // and the row is still expected with M.
    items.FieldByName("LeHod").SetText(QStringLiteral("1:30"));
    items.FieldByName("LePs").SetText(QStringLiteral("2"));
    items.FieldByName("DoSouctu").SetAsString(QStringLiteral("F"));
    p2->PostItem();

    const int id = Value(*p2->T_Master, "PRZakladID");
    const auto rows = [&](const char* sql) {
        QStringList out;
        engine::Cursor c = Db().Query(QString::fromLatin1(sql), {{"K", id}});
        while (c.Next()) out << QStringLiteral("%1:%2:%3:%4").arg(c.Text(0), c.Text(1), c.Text(2), c.Text(3));
        return out;
    };
    // Item 1 has the tows of Motor, 20 + 35 = 55 minutes and 3 starts. Item 2 has the glider
    // flights, 40 + 25 = 65 minutes and 2 starts. Item 3 holds the typed values.
    EXPECT_EQ(rows("SELECT RecID, Poradi, LeHod, LePs FROM PRLetyPol WHERE PRZakladID = :K ORDER BY Poradi"),
              (QStringList{"1:1:55:3", "2:2:65:2", "3:3:90:2"}));
    // LeOvrd is T for the typed item and F for the two computed ones.
    EXPECT_EQ(rows("SELECT RecID, LeOvrd, Kniha, DoSouctu FROM PRLetyPol WHERE PRZakladID = :K ORDER BY Poradi"),
              (QStringList{"1:F:M:T", "2:F:P:T", "3:T:M:F"}));
    // DoSouctu F keeps the typed item out: 55 + 65 = 120 minutes and 3 + 2 = 5 starts, where all
    // three items would give 210 and 7.
    EXPECT_EQ(p2->Q_PRLetPolSum->FieldByName("LeHod").AsInteger(), 120);
    EXPECT_EQ(p2->Q_PRLetPolSum->FieldByName("LePS").AsInteger(), 5);

    // "Aktualizovat": each computed item from its own book; the typed one keeps its values
    Flight(true, "PO-260003", Glider, "Trénink", 5, 1);
    Flight(false, "MO-260005", Motor, "Vlek", 10, 1);
    p2->RecomputeAll();
    EXPECT_EQ(rows("SELECT RecID, Poradi, LeHod, LePs FROM PRLetyPol WHERE PRZakladID = :K ORDER BY Poradi"),
              (QStringList{"1:1:65:4", "2:2:70:3", "3:3:90:2"}));
    EXPECT_EQ(p2->Q_PRLetPolSum->FieldByName("LeHod").AsInteger(), 135);
    p2->PostRecord();
    // The tow tree has two lists with a condition each and takes 7 rows. The glider tree has one
    // of each and takes 4.
    EXPECT_EQ(TreeRows(id), 7 + 4); // root, lists and conditions of the two trees

    // an item deleted takes its tree along; the next one is numbered after the highest
    p2->RefreshRead();
    p2->EditCurrent();
    // RecID 1 is the tow item, whose tree is stored under the key "1.LeHod".
    ASSERT_TRUE(items.Locate(QStringLiteral("RecID"), 1));
    p2->DeleteItem();
    EXPECT_FALSE(p2->Store->ConditionsExist(QStringLiteral("1.LeHod"), id));
    items.Insert();
    // The highest number left is 3, so the new item gets 4 and the gap at 1 is not filled. The
    // insert is then cancelled, as only the numbering is of interest.
    EXPECT_EQ(Value(items, "RecID"), 4);
    EXPECT_EQ(Value(items, "Poradi"), 4);
    items.Cancel();
    p2->PostRecord();

    // the summary deleted: no cell rows and no tree rows of its number
    auto p1 = Summary<TDM_SummaryP1>();
    p1->InsertRecord();
    p1->EditCellCondition(*p1->T_PRLide1, QStringLiteral("Cl1Hodn"), [&](TDM_Main& m) {
        IndexRange(*m.Sc_Read, *m.T_Master, QStringLiteral("001"), QStringLiteral("002"));
        return true;
    });
    p1->PostRecord();
    const int other = Value(*p1->T_Master, "PRZakladID");
    // Each summary is deleted through the module that made it. The casts give both pointers the
    // common base type the list needs.
    for (TDM_Summary* m : {static_cast<TDM_Summary*>(p2.get()), static_cast<TDM_Summary*>(p1.get())}) {
        m->RefreshRead();
        ASSERT_FALSE(m->Q_Read->IsEmpty());
        // The deletion runs inside ProcessRecord on the current list row, which is why the list is
        // re-read and checked for rows first.
        m->ProcessRecord([m](bool& stop) { m->DeleteRecordAction(stop); });
    }
    EXPECT_EQ(TreeRows(id), 0);
    EXPECT_EQ(TreeRows(other), 0);
    // These counts have no summary number in them, so a row left behind under any number is found.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PRLetyPol"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PRLetadla"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PRLide"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PRLety"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PRZaklad"), 0);
}

// Carries a summary with one computed cell into a second, freshly created database, and then reads
// the result there without a summary module.
TEST_F(SummaryTest, TheNewYearTakesTheSummariesWithTheirTrees)
{
    auto p1 = Summary<TDM_SummaryP1>();
    p1->InsertRecord();
    p1->T_Master->FieldByName("Nazev").SetAsString(QStringLiteral("Loňský"));
    p1->EditCellCondition(*p1->T_PRLety, QStringLiteral("Le3Hod"), [&](TDM_Main& m) {
        TowsOf(*m.Sc_Read, *m.T_Master, Motor);
        return true;
    });
    p1->PostRecord();
    const int id = Value(*p1->T_Master, "PRZakladID");
    // The module is closed before the transfer, so what is carried over comes from saved rows and
    // not from an open edit.
    p1.reset();

    Eng.OpenDatabase("new", Storage.Dir("new"));
    CreateSummaryTables(Eng.GetDatabase("new"));
    CreateSearchCondTables(QStringLiteral("new"), &Eng);
    // The target database is named before the source.
    TransferSummaries(&Eng, QStringLiteral("new"), QStringLiteral("data"));

    engine::Database& year = Eng.GetDatabase("new");
    // The summary is looked up by its old number, which the transfer has to keep, since the cells
    // and the trees are tied to it.
    engine::Cursor c = year.Query(QStringLiteral("SELECT Nazev, VzorID FROM PRZaklad WHERE PRZakladID = :K"), {{"K", id}});
    ASSERT_TRUE(c.Next());
    EXPECT_EQ(c.Text(0), "Loňský");
    c = year.Query(QStringLiteral("SELECT COUNT(*) FROM PRLide WHERE PRZakladID = :K"), {{"K", id}});
    ASSERT_TRUE(c.Next());
    EXPECT_EQ(c.Int(0), 3);
    // A store of its own, pointed at the new database, so that the tree is not read from the old
    // one by mistake.
    TDM_SearchCondStoreBDE store;
    store.SetEngine(&Eng);
    store.SetDatabaseName(QStringLiteral("new"));
    EXPECT_TRUE(store.ConditionsExist(QStringLiteral("T_PRLety.Le3Hod"), id));
    // TowsOf set two conditions, the aircraft and the task, and both must arrive.
    EXPECT_EQ(store.ReadRows(QStringLiteral("T_PRLety.Le3Hod"), id).Conditions.size(), 2);
}

// Fills cells of three blocks, prints the saved summary and looks for title, label and value next
// to each other in the text of the PDF.
TEST_F(SummaryTest, TheFormPrintsEveryFilledCellUnderItsBlock)
{
    engine::Engine::Default().GetSession().SetNetDir(Tmp.File("net"));
    TReportCapture capture(Tmp.Path(), &RegisterSummaryTemplates);
    const QString& pdf = capture.Pdf;

    auto p1 = Summary<TDM_SummaryP1>();
    p1->InsertRecord();
    p1->T_Master->FieldByName("Nazev").SetAsString(QStringLiteral("Výkaz pro svaz"));
    p1->T_PRLide1->FieldByName("Titulek").SetAsString(QStringLiteral("Členové"));
    p1->T_PRLide1->FieldByName("Cl1Tit").SetAsString(QStringLiteral("Mládež"));
    p1->T_PRLide1->FieldByName("Cl1Hodn").SetText(QStringLiteral("42"));
    p1->T_PRLety->FieldByName("Le1Tit").SetAsString(QStringLiteral("Vleky"));
    p1->EditCellCondition(*p1->T_PRLety, QStringLiteral("Le1Hod"), [&](TDM_Main& m) {
        TowsOf(*m.Sc_Read, *m.T_Master, Motor);
        return true;
    });
    p1->T_PRVolne->FieldByName("Vol1Tit").SetAsString(QStringLiteral("Letiště"));
    p1->T_PRVolne->FieldByName("Vol1Hodn").SetAsString(QStringLiteral("LKHO"));
    p1->PostRecord();
    p1->RefreshRead();
    // Printing follows PostRecord and RefreshRead, so the report is made from a saved record that
    // is in the list.
    p1->PrintDefault(false, nullptr);

    QProcess text;
    text.start("pdftotext", {"-layout", pdf, "-"});
    ASSERT_TRUE(text.waitForFinished(20000));
    // simplified turns each run of spaces and line breaks into one space. A row laid out in
    // columns becomes "Vleky 3 0:55", the starts before the time, so one string can check both the
    // values and their order.
    const QString out = QString::fromUtf8(text.readAllStandardOutput()).simplified();
    for (const char* expected : {"Přehledy - Vzor 1", "Výkaz pro svaz", "Členové Mládež 42", "Údaje z motorové knihy Vleky 3 0:55",
                                 "Pole pro doplňující informace Letiště LKHO"})
        EXPECT_TRUE(out.contains(QString::fromUtf8(expected))) << expected << "\n" << out.toStdString();
    // cells without a title or a value are left out
    EXPECT_FALSE(out.contains(QStringLiteral("Údaje z evidence lidí")));
}


// The cell, its copy and the deletion on both storages.
class SummaryStoragesTest : public TechRecFixture {};

TEST_P(SummaryStoragesTest, ACellItsCopyAndTheDeletion)
{
    CreateSummaryTables(Db());
    CreateSearchCondTables(QStringLiteral("data"), &Eng);
    // In the motor book the plane has 30 + 45 = 75 minutes and 1 + 2 = 3 starts. The 50 minutes of
    // the glider go into the other book and must not be counted.
    Fly(Plane, {QDate(2004, 5, 1), 30});
    Fly(Plane, {QDate(2004, 5, 2), 45, 0, 700, QStringLiteral("LKHO"), QStringLiteral("LKHO"), {}, 1, -1, 0, 2,
                QStringLiteral("T"), QStringLiteral("A"), QStringLiteral("Vlek"), 2});
    Fly(Glider, {QDate(2004, 5, 2), 50});
    auto p1 = std::make_unique<TDM_SummaryP1>();
    p1->Engine = &Eng;
    p1->DM_FinEvCreate();
    p1->OpenDatasets(true);
    p1->InsertRecord();
    // This condition names the aircraft but no task, so both motor flights match. Operator and
    // Conjunction are left at their defaults.
    p1->EditCellCondition(*p1->T_PRLety, QStringLiteral("Le1Hod"), [&](TDM_Main& m) {
        TSearchElementList* l = m.Sc_Read->RootList().GetList(QStringLiteral("QueryPanel_Imatrikulace"));
        l->Active = true;
        TSearchCondition* c = l->GetCondition(QStringLiteral("Imatrikulace"));
        c->Active = true;
        c->Value = Plane;
        c->FieldB = {m.T_Master->objectName(), m.T_Master->TableName(), QStringLiteral("Imatrikulace")};
        return true;
    });
    EXPECT_EQ(p1->T_PRLety->FieldByName("Le1Hod").AsInteger(), 75);
    EXPECT_EQ(p1->T_PRLety->FieldByName("Le1Ps").AsInteger(), 3);
    p1->PostRecord();
    p1->RefreshRead();
    p1->CopyRecord();
    p1->PostRecord();
    const int copy = p1->T_Master->FieldByName("PRZakladID").AsInteger();
    // The first summary in the empty tables has number 1, so its copy gets 2.
    EXPECT_EQ(copy, 2);
    EXPECT_TRUE(p1->Store->ConditionsExist(QStringLiteral("T_PRLety.Le1Hod"), copy));
    p1->RefreshRead();
    // The list is re-read after each deletion, because the loop condition depends on its contents.
    // Both the source and the copy go this way.
    while (!p1->Q_Read->IsEmpty()) {
        p1->ProcessRecord([&](bool& stop) { p1->DeleteRecordAction(stop); });
        p1->RefreshRead();
    }
    // Four counts are added in one query. None can be negative, so a sum of 0 means that each of
    // the tables is empty.
    engine::Cursor c = Db().Query(QStringLiteral("SELECT (SELECT COUNT(*) FROM PRPodmElement) + (SELECT COUNT(*) FROM PRPodm) "
                                                 "+ (SELECT COUNT(*) FROM PRLety) + (SELECT COUNT(*) FROM PRLide)"));
    ASSERT_TRUE(c.Next());
    EXPECT_EQ(c.Int(0), 0);
}

// Runs the suite twice, with false for SQLite and true for PostgreSQL, and puts the storage name
// into the test name.
INSTANTIATE_TEST_SUITE_P(Storages, SummaryStoragesTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "PostgreSQL" : "SQLite"; });
