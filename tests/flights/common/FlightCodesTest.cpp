/*
 * Tests the code tables of the flights: kinds and types of aircraft, flight types, tasks, and
 * lessors with their lease kinds and rates. The windows are driven through their buttons and
 * tables, the lessors through their data module, and the results are mostly checked by SQL on the
 * year's database. Kinds and types are identified by Index together with Vytvoreno, so many checks
 * use rows that agree in one half of the key and differ in the other. Modal dialogs block the call
 * that opens them, so their answers are queued on a timer beforehand. The lessor functions share
 * the global DM_Pronajim, which has to be null when they start and is null again when they are
 * done.
 */
#include "accounts/common/AccountsCommon.h"
#include "core/Prompter.h"
#include "flights/common/AircraftKinds_f.h"
#include "flights/FlightCodeTables.h"
#include "flights/common/FlightTypes_f.h"
#include "flights/aircraft/PronDruhFlt_f.h"
#include "flights/aircraft/Pronajim_DM.h"
#include "framework/ModuleHooks.h"
#include "framework/u_TFilterQuery.h"
#include "framework/u_TTableCopy.h"
#include "platform/data/DBTables.h"
#include "platform/engine/Engine.h"
#include "platform/data/DataSource.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetModel.h"
#include "maintenance/demo/DemoClub.h"
#include "tests/support/TestSupport.h"
#include "tests/fixtures/YearFixture.h"
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// The tables are created on top of the base fixture's database, and the tests fill them with what
// they need.
class FlightCodesTest : public YearFixture {
protected:
    // New rows made through a window are expected to carry this 3 as Vytvoreno; the rows inserted
    // by hand use 1 and 2 to stand for other periods.
    FlightCodesTest() : YearFixture(3) {}
    void SetUp() override
    {
        YearFixture::SetUp();
        // Runs after the base SetUp, which provides the database it writes to.
        CreateFlightCodeTables(Db());
    }
    // Builds a window that is not shown yet, with its main table bound to the test's engine. T
    // needs a default constructor and a Table1.
    template <class T> std::unique_ptr<T> Window()
    {
        auto w = std::make_unique<T>();
        w->Table1->SetEngine(&Eng);
        return w;
    }
};
} // namespace

TEST_F(FlightCodesTest, YearBoundKindsAndTypes)
{
    Db().InsertRow("DruhyLtd", {"Index", "Vytvoreno", "Druh", "Kniha"}, {1, 1, "Kluzák", "P"});
    Db().InsertRow("DruhyLtd", {"Index", "Vytvoreno", "Druh", "Kniha"}, {1, 2, "Motorové", "M"}); // same Index, other year
    EXPECT_THROW(Db().InsertRow("DruhyLtd", {"Index", "Vytvoreno", "Druh", "Kniha"}, {1, 1, "Jiný", "M"}), std::exception);
    // Index 7 is the highest in the table, so the next new kind has to get 8.
    Db().InsertRow("DruhyLtd", {"Index", "Vytvoreno", "Druh", "Kniha"}, {7, 1, "Ultralehké", "M"});
    // The type is of period 1 but points to the kind of period 2: DruhVytvoreno is the second half
    // of the kind's key, independent of the type's own Vytvoreno.
    Db().InsertRow("TypyLtd", {"Index", "Vytvoreno", "Druh", "DruhVytvoreno", "Nazev", "PocMotor"}, {1, 1, 1, 2, "Z-226", 1});
    EXPECT_THROW(Db().InsertRow("TypyLtd", {"Index", "Vytvoreno", "Druh", "DruhVytvoreno", "Nazev"}, {2, 1, 1, 5, "X"}),
                 std::exception); // no such kind

    auto kinds = Window<TSprDruhy>();
    kinds->show();
    // Hides kind 7. If the new number were taken from the visible rows, it would come out as 2.
    kinds->Table1->SetFilter("Index<2");
    kinds->Table1->SetFiltered(true);
    kinds->Button1->click();
    EXPECT_EQ(kinds->Table1->FieldByName("Index").AsInteger(), 8); // after the highest of the whole table
    EXPECT_EQ(kinds->Table1->FieldByName("Vytvoreno").AsInteger(), 3);
    kinds->Table1->FieldByName("Druh").SetAsString("Vrtulník");
    kinds->Table1->FieldByName("Kniha").SetAsString("m");
    // Kniha takes the capital letter only. The row remains in edit after the refusal, so it can be
    // mended and posted.
    EXPECT_THROW(kinds->Table1->Post(), Exception);
    kinds->Table1->FieldByName("Kniha").SetAsString("M");
    kinds->Table1->Post();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM DruhyLtd WHERE \"Index\" = 8 AND Vytvoreno = 3"), 1);

    auto types = Window<TSprTyp>();
    types->show();
    types->Table1->First();
    EXPECT_EQ(types->Table1->FieldByName("DruhNazev").AsString(), "Motorové"); // the kind of year 2, not year 1
    types->FilterByKind(1, 1);
    // Index 1 alone would match the type; with period 1 as the kind's second key part nothing
    // does.
    EXPECT_EQ(types->Table1->RecordCount(), 0);
    types->FilterByKind(1, 2);
    EXPECT_EQ(types->Table1->RecordCount(), 1);

    // a kind still used by a type cannot go
    kinds->Table1->Filtered() ? kinds->Table1->SetFiltered(false) : void();
    ASSERT_TRUE(kinds->Table1->Locate("Druh", "Motorové"));
    // The delete is refused because Z-226 still points to this kind, so the row is counted again
    // below.
    kinds->Button2->click();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM DruhyLtd WHERE Vytvoreno = 2"), 1);
    EXPECT_EQ(Prompts.Messages.size(), 2);
}

