/*
 * Checks the jump price lists end to end: reading a price by height through the data module, then
 * creating, cancelling, renaming and deleting lists through the view and its dialogs. Each test
 * starts from tables made in SetUp, and fixed rows go in with AddList before Module() opens the
 * datasets. Modal dialogs block their caller, so the test code that works them is queued on a zero
 * timer beforehand. Results are mostly read back with SQL counts, so they show what reached the
 * database and not merely what a dataset holds.
 */
#include "flights/FlightCodeTables.h"
#include "flights/para/PaPriceListDlg_f.h"
#include "flights/para/PaPriceListPol_f.h"
#include "flights/para/PaPriceListView_f.h"
#include "flights/para/PaPriceList_DM.h"
#include "framework/u_TFilterQuery.h"
#include "framework/u_TTableCopy.h"
#include "platform/ui/DBControls.h"
#include "tests/fixtures/YearFixture.h"
#include <QApplication>
#include <QPushButton>
#include <QTimer>

namespace {
class PriceListTest : public YearFixture {
protected:
    void SetUp() override
    {
        // The base fixture goes first, because the tables are created in the database that Db()
        // returns.
        YearFixture::SetUp();
        CreateFlightCodeTables(Db());
    }
    // The caller owns the module and must keep it alive longer than any view or dialog given its
    // raw pointer. Engine is set before the create handler and OpenDatasets run.
    std::unique_ptr<TDM_PaPriceList> Module()
    {
        std::unique_ptr<TDM_PaPriceList> m(new TDM_PaPriceList);
        m->Engine = &Eng;
        m->DM_FinEvCreate();
        m->OpenDatasets(true);
        m->Q_Read->ReopenWithSQL(true);
        return m;
    }
    // Fee and prices are whole currency units, stored as the raw value of Currency. Each item
    // pairs a height with its price. The list row is inserted before its items, since an item
    // without its list is refused.
    void AddList(const QString& name, int vat, int share, qint64 fee, const QList<QPair<int, qint64>>& items)
    {
        Db().InsertRow("PaCenik", {"Nazev", "SazbaDPH", "PodPilPara", "ZaSeskok"},
                       {name, vat, share, qlonglong(Currency::FromInt(fee).ToRaw())});
        for (const auto& [h, p] : items)
            Db().InsertRow("PaCenikPol", {"Nazev", "Vyska", "Cena"}, {name, h, qlonglong(Currency::FromInt(p).ToRaw())});
    }
    static QString MessageOf(const std::function<void()>& f)
    {
        try {
            f();
        } catch (const Exception& e) {
            return e.Message();
        }
        return QStringLiteral("<none>");
    }
    static void Type(TDBEdit* e, const QString& text)
    {
        // Setting text from code is not typing, so the data link is told separately that the field
        // has changed.
        e->setText(text);
        e->DataLink().Modified();
    }
};
} // namespace

TEST_F(PriceListTest, PriceOfAJumpByHeight)
{
    AddList("Standard", 21, 30, 50, {{0, 800}, {1000, 900}, {3000, 1100}});
    AddList("Tandem", 12, 10, 150, {{800, 3000}, {4000, 4500}});
    auto m = Module();
    // The price comes from the highest item not above the asked height: 1200 falls to the 1000
    // item and gives 900, 999 falls to the 0 item and gives 800, and exactly 3000 already gives
    // 1100. Tandem starts at 800, so 600 has no item and the price is zero, yet the VAT rate of
    // the list is still returned.
    const QList<std::tuple<const char*, int, qint64, int>> cases = {
        {"Standard", 1200, 900, 21}, {"Standard", 3000, 1100, 21}, {"Standard", 4000, 1100, 21},
        {"Standard", 0, 800, 21},    {"Standard", 999, 800, 21},   {"Tandem", 600, 0, 12},
        {"Tandem", 800, 3000, 12},   {"Tandem", 3999, 3000, 12}};
    for (const auto& [list, height, price, vat] : cases) {
        // No list has a rate of -1, so a call that leaves the rate unset fails the check below.
        int rate = -1;
        EXPECT_EQ(m->GetJumpPrice(list, height, rate), Currency::FromInt(price)) << list << " " << height;
        EXPECT_EQ(rate, vat) << list;
    }
    // fee and share of the list the last price was read from
    int rate = 0;
    m->GetJumpPrice("Standard", 1500, rate);
    EXPECT_EQ(m->GetJumpFee(), Currency::FromInt(50));
    EXPECT_EQ(m->GetPilotShare(), 30);
    m->GetJumpPrice("Tandem", 1500, rate);
    EXPECT_EQ(m->GetJumpFee(), Currency::FromInt(150));
    EXPECT_EQ(m->GetPilotShare(), 10);

    // A list that cannot be found throws, unlike a height below the lowest item, which only gives
    // a zero price.
    for (const QString name : {"Zrušený", ""}) {
        try {
            m->GetJumpPrice(name, 1000, rate);
            ADD_FAILURE() << name.toStdString();
        } catch (const EPLPriceNotFound& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Název ceníku %1 nebyl nalezen").arg(name));
        }
    }
}

