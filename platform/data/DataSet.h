#pragma once
// The data set: fields over rows, states, navigation, editing and the events in the order
// the class library gives them. Rows are held in memory (a row store); descendants read and
// write them through the Internal* hooks.
#include "platform/data/Fields.h"
#include "platform/data/RowStore.h"
#include <QObject>
#include <functional>
#include <memory>
#include <memory_resource>
#include <unordered_set>
#include <vector>

class TDataSource;
class TFilterExpr;

enum TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert, dsSetKey, dsCalcFields, dsFilter };
enum TDataEvent { deFieldChange, deRecordChange, deDataSetChange, deDataSetScroll, deLayoutChange,
                  deUpdateRecord, deUpdateState, deCheckBrowseMode };

using TDataSetNotifyEvent = std::function<void(TDataSet& dataSet)>;
using TFilterRecordEvent = std::function<void(TDataSet& dataSet, bool& accept)>;

// A row position by key: valid across refresh and reopen. Empty = none.
using TBookmark = QVariantList;

enum TLocateOption { loCaseInsensitive = 1, loPartialKey = 2 };
using TLocateOptions = int;
enum TFilterOption { foCaseInsensitive = 1, foNoPartialCompare = 2 };
using TFilterOptions = int;

// The values field reads see: a buffer of values or a stored row; neither: none.
struct TRowRef {
    const TValues* Buffer = nullptr;
    TStoredRow Stored;
    explicit operator bool() const { return Buffer || Stored; }
};

class TDataSet : public QObject {
    Q_OBJECT
public:
    explicit TDataSet(QObject* owner = nullptr, const QString& name = {});
    ~TDataSet() override;
    // Bytes of freed row blocks kept for a list opened again before the event loop turns.
    static size_t KeptRowBlockBytes();

    // --- fields ---
    TField& AddField(TFieldType type, const QString& name, int size = 0, bool required = false);
    void AddFields(std::initializer_list<FieldSpec> specs);
    TField& AddField(std::unique_ptr<TField> field);
    TField& AddCalcField(TFieldType type, const QString& name, int size = 0);
    TField& AddLookupField(TFieldType type, const QString& name, int size, TDataSet* lookupDataSet,
                           const QString& keyFields, const QString& lookupKeyFields,
                           const QString& resultField);
    void ClearFields();
    int FieldCount() const { return int(FieldsList.size()); }
    TField* Fields(int i) const { return FieldsList[size_t(i)].get(); }
    TField* FindField(const QString& name) const;  // case-insensitive
    TField& FieldByName(const QString& name) const; // raises when absent
    // Values of several fields ("A;B") as a list, one field as its value.
    QVariant FieldValues(const QString& names) const;
    QList<TField*> GetFieldList(const QString& names) const;
    int DataFieldCount() const { return int(DataFields.size()); }
    TField* DataField(int i) const { return DataFields[size_t(i)]; }
    bool DefaultFields() const { return Dynamic; }

    // --- state ---
    bool Active() const { return FState != dsInactive; }
    void SetActive(bool on) { on ? Open() : Close(); }
    void Open();
    void Close();
    TDataSetState State() const { return FState; }
    bool Modified() const { return FModified; }
    void SetModified() { FModified = true; }
    virtual bool CanModify() const { return !ReadOnlyFlag; }
    bool ReadOnly() const { return ReadOnlyFlag; }
    void SetReadOnly(bool on) { ReadOnlyFlag = on; }

    // --- navigation ---
    bool Bof() const { return FBof; }
    bool Eof() const { return FEof; }
    bool IsEmpty() const { return View.empty(); }
    int RecordCount() const { return int(View.size()); }
    int RecNo() const { return Cur + 1; } // 1-based; 0 when empty
    void First();
    void Last();
    void Next() { MoveBy(1); }
    void Prior() { MoveBy(-1); }
    int MoveBy(int distance);
    // Moves to the row at a 0-based position of the view (grids).
    void SetRecNo(int recNo);

