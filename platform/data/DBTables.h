#pragma once
// Tables and queries over the engine's databases.
#include "platform/data/DataSet.h"
#include "platform/engine/TableDef.h"
#include <memory>

namespace engine { class Engine; class Database; class Cursor; }
class TDataSource;
class TMasterDataLink;

// A data set on a database named by alias.
class TDBDataSet : public TDataSet {
    Q_OBJECT
public:
    using TDataSet::TDataSet;
    ~TDBDataSet() override;
    QString DatabaseName() const { return DbName; }
    void SetDatabaseName(const QString& name);
    // The engine (session) whose databases the alias names; the process's engine by default.
    void SetEngine(engine::Engine* e) { CheckInactive(); Eng = e; }
    engine::Engine& Engine() const;
    engine::Database& Database() const;
    // "DATA" in any letter case stands for the module's own database.
    static QString ResolveDatabaseName(const QString& designName, const QString& moduleDatabase);

protected:
    // Engine value of a field value (currency as raw ten-thousandths).
    static QVariant ToEngine(const QVariant& v);
    // Reads the cursor's rows into the store (or into another of its layout), columns in data
    // field order from firstColumn.
    void LoadRows(engine::Cursor& c, int firstColumn, bool withRowId, TRowStore* into = nullptr);
    // Listed among the data sets that read their rows again when the engine's session comes
    // back to the server after another computer took it for ended.
    void ListOpen();
private:
    QString DbName;
    engine::Engine* Eng = nullptr;
};

class TTable : public TDBDataSet {
    Q_OBJECT
public:
    explicit TTable(QObject* owner = nullptr, const QString& name = {}, const QString& tableName = {});
    ~TTable() override;

    QString TableName() const { return Table; }
    void SetTableName(const QString& name);
    // The table's layout as read when it was opened (its layout cannot change while it is
    // open: a restructure needs the table alone); empty while closed.
    const engine::TableDef& OpenedTableDef() const { return Def; }
    QString IndexFieldNames() const { return IdxFieldNames; }
    void SetIndexFieldNames(const QString& names);
    QString IndexName() const { return IdxName; }
    void SetIndexName(const QString& name);
    // The fields of the current order: IndexFieldNames, IndexName's fields or the primary key.
    QList<TField*> IndexFields() const;
    int IndexFieldCount() const { return int(IndexFields().size()); }
    bool Exclusive = false;

    // Master-detail: the detail shows the rows whose first index fields equal MasterFields.
    TDataSource* MasterSource() const;
    void SetMasterSource(TDataSource* src);
    QString MasterFields() const;
    void SetMasterFields(const QString& names);

    // Key search on the current order; partial: the first values.count() index fields.
    bool FindKey(const QVariantList& values);
    void FindNearest(const QVariantList& values);
    void SetKey();
    bool GotoKey();
    void GotoNearest();
    // Rows whose leading index fields lie between the two keys.
    void SetRange(const QVariantList& start, const QVariantList& end);
    void CancelRange();

    // The table layout of the persistent data fields, for creating the table.
    engine::TableDef TableDefFromFields(const QStringList& primaryKey = {}) const;
    void CreateTable(const QStringList& primaryKey = {});
    void EmptyTable();
    void DeleteTable();
    bool Exists() const;

protected:
    void InternalOpen() override;
    void InternalClose() override;
    void InternalRefresh() override;
    void InternalEdit(TRecord& current) override;
    void InternalPost(TRecord& record, bool inserting) override;
    void InternalDelete(const TRecord& record) override;
    void InternalCancel(const TRecord* current) override;
    void InternalAfterPost(const TRecord& record) override;
    TBookmark BookmarkOf(TStoredRow row) const override;
    bool IsOrdered() const override { return !OrderSlots.empty(); }
    int CompareRecords(TStoredRow a, TStoredRow b) const override;
    bool InScope(TStoredRow row) const override;
    void ScopeRows(size_t& first, size_t& last) const override;
    int OrderedLookupRow(const QList<TField*>& fields, const QVariantList& values) const override;
    void DoOnNewRecord() override;

private:
    void ReadRows();
    void ResolveOrder();
    void MasterChanged();
    int CompareKey(TStoredRow r, const QVariantList& key, int count) const;
    int FindKeyPos(const QVariantList& values, bool exact) const;
    void MoveToPos(int pos);

