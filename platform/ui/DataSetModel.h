#pragma once
// A table model over a data set: one column per visible field, one row per row of the view.
#include "platform/data/DataSource.h"
#include <QAbstractTableModel>
#include <memory>

class TDataSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TDataSetModel(QObject* parent = nullptr);
    ~TDataSetModel() override;
    void SetDataSource(TDataSource* src);
    TDataSource* DataSource() const;
    TDataSet* DataSet() const;
    // Field of a column, and the column of a field (-1 when not shown).
    TField* ColumnField(int column) const;
    int FieldColumn(const TField* field) const;
    // While the data set inserts, its pending row is a model row of its own (InsertRow of
    // the data set) and the stored rows from there on sit one row lower.
    // View row of a model row (-1 for the pending row) and model row of a view row.
    int ViewRow(int modelRow) const;
    int ModelRow(int viewRow) const;
    // Model row of the data set's current row (the pending row while inserting).
    int CurrentRow() const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;

signals:
    // The data set moved to another row (0-based).
    void CurrentRowChanged(int row);

private:
    class Link;
    friend class Link;
    void Rebuild();
    int LiveRows() const;
    std::unique_ptr<Link> FLink;
    QList<TField*> Columns;
    // Per column, the buffer of the last cell text formatted, written again for the next
    // cell while the caller has dropped the text (see TField::FormatValue).
    mutable QList<QString> CellTexts;
    int Rows = 0;
};
