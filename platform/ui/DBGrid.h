#pragma once
// A data-aware grid: the current row follows the data set both ways; with several rows
// selectable the selection is a bookmark list. The row a user moves to is the one selected:
// a click or a key without Shift selects the row it comes to, a typed search the row it found
// (SelectCurrentRow); rows marked on purpose stay marked while code moves the current row.
#include "platform/data/DataSet.h"
#include <QHash>
#include <QAbstractButton>
#include <QPointer>
#include <QTableView>

class TDataSource;
class TDataSetModel;

class TDBGrid : public QTableView {
    Q_OBJECT
public:
    explicit TDBGrid(QWidget* parent = nullptr);
    void SetDataSource(TDataSource* src);
    TDataSource* DataSource() const;
    TDataSetModel* Model() const { return FModel; }
    void SetMultiSelect(bool on);
    // Selected rows as bookmarks, kept in step with the view's selection.
    TBookmarkList& SelectedRows() { return Selected; }
    // Selects the rows of the bookmark list in the view (after code changed it).
    void SyncSelection();
    void SelectAllRows();
    // The current row becomes the selection (after a typed search), unless several rows are
    // marked on purpose.
    void SelectCurrentRow();
    // Sets the width of every column from its field's display width, or to the width the
    // column of that field was given (by the user or a saved layout) since the grid exists.
    void ApplyColumnWidths();
    // The width a column takes before the user sizes it: its contents and its title.
    int FittedColumnWidth(int column) const;
    // Sets a column's width and keeps it for the column's field (a restored layout).
    void KeepColumnWidth(int column, int width);
    // The buttons that Insert, Enter and Delete press in the grid (none: the key goes on).
    void SetKeyButtons(QAbstractButton* insert, QAbstractButton* edit, QAbstractButton* remove);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index, const QEvent* event) const override;

private:
    QPointer<QAbstractButton> InsertButton, EditButton, DeleteButton;
    void OnCurrentChanged(const QModelIndex& cur);
    void OnSelectionChanged();
    void OnDataSetRow(int row);
    // Makes the row (of the model) the only selected one, in the view and the bookmark list.
    void SelectOnly(int row);
    TDataSetModel* FModel;
    TBookmarkList Selected;
    QHash<QString, int> GivenWidths; // field name -> width
    bool Syncing = false;
};