    QString Table;
    QString IdxFieldNames;
    QString IdxName;
    engine::TableDef Def;
    std::vector<int> OrderSlots;     // data-field slots of the order
    std::vector<int> KeySlots;       // slots of the primary key (bookmarks)
    std::unique_ptr<TMasterDataLink> MasterLink;
    QVariantList MasterKey;
    bool HasRange = false;
    QVariantList RangeStart, RangeEnd;
    int UseHandle = 0;
    int64_t Locked = -1;
    // A post refused because the row's lock went with a lost server connection: the edit
    // starts again from the stored row; when another computer holds the row meanwhile, the
    // next post takes the lock first and goes on only while the row is still as shown.
    int64_t Relock = -1;
    TValues RelockShown;
    bool ReadStoredRow(TRecord& r);
    void StartAgainFromStoredRow(const TRecord& record);
    void TakeLockAgain(const TRecord& record);
};

// A statement parameter.
class TParam {
public:
    TParam(const QString& name = {}) : Name(name) {}
    QString Name;
    TFieldType DataType = TFieldType::Unknown;
    QVariant Value;
    bool IsNull() const { return Value.isNull(); }
    void Clear() { Value = QVariant(); }
    void SetAsString(const QString& v) { DataType = TFieldType::String; Value = v; }
    void SetAsInteger(qint64 v) { DataType = TFieldType::Integer; Value = v; }
    void SetAsFloat(double v) { DataType = TFieldType::Float; Value = v; }
    void SetAsCurrency(Currency v) { DataType = TFieldType::Currency; Value = QVariant::fromValue(v); }
    void SetAsDate(const QDate& v) { DataType = TFieldType::Date; Value = v; }
    void SetAsDateTime(const QDateTime& v) { DataType = TFieldType::DateTime; Value = v; }
    void SetAsBoolean(bool v) { DataType = TFieldType::Boolean; Value = v; }
    QString AsString() const { return Value.toString(); }
};

class TParams {
public:
    int Count() const { return int(Items.size()); }
    TParam& operator[](int i) { return Items[i]; }
    const TParam& operator[](int i) const { return Items[i]; }
    TParam* FindParam(const QString& name);
    TParam& ParamByName(const QString& name);
    // Rebuilds the list from names, keeping the values of names that stay.
    void SetNames(const QStringList& names);
    const QList<TParam>& List() const { return Items; }
private:
    QList<TParam> Items;
};

class TQuery : public TDBDataSet {
    Q_OBJECT
public:
    using TDBDataSet::TDBDataSet;
    QStringList SQL() const { return Lines; }
    void SetSQL(const QStringList& lines);
    void SetSQL(const QString& text) { SetSQL(text.split('\n')); }
    QString SQLText() const { return Lines.join('\n'); }
    TParams& Params() { return FParams; }
    TParam& ParamByName(const QString& name) { return FParams.ParamByName(name); }
    // Parameter names of a statement, each once, in order of first use.
    static QStringList ScanParamNames(const QString& sql);
    // Runs a statement that returns no rows.
    void ExecSQL();
    int64_t RowsAffected() const { return Affected; }
    // Saves the answer as a table (name may carry an alias) and returns the row count.
    int64_t SaveAnswer(const QString& tableName);
    // Bookmarks are the first n columns (0 = every column).
    int BookmarkFieldCount = 0;
    bool CanModify() const override { return false; }

protected:
    void InternalOpen() override;
    void InternalRefresh() override;
    void InternalPost(TRecord&, bool) override;
    void InternalDelete(const TRecord&) override;
    TBookmark BookmarkOf(TStoredRow row) const override;
private:
    QList<engine::Param> EngineParams() const;
    QStringList Lines;
    TParams FParams;
    int64_t Affected = 0;
};
