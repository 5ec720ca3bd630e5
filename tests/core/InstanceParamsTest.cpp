/*
 * Checks that a window's layout survives being saved as a tree of named nodes and typed
 * parameters, turned into bytes and applied to another window. The tests climb from the parts to
 * the whole: names, the tree and its bytes, single properties of an object, a form with a nested
 * grid, and last the values of single controls. The window tests share a fixture whose grid is a
 * plain list of columns, so order and widths can be read back directly. Some trees do not fit the
 * window on purpose, to fix which mismatches are skipped and which raise.
 */
#include "core/PomProc.h"
#include "core/qUtils_u.h"
#include "core/u_GenericPropertiesParamsConvertor.h"
#include "core/u_InstanceParams.h"
#include "platform/Exception.h"
#include <QCheckBox>
#include <QDateEdit>
#include <QPlainTextEdit>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// A grid of named columns with widths, in display order.
class FakeGrid : public QWidget, public IStateGrid {
public:
    struct Column { QString Field; int Width; };
    FakeGrid(QWidget* parent, const QString& name, QList<Column> columns) : QWidget(parent), Columns(columns)
    {
        // The object name becomes the name of the grid's node in the saved tree, and restoring
        // finds the grid by it.
        setObjectName(name);
    }
    int ColumnCount() const override { return int(Columns.size()); }
    QString ColumnFieldName(int p) const override { return Columns[p].Field; }
    int ColumnWidth(int p) const override { return Columns[p].Width; }
    void SetColumnWidth(int p, int w) override { Columns[p].Width = w; }
    // QList::move takes the column out and puts it back at the target position, shifting those
    // between: moving 2 to 0 turns A, B, C into C, A, B.
    void MoveColumn(int from, int to) override { Columns.move(from, to); }
    QStringList Order() const
    {
        QStringList o;
        for (const Column& c : Columns)
            o << c.Field;
        return o;
    }
    // The list order is the display order, so the position p in the methods above is an index into
    // it and must be within range.
    QList<Column> Columns;
};

// A small form with a grid inside a panel. Qt parents own the widgets: Form deletes Panel and
// Check, and Panel deletes Grid, so the raw pointers need no destructor and are valid as long as
// Form lives.
struct Window {
    QWidget Form;
    QWidget* Panel;
    FakeGrid* Grid;
    QCheckBox* Check;
    Window()
    {
        Form.setObjectName("TFrmKonta");
        Form.setGeometry(40, 50, 640, 480);
        Panel = new QWidget(&Form);
        Panel->setObjectName("pnlTop");
        // Two of the names hold a space or an accent, so their node names differ from the field
        // names and restoring has to match them through ColumnNodeName.
        Grid = new FakeGrid(Panel, "grdRead", {{"Typ sazby", 80}, {"Letová hod", 60}, {"Cena", 50}});
        Check = new QCheckBox(&Form);
        Check->setObjectName("chkAll"); // owns nothing: no node
    }
};

TEST(InstanceParams, RemoveDiacriticsAndColumnNames)
{
    EXPECT_EQ(RemoveDiacritics("Žluťoučký kůň úpěl ďábelské ódy ĽŇ"), "Zlutoucky kun upel dabelske ody LN");
    // The first argument is what is taken out, at each place it occurs: x-ab-y-ab leaves "xy".
    EXPECT_EQ(RemoveSubstring("ab", "xabyab"), "xy");
    EXPECT_EQ(ColumnNodeName("Typ sazby"), "Typsazby");
    EXPECT_EQ(ColumnNodeName("Letová hod"), "Letovahod");
}

