#pragma once
// A data-aware grid: the current row follows the data set both ways; with several rows
// selectable the selection is a bookmark list.
#include "platform/data/DataSet.h"
#include <QHash>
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
    // Sets the width of every column from its field's display width, or to the width the
    // column of that field was given (by the user or a saved layout) since the grid exists.
    void ApplyColumnWidths();
    // Sets a column's width and keeps it for the column's field (a restored layout).
    void KeepColumnWidth(int column, int width);

private:
    void OnCurrentChanged(const QModelIndex& cur);
    void OnSelectionChanged();
    void OnDataSetRow(int row);
    TDataSetModel* FModel;
    TBookmarkList Selected;
    QHash<QString, int> GivenWidths; // field name -> width
    bool Syncing = false;
};