TEST_F(FlightCodesTest, TypeDialogChecksItsFieldsAndKeepsTheKindWhenEditing)
{
    FillClub(Db(), {0, 0, 0, 3});
    auto types = Window<TSprTyp>();
    types->show();
    QStringList seen;
    // Queued before the click, because the click runs the modal dialog and returns when it closes.
    // The timer fires inside the dialog's own event loop.
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<TVloz_typ*>(types->Dialog);
        ASSERT_TRUE(d);
        seen << QString::number(d->btnDruh->isEnabled());
        d->dedtNazev->setText("   ");
        // setText from code does not count as typing, so the data link is told of the change by
        // hand.
        d->dedtNazev->DataLink().Modified();
        // Blanks alone count as no value. The dialog stays open after the refusal, which is why
        // Button2 has to close it.
        d->Button1->click();
        seen << Prompts.Messages.value(0);
        d->Button2->click();
    });
    types->Button1->click();
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<TVloz_typ*>(types->Dialog);
        ASSERT_TRUE(d);
        // When an existing type is edited its kind is shown but cannot be changed; for a new type
        // the button was enabled.
        seen << QString::number(d->btnDruh->isEnabled()) << d->edtDruh->text();
        d->Button2->click();
    });
    types->Button5->click();
    EXPECT_EQ(seen, QStringList({"1", "Pole Označení musí mít hodnotu", "0", "Kluzák"}));
    // Both dialogs were cancelled, so the 10 types of the filled club remain.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM TypyLtd"), 10);
}

TEST_F(FlightCodesTest, FlightTypesTranslateTheSportsVatFlag)
{
    auto w = Window<TSprTypyLetu>();
    w->show();
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<TSprTypyLetuDlg*>(w->Dialog);
        ASSERT_TRUE(d);
        d->Button1->click(); // no name
        d->dedtTyp->setText("Školní");
        d->dedtTyp->DataLink().Modified();
        d->Button1->click();
    });
    w->Button1->click();
    EXPECT_EQ(Prompts.Messages, QStringList({"Pole Typ musí mít hodnotu"}));
    engine::Cursor c = Db().Query("SELECT Typ, PronDPHSport FROM TypyLetu");
    ASSERT_TRUE(c.Next());
    EXPECT_EQ(c.Text(0), "Školní");
    // Nobody touched the flag in the dialog; a new flight type gets F.
    EXPECT_EQ(c.Text(1), "F");
    TField& f = w->Table1->FieldByName("PronDPHSport");
    EXPECT_EQ(f.DisplayText(), "Ne");
    // The two words are matched exactly: "ano" in lower case is as unknown as "x", and both clear
    // the field.
    const QList<std::pair<QString, QVariant>> cases = {{"Ano", "T"}, {"Ne", "F"}, {"ano", QVariant()}, {"x", QVariant()}};
    for (const auto& [typed, stored] : cases) {
        w->Table1->Edit();
        f.SetText(typed);
        EXPECT_EQ(f.IsNull() ? QVariant() : QVariant(f.AsString()), stored) << typed.toStdString();
        EXPECT_EQ(f.DisplayText(), stored.isNull() ? QString() : typed);
        // Drops the change, so each case starts from the stored F.
        w->Table1->Cancel();
    }
    QVariant v = w->Lookup("Typ", "Školní", "PronDPHSport");
    // The lookup returns the stored letter, not the displayed "Ne".
    EXPECT_EQ(v.toString(), "F");
}