TEST(InstanceParams, NodesParamsAndBytesRoundTrip)
{
    TInstanceParams root;
    root.AddParam(ParamType::Integer, "Width").Value = 640;
    root.AddParam(ParamType::String, "SortOrder").Value = "Datum";
    root.AddParam(ParamType::Date, "Od").Value = QDate(2026, 3, 5);
    TInstanceParams* a = root.AddNode("grdRead");
    TInstanceParams* cols = a->AddNode("Columns");
    cols->AddNode("Typsazby")->AddParam(ParamType::Integer, "Width").Value = 80;
    cols->AddNode("Cena")->AddParam(ParamType::Float, "Rate").Value = 1.5;
    // A node with neither parameters nor children must survive the trip through bytes as well.
    root.AddNode("second");

    // Lookup by name ignores case for nodes and for parameters, while the stored spelling stays as
    // it was given.
    EXPECT_EQ(root.FindNode("GRDREAD"), a);
    EXPECT_EQ(root.FindNode("none"), nullptr);
    EXPECT_EQ(root.FindParam("sortorder")->Value.toString(), "Datum");
    try {
        // NodeByName raises where FindNode returns null; the message names both the wanted item
        // and the node that was searched.
        a->NodeByName("Sloupce");
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Item Sloupce not found in InstanceParameter grdRead");
    }

    TInstanceParams back;
    // Loading replaces the content instead of merging: afterwards there are two children, not
    // three, and "stale" is gone.
    back.AddNode("stale");
    back.LoadFromBytes(root.SaveToBytes());
    ASSERT_EQ(back.ChildCount(), 2);
    EXPECT_EQ(back.Child(0)->Name(), "grdRead");
    EXPECT_EQ(back.Child(1)->Name(), "second");
    ASSERT_EQ(back.GetParams().size(), 3);
    // Parameters keep the order they were added in, so the date is the third, and its type comes
    // back with its value.
    EXPECT_EQ(back.GetParams()[2].DataType, ParamType::Date);
    EXPECT_EQ(back.GetParams()[2].Value.toDate(), QDate(2026, 3, 5));
    const TInstanceParams& c = back.NodeByName("grdRead").NodeByName("Columns");
    ASSERT_EQ(c.ChildCount(), 2);
    EXPECT_EQ(c.Child(0)->Name(), "Typsazby");
    EXPECT_EQ(c.Child(1)->GetParams()[0].DataType, ParamType::Float);
    EXPECT_EQ(c.Child(1)->GetParams()[0].Value.toDouble(), 1.5);

    // Damaged bytes raise and leave the node as it was.
    const QByteArray bytes = root.SaveToBytes();
    for (const QByteArray& bad : {bytes.left(bytes.size() / 2), QByteArray("VLIP\x01garbage"), QByteArray("xx")})
        EXPECT_THROW(back.LoadFromBytes(bad), Exception);
    // A loader that emptied the node before checking the bytes would leave fewer children here.
    EXPECT_EQ(back.ChildCount(), 2);
    EXPECT_EQ(back.GetParams().size(), 3);
}

TEST(InstanceParams, StoreAndRestoreProperties)
{
    TCurrencyExchangeRate rate;
    rate.Rate = 25.5;
    rate.ReffRate = 100;
    TInstanceParams node;
    // The property is found although the case differs, and the parameter takes the property's own
    // spelling, "Rate".
    EXPECT_TRUE(node.StoreProperty(&rate, "rate"));
    EXPECT_TRUE(node.StoreProperty(&rate, "ReffRate"));
    // An unknown property gives false instead of raising.
    EXPECT_FALSE(node.StoreProperty(&rate, "Missing"));
    EXPECT_EQ(node.GetParams()[0].Name, "Rate");
    EXPECT_EQ(node.GetParams()[0].DataType, ParamType::Float);
    // This second "Rate" comes after the good one; if it were applied, the loaded rate would be 3
    // and not 25.5.
    node.AddParam(ParamType::Boolean, "Rate").Value = 3.0; // not a type that is applied
    TCurrencyExchangeRate loaded;
    loaded.LoadFromParams(node);
    EXPECT_EQ(loaded.Rate, 25.5);
    EXPECT_EQ(loaded.ReffRate, 100);
    TCurrencyExchangeRate copy;
    copy.Assign(loaded);
    EXPECT_EQ(copy.Rate, 25.5);
}

TEST(WindowState, SavedTreeHasTheWrittenShape)
{
    Window w;
    TInstanceParams root;
    TGenericPropertiesParamsConvertor(&root, &w.Form).SaveProperties();
    EXPECT_EQ(root.FindParam("Width")->Value.toInt(), 640);
    EXPECT_EQ(root.FindParam("Height")->Value.toInt(), 480);
    EXPECT_EQ(root.FindParam("Left")->Value.toInt(), w.Form.x());
    EXPECT_EQ(root.FindParam("Top")->Value.toInt(), w.Form.y());
    ASSERT_EQ(root.ChildCount(), 1); // the check box owns nothing and is left out
    // The path of nodes follows the widget parents, form to panel to grid, and the grid adds a
    // "Columns" node with one child for each column.
    const TInstanceParams& cols = root.NodeByName("pnlTop").NodeByName("grdRead").NodeByName("Columns");
    ASSERT_EQ(cols.ChildCount(), 3);
    EXPECT_EQ(cols.Child(0)->Name(), "Typsazby");
    EXPECT_EQ(cols.Child(1)->Name(), "Letovahod");
    EXPECT_EQ(cols.Child(1)->FindParam("Width")->Value.toInt(), 60);
    // Index is the display position counted from zero, so the second column has 1.
    EXPECT_EQ(cols.Child(1)->FindParam("Index")->Value.toInt(), 1);
}