    // --- editing ---
    void Insert();
    void Append();
    void Edit();
    void Post();
    void Cancel();
    void Delete();
    void Refresh();
    void CheckBrowseMode();
    // Pulls the values of bound controls into the row buffer.
    void UpdateRecord();
    void CheckActive() const;
    void CheckInactive() const;

    // --- search ---
    TBookmark GetBookmark() const;
    void GotoBookmark(const TBookmark& bookmark);
    bool BookmarkValid(const TBookmark& bookmark) const;
    // Bookmark of a row of the view (0-based) and the view row of a bookmark (-1: none).
    TBookmark BookmarkAt(int viewRow) const;
    int BookmarkRow(const TBookmark& bookmark) const;
    bool Locate(const QString& keyFields, const QVariant& keyValues, TLocateOptions options = 0);
    QVariant Lookup(const QString& keyFields, const QVariant& keyValues, const QString& resultFields);

    // --- filter ---
    QString Filter() const { return FilterText; }
    void SetFilter(const QString& text);
    bool Filtered() const { return FFiltered; }
    void SetFiltered(bool on);
    TFilterOptions FilterOptions = 0;

    // --- controls ---
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return DisableCount > 0; }

    // --- events ---
    TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    TDataSetNotifyEvent BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
    TDataSetNotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
    TDataSetNotifyEvent BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
    TDataSetNotifyEvent OnNewRecord, OnCalcFields;
    TFilterRecordEvent OnFilterRecord;

    // --- for grids: read another row of the view without moving ---
    class RowScope {
    public:
        // A row of the view as stored; the row in edit shows its buffer. Outside the view
        // (-1) the current buffer stays, which in insert is the pending row.
        RowScope(TDataSet& ds, int viewRow);
        ~RowScope();
        RowScope(const RowScope&) = delete;
        RowScope& operator=(const RowScope&) = delete;
    private:
        TDataSet& Ds;
        TRowRef SavedValues;
        TValues* SavedCalc;
        TDataSetState SavedState;
        TValues Calc;
    };
    // The stored row of a row of the view while browsing, whose data fields StoredValue
    // reads; none in any other state or for other fields (RowScope then gives the values).
    TStoredRow BrowseRow(int viewRow, const TField& field) const
    {
        if (FState != dsBrowse || field.Kind != fkData || viewRow < 0 || size_t(viewRow) >= View.size())
            return {};
        return Rows[size_t(View[size_t(viewRow)])];
    }
    QVariant StoredValue(TStoredRow row, const TField& field) const { return Rows.Value(row, field.Slot); }
    const QString* StoredText(TStoredRow row, const TField& field) const { return Rows.Text(row, field.Slot); }
    int ActiveRow() const { return Cur; }
    // The view row shown for the row being inserted (grids show the pending row there and
    // the stored rows from there on one row lower); -1 outside insert.
    int InsertRow() const
    {
        if (FState != dsInsert) return -1;
        return InsertAppend ? int(View.size()) : std::min(InsertCur, int(View.size()));
    }
    bool HasCalcFields() const { return CalcCount > 0; }

    // Field storage (used by TField).
    QVariant FieldData(const TField& field) const;
    bool FieldIsNull(const TField& field) const;
    void SetFieldData(TField& field, const QVariant& value);

    // Data sources attached to this data set.
    const QList<TDataSource*>& DataSources() const { return Sources; }
    void DataEvent(TDataEvent event, TField* info = nullptr);