TEST_F(FlightCodesTest, CodeListsAddEditDeleteInTheGrid)
{
    auto w = Window<TSprUkol>();
    w->show();
    w->Button1->click();
    w->Table1->FieldByName("Ukol").SetAsString("Vlek");
    w->accept(); // OK posts the row being entered
    EXPECT_EQ(w->SelectedValue, "Vlek");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Ukoly"), 1);
    w->show();
    w->Button5->click();
    w->Table1->FieldByName("Ukol").SetAsString("Aerovlek");
    // Post ends the edit before the delete is asked for.
    w->Table1->Post();
    w->Button2->click();
    EXPECT_EQ(Prompts.Messages, QStringList({"Opravdu chcete smazat vybraný záznam ?"}));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Ukoly"), 0);
}

// Kinds and types added in the old year come over unless the new year has the same
// (Index, Vytvoreno); a row with the same Index of another period is another row.
TEST_F(FlightCodesTest, AddedKindsAndTypesAreMatchedOnTheWholeKey)
{
    engine::Database& old = Eng.OpenDatabase("OldYear", Storage.Dir("old"));
    CreateFlightCodeTables(old);
    for (const auto& [index, created, name] : {std::tuple{1, 1, "Kluzák"}, {2, 1, "Motorové"}, {3, 1, "Ultralehké"}})
        old.InsertRow("DruhyLtd", {"Index", "Vytvoreno", "Druh", "Kniha"}, {index, created, name, "M"});
    old.InsertRow("TypyLtd", {"Index", "Vytvoreno", "Druh", "DruhVytvoreno", "Nazev"}, {2, 1, 2, 1, "Z-226"});
    // Has the same whole key as a kind of the old year, so the old one is skipped. The next kind
    // shares only Index 2 with it and must not stop 2:1 from coming over.
    Db().InsertRow("DruhyLtd", {"Index", "Vytvoreno", "Druh", "Kniha"}, {1, 1, "Kluzák", "P"});
    Db().InsertRow("DruhyLtd", {"Index", "Vytvoreno", "Druh", "Kniha"}, {2, 2, "Vrtulník", "M"});
    Db().InsertRow("TypyLtd", {"Index", "Vytvoreno", "Druh", "DruhVytvoreno", "Nazev"}, {2, 2, 2, 2, "R-22"});
    // Kinds go first: the old type Z-226 points to kind (2, 1), which reaches the new year only
    // with them, and a type without its kind is refused.
    for (TSpravaDom* w : std::initializer_list<TSpravaDom*>{new TSprDruhy, new TSprTyp}) {
        std::unique_ptr<TSpravaDom> own(w);
        w->Table1->SetEngine(&Eng);
        w->TransferAddedToNew();
    }
    engine::Cursor c = Db().Query("SELECT \"Index\" || ':' || Vytvoreno || ':' || Druh FROM DruhyLtd ORDER BY \"Index\", Vytvoreno");
    QStringList kinds;
    while (c.Next()) kinds << c.Text(0);
    EXPECT_EQ(kinds, QStringList({"1:1:Kluzák", "2:1:Motorové", "2:2:Vrtulník", "3:1:Ultralehké"}));
    // R-22 under (2, 2) and the transferred Z-226 under (2, 1).
    EXPECT_EQ(Count("SELECT COUNT(*) FROM TypyLtd"), 2);
}

