/*
 * Keeps three things in agreement: the view's current row and selection, the data set's current
 * record, and the bookmark list of marked rows. A move in the view reaches the data set through
 * OnCurrentChanged, and a move of the data set comes back through the model's signal to
 * OnDataSetRow. With several rows selectable, OnSelectionChanged copies the view's selection into
 * the bookmarks and SyncSelection copies it back. The shared Syncing flag stops one direction from
 * answering the other. Three row counts meet here: model rows, view rows without the pending
 * insert row, and RecNo, which starts at 1.
 */
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetModel.h"
#include "platform/ui/Guard.h"
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QStyle>
#include <algorithm>

TDBGrid::TDBGrid(QWidget* parent) : QTableView(parent), FModel(new TDataSetModel(this))
{
    // setModel gives the view a new selection model, so it has to run before the connections to
    // selectionModel() below.
    setModel(FModel);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            Guard([this](const QModelIndex& cur, const QModelIndex&) { OnCurrentChanged(cur); }));
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            Guard([this](const QItemSelection&, const QItemSelection&) { OnSelectionChanged(); }));
    connect(FModel, &TDataSetModel::CurrentRowChanged, this, Guard([this](int row) { OnDataSetRow(row); }));
    // A column the user drags keeps its width over the next re-reads of the list.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column, int, int width) {
        // Widths set by code also emit this signal. Without the mouse test the fitted widths from
        // ApplyColumnWidths would be stored as if the user had chosen them.
        if (QGuiApplication::mouseButtons() == Qt::NoButton) return;
        if (TField* f = FModel->ColumnField(column)) GivenWidths.insert(f->FieldName().toUpper(), width);
    });
    connect(FModel, &QAbstractItemModel::modelReset, this, Guard([this] {
        // the marked rows still listed stay marked (a list sorted anew, a print's row filter)
        if (Selected.DataSet() == FModel->DataSet()) Selected.Refresh();
        else Selected.SetDataSet(FModel->DataSet());
        ApplyColumnWidths();
        // The reset dropped the view's selection without a selectionChanged signal, so the
        // bookmarks survived it and can mark their rows again. The current row is set afterwards,
        // without touching those marks.
        if (Selected.Count() > 0) SyncSelection();
        OnDataSetRow(FModel->CurrentRow());
    }));
}

void TDBGrid::SetDataSource(TDataSource* src)
{
    // This call resets the model, so the modelReset handler has already run when the next line
    // binds the bookmark list.
    FModel->SetDataSource(src);
    Selected.SetDataSet(FModel->DataSet());
}

TDataSource* TDBGrid::DataSource() const { return FModel->DataSource(); }

void TDBGrid::SetMultiSelect(bool on)
{
    setSelectionMode(on ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    if (on) SyncSelection(); // the row a single selection marked is marked no longer
}

void TDBGrid::KeepColumnWidth(int column, int width)
{
    // Widths are kept under the upper-case field name, not the column number, so they still fit
    // after columns are hidden or reordered.
    if (TField* f = FModel->ColumnField(column)) GivenWidths.insert(f->FieldName().toUpper(), width);
    setColumnWidth(column, width);
}

void TDBGrid::ApplyColumnWidths()
{
    for (int c = 0; c < FModel->columnCount(); ++c) {
        const TField* f = FModel->ColumnField(c);
        // A stored width of 0 or less counts as none, and the column gets its fitted width.
        const int given = f ? GivenWidths.value(f->FieldName().toUpper(), -1) : -1;
        setColumnWidth(c, given > 0 ? given : FittedColumnWidth(c));
    }
}

int TDBGrid::FittedColumnWidth(int column) const
{
    // the field's display width, but never less than its whole title (with the sort mark)
    const int content = FModel->headerData(column, Qt::Horizontal, Qt::SizeHintRole).toSize().width();
    const QHeaderView* h = horizontalHeader();
    const QString title = FModel->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    // Room for a margin on both sides, the sort mark and 6 spare pixels. With a header margin of 4
    // and a mark of 10 that is 24, so a 90 pixel title asks for 114 and wins over a content width
    // of 88.
    const int margin = 2 * h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h)
                       + h->style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, h) + 6;
    return std::max(content, h->fontMetrics().horizontalAdvance(title) + margin);
}