protected:
    // Makes the fields (when none are persistent) and loads the rows.
    virtual void InternalOpen() = 0;
    virtual void InternalClose() {}
    // Re-reads the rows (Refresh).
    virtual void InternalRefresh() {}
    // Before a row goes into edit (record lock); may re-read the current row's values, which
    // the stored row then takes.
    virtual void InternalEdit(TRecord& current) { Q_UNUSED(current); }
    // Writes the row; an insert sets the record's Id (and generated values).
    virtual void InternalPost(TRecord& record, bool inserting) = 0;
    virtual void InternalDelete(const TRecord& record) = 0;
    // Leaving edit or insert without post (lock release).
    virtual void InternalCancel(const TRecord* current) { Q_UNUSED(current); }
    // After post: the record stays locked no more.
    virtual void InternalAfterPost(const TRecord& record) { Q_UNUSED(record); }
    virtual void InternalInitRecord(TValues& values) { Q_UNUSED(values); }
    virtual TBookmark BookmarkOf(TStoredRow row) const;
    // Sorted stores place rows by CompareRecords; unsorted ones keep insert position.
    virtual bool IsOrdered() const { return false; }
    virtual int CompareRecords(TStoredRow a, TStoredRow b) const { Q_UNUSED(a); Q_UNUSED(b); return 0; }
    // Range and master-detail restriction.
    virtual bool InScope(TStoredRow row) const { Q_UNUSED(row); return true; }
    // Narrows [first, last) of the stored rows to where rows in scope can lie (a sorted
    // store with a key restriction finds them by bisection); InScope still decides.
    virtual void ScopeRows(size_t& first, size_t& last) const { Q_UNUSED(first); Q_UNUSED(last); }
    // The view position of the first row whose fields equal the values, found by the
    // store's order; -2 when the order does not serve these fields (the caller scans).
    virtual int OrderedLookupRow(const QList<TField*>& fields, const QVariantList& values) const
    {
        Q_UNUSED(fields); Q_UNUSED(values);
        return -2;
    }

    virtual void DoBeforeOpen() { if (BeforeOpen) BeforeOpen(*this); }
    virtual void DoAfterOpen() { if (AfterOpen) AfterOpen(*this); }
    virtual void DoBeforeClose() { if (BeforeClose) BeforeClose(*this); }
    virtual void DoAfterClose() { if (AfterClose) AfterClose(*this); }
    virtual void DoBeforeInsert() { if (BeforeInsert) BeforeInsert(*this); }
    virtual void DoAfterInsert() { if (AfterInsert) AfterInsert(*this); }
    virtual void DoBeforeEdit() { if (BeforeEdit) BeforeEdit(*this); }
    virtual void DoAfterEdit() { if (AfterEdit) AfterEdit(*this); }
    virtual void DoBeforePost() { if (BeforePost) BeforePost(*this); }
    virtual void DoAfterPost() { if (AfterPost) AfterPost(*this); }
    virtual void DoBeforeCancel() { if (BeforeCancel) BeforeCancel(*this); }
    virtual void DoAfterCancel() { if (AfterCancel) AfterCancel(*this); }
    virtual void DoBeforeDelete() { if (BeforeDelete) BeforeDelete(*this); }
    virtual void DoAfterDelete() { if (AfterDelete) AfterDelete(*this); }
    virtual void DoBeforeScroll() { if (BeforeScroll) BeforeScroll(*this); }
    virtual void DoAfterScroll() { if (AfterScroll) AfterScroll(*this); }
    virtual void DoOnNewRecord() { if (OnNewRecord) OnNewRecord(*this); }
    virtual void DoOnCalcFields() { if (OnCalcFields) OnCalcFields(*this); }

    // For descendants while opening and refreshing.
    TField& AddDynamicField(TFieldType type, const QString& name, int size, bool required);
    // The stored rows, laid out for the data fields.
    TRowStore& Records();
    const TRowStore& Records() const { return Rows; }
    // A store of the same layout as this set's for rows read aside (a row read anew).
    std::unique_ptr<TRowStore> NewRowStore() const;
    TRecord MakeRecord() { TRecord r{TValues(DataFields.size())}; r.Serial = ++NextSerial; return r; }
    uint64_t NewSerial() { return ++NextSerial; }
    TStoredRow CurrentRecord() const { return Cur >= 0 ? Rows[size_t(View[size_t(Cur)])] : TStoredRow(); }
    // Rebuilds the view after the store changed; keeps the position on the bookmark.
    void Resync(const TBookmark& keep = {});
    // Sorts the loaded rows (sorted stores, after a load or order change).
    void SortRecords();
    bool RecordInView(const TRecord& rec);
    void SetState(TDataSetState state);
    TValues& EditBuffer() { return EditBuf; }
    int ViewIndex(int pos) const { return View[size_t(pos)]; }
    static int SlotOf(const TField& f) { return f.Slot; }