TEST_F(FlightCodesTest, LeaseKindsNumberedOverAllLessorsAndTakeTheirRates)
{
    std::unique_ptr<TDM_Pronajim> m(new TDM_Pronajim);
    // The engine is set before the module is initialised and its tables are opened.
    m->Engine = &Eng;
    m->DM_FinEvCreate();
    m->OpenDatasets(true);
    // The rows below are posted straight to the tables. Transactions are switched on again before
    // DeleteSelected.
    m->UseTransactions = false;
    m->OpenMaster(false);
    for (const char* lessor : {"Aeroklub Žatec", "Letiště Hořovice"}) {
        m->T_Master->Insert();
        m->T_Master->FieldByName("Nazev").SetAsString(lessor);
        m->T_Master->Post();
        for (const char* kind : {"Krátkodobý", "Sezónní"}) {
            // Only the name is entered. The number and the lessor come from the module and the
            // current master row: 1 and 2 for the first lessor, 3 and 4 for the second.
            m->T_PronDruh->Insert();
            m->T_PronDruh->FieldByName("Nazev").SetAsString(kind);
            m->T_PronDruh->Post();
            m->T_PronSaz->Insert();
            m->T_PronSaz->FieldByName("Nazev").SetAsString("Základní");
            m->T_PronSaz->Post();
        }
    }
    EXPECT_EQ(Count("SELECT MAX(Indx) FROM PronDruh"), 4);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PronDruh WHERE Pronajim = 'Letiště Hořovice' AND Indx IN (3, 4)"), 2);
    m->LocateLessor("Aeroklub Žatec");
    // Finds "Sezónní" although the case differs.
    m->LocateLeaseKind("sezónní");
    const int kind = m->T_PronDruh->FieldByName("Indx").AsInteger();
    // The rate goes with its kind, which leaves 3 of the 4 rates.
    m->T_PronDruh->Delete();
    EXPECT_EQ(Count(QString("SELECT COUNT(*) FROM PronSaz WHERE PronDruh = %1").arg(kind)), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PronSaz"), 3);
    try {
        m->LocateLessor("Neznámý");
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Pronajímatel Neznámý nenalezen");
    }
    EXPECT_THROW(m->LocateLeaseKind("Roční"), Exception);
    // deleting a lessor takes its kinds and their rates
    m->UseTransactions = true;
    // DeleteSelected works on the row the list stands on, so the list is reloaded and positioned
    // first.
    m->Q_Read->ReopenWithSQL(true);
    ASSERT_TRUE(m->Q_Read->Locate("Nazev", "Letiště Hořovice"));
    m->DeleteSelected();
    // Of four kinds one was deleted above and two went with their lessor; the rates go down to one
    // in the same way.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PronDruh"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PronSaz"), 1);
}

TEST_F(FlightCodesTest, TableRules)
{
    // Table, primary key, number of indexes, number of links.
    const QList<std::tuple<const char*, QStringList, int, int>> cases = {
        {"DruhyLtd", {"Index", "Vytvoreno"}, 1, 0}, {"TypyLtd", {"Index", "Vytvoreno"}, 1, 1},
        {"Ukoly", {"Ukol"}, 0, 0}, {"TypyLetu", {"Typ"}, 0, 0}, {"DalsiTypyletu", {"Typ"}, 0, 0},
        {"Pronajim", {"Nazev"}, 0, 0}, {"PronDruh", {"Indx"}, 2, 1}, {"PronSaz", {"PronDruh", "Nazev"}, 1, 1}};
    for (const auto& [table, key, indexes, links] : cases) {
        const engine::TableDef d = Db().GetTableDef(table);
        EXPECT_EQ(d.PrimaryKey, key) << table;
        EXPECT_EQ(d.Indexes.size(), indexes) << table;
        EXPECT_EQ(d.Links.size(), links) << table;
    }
    EXPECT_EQ(Db().GetTableDef("TypyLtd").Field("PocMotor")->DefaultValue.toInt(), 1);
    EXPECT_TRUE(Db().GetTableDef("PronDruh").Field("Pronajim")->Required);
    Db().InsertRow("DruhyLtd", {"Index", "Vytvoreno", "Druh", "Kniha"}, {1, 1, "Kluzák", "P"});
    // Index 2 makes the key new, so the refusal can come only from the name.
    EXPECT_THROW(Db().InsertRow("DruhyLtd", {"Index", "Vytvoreno", "Druh", "Kniha"}, {2, 1, "KLUZÁK", "P"}),
                 std::exception); // kind names unique regardless of case
    // Applying the rules once more must not add the link a second time.
    AddFlightCodeTableRules(Db());
    EXPECT_EQ(Db().GetTableDef("TypyLtd").Links.size(), 1);
}

TEST_F(FlightCodesTest, LessorsCarriedIntoTheNewYearWithTheirKindsAndRates)
{
    engine::Database& old = Eng.OpenDatabase("OldYear", Storage.Dir("old"));
    CreateFlightCodeTables(old);
    for (const char* l : {"Aeroklub Žatec", "Letiště Hořovice"}) old.InsertRow("Pronajim", {"Nazev"}, {l});
    old.InsertRow("PronDruh", {"Indx", "Pronajim", "Nazev"}, {1, "Aeroklub Žatec", "Sezónní"});
    old.InsertRow("PronDruh", {"Indx", "Pronajim", "Nazev"}, {2, "Letiště Hořovice", "Krátkodobý"});
    old.InsertRow("PronSaz", {"PronDruh", "Nazev", "ZaHod", "Hlavni"}, {1, "Základní", qlonglong(12000000), true});
    old.InsertRow("PronSaz", {"PronDruh", "Nazev", "ZaHod", "Hlavni"}, {2, "Víkend", qlonglong(15000000), false});
    Db().InsertRow("Pronajim", {"Nazev"}, {"Aeroklub Žatec"}); // already there: skipped, the move goes on

    TDM_Pronajim* inUse = DM_Pronajim;
    EXPECT_EQ(inUse, nullptr);
    // The transfer opens its own module, so the global has to be null here, and it must be null
    // again afterwards.
    TransferPronajimTables("OldYear", &Eng);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Pronajim"), 2);
    // The lessor already present is not doubled, but its kind and rate still come over under the
    // old kind number 1.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PronDruh"), 2);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PronSaz WHERE Hlavni = 'T' AND PronDruh = 1"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PronSaz"), 2);
    EXPECT_EQ(DM_Pronajim, nullptr);

    // refused while another lessors module is in use
    TDM_Pronajim busy;
    DM_Pronajim = &busy;
    try {
        TransferPronajimTables("OldYear", &Eng);
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Chyba při postupu uzávěrky");
    }
    // Cleared before busy goes out of scope, or the global would point to a destroyed module.
    DM_Pronajim = nullptr;
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PronSaz"), 2);
}

TEST_F(FlightCodesTest, LeaseKindChooserListsTheTypedLessorsKinds)
{
    FillClub(Db(), {0, 0, 0, 3});
    // A marker value: it has to survive both the exception and a cancelled choice.
    QString kind = "beze změny";
    try {
        ChooseLeaseKind(nullptr, "Neznámý", kind, &Eng);
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Pronajímatel Neznámý nenalezen");
    }
    EXPECT_EQ(kind, "beze změny");
    // A lessor with at least two kinds, so that the last row differs from the one a list starts
    // on.
    engine::Cursor c = Db().Query("SELECT Pronajim FROM PronDruh GROUP BY Pronajim HAVING COUNT(*) > 1");
    ASSERT_TRUE(c.Next());
    const QString lessor = c.Text(0);
    const QStringList kinds = [&] {
        QStringList out;
        engine::Cursor k = Db().Query("SELECT Nazev FROM PronDruh WHERE Pronajim = :P ORDER BY Indx", {{"P", lessor}});
        while (k.Next()) out << k.Text(0);
        return out;
    }();
    QStringList seen;
    auto answer = [&](bool ok) {
        // ok is captured by value because the parameter is gone by the time the timer fires; the
        // test's own variables outlive it.
        QTimer::singleShot(0, [&, ok] {
            // ChooseLeaseKind creates the dialog itself, so the test reaches it as the active
            // modal window.
            auto* d = qobject_cast<TPronDruhFlt*>(QApplication::activeModalWidget());
            ASSERT_TRUE(d);
            seen << d->windowTitle() << QString::number(d->grdDruhy->Model()->rowCount());
            // Moves off the first row in both runs, so the cancelled run also proves that a
            // changed selection is not returned.
            d->grdDruhy->DataSource()->DataSet()->Last();
            ok ? d->accept() : d->reject();
        });
    };
    answer(true);
    EXPECT_TRUE(ChooseLeaseKind(nullptr, lessor, kind, &Eng));
    EXPECT_EQ(kind, kinds.last());
    answer(false);
    kind = "beze změny";
    EXPECT_FALSE(ChooseLeaseKind(nullptr, lessor, kind, &Eng));
    EXPECT_EQ(kind, "beze změny");
    EXPECT_EQ(seen, QStringList({"Druhy pronájmů", QString::number(kinds.size()), "Druhy pronájmů", QString::number(kinds.size())}));
    EXPECT_EQ(DM_Pronajim, nullptr);
}