void TDBGrid::OnCurrentChanged(const QModelIndex& cur)
{
    // While Syncing is set the move came from this class itself and must not be sent back to the
    // data set.
    if (Syncing || !cur.isValid()) return;
    TDataSet* ds = FModel->DataSet();
    const int row = FModel->ViewRow(cur.row());
    if (!ds || !ds->Active() || row < 0) return; // the pending insert row is current already
    // Syncing stays off on this path, so that OnDataSetRow can follow the row to its new place.
    // The bookmark is taken before GotoBookmark changes anything.
    if (ds->State() == dsInsert) {
        // Posts or cancels the pending row (the model is rebuilt and the grid follows the
        // data set); the clicked row is found by its bookmark as it may move meanwhile.
        ds->GotoBookmark(ds->BookmarkAt(row));
        return;
    }
    // View row 4 is RecNo 5. When they already match there is nothing to move, which also ends the
    // echo of a move the data set began.
    if (ds->RecNo() == row + 1) return;
    Syncing = true;
    // The destructor clears the flag even when SetRecNo throws; otherwise the grid would stop
    // following the data set for good.
    struct R { bool& b; ~R() { b = false; } } r{Syncing};
    ds->SetRecNo(row + 1);
}

void TDBGrid::OnDataSetRow(int row)
{
    // The row is -1 for a closed data set and may lie beyond the rows the model last counted.
    if (Syncing || row < 0 || row >= FModel->rowCount()) return;
    Syncing = true;
    struct R { bool& b; ~R() { b = false; } } r{Syncing};
    // Keeps the user's column; without a current cell the column is -1 and becomes 0.
    const QModelIndex idx = FModel->index(row, std::max(currentIndex().column(), 0));
    // A single selection moves along with the current row. With several rows selectable only the
    // current cell moves, so marked rows stay marked.
    if (selectionMode() == QAbstractItemView::SingleSelection)
        selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    else
        selectionModel()->setCurrentIndex(idx, QItemSelectionModel::NoUpdate);
}

void TDBGrid::SelectOnly(int row)
{
    TDataSet* ds = FModel->DataSet();
    const int viewRow = FModel->ViewRow(row);
    const QModelIndex idx = FModel->index(row, std::max(currentIndex().column(), 0));
    // The pending insert row has no view row and so no bookmark; it can become current but not be
    // marked.
    if (!ds || !ds->Active() || viewRow < 0 || !idx.isValid()) {
        selectionModel()->setCurrentIndex(idx, QItemSelectionModel::NoUpdate);
        return;
    }
    // The former value is put back instead of false, so a call made during another synchronisation
    // does not end it early. With the flag on, neither slot reacts, so the bookmark list is filled
    // by hand below.
    const bool syncing = Syncing;
    Syncing = true;
    struct R { bool& b; bool was; ~R() { b = was; } } r{Syncing, syncing};
    selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    Selected.Clear();
    Selected.Select(ds->BookmarkAt(viewRow), true);
}

void TDBGrid::SelectCurrentRow()
{
    if (selectionMode() == QAbstractItemView::SingleSelection || Selected.Count() > 1) return;
    const int row = FModel->CurrentRow();
    if (row >= 0 && row < FModel->rowCount()) SelectOnly(row);
}

