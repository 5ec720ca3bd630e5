/*
 * Saves the layout of a window into a tree of parameter nodes and puts it back. Save descends
 * through the named child widgets and gives those worth keeping a node under their object name;
 * Restore walks the nodes and looks for a child of that name, so renaming an object loses its
 * saved state. Grids of different kinds are reached through IStateGrid, their columns known by
 * field name. The functions for single controls store a parameter only when there is a value, and
 * restoring without one leaves the control alone.
 */
#include "core/u_GenericPropertiesParamsConvertor.h"
#include "core/qUtils_u.h"
#include "core/u_InstanceParams.h"
#include "platform/data/DataSet.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetModel.h"
#include <QCheckBox>
#include <QHeaderView>
#include <QDateEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QWidget>

namespace {

// Asked about objects that are no IStateGrid themselves, before the built-in wrapper for TDBGrid
// is tried.
TStateGridAdapter GridAdapter;

// The data grid of the list windows: positions are the header's visual order.
class TDBGridState : public IStateGrid {
public:
    explicit TDBGridState(TDBGrid& grid) : Grid(grid) {}
    int ColumnCount() const override { return Grid.Model()->columnCount(); }
    QString ColumnFieldName(int position) const override
    {
        const TField* f = Grid.Model()->ColumnField(Header().logicalIndex(position));
        return f ? f->FieldName() : QString();
    }
    int ColumnWidth(int position) const override { return Grid.columnWidth(Header().logicalIndex(position)); }
    void SetColumnWidth(int position, int width) override
    {
        // A stored value that is no number reads as 0 and so leaves the width alone.
        if (width > 0)
            Grid.KeepColumnWidth(Header().logicalIndex(position), width);
    }
    void MoveColumn(int from, int to) override { Header().moveSection(from, to); }

private:
    QHeaderView& Header() const { return *Grid.horizontalHeader(); }
    TDBGrid& Grid;
};

// Grid points either to the object itself or to the wrapper in Owned, so the GridRef must live as
// long as Grid is used.
struct GridRef {
    IStateGrid* Grid = nullptr;
    std::unique_ptr<IStateGrid> Owned;
};

GridRef AsGrid(QObject* object)
{
    GridRef ref;
    ref.Grid = dynamic_cast<IStateGrid*>(object);
    if (!ref.Grid && GridAdapter) {
        ref.Owned = GridAdapter(object);
        ref.Grid = ref.Owned.get();
    }
    if (!ref.Grid)
        if (auto* grid = qobject_cast<TDBGrid*>(object)) {
            ref.Owned = std::make_unique<TDBGridState>(*grid);
            ref.Grid = ref.Owned.get();
        }
    return ref;
}

bool IsForm(const QObject* object)
{
    const auto* w = qobject_cast<const QWidget*>(object);
    return w && w->isWindow();
}

// Components whose layout is kept: named widgets (not Qt's inner parts, not menus).
QList<QWidget*> OwnedWidgets(const QObject* object)
{
    QList<QWidget*> out;
    for (QObject* child : object->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        // The object name is the key for finding the widget again. An unnamed container is left
        // out with everything inside it.
        if (!w || w->objectName().isEmpty() || w->objectName().startsWith("qt_")
            || qobject_cast<QMenu*>(w) || qobject_cast<QMenuBar*>(w))
            continue;
        out << w;
    }
    return out;
}

void AddInteger(TInstanceParams& node, const QString& name, int value)
{
    node.AddParam(ParamType::Integer, name).Value = value;
}

void Save(TInstanceParams& node, QObject* component)
{
    GridRef grid = AsGrid(component);
    if (grid.Grid) {
        TInstanceParams* columns = node.AddNode("Columns");
        for (int i = 0; i < grid.Grid->ColumnCount(); ++i) {
            // Added from left to right, the order in which Restore has to place them.
            TInstanceParams* column = columns->AddNode(ColumnNodeName(grid.Grid->ColumnFieldName(i)));
            AddInteger(*column, "Width", grid.Grid->ColumnWidth(i));
            AddInteger(*column, "Index", i);
        }
    }
    if (IsForm(component)) {
        const auto* w = static_cast<QWidget*>(component);
        AddInteger(node, "Width", w->width());
        AddInteger(node, "Height", w->height());
        // x and y include the window frame while width and height do not, just as move and resize
        // expect.
        AddInteger(node, "Top", w->y());
        AddInteger(node, "Left", w->x());
    }
    for (QWidget* child : OwnedWidgets(component)) {
        // A plain control has no layout to keep and gets no node; a container with a named child
        // gets one.
        if (OwnedWidgets(child).isEmpty() && !AsGrid(child).Grid && !IsForm(child))
            continue;
        Save(*node.AddNode(child->objectName()), child);
    }
}

// Sets one value and keeps its partner: Width 800 on a window of 600 x 400 gives 800 x 400. False
// means the parameter is no geometry, and Restore then treats it as a property.
bool RestoreGeometry(QWidget* w, const TInstanceParam& p)
{
    const int v = p.Value.toInt();
    if (p.Name.compare("Width", Qt::CaseInsensitive) == 0)
        w->resize(v, w->height());
    else if (p.Name.compare("Height", Qt::CaseInsensitive) == 0)
        w->resize(w->width(), v);
    else if (p.Name.compare("Left", Qt::CaseInsensitive) == 0)
        w->move(v, w->y());
    else if (p.Name.compare("Top", Qt::CaseInsensitive) == 0)
        w->move(w->x(), v);
    else
        return false;
    return true;
}

void RestoreColumn(IStateGrid& grid, int position, const TInstanceParams& node)
{
    // The width goes first, because after the move position belongs to another column.
    if (const TInstanceParam* width = node.FindParam("Width"))
        grid.SetColumnWidth(position, width->Value.toInt());
    if (const TInstanceParam* index = node.FindParam("Index")) {
        // A position beyond the present columns leaves the column where it is.
        const int to = index->Value.toInt();
        if (to >= 0 && to < grid.ColumnCount() && to != position)
            grid.MoveColumn(position, to);
    }
}

void Restore(const TInstanceParams& node, QObject* component)
{
    const bool form = IsForm(component);
    for (int i = 0; i < node.GetParams().size(); ++i)
        if (!form || !RestoreGeometry(static_cast<QWidget*>(component), node.GetParams()[i]))
            node.RestoreProperty(component, i);
    for (int i = 0; i < node.ChildCount(); ++i) {
        const TInstanceParams* child = node.Child(i);
        // The first child of that name is taken; a node without one is passed over.
        for (QObject* owned : component->children())
            if (owned->objectName() == child->Name()) {
                Restore(*child, owned);
                break;
            }
    }
    GridRef grid = AsGrid(component);
    if (!grid.Grid)
        return;
    const TInstanceParams& columns = node.NodeByName("Columns");
    // While all saved columns are present, going from the left leaves those already placed alone.
    // Saved C, A, B and present A, B, C: C moves from 2 to 0, then A at 1 and B at 2 are already
    // right. A node whose field is gone matches nothing.
    for (int i = 0; i < columns.ChildCount(); ++i) {
        const TInstanceParams* column = columns.Child(i);
        const QString name = column->Name().trimmed();
        for (int pos = 0; pos < grid.Grid->ColumnCount(); ++pos)
            if (ColumnNodeName(grid.Grid->ColumnFieldName(pos)) == name)
                RestoreColumn(*grid.Grid, pos, *column);
    }
}

QString ParamName(const QObject* control, const QString& name)
{
    // Storing and restoring must be given the same name, or both none, to meet at the same
    // parameter.
    return name.isEmpty() ? control->objectName() : name;
}

} // namespace

