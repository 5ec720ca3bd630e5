/*
 * Shows a data set as a Qt table and passes its changes on to the views. The nested link receives
 * the data set's notices: a change of layout or row count leads to Rebuild, which resets the
 * model, smaller changes go out as dataChanged, and moves as CurrentRowChanged. Rows is the count
 * the views were last told, while LiveRows asks the data set for the present one. During an insert
 * the pending row takes a model row of its own, and ViewRow and ModelRow convert between the two
 * numberings.
 */
#include "platform/ui/DataSetModel.h"
#include <QFontMetrics>
#include <QGuiApplication>

class TDataSetModel::Link : public TDataLink {
public:
    explicit Link(TDataSetModel& m) : M(m) {}
    TDataSetModel& M;
protected:
    void ActiveChanged() override { M.Rebuild(); }
    void LayoutChanged() override { M.Rebuild(); }
    void DataSetChanged() override
    {
        TDataSet* ds = DataSet();
        // A changed row count is announced by a reset, as dataChanged covers existing cells only.
        // While inserting, an equal count does not prove that the pending row is still in the same
        // place.
        if (!ds || M.LiveRows() != M.Rows || ds->State() == dsInsert) {
            M.Rebuild();
        } else if (M.Rows > 0) {
            emit M.dataChanged(M.index(0, 0), M.index(M.Rows - 1, std::max<int>(0, int(M.Columns.size()) - 1)));
        }
        // Sent last, so that listeners look up the row in a model that is already up to date.
        emit M.CurrentRowChanged(M.CurrentRow());
    }
    void DataSetScrolled() override { emit M.CurrentRowChanged(M.CurrentRow()); }
    void RecordChanged(TField* field) override
    {
        TDataSet* ds = DataSet();
        const int row = M.CurrentRow();
        if (!ds || row < 0 || row >= M.Rows || M.Columns.isEmpty()) return;
        // A null field means the whole record changed. With calculated fields a change in one
        // field may alter others, so the whole row is repainted, even when the changed field has
        // no column.
        const int col = field ? M.FieldColumn(field) : -1;
        if (field && col < 0 && !ds->HasCalcFields()) return;
        if (col >= 0 && !ds->HasCalcFields()) emit M.dataChanged(M.index(row, col), M.index(row, col));
        else emit M.dataChanged(M.index(row, 0), M.index(row, int(M.Columns.size()) - 1));
    }
};

TDataSetModel::TDataSetModel(QObject* parent) : QAbstractTableModel(parent), FLink(std::make_unique<Link>(*this)) {}
TDataSetModel::~TDataSetModel() = default;

void TDataSetModel::SetDataSource(TDataSource* src)
{
    FLink->SetDataSource(src);
    Rebuild();
}

TDataSource* TDataSetModel::DataSource() const { return FLink->DataSource(); }
TDataSet* TDataSetModel::DataSet() const { return FLink->DataSet(); }

void TDataSetModel::Rebuild()
{
    beginResetModel();
    Columns.clear();
    Rows = 0;
    if (TDataSet* ds = DataSet(); ds && ds->Active()) {
        // Columns holds plain pointers to the data set's fields, so it must be refilled whenever
        // the fields change.
        for (int i = 0; i < ds->FieldCount(); ++i)
            if (ds->Fields(i)->Visible) Columns << ds->Fields(i);
        Rows = LiveRows();
    }
    // One buffer for each column: data() takes its address by column number, so the sizes must
    // match.
    CellTexts = QList<QString>(Columns.size());
    endResetModel();
}

int TDataSetModel::LiveRows() const
{
    const TDataSet* ds = DataSet();
    if (!ds || !ds->Active()) return 0;
    return ds->RecordCount() + (ds->InsertRow() >= 0 ? 1 : 0);
}

namespace {
int ViewRowOf(int modelRow, int pending)
{
    // With the pending row at 2, model rows 0 and 1 stay as they are, 2 gives -1 and 3 gives view
    // row 2.
    if (pending < 0 || modelRow < pending) return modelRow;
    return modelRow == pending ? -1 : modelRow - 1;
}
} // namespace