TEST_F(PriceListTest, NewListThroughTheDialogWithItems)
{
    auto m = Module();
    TPaPriceListView view;
    view.SetDataModule(m.get());
    view.show();
    QStringList seen;
    // Runs inside the event loop of the dialog that the click on view.btnInsert opens further
    // down. It has to be queued before that click, which returns only when the dialog closes.
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<TPaPriceListDlg*>(QApplication::activeModalWidget());
        ASSERT_TRUE(d);
        seen << d->windowTitle() << d->dedtSazbaDPH->text() << d->dedtPodPilPara->text();
        EXPECT_EQ(d->focusWidget(), d->dedtKey);
        // OK without a name is refused and the dialog stays open, so the same d is used for the
        // rest of the entry.
        d->btnOK->click(); // no name
        seen << Prompts.Messages.value(0);
        Type(d->dedtKey, "Výcvik");
        const auto item = [&](const QString& height, const QString& price) {
            // Queued before d->btnInsert is clicked, for the same reason: the item dialog is modal
            // too, and by then it is the active one.
            QTimer::singleShot(0, [&, height, price] {
                auto* p = qobject_cast<TPaPriceListPol*>(QApplication::activeModalWidget());
                ASSERT_TRUE(p);
                seen << p->windowTitle();
                Type(p->dedtVyska, height);
                Type(p->dedtCena, price);
                p->Button1->click();
                // Still visible means the item was refused. Its message is noted and the dialog is
                // closed with Button2, otherwise the click on btnInsert would never return.
                if (p->isVisible()) {
                    seen << Prompts.Messages.last();
                    p->Button2->click();
                }
            });
            d->btnInsert->click();
        };
        item("0", "700");
        seen << QString::number(Count("SELECT COUNT(*) FROM PaCenik WHERE Nazev = 'Výcvik'")); // posted for its items
        item("1500", "850");
        item("1500", "999"); // same height again
        d->btnOK->click();
    });
    view.btnInsert->click();
    // In order: the title, VAT rate and pilot share a new list starts with, the refusal of the
    // missing name, the first item dialog, the count of 1 for the list already stored, then two
    // more item dialogs, the last ending in the duplicate message.
    EXPECT_EQ(seen, QStringList({"Ceník seskoků", "5", "0", "Pole Název ceníku musí mít hodnotu", "Položka ceníku", "1",
                                 "Položka ceníku", "Položka ceníku", "Duplicitní index"}));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PaCenikPol WHERE Nazev = 'Výcvik'"), 2);
    // The refused 999 must not overwrite the 850 stored first for this height.
    EXPECT_EQ(Count("SELECT Cena FROM PaCenikPol WHERE Nazev = 'Výcvik' AND Vyska = 1500"), Currency::FromInt(850).ToRaw());
    EXPECT_EQ(Count("SELECT SazbaDPH FROM PaCenik WHERE Nazev = 'Výcvik'"), 5);
    EXPECT_FALSE(m->InTransaction());
    EXPECT_EQ(view.ChosenName(), "Výcvik");
}

