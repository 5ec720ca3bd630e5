/*
 * Draws list cells in the font and colours a handler picks for each row. The delegate installed by
 * the constructor takes a cell's base style, lets CellAppearance change it in place and writes the
 * result back into the style option that Qt paints. Without a handler the base style stands.
 */
#include "framework/drdbgrid.h"
#include "platform/ui/DataSetModel.h"
#include <QStyledItemDelegate>

namespace {
class TCellDelegate : public QStyledItemDelegate {
public:
    explicit TCellDelegate(TDrawDBGrid* grid) : QStyledItemDelegate(grid), Grid(grid) {}
protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        QFont font = option->font;
        QColor color = option->palette.color(QPalette::Text);
        // An invalid colour means no background of its own; if the handler leaves it so, the brush
        // stays untouched.
        QColor back = option->backgroundBrush.style() == Qt::NoBrush ? QColor() : option->backgroundBrush.color();
        Grid->CellAppearance(index.row(), index.column(), font, color, back);
        option->font = font;
        option->palette.setColor(QPalette::Text, color);
        // Grey text becomes light grey in a selected row; other colours give way to the palette's
        // usual selection colour.
        option->palette.setColor(QPalette::HighlightedText,
                                 color == QColor(Qt::gray) ? QColor(Qt::lightGray) : option->palette.color(QPalette::HighlightedText));
        if (back.isValid()) option->backgroundBrush = back;
    }
private:
    TDrawDBGrid* Grid;
};
} // namespace

TDrawDBGrid::TDrawDBGrid(QWidget* parent) : TDBGrid(parent)
{
    setItemDelegate(new TCellDelegate(this));
    setAlternatingRowColors(false);
}

void TDrawDBGrid::CellAppearance(int row, int column, QFont& font, QColor& fontColor, QColor& background) const
{
    TDataSet* ds = Model()->DataSet();
    TField* field = Model()->ColumnField(column);
    if (!OnDrawFieldCellEvent || !ds || !ds->Active() || row < 0 || row >= Model()->rowCount()) return;
    TDataSet::RowScope scope(*ds, Model()->ViewRow(row));
    OnDrawFieldCellEvent(field, font, fontColor, background);
}