int TDataSetModel::ViewRow(int modelRow) const
{
    const TDataSet* ds = DataSet();
    return ViewRowOf(modelRow, ds ? ds->InsertRow() : -1);
}

int TDataSetModel::ModelRow(int viewRow) const
{
    const TDataSet* ds = DataSet();
    const int pending = ds ? ds->InsertRow() : -1;
    // The reverse of ViewRowOf: with the pending row at 2, view row 1 stays 1 and view row 2
    // becomes model row 3.
    return pending >= 0 && viewRow >= pending ? viewRow + 1 : viewRow;
}

int TDataSetModel::CurrentRow() const
{
    const TDataSet* ds = DataSet();
    if (!ds || !ds->Active()) return -1;
    const int pending = ds->InsertRow();
    // RecNo counts from 1, so a RecNo of 0 comes out as -1, no current row.
    return pending >= 0 ? pending : ds->RecNo() - 1;
}

TField* TDataSetModel::ColumnField(int column) const { return column >= 0 && column < Columns.size() ? Columns[column] : nullptr; }
// The cast only lets the pointer be compared with the list's entries; the field is not changed.
int TDataSetModel::FieldColumn(const TField* field) const { return int(Columns.indexOf(const_cast<TField*>(field))); }

int TDataSetModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : Rows; }
int TDataSetModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(Columns.size()); }

QModelIndex TDataSetModel::index(int row, int column, const QModelIndex& parent) const
{
    // the table model's answer, without asking for the row and column counts each time
    if (parent.isValid() || row < 0 || column < 0 || row >= Rows || column >= Columns.size())
        return {};
    return createIndex(row, column);
}

QVariant TDataSetModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::TextAlignmentRole))
        return {};
    TDataSet* ds = FLink->DataSet();
    const int column = index.column();
    if (!ds || column < 0 || column >= Columns.size() || !ds->Active())
        return {};
    TField* f = Columns[column];
    const int pending = ds->InsertRow();
    // Tested against the data set's count and not Rows, because the data set may have shrunk since
    // the last reset.
    if (index.row() >= ds->RecordCount() + (pending >= 0 ? 1 : 0))
        return {};
    if (role == Qt::TextAlignmentRole)
        return f->IsNumeric() ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter)) : QVariant();
    const int viewRow = ViewRowOf(index.row(), pending);
    // Browsing a stored field: its text straight from the row, only for the cells asked for.
    if (role == Qt::DisplayRole && !f->OnGetText)
        if (const TStoredRow row = ds->BrowseRow(viewRow, *f)) {
            // Stored text is returned as it is, without the detour through a value and its
            // formatting.
            if (f->DataType() == TFieldType::String)
                if (const QString* text = ds->StoredText(row, *f))
                    return QVariant(*text);
            const QVariant v = ds->StoredValue(row, *f);
            // A null string shows as an empty cell; other types go on to FormatValue.
            if (f->DataType() == TFieldType::String && v.metaType() == QMetaType::fromType<QString>())
                return v.isNull() ? QVariant(QString()) : v;
            return f->FormatValue(v, true, &CellTexts[column]);
        }
    // Reached for edit texts, fields with their own OnGetText and rows that BrowseRow does not
    // give. The scope lasts until the text has been built.
    TDataSet::RowScope scope(*ds, viewRow); // the pending row reads the insert buffer
    return role == Qt::DisplayRole ? f->DisplayText() : f->Text();
}

QVariant TDataSetModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o != Qt::Horizontal)
        return role == Qt::DisplayRole ? QVariant() : QAbstractTableModel::headerData(section, o, role);
    TField* f = ColumnField(section);
    if (!f) return {};
    if (role == Qt::DisplayRole) return f->DisplayLabel();
    if (role == Qt::SizeHintRole) {
        const QFontMetrics fm(QGuiApplication::font());
        // Counted in widths of the digit 0, at least two of them: with 8 pixel digits a display
        // width of 10 gives 88, and a width of 1 gives 24.
        return QSize(fm.horizontalAdvance(QLatin1Char('0')) * std::max(f->DisplayWidth(), 2) + 8, fm.height() + 6);
    }
    return {};
}