TEST(WindowState, RestoreWidthsOrderAndSize)
{
    Window saved;
    saved.Grid->MoveColumn(2, 0); // Cena, Typ sazby, Letová hod
    // Position 1 is "Typ sazby" after the move above, so its width goes from 80 to 120.
    saved.Grid->SetColumnWidth(1, 120);
    saved.Form.resize(800, 600);
    TInstanceParams root;
    TGenericPropertiesParamsConvertor(&root, &saved.Form).SaveProperties();
    TInstanceParams stored;
    // Restoring works from a tree read back from bytes, so the types and values must have survived
    // that step too.
    stored.LoadFromBytes(root.SaveToBytes());

    Window fresh;
    TGenericPropertiesParamsConvertor(&stored, &fresh.Form).RestoreProperties();
    EXPECT_EQ(fresh.Form.size(), QSize(800, 600));
    EXPECT_EQ(fresh.Grid->Order(), (QStringList{"Cena", "Typ sazby", "Letová hod"}));
    // The width has to follow its column to the new place: in the fresh window "Typ sazby" started
    // at position 0.
    EXPECT_EQ(fresh.Grid->Columns[1].Width, 120);
}

TEST(WindowState, OlderLayoutsAndMissingColumnsNode)
{
    Window w;
    TInstanceParams root;
    TInstanceParams* cols = root.AddNode("pnlTop")->AddNode("grdRead")->AddNode("Columns");
    // An index beyond the present columns: width still applied, column stays.
    TInstanceParams* cena = cols->AddNode("Cena");
    cena->AddParam(ParamType::Integer, "Width").Value = 99;
    // Three columns allow positions 0 to 2, so 7 cannot be applied and "Cena" stays last.
    cena->AddParam(ParamType::Integer, "Index").Value = 7;
    // A column that no longer exists, and a component that no longer exists.
    cols->AddNode("Zruseno")->AddParam(ParamType::Integer, "Index").Value = 0;
    root.AddNode("grdOld");
    // The root holds no Width, Height, Left or Top here; a form without stored bounds must not
    // raise.
    TGenericPropertiesParamsConvertor(&root, &w.Form).RestoreProperties();
    EXPECT_EQ(w.Grid->Order(), (QStringList{"Typ sazby", "Letová hod", "Cena"}));
    EXPECT_EQ(w.Grid->Columns[2].Width, 99);

    TInstanceParams broken;
    // A missing column is passed over, but a grid node without its "Columns" node is an error.
    broken.AddNode("pnlTop")->AddNode("grdRead");
    try {
        TGenericPropertiesParamsConvertor(&broken, &w.Form).RestoreProperties();
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Item Columns not found in InstanceParameter grdRead");
    }
}

TEST(WindowState, ControlValues)
{
    QCheckBox on, off;
    on.setObjectName("chkOn");
    off.setObjectName("chkOff");
    on.setChecked(true);
    QDateEdit date, noDate;
    date.setObjectName("edOd");
    date.setDate(QDate(2026, 3, 5));
    noDate.setObjectName("edDo");
    noDate.setSpecialValueText(" ");
    // A date edit at its minimum date shows the special text instead of a date; this is how an
    // empty date looks, and it is stored as nothing.
    noDate.setDate(noDate.minimumDate());
    QPlainTextEdit memo, emptyMemo;
    memo.setObjectName("mmPozn");
    memo.setPlainText("řádek 1\nřádek 2");
    emptyMemo.setObjectName("mmEmpty");

    TInstanceParams node;
    StoreCheckBox(node, &on);
    StoreCheckBox(node, &off);
    StoreEditDate(node, &date);
    StoreEditDate(node, &noDate);
    StoreMemo(node, &memo, "Poznamka");
    // Without a given name a memo would be stored under its object name; this one is empty and
    // adds no parameter.
    StoreMemo(node, &emptyMemo);
    QStringList names;
    for (const TInstanceParam& p : node.GetParams())
        names << p.Name;
    // The unticked box, the empty date and the empty memo leave no trace; the filled memo is
    // stored under the name passed in, not "mmPozn".
    EXPECT_EQ(names, (QStringList{"chkOn", "edOd", "Poznamka"}));

    QCheckBox on2, off2;
    on2.setObjectName("chkOn");
    off2.setObjectName("chkOff");
    off2.setChecked(true); // design value stays: nothing stored for it
    QDateEdit date2;
    date2.setObjectName("edOd");
    QPlainTextEdit memo2;
    RestoreCheckBox(node, &on2);
    RestoreCheckBox(node, &off2);
    RestoreEditDate(node, &date2);
    // memo2 has no object name, so only the name passed here can find the stored text.
    RestoreMemo(node, &memo2, "Poznamka");
    EXPECT_TRUE(on2.isChecked());
    EXPECT_TRUE(off2.isChecked());
    EXPECT_EQ(date2.date(), QDate(2026, 3, 5));
    EXPECT_EQ(memo2.toPlainText(), "řádek 1\nřádek 2");
}

} // namespace