QItemSelectionModel::SelectionFlags TDBGrid::selectionCommand(const QModelIndex& index, const QEvent* event) const
{
    // a key moving the current row without Shift selects the row it comes to, Ctrl or not
    if (selectionMode() == QAbstractItemView::ExtendedSelection && event && event->type() == QEvent::KeyPress) {
        const auto* k = static_cast<const QKeyEvent*>(event);
        static const int moves[] = {Qt::Key_Up, Qt::Key_Down, Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_Home, Qt::Key_End};
        // With Shift held, Qt's own rule applies and extends the range.
        if (!(k->modifiers() & Qt::ShiftModifier) && std::find(std::begin(moves), std::end(moves), k->key()) != std::end(moves))
            return QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
    }
    return QTableView::selectionCommand(index, event);
}

void TDBGrid::OnSelectionChanged()
{
    if (Syncing || selectionMode() == QAbstractItemView::SingleSelection) return;
    TDataSet* ds = FModel->DataSet();
    if (!ds || !ds->Active()) return;
    Selected.Clear();
    QList<int> rows;
    // The pending insert row maps to -1 and is left out, as it has no stored record to bookmark.
    for (const QModelIndex& i : selectionModel()->selectedRows())
        if (const int row = FModel->ViewRow(i.row()); row >= 0) rows << row;
    // selectedRows() promises no order; sorting adds the bookmarks from top to bottom whatever
    // order the user clicked in.
    std::sort(rows.begin(), rows.end());
    for (int row : rows)
        Selected.Select(ds->BookmarkAt(row), true);
}

void TDBGrid::SyncSelection()
{
    TDataSet* ds = FModel->DataSet();
    if (!ds || !ds->Active()) return;
    // Without the flag the select() below would call OnSelectionChanged, which clears and refills
    // the very list being shown.
    Syncing = true;
    struct R { bool& b; ~R() { b = false; } } r{Syncing};
    // every listed row looked up once, and runs of marked rows selected as one range each
    QList<int> marked;
    // The test of Count ends the loop at once when nothing is marked, so no bookmarks are looked
    // up in vain.
    for (int row = 0; Selected.Count() > 0 && row < ds->RecordCount(); ++row)
        if (Selected.Find(ds->BookmarkAt(row)))
            if (const int at = FModel->ModelRow(row); at >= 0) marked << at;
    std::sort(marked.begin(), marked.end());
    QItemSelection sel;
    // Marked rows 2, 3, 4 and 7 give two ranges: j runs from 2 to 4, then 7 stands alone.
    for (qsizetype i = 0; i < marked.size();) {
        qsizetype j = i;
        while (j + 1 < marked.size() && marked[j + 1] == marked[j] + 1) ++j;
        sel.select(FModel->index(marked[i], 0), FModel->index(marked[j], FModel->columnCount() - 1));
        i = j + 1;
    }
    selectionModel()->select(sel, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TDBGrid::SelectAllRows()
{
    TDataSet* ds = FModel->DataSet();
    if (!ds || !ds->Active()) return;
    Selected.Clear();
    // RecordCount leaves out the pending insert row. The list is filled first and the view updated
    // once.
    for (int row = 0; row < ds->RecordCount(); ++row)
        Selected.Select(ds->BookmarkAt(row), true);
    SyncSelection();
}

void TDBGrid::SetKeyButtons(QAbstractButton* insert, QAbstractButton* edit, QAbstractButton* remove)
{
    // The buttons are held by QPointer, so one that is destroyed becomes null and its key goes
    // back to the view.
    InsertButton = insert;
    EditButton = edit;
    DeleteButton = remove;
}

void TDBGrid::keyPressEvent(QKeyEvent* e)
{
    QAbstractButton* b = nullptr;
    // The keypad flag is not among the modifiers tested, so Enter on the keypad presses the button
    // too.
    if (!(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier))) {
        if (e->key() == Qt::Key_Insert) b = InsertButton;
        else if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) b = EditButton;
        else if (e->key() == Qt::Key_Delete) b = DeleteButton;
    }
    if (b && b->isVisible() && b->isEnabled()) {
        b->click();
        e->accept();
        return;
    }
    QTableView::keyPressEvent(e);
}