void SetStateGridAdapter(TStateGridAdapter adapter) { GridAdapter = std::move(adapter); }

QString ColumnNodeName(const QString& fieldName)
{
    // "Číslo dokladu" becomes "Cislodokladu". Save and Restore both build names here, so a change
    // cuts off layouts saved before.
    return RemoveDiacritics(RemoveSubstring(" ", fieldName));
}

void TGenericPropertiesParamsConvertor::SaveProperties() { Save(*Node, Component); }

void TGenericPropertiesParamsConvertor::RestoreProperties() { Restore(*Node, Component); }

void StoreEditDate(TInstanceParams& node, const QDateEdit* edit, const QString& name)
{
    // A date edit shows its special text (no date) at its minimum date.
    const bool empty = !edit->date().isValid()
                       || (!edit->specialValueText().isEmpty() && edit->date() == edit->minimumDate());
    // With no date nothing is stored, and RestoreEditDate then keeps the date the edit has.
    if (!empty)
        node.AddParam(ParamType::Date, ParamName(edit, name)).Value = edit->date();
}

void RestoreEditDate(const TInstanceParams& node, QDateEdit* edit, const QString& name)
{
    if (const TInstanceParam* p = node.FindParam(ParamName(edit, name)))
        edit->setDate(p->Value.toDate());
}

void StoreCheckBox(TInstanceParams& node, const QCheckBox* box, const QString& name)
{
    // An unticked box leaves no parameter, so restoring keeps the state the box has by then.
    if (box->isChecked())
        node.AddParam(ParamType::Boolean, ParamName(box, name)).Value = true;
}

void RestoreCheckBox(const TInstanceParams& node, QCheckBox* box, const QString& name)
{
    if (const TInstanceParam* p = node.FindParam(ParamName(box, name)))
        box->setChecked(p->Value.toBool());
}

void StoreMemo(TInstanceParams& node, const QPlainTextEdit* memo, const QString& name)
{
    // An empty memo is not stored either, so restoring does not clear a text already there.
    if (!memo->toPlainText().isEmpty())
        node.AddParam(ParamType::String, ParamName(memo, name)).Value = memo->toPlainText();
}

void RestoreMemo(const TInstanceParams& node, QPlainTextEdit* memo, const QString& name)
{
    if (const TInstanceParam* p = node.FindParam(ParamName(memo, name)))
        memo->setPlainText(p->Value.toString());
}