TEST_F(PriceListTest, CancelledNewListLeavesNothingAndRenameCarriesTheItems)
{
    AddList("Standard", 21, 30, 50, {{0, 800}, {1000, 900}});
    engine::TableDef jumps; // jumps priced by the list name it
    jumps.Name = "Para";
    jumps.Fields = {{"Doklad", engine::FieldType::String, 10}, {"RecID", engine::FieldType::Integer},
                    {"Cenik", engine::FieldType::String, 15}};
    Db().CreateTable(jumps);
    Db().InsertRow("Para", {"Doklad", "RecID", "Cenik"}, {"PA-1", 1, "Standard"});
    // A control row: it names another list, so the rename must leave it as it is.
    Db().InsertRow("Para", {"Doklad", "RecID", "Cenik"}, {"PA-1", 2, "Jiný"});
    auto m = Module();
    // a new list whose items were entered, then "Zpět"
    m->InsertRecord();
    {
        TPaPriceListDlg d;
        d.SetDataModule(m.get());
        d.show();
        Type(d.dedtKey, "Pokus");
        // The exit handler is called directly instead of moving the focus. It posts the new list,
        // which is why the state below is dsEdit and no longer insert, and items can be added
        // under it.
        d.dedtKeyExit();
        EXPECT_EQ(m->T_Master->State(), dsEdit);
        m->T_PaCenikPol->Insert();
        m->T_PaCenikPol->FieldByName("Vyska").SetAsInteger(100);
        m->T_PaCenikPol->FieldByName("Cena").SetAsCurrency(Currency::FromInt(1));
        m->T_PaCenikPol->Post();
        // By now both the list and its item are posted, so cancelling has to undo stored rows. The
        // counts fall back to the one list and two items from AddList.
        d.btnStorno->click();
    }
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PaCenik"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PaCenikPol"), 2);

    // the name stays editable; its items go with it
    ASSERT_TRUE(m->Q_Read->Locate("Nazev", "Standard"));
    m->EditCurrent();
    {
        TPaPriceListDlg d;
        d.SetDataModule(m.get());
        d.show();
        EXPECT_FALSE(d.dedtKey->isReadOnly());
        // An existing list opens with the focus on adding items, whereas a new one starts in the
        // name field.
        EXPECT_EQ(d.focusWidget(), d.btnInsert);
        Type(d.dedtKey, "Základní");
        d.dedtKeyExit();
        // Both items are still found right after the name changes, before OK is pressed.
        EXPECT_EQ(m->T_PaCenikPol->RecordCount(), 2);
        // Puts the item table on height 0, the row btnDelete is to remove. The item for 1000
        // remains, hence the single row under the new name below.
        ASSERT_TRUE(m->T_PaCenikPol->Locate("Vyska", 0));
        d.btnDelete->click(); // no question
        d.btnOK->click();
        EXPECT_EQ(d.result(), QDialog::Accepted);
    }
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PaCenikPol WHERE Nazev = 'Základní'"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PaCenikPol WHERE Nazev = 'Standard'"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Para WHERE Cenik = 'Základní' AND RecID = 1"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Para WHERE Cenik = 'Jiný'"), 1);
    // Covers everything so far: the cancel, the rename and the item deletion raised no prompt.
    EXPECT_TRUE(Prompts.Messages.isEmpty()) << Prompts.Messages.join('|').toStdString();

    // deleting a list deletes its items
    m->RefreshRead();
    ASSERT_TRUE(m->Q_Read->Locate("Nazev", "Základní"));
    m->DeleteSelected();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PaCenik"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PaCenikPol"), 0);
}

TEST_F(PriceListTest, TableRules)
{
    EXPECT_EQ(Db().GetTableDef("PaCenik").PrimaryKey, QStringList({"Nazev"}));
    const engine::TableDef items = Db().GetTableDef("PaCenikPol");
    // Height is part of the key, so one list cannot hold a height twice while two lists may share
    // it.
    EXPECT_EQ(items.PrimaryKey, QStringList({"Nazev", "Vyska"}));
    ASSERT_EQ(items.Links.size(), 1);
    EXPECT_EQ(items.Links[0].ParentTable, "PaCenik");
    EXPECT_TRUE(items.Field("Cena")->Required);
    // Key, height and price are all given, so what is left to refuse is the parent: no list is
    // called Nic.
    EXPECT_THROW(Db().InsertRow("PaCenikPol", {"Nazev", "Vyska", "Cena"}, {"Nic", 0, 1}), std::exception);
}