private:
    friend class RowScope;
    void BeginInsertAppend(bool append);
    void CalcCurrent();
    void CalculateFields(TRowRef values, TValues& calc);
    void RebuildView();
    void PositionOn(size_t rowIndex, int fallbackCur);
    std::vector<TFieldType> SlotTypes() const;
    TRowRef ActiveValues() const;
    TValues* ActiveCalc();
    void CheckRequiredFields();
    void IndexField(TField& f);
    int FindRowIndex(const TBookmark& bm) const;
    int LocateRow(const QList<TField*>& fields, const QVariantList& values, TLocateOptions options);
    void NotifyLinks(TDataEvent event, TField* info);

    friend class TDataSource;
    QList<TDataSource*> Sources;

    std::vector<std::unique_ptr<TField>> FieldsList;
    std::vector<TField*> DataFields;
    QHash<QString, TField*> ByName;  // by the upper-cased name
    QHash<QString, TField*> ByExact; // by the name as added
    mutable QHash<QString, QList<TField*>> FieldLists; // GetFieldList's answers by their text
    int CalcCount = 0;
    bool Dynamic = false;

    TDataSetState FState = dsInactive;
    std::unique_ptr<std::pmr::memory_resource> PoolUpstream;
    TRowStore Rows;
    std::vector<int> View;      // indexes into Rows, in order, in scope and accepted
    int Cur = -1;               // position in View
    bool FBof = true, FEof = true;
    bool FModified = false;
    bool ReadOnlyFlag = false;
    uint64_t NextSerial = 0;

    TValues EditBuf;
    TRecord EditRecord;         // the row being edited (its Id and Serial)
    int InsertCur = -1;
    bool InsertAppend = false;
    TValues CurCalc;
    TRowRef TempValues;
    TValues* TempCalc = nullptr;

    QString FilterText;
    bool FFiltered = false;
    std::shared_ptr<TFilterExpr> FilterExpr;

    int DisableCount = 0;
    TDataSetState DisableState = dsInactive;
    TDataEvent EnableEvent = deDataSetChange;
};

// A bookmark's hash: values equal as QVariants hash alike (numbers by value, whatever their type).
struct TBookmarkHash {
    size_t operator()(const TBookmark& bm) const;
};
using TBookmarkSet = std::unordered_set<TBookmark, TBookmarkHash>;

// Selected rows of a grid, as bookmarks in the order they were marked; a lookup takes the same
// time however many are marked.
class TBookmarkList {
public:
    explicit TBookmarkList(TDataSet* dataSet = nullptr) : Ds(dataSet) {}
    void SetDataSet(TDataSet* ds) { Ds = ds; Clear(); }
    TDataSet* DataSet() const { return Ds; }
    int Count() const { return int(Items.size()); }
    const TBookmark& operator[](int i) const { return Items[i]; }
    const QList<TBookmark>& List() const { return Items; }
    bool CurrentRowSelected() const;
    void SetCurrentRowSelected(bool on);
    void Select(const TBookmark& bm, bool on);
    bool Find(const TBookmark& bm) const { return Marked.count(bm) > 0; }
    void Clear() { Items.clear(); Marked.clear(); }
    // Drops bookmarks whose rows are gone; true when some were dropped.
    bool Refresh();
    void Delete(); // deletes the selected rows from the data set
private:
    TDataSet* Ds;
    QList<TBookmark> Items;
    TBookmarkSet Marked; // the same bookmarks as Items
};
