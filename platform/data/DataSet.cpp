/*
 * Holds a data set's rows in memory and gives callers one current row to read, edit, filter and
 * search. Rows stores the records, View lists the indexes of those that pass scope and filter, and
 * Cur is a position in View. Field reads go through ActiveValues, which picks a temporary row, the
 * edit buffer or the stored row; RowScope and CalculateFields switch that choice for a while. Edit
 * and Insert fill EditBuf; Post hands its values to InternalPost, then stores the row and rebuilds
 * View. Navigation first settles a pending edit through CheckBrowseMode, and changes reach linked
 * sources through DataEvent. Large row blocks come from a memory resource that can reuse recently
 * freed ones.
 */
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/DbExceptions.h"
#include "platform/data/Filter.h"
#include <QCoreApplication>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <mutex>
#ifdef __linux__
#include <sys/mman.h>
#endif
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <numeric>

namespace {
// Sets a flag for the lifetime of the scope and restores the previous value.
template <class T> struct Restore {
    // Ref is a reference, so the variable must outlive the scope. The destructor also runs when a
    // handler throws, which is what puts TempValues, TempCalc and FState back after a failed
    // calculation or filter.
    T& Ref; T Saved;
    explicit Restore(T& r) : Ref(r), Saved(r) {}
    ~Restore() { Ref = Saved; }
};
} // namespace

namespace {
// 2 MiB. It is the threshold between heap and mapped blocks, the rounding unit and the alignment,
// and it must stay a power of two because MapBlock uses it as a bit mask.
constexpr size_t HugeBlock = size_t(2) << 20;

// A large block of its own pages, on huge pages where the system offers them, so that its
// memory goes back to the system whole when it is given back.
void* MapBlock(size_t size)
{
#ifdef __linux__
    // One extra HugeBlock is mapped so that an aligned start is sure to lie inside; the surplus on
    // both sides is unmapped below. If raw lies at 3 MiB, the block starts at 4 MiB and 1 MiB goes
    // back from each end. If raw is already aligned, head is 0 and the whole extra 2 MiB goes back
    // from the tail.
    void* raw = mmap(nullptr, size + HugeBlock, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) throw std::bad_alloc();
    const uintptr_t at = (reinterpret_cast<uintptr_t>(raw) + HugeBlock - 1) & ~(uintptr_t(HugeBlock) - 1);
    const size_t head = at - reinterpret_cast<uintptr_t>(raw);
    if (head) munmap(raw, head);
    if (HugeBlock - head) munmap(reinterpret_cast<char*>(at) + size, HugeBlock - head);
    void* p = reinterpret_cast<void*>(at);
#ifdef MADV_HUGEPAGE
    // The result is ignored because this is a hint: if it is refused, the mapping works on
    // ordinary pages.
    madvise(p, size, MADV_HUGEPAGE);
#endif
    return p;
#else
    // aligned_alloc wants a size that is a multiple of the alignment; do_allocate has already
    // rounded it up.
    void* p = std::aligned_alloc(HugeBlock, size);
    if (!p) throw std::bad_alloc();
    return p;
#endif
}

// size must be the rounded size given to MapBlock, not the byte count the pool asked for, or part
// of the mapping would stay behind.
void UnmapBlock(void* p, size_t size)
{
#ifdef __linux__
    munmap(p, size);
#else
    (void)size;
    std::free(p);
#endif
}

// Freed large blocks of row pools, kept (up to a limit) for a list opened again before the
// event loop turns (a refresh closes and opens in one handler): it then touches no fresh
// memory, which costs a page fault per page. At the next turn they go back to the system, so
// a closed list leaves nothing behind; without an event loop nothing is kept.
class TBlockCache {
public:
    static constexpr size_t Limit = size_t(64) << 20;
    // Returns a kept block of exactly this size, or null when the caller has to map a new one. The
    // block still carries its old contents, unlike freshly mapped memory.
    void* Take(size_t size)
    {
        std::lock_guard<std::mutex> lock(M);
        for (size_t i = 0; i < Free.size(); ++i)
            if (Free[i].second == size) {
                void* p = Free[i].first;
                // The last entry fills the gap, so removal moves nothing else; the order of the
                // list has no meaning.
                Free[i] = Free.back();
                Free.pop_back();
                Bytes -= size;
                return p;
            }
        return nullptr;
    }
    // True means the cache has taken the block over. On false the caller still owns it and must
    // unmap it.
    bool Keep(void* p, size_t size)
    {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app || app->closingDown())
            return false;
        std::lock_guard<std::mutex> lock(M);
        if (Bytes + size > Limit)
            return false;
        Free.emplace_back(p, size);
        Bytes += size;
        // One queued call serves all the blocks kept before it runs, so a second one is not posted
        // while the flag is set.
        if (!ReleasePosted) {
            ReleasePosted = true;
            QMetaObject::invokeMethod(app, [] { Get().Release(); }, Qt::QueuedConnection);
        }
        return true;
    }
    void Release()
    {
        // The list is swapped out under the lock and unmapped after it, so other threads do not
        // wait for the system calls.
        std::vector<std::pair<void*, size_t>> blocks;
        {
            std::lock_guard<std::mutex> lock(M);
            blocks.swap(Free);
            Bytes = 0;
            // Cleared under the same lock that empties the list: a block kept after this point
            // posts its own release and is not left stranded.
            ReleasePosted = false;
        }
        for (const auto& [p, size] : blocks)
            UnmapBlock(p, size);
#ifdef __GLIBC__
        if (!blocks.empty())
            malloc_trim(0); // the rows' texts, freed with them, leave whole free pages behind
#endif
    }
    size_t Kept()
    {
        std::lock_guard<std::mutex> lock(M);
        return Bytes;
    }
    // Never destroyed: data sets of static lifetime may give blocks back at exit.
    static TBlockCache& Get() { static TBlockCache* c = new TBlockCache; return *c; }
private:
    std::mutex M;
    std::vector<std::pair<void*, size_t>> Free;
    size_t Bytes = 0;
    bool ReleasePosted = false;
};

// The row pool's upstream: small blocks from the heap, large ones mapped (or kept ones).
class TBlockResource : public std::pmr::memory_resource {
    // Large requests are rounded up to whole HugeBlocks, for example 5 MiB to 6 MiB, so that
    // blocks of similar size can replace one another in the cache. Their 2 MiB alignment covers
    // the smaller alignments a pool asks for, so align is not passed on.
    void* do_allocate(size_t bytes, size_t align) override
    {
        if (bytes < HugeBlock)
            return std::pmr::new_delete_resource()->allocate(bytes, align);
        const size_t size = (bytes + HugeBlock - 1) / HugeBlock * HugeBlock;
        if (void* kept = TBlockCache::Get().Take(size))
            return kept;
        return MapBlock(size);
    }
    void do_deallocate(void* p, size_t bytes, size_t align) override
    {
        if (bytes < HugeBlock) {
            std::pmr::new_delete_resource()->deallocate(p, bytes, align);
            return;
        }
        // Must be the same rounding as in do_allocate: the cache matches by this size, and
        // UnmapBlock has to cover the whole block.
        const size_t size = (bytes + HugeBlock - 1) / HugeBlock * HugeBlock;
        if (!TBlockCache::Get().Keep(p, size))
            UnmapBlock(p, size);
    }
    bool do_is_equal(const std::pmr::memory_resource& o) const noexcept override { return this == &o; }
};
} // namespace

// Rows is handed the bare pointer to the block resource, so PoolUpstream has to exist before Rows
// and outlive it.
TDataSet::TDataSet(QObject* owner, const QString& name)
    : QObject(owner), PoolUpstream(std::make_unique<TBlockResource>()), Rows(PoolUpstream.get())
{
    if (!name.isEmpty())
        setObjectName(name);
}

size_t TDataSet::KeptRowBlockBytes() { return TBlockCache::Get().Kept(); }

// The order is that of DataFields, and IndexField numbers the slots by that list, so types[i]
// belongs to the field with Slot i.
std::vector<TFieldType> TDataSet::SlotTypes() const
{
    std::vector<TFieldType> types;
    types.reserve(DataFields.size());
    for (const TField* f : DataFields)
        types.push_back(f->DataType());
    return types;
}

// Post makes its row through this method, so that the first row put into an empty set finds a
// layout that matches the current data fields.
TRowStore& TDataSet::Records()
{
    // the fields are fixed while rows are stored; a cleared store takes the layout anew
    if (Rows.empty() && (!Rows.HasLayout() || Rows.SlotCount() != int(DataFields.size())))
        Rows.SetLayout(SlotTypes());
    return Rows;
}

std::unique_ptr<TRowStore> TDataSet::NewRowStore() const
{
    auto store = std::make_unique<TRowStore>();
    store->SetLayout(SlotTypes());
    return store;
}

TDataSet::~TDataSet()
{
    // The sources outlive this object, so their pointers back to it are cleared here instead of
    // being left dangling.
    for (TDataSource* s : Sources)
        s->Ds = nullptr;
}

// ---------------------------------------------------------------- fields

TField& TDataSet::AddField(std::unique_ptr<TField> field)
{
    // Stored rows are laid out by the data fields, so the field list may change only while the set
    // is closed.
    CheckInactive();
    TField& f = *field;
    f.Owner = this;
    f.FIndex = int(FieldsList.size());
    FieldsList.push_back(std::move(field));
    // Kind must be set by now, because it decides which series of slots the field joins. That is
    // why AddCalcField and AddLookupField set it before they call this method.
    IndexField(f);
    return f;
}

// Data fields and other fields are numbered separately: a data field's Slot indexes EditBuf and
// the stored row, another field's Slot indexes the calculated values. Adding data A, calculated B
// and data C gives slots 0, 0 and 1, with CalcCount 1, while FIndex runs 0, 1, 2 over both kinds.
void TDataSet::IndexField(TField& f)
{
    if (f.Kind == fkData) {
        f.Slot = int(DataFields.size());
        DataFields.push_back(&f);
    } else {
        f.Slot = CalcCount++;
    }
    ByName.insert(f.FieldName().toUpper(), &f);
    ByExact.insert(f.FieldName(), &f);
    // The cached lists were resolved before this field existed, and the same names may now resolve
    // differently.
    FieldLists.clear();
}

TField& TDataSet::AddField(TFieldType type, const QString& name, int size, bool required)
{
    TField& f = AddField(CreateField(type, name, size));
    f.Required = required;
    return f;
}

void TDataSet::AddFields(std::initializer_list<FieldSpec> specs)
{
    for (const FieldSpec& s : specs)
        AddField(s.Type, s.Name, s.Size, s.Required);
}

TField& TDataSet::AddCalcField(TFieldType type, const QString& name, int size)
{
    auto f = CreateField(type, name, size);
    f->Kind = fkCalculated;
    return AddField(std::move(f));
}

// Only the names and the lookup set are remembered here; CalculateFields resolves them for each
// row. The lookup set may therefore be opened later, and the field is null while that set is
// closed.
TField& TDataSet::AddLookupField(TFieldType type, const QString& name, int size, TDataSet* lookupDataSet,
                                 const QString& keyFields, const QString& lookupKeyFields,
                                 const QString& resultField)
{
    auto f = CreateField(type, name, size);
    f->Kind = fkLookup;
    f->LookupDataSet = lookupDataSet;
    f->KeyFields = keyFields;
    f->LookupKeyFields = lookupKeyFields;
    f->LookupResultField = resultField;
    return AddField(std::move(f));
}

TField& TDataSet::AddDynamicField(TFieldType type, const QString& name, int size, bool required)
{
    auto f = CreateField(type, name, size);
    f->Required = required;
    f->Owner = this;
    f->FIndex = int(FieldsList.size());
    TField& ref = *f;
    FieldsList.push_back(std::move(f));
    IndexField(ref);
    // Marks the field list as belonging to this opening: Close and a failed Open then drop every
    // field, so pointers to them do not survive the close.
    Dynamic = true;
    return ref;
}

void TDataSet::ClearFields()
{
    CheckInactive();
    // FieldsList owns the fields while the other containers hold bare pointers to them, so they
    // have to be emptied together.
    FieldsList.clear();
    DataFields.clear();
    ByName.clear(); ByExact.clear(); FieldLists.clear();
    CalcCount = 0;
    Dynamic = false;
}

TField* TDataSet::FindField(const QString& name) const
{
    // most callers spell the name as it was added: no upper-cased copy then
    if (const auto it = ByExact.constFind(name); it != ByExact.constEnd()) return it.value();
    // The fallback ignores letter case and outer blanks: " custno" finds a field added as CustNo.
    // An unknown name gives null here, where FieldByName raises an error.
    return ByName.value(name.trimmed().toUpper(), nullptr);
}

TField& TDataSet::FieldByName(const QString& name) const
{
    TField* f = FindField(name);
    if (!f)
        DatabaseError(QString::fromUtf8(DbText::FieldNotFound).arg(name));
    return *f;
}

// Results are cached under the exact text of names, and the cache is dropped whenever the field
// list changes. An unknown name raises an error before the insert, so a failed list is not
// remembered.
QList<TField*> TDataSet::GetFieldList(const QString& names) const
{
    if (const auto it = FieldLists.constFind(names); it != FieldLists.constEnd()) return it.value();
    QList<TField*> out;
    for (const QString& n : SplitFieldNames(names))
        out << &FieldByName(n);
    FieldLists.insert(names, out);
    return out;
}

// One field gives its bare value, several give a QVariantList in the order of names. Locate and
// Lookup accept key values in the same two shapes, so a result can be passed on as a key.
QVariant TDataSet::FieldValues(const QString& names) const
{
    const QList<TField*> fs = GetFieldList(names);
    if (fs.size() == 1)
        return fs.first()->Value();
    QVariantList out;
    for (TField* f : fs)
        out << f->Value();
    return out;
}

// ---------------------------------------------------------------- buffers

TRowRef TDataSet::ActiveValues() const
{
    // A temporary row comes first, even during an edit, so that calculations, filters and RowScope
    // can show another row without moving the cursor.
    if (TempValues)
        return TempValues;
    switch (FState) {
    case dsEdit: case dsInsert: case dsSetKey: return {&EditBuf, {}};
    default: break;
    }
    // Two steps: Cur is a position in View, and View gives the index in Rows. With View {0, 2, 5}
    // and Cur 1 this reads Rows[2].
    if (Cur >= 0)
        return {nullptr, Rows[size_t(View[size_t(Cur)])]};
    return {};
}

TValues* TDataSet::ActiveCalc()
{
    return TempCalc ? TempCalc : &CurCalc;
}

// A slot beyond the end of its buffer reads as null, as happens for calculated fields before
// anything was calculated, when CurCalc is still empty.
QVariant TDataSet::FieldData(const TField& f) const
{
    if (f.Kind == fkData) {
        const TRowRef r = ActiveValues();
        if (r.Buffer)
            return size_t(f.Slot) < r.Buffer->size() ? (*r.Buffer)[size_t(f.Slot)] : QVariant();
        return r.Stored ? Rows.Value(r.Stored, f.Slot) : QVariant();
    }
    const TValues* c = TempCalc ? TempCalc : &CurCalc;
    return size_t(f.Slot) < c->size() ? (*c)[size_t(f.Slot)] : QVariant();
}

// Follows the same choice of row and buffer as FieldData but builds no value; the two have to be
// changed together.
bool TDataSet::FieldIsNull(const TField& f) const
{
    if (f.Kind == fkData) {
        const TRowRef r = ActiveValues();
        if (r.Buffer)
            return size_t(f.Slot) >= r.Buffer->size() || (*r.Buffer)[size_t(f.Slot)].isNull();
        return !r.Stored || Rows.IsNull(r.Stored, f.Slot);
    }
    const TValues* c = TempCalc ? TempCalc : &CurCalc;
    return size_t(f.Slot) >= c->size() || (*c)[size_t(f.Slot)].isNull();
}

// Data fields are written to EditBuf. Calculated and lookup fields take a value only while
// CalculateFields runs, except that setting a lookup field during an edit is turned into setting
// its key fields.
void TDataSet::SetFieldData(TField& f, const QVariant& value)
{
    if (f.Kind != fkData) {
        if (FState == dsCalcFields) {
            TValues* c = ActiveCalc();
            if (c->size() < size_t(CalcCount)) c->resize(size_t(CalcCount));
            (*c)[size_t(f.Slot)] = value;
            return;
        }
        if (f.Kind == fkLookup && (FState == dsEdit || FState == dsInsert) && f.LookupDataSet) {
            // Choosing a lookup value sets the key fields.
            const QList<TField*> keys = GetFieldList(f.KeyFields);
            TDataSet& l = *f.LookupDataSet;
            if (value.isNull()) {
                for (TField* k : keys) k->Clear();
            } else if (l.Locate(f.LookupResultField, value, 0)) {
                // Locate has moved the lookup set's own cursor to the matching row, so the key
                // values are read from its current record. The looked-up value itself is not
                // stored; CalculateFields derives it again from the key.
                const QList<TField*> lk = l.GetFieldList(f.LookupKeyFields);
                for (int i = 0; i < keys.size() && i < lk.size(); ++i)
                    keys[i]->SetValue(lk[i]->Value());
            } else {
                DatabaseError(QString::fromUtf8(DbText::InvalidValue).arg(value.toString(), f.DisplayName()));
            }
            return;
        }
        DatabaseError(QString::fromUtf8(DbText::NotEditing));
    }
    if (FState != dsEdit && FState != dsInsert && FState != dsSetKey)
        DatabaseError(QString::fromUtf8(DbText::NotEditing));
    // In dsSetKey the buffer holds search values, not a record, so read-only fields may be filled
    // and validation is skipped. For the same reason the method returns below before the modified
    // flag and the notifications.
    if (FState != dsSetKey) {
        if (f.ReadOnly)
            DatabaseError(QString::fromUtf8(DbText::FieldReadOnly).arg(f.DisplayName()));
        f.Validate(value);
    }
    EditBuf[size_t(f.Slot)] = value;
    if (FState == dsSetKey)
        return;
    FModified = true;
    // The old calculated values are kept for comparison. If a key changes from 1 to 2 and its
    // lookup field moves from "A" to "B", that lookup field becomes a follower and gets its own
    // deFieldChange; an unchanged one does not.
    const TValues calcBefore = CurCalc;
    CalcCurrent();
    // the calculated and looked-up fields that the change moved (a name that follows its key)
    QList<TField*> followers;
    if (CalcCount > 0)
        for (const auto& g : FieldsList)
            if (g->Kind != fkData && size_t(g->Slot) < CurCalc.size()
                && (size_t(g->Slot) >= calcBefore.size() || calcBefore[size_t(g->Slot)] != CurCalc[size_t(g->Slot)]))
                followers << g.get();
    // The field's own handler runs before the links are told, so they already see whatever it
    // changed.
    if (f.OnChange)
        f.OnChange(f);
    DataEvent(deFieldChange, &f);
    for (TField* g : followers) DataEvent(deFieldChange, g);
}

// Makes values the active row and calc the target for a while, so that lookups and the calculation
// handler read this row and write to calc through the ordinary field access. The three Restore
// objects bring back the outer context, which lets calls nest and handlers throw.
void TDataSet::CalculateFields(TRowRef values, TValues& calc)
{
    if (CalcCount == 0)
        return;
    calc.assign(size_t(CalcCount), QVariant());
    Restore<TRowRef> rv(TempValues);
    Restore<TValues*> rc(TempCalc);
    Restore<TDataSetState> rs(FState);
    TempValues = values;
    TempCalc = &calc;
    FState = dsCalcFields;
    for (const auto& f : FieldsList) {
        if (f->Kind != fkLookup || !f->LookupDataSet || !f->LookupDataSet->Active())
            continue;
        const QVariant key = FieldValues(f->KeyFields);
        bool empty = key.isNull();
        if (key.typeId() == QMetaType::QVariantList) {
            const QVariantList parts = key.toList(); // one list: begin and end of the same copy
            // A composite key counts as empty only when every part is null: {null, null} leaves
            // the field null, while {5, null} is still looked up.
            empty = std::all_of(parts.cbegin(), parts.cend(), [](const QVariant& v) { return v.isNull(); });
        }
        if (!empty)
            calc[size_t(f->Slot)] = f->Convert(f->LookupDataSet->Lookup(f->LookupKeyFields, key, f->LookupResultField));
    }
    // Runs after the lookups so that the handler can use the looked-up values.
    DoOnCalcFields();
}

void TDataSet::CalcCurrent()
{
    if (CalcCount == 0)
        return;
    const TRowRef v = ActiveValues();
    if (!v) { CurCalc.assign(size_t(CalcCount), QVariant()); return; }
    // Calculated aside and moved in at the end: CurCalc keeps its former values if a handler
    // throws.
    TValues calc;
    CalculateFields(v, calc);
    CurCalc = std::move(calc);
}

// Until it is destroyed, field reads show the given view row while Cur stays where it is and no
// events are sent. A row outside the view changes nothing, so reads then give the set's own active
// row.
TDataSet::RowScope::RowScope(TDataSet& ds, int viewRow)
    : Ds(ds), SavedValues(ds.TempValues), SavedCalc(ds.TempCalc), SavedState(ds.FState)
{
    // Applies to dsEdit alone. During an insert the new record is not in View yet, so each view
    // row shows its stored values.
    const bool editing = ds.FState == dsEdit && viewRow == ds.Cur;
    if (editing)
        return; // the row being edited shows its buffer
    if (viewRow < 0 || size_t(viewRow) >= ds.View.size())
        return;
    const TRowRef values{nullptr, ds.Rows[size_t(ds.View[size_t(viewRow)])]};
    if (ds.CalcCount > 0) {
        // In browse state CurCalc already holds this row's calculated values, so they are reused
        // instead of running the handlers again.
        if (viewRow == ds.Cur && ds.FState == dsBrowse) {
            ds.TempValues = values;
            ds.TempCalc = &ds.CurCalc;
            return;
        }
        // Comes before the assignments below because CalculateFields sets and restores TempValues
        // and TempCalc itself.
        ds.CalculateFields(values, Calc);
    }
    ds.TempValues = values;
    ds.TempCalc = &Calc;
}

TDataSet::RowScope::~RowScope()
{
    Ds.TempValues = SavedValues;
    Ds.TempCalc = SavedCalc;
    Ds.FState = SavedState;
}

// ---------------------------------------------------------------- view

void TDataSet::RebuildView()
{
    // View ends up with ascending indexes into Rows, so it keeps the stored order. Inserting or
    // erasing in Rows shifts those indexes, which is why Post and Delete call this afterwards.
    View.clear();
    View.reserve(Rows.size());
    const bool filtering = FFiltered && (FilterExpr || OnFilterRecord);
    Restore<TRowRef> rv(TempValues);
    Restore<TValues*> rc(TempCalc);
    TValues calc;
    size_t first = 0, last = Rows.size();
    // ScopeRows may narrow the span in advance; InScope still tests each row left in it.
    ScopeRows(first, last);
    for (size_t i = first; i < last; ++i) {
        const TStoredRow r = Rows[i];
        if (!InScope(r))
            continue;
        if (filtering) {
            // Restored at the end of each pass, so the scope test of the next row runs in the
            // outer state and not in dsFilter.
            Restore<TDataSetState> rs(FState);
            if (CalcCount > 0) CalculateFields({nullptr, r}, calc);
            TempValues = {nullptr, r};
            TempCalc = &calc;
            FState = dsFilter;
            // The filter expression decides first. The handler is asked only about rows that
            // passed it, with accept already true, so it can reject a row but not bring one back.
            bool accept = true;
            if (FilterExpr)
                accept = FilterExpr->Evaluate(*this, FilterOptions);
            if (accept && OnFilterRecord)
                OnFilterRecord(*this, accept);
            if (!accept)
                continue;
        }
        View.push_back(int(i));
    }
}

bool TDataSet::RecordInView(const TRecord& rec)
{
    return std::any_of(View.begin(), View.end(), [&](int i) { return Rows[size_t(i)].Serial() == rec.Serial; });
}

// Turns an index in Rows into a position in View. With View {0, 2, 5}, row 5 gives Cur 2; row 3 is
// not shown, so a fallback of 7 is clamped to 2. An empty view gives -1 with both end flags set.
void TDataSet::PositionOn(size_t rowIndex, int fallbackCur)
{
    auto it = std::find(View.begin(), View.end(), int(rowIndex));
    if (it != View.end())
        Cur = int(it - View.begin());
    else
        Cur = View.empty() ? -1 : std::clamp(fallbackCur, 0, int(View.size()) - 1);
    FBof = View.empty();
    FEof = View.empty();
}

// Rebuilds the view and returns to the bookmarked row, or to the nearest valid position if that
// row is no longer shown. It sends no event, so callers notify the links themselves.
void TDataSet::Resync(const TBookmark& keep)
{
    const int oldCur = Cur;
    RebuildView();
    int idx = keep.isEmpty() ? -1 : FindRowIndex(keep);
    if (idx >= 0)
        PositionOn(size_t(idx), oldCur);
    else {
        Cur = View.empty() ? -1 : std::clamp(oldCur, 0, int(View.size()) - 1);
        FBof = FEof = View.empty();
    }
    CalcCurrent();
}

void TDataSet::SortRecords()
{
    if (!IsOrdered())
        return;
    // Stable, so rows with equal keys keep the order in which they were read. Post finds its place
    // by binary search with the same comparison and depends on this order.
    Rows.StableSort([this](TStoredRow a, TStoredRow b) { return CompareRecords(a, b) < 0; });
}

// ---------------------------------------------------------------- state

void TDataSet::CheckActive() const
{
    if (FState == dsInactive)
        DatabaseError(QString::fromUtf8(DbText::ClosedDataSet));
}

void TDataSet::CheckInactive() const
{
    if (FState != dsInactive)
        DatabaseError(QString::fromUtf8(DbText::OpenDataSet));
}

// Entering a state clears the modified flag; asking for the state already held does nothing and
// sends no event.
void TDataSet::SetState(TDataSetState state)
{
    if (FState == state)
        return;
    FState = state;
    FModified = false;
    DataEvent(deUpdateState);
}

void TDataSet::Open()
{
    if (Active())
        return;
    DoBeforeOpen();
    Rows.clear();
    try {
        InternalOpen();
    } catch (...) {
        // The state is still dsInactive here, so undoing the partial opening leaves the set
        // closed, and Open can be tried again.
        Rows.clear();
        InternalClose();
        if (Dynamic) { FieldsList.clear(); DataFields.clear(); ByName.clear(); ByExact.clear(); FieldLists.clear(); CalcCount = 0; Dynamic = false; }
        throw;
    }
    // Set after InternalOpen has succeeded, so the opening steps themselves still pass
    // CheckInactive.
    FState = dsBrowse;
    FModified = false;
    RebuildView();
    Cur = View.empty() ? -1 : 0;
    // A fresh set stands at its beginning even when it has rows; FEof is set as well only for an
    // empty one.
    FBof = true;
    FEof = View.empty();
    CalcCurrent();
    DataEvent(deUpdateState);
    DoAfterOpen();
    DoAfterScroll();
}

void TDataSet::Close()
{
    if (!Active())
        return;
    DoBeforeClose();
    // An unfinished edit or insert is dropped, not posted. The original record is passed for an
    // edit and null for an insert.
    if (FState == dsEdit || FState == dsInsert)
        InternalCancel(FState == dsEdit ? &EditRecord : nullptr);
    // The links hear of the closed state before the rows and fields go, so they can stop reading
    // them in time.
    FState = dsInactive;
    DataEvent(deUpdateState);
    InternalClose();
    Rows.clear();
    View.clear();
    EditBuf.clear();
    CurCalc.clear();
    Cur = -1;
    FBof = FEof = true;
    if (Dynamic) {
        FieldsList.clear(); DataFields.clear(); ByName.clear(); ByExact.clear(); FieldLists.clear(); CalcCount = 0; Dynamic = false;
    }
    DoAfterClose();
}

// ---------------------------------------------------------------- navigation

void TDataSet::CheckBrowseMode()
{
    CheckActive();
    // Links are told first, while the edit is still open, and the state is examined after they
    // have reacted.
    DataEvent(deCheckBrowseMode);
    switch (FState) {
    case dsEdit: case dsInsert:
        // Must come before FModified is tested, since the links may write pending input into the
        // fields here. An edit or insert that is still untouched is cancelled, so moving away from
        // a blank new row leaves nothing behind.
        UpdateRecord();
        if (FModified) Post(); else Cancel();
        break;
    case dsSetKey:
        Post();
        break;
    default:
        break;
    }
}

void TDataSet::First()
{
    CheckBrowseMode();
    DoBeforeScroll();
    Cur = View.empty() ? -1 : 0;
    FBof = true;
    FEof = View.empty();
    CalcCurrent();
    DataEvent(deDataSetChange);
    DoAfterScroll();
}

void TDataSet::Last()
{
    CheckBrowseMode();
    DoBeforeScroll();
    Cur = int(View.size()) - 1;
    FEof = true;
    FBof = View.empty();
    CalcCurrent();
    DataEvent(deDataSetChange);
    DoAfterScroll();
}

// Returns the signed number of rows really moved. With 10 rows, MoveBy(5) from Cur 7 lands on 9,
// returns 2 and sets FEof. Landing exactly on the last row does not set FEof; the next MoveBy(1)
// does and returns 0, which ends a loop that tests for the end.
int TDataSet::MoveBy(int distance)
{
    CheckBrowseMode();
    if (distance == 0 || (distance > 0 && FEof) || (distance < 0 && FBof))
        return 0;
    FBof = FEof = false;
    DoBeforeScroll();
    const int target = Cur + distance;
    int moved;
    if (target >= int(View.size())) {
        moved = int(View.size()) - 1 - Cur;
        Cur = int(View.size()) - 1;
        FEof = true;
    } else if (target < 0) {
        moved = -Cur;
        Cur = View.empty() ? -1 : 0;
        FBof = true;
    } else {
        moved = distance;
        Cur = target;
    }
    if (View.empty()) FBof = FEof = true;
    CalcCurrent();
    if (moved != 0)
        DataEvent(deDataSetScroll);
    DoAfterScroll();
    return moved;
}

void TDataSet::SetRecNo(int recNo)
{
    CheckBrowseMode();
    if (View.empty())
        return;
    // recNo counts from 1. Values out of range are clamped, so 0 gives the first row and a number
    // that is too large gives the last.
    const int target = std::clamp(recNo - 1, 0, int(View.size()) - 1);
    if (target == Cur)
        return;
    DoBeforeScroll();
    Cur = target;
    FBof = FEof = false;
    CalcCurrent();
    DataEvent(deDataSetScroll);
    DoAfterScroll();
}

// ---------------------------------------------------------------- editing

void TDataSet::BeginInsertAppend(bool append)
{
    CheckActive();
    if (!CanModify())
        DatabaseError(QString::fromUtf8(DbText::ReadOnlyDataSet));
    CheckBrowseMode();
    DoBeforeInsert();
    DoBeforeScroll();
    InsertAppend = append;
    // Remembers where the new row goes in View; Cur itself is not moved, so Cancel returns to the
    // row that was current before.
    InsertCur = append ? int(View.size()) : std::max(Cur, 0);
    EditRecord = MakeRecord();
    EditBuf.assign(DataFields.size(), QVariant());
    InternalInitRecord(EditBuf);
    // The state changes before DoOnNewRecord because fields accept values only while editing. If
    // that step throws, the set goes back to browsing.
    FState = dsInsert;
    CalcCurrent();
    DataEvent(deUpdateState);
    try {
        DoOnNewRecord();
    } catch (...) {
        FState = dsBrowse;
        EditBuf.clear();
        CalcCurrent();
        DataEvent(deUpdateState);
        throw;
    }
    // Values filled in by DoOnNewRecord do not count as a change, so CheckBrowseMode discards a
    // new row that was not touched afterwards.
    FModified = false;
    DataEvent(deDataSetChange);
    DoAfterInsert();
    DoAfterScroll();
}

void TDataSet::Insert() { BeginInsertAppend(false); }
void TDataSet::Append() { BeginInsertAppend(true); }

void TDataSet::Edit()
{
    CheckActive();
    if (FState == dsEdit || FState == dsInsert)
        return;
    // There is no row to edit in an empty view, so a new one is started instead.
    if (View.empty()) {
        Insert();
        return;
    }
    if (!CanModify())
        DatabaseError(QString::fromUtf8(DbText::ReadOnlyDataSet));
    CheckBrowseMode();
    DoBeforeEdit();
    const size_t idx = size_t(View[size_t(Cur)]);
    TRecord rec = Rows.Record(Rows[idx]);
    // InternalEdit may overwrite rec with a newer version of the row; the copy makes that visible
    // to the comparison below. Serial is kept, so Post can still find the row by it.
    const TValues shown = rec.Values;
    InternalEdit(rec);
    if (rec.Values != shown || rec.Id != Rows[idx].Id()) // read anew: the stored row as it is now
        Rows.Replace(idx, Rows.Make(rec.Values, rec.Id, rec.Serial));
    EditRecord = rec;
    EditBuf = rec.Values;
    FState = dsEdit;
    FModified = false;
    CalcCurrent();
    DataEvent(deUpdateState);
    // The values on display may have been replaced by those just read, so the links refresh the
    // record as well as the state.
    DataEvent(deRecordChange);
    DoAfterEdit();
}

void TDataSet::UpdateRecord()
{
    if (FState != dsEdit && FState != dsInsert && FState != dsSetKey)
        DatabaseError(QString::fromUtf8(DbText::NotEditing));
    DataEvent(deUpdateRecord);
}

// Reads through the edit buffer, so it has to run while the record is still being edited.
// Read-only fields are exempt because SetFieldData refuses to fill them.
void TDataSet::CheckRequiredFields()
{
    for (TField* f : DataFields)
        if (f->Required && !f->ReadOnly && f->DataType() != TFieldType::AutoInc && f->IsNull())
            DatabaseError(QString::fromUtf8(DbText::FieldRequired).arg(f->DisplayName()));
}

void TDataSet::Post()
{
    CheckActive();
    if (FState == dsSetKey) {
        // Leaving key entry stores nothing; it just returns to browsing.
        SetState(dsBrowse);
        return;
    }
    if (FState != dsEdit && FState != dsInsert)
        DatabaseError(QString::fromUtf8(DbText::NotEditing));
    UpdateRecord();
    DataEvent(deCheckBrowseMode);
    DoBeforePost();
    // Checked after DoBeforePost, so that a handler can still fill in required fields.
    CheckRequiredFields();
    const bool inserting = FState == dsInsert;
    TRecord rec = EditRecord;
    rec.Values = EditBuf;
    // rec is passed by reference, so the stored row is made from what comes back and not from
    // EditBuf. If this throws, Rows and the state are untouched and the user can correct the
    // record and post again.
    InternalPost(rec, inserting);
    const TStoredRow stored = Records().Make(rec.Values, rec.Id, rec.Serial);
    const auto place = [&] {
        // upper_bound puts the row after those with an equal key: with keys 10, 20, 20, 30 a new
        // 20 goes to index 3.
        const auto it = std::upper_bound(Rows.begin(), Rows.end(), stored,
                                         [this](TStoredRow a, TStoredRow b) { return CompareRecords(a, b) < 0; });
        return size_t(it - Rows.begin());
    };
    size_t at;
    if (inserting) {
        if (IsOrdered())
            at = place();
        else if (InsertAppend || InsertCur >= int(View.size()))
            at = Rows.size();
        else
            at = size_t(View[size_t(InsertCur)]);
        Rows.insert(at, stored);
    } else {
        // The row is looked up by Serial, which stays the same through an edit, whereas its key
        // may have changed.
        const auto it = std::find_if(Rows.begin(), Rows.end(), [&](TStoredRow r) { return r.Serial() == rec.Serial; });
        at = size_t(it - Rows.begin());
        if (it == Rows.end()) {
            Rows.push_back(stored);
        } else if (IsOrdered()) {
            // Removed before the search: the old version could stand out of order with the new key
            // and would count in the position found.
            Rows.erase(at);
            at = place();
            Rows.insert(at, stored);
        } else {
            Rows.Replace(at, stored);
        }
    }
    // The row is stored and placed: a failing after-post step must not leave the set editing,
    // or the next Post would place the row a second time.
    std::exception_ptr failure;
    try {
        InternalAfterPost(rec);
    } catch (...) {
        failure = std::current_exception();
    }
    // Used if the posted row does not pass the filter or scope: the cursor then stays near where
    // it was.
    const int fallback = inserting ? InsertCur : Cur;
    FState = dsBrowse;
    FModified = false;
    EditBuf.clear();
    RebuildView();
    PositionOn(at, fallback);
    CalcCurrent();
    DataEvent(deUpdateState);
    DataEvent(deDataSetChange);
    // Raised again only now, when view, state and links are consistent; DoAfterPost is skipped in
    // that case.
    if (failure)
        std::rethrow_exception(failure);
    DoAfterPost();
}

void TDataSet::Cancel()
{
    CheckActive();
    if (FState == dsSetKey) {
        SetState(dsBrowse);
        return;
    }
    if (FState != dsEdit && FState != dsInsert)
        return;
    DataEvent(deCheckBrowseMode);
    DoBeforeCancel();
    // Called while FState still tells edit from insert, since the argument depends on it: the
    // original record for an edit, null for an insert.
    InternalCancel(FState == dsEdit ? &EditRecord : nullptr);
    FState = dsBrowse;
    FModified = false;
    EditBuf.clear();
    if (Cur >= int(View.size())) Cur = int(View.size()) - 1;
    FBof = FEof = View.empty();
    CalcCurrent();
    DataEvent(deUpdateState);
    DataEvent(deDataSetChange);
    DoAfterCancel();
}

void TDataSet::Delete()
{
    CheckActive();
    // The new row is not stored yet, so deleting it means cancelling the insert; key entry is
    // likewise just left.
    if (FState == dsInsert || FState == dsSetKey) {
        Cancel();
        return;
    }
    if (View.empty())
        DatabaseError(QString::fromUtf8(DbText::EmptyDataSet));
    if (!CanModify())
        DatabaseError(QString::fromUtf8(DbText::ReadOnlyDataSet));
    DataEvent(deCheckBrowseMode);
    DoBeforeDelete();
    DoBeforeScroll();
    const size_t idx = size_t(View[size_t(Cur)]);
    // Comes before the row leaves Rows, so a delete that throws keeps the row in the view.
    InternalDelete(Rows.Record(Rows[idx]));
    Rows.erase(idx);
    const int keep = Cur;
    FState = dsBrowse;
    FModified = false;
    EditBuf.clear();
    RebuildView();
    // Keeping the position shows the row that followed the deleted one. Deleting the last of 5
    // rows moves Cur from 4 to 3.
    Cur = View.empty() ? -1 : std::min(keep, int(View.size()) - 1);
    FBof = FEof = View.empty();
    CalcCurrent();
    DataEvent(deUpdateState);
    DataEvent(deDataSetChange);
    DoAfterDelete();
    DoAfterScroll();
}

void TDataSet::Refresh()
{
    CheckBrowseMode();
    // Taken before the read, because the current row is gone from Rows once it is read anew; the
    // position is found again by comparing bookmarks.
    const TBookmark bm = GetBookmark();
    try {
        InternalRefresh();
    } catch (...) {
        // the rows went with the failed read (some may have come): the view shows what is stored
        Resync(bm);
        DataEvent(deDataSetChange);
        throw;
    }
    Resync(bm);
    DataEvent(deDataSetChange);
}

// ---------------------------------------------------------------- bookmarks and search

TBookmark TDataSet::BookmarkOf(TStoredRow row) const
{
    // Edit and Post keep a row's Serial, so the bookmark still finds the row after its values or
    // its place have changed.
    return {QVariant::fromValue(qulonglong(row.Serial()))};
}

TBookmark TDataSet::GetBookmark() const
{
    const TStoredRow r = CurrentRecord();
    return r ? BookmarkOf(r) : TBookmark();
}

// Searches only the visible rows but returns an index into Rows, while BookmarkRow returns a
// position in View. With View {0, 2, 5} and a bookmark on the last row, this gives 5 and
// BookmarkRow gives 2.
int TDataSet::FindRowIndex(const TBookmark& bm) const
{
    for (int i : View)
        if (BookmarkOf(Rows[size_t(i)]) == bm)
            return i;
    return -1;
}

TBookmark TDataSet::BookmarkAt(int viewRow) const
{
    if (viewRow < 0 || size_t(viewRow) >= View.size())
        return {};
    return BookmarkOf(Rows[size_t(View[size_t(viewRow)])]);
}

int TDataSet::BookmarkRow(const TBookmark& bm) const
{
    for (size_t pos = 0; pos < View.size(); ++pos)
        if (BookmarkOf(Rows[size_t(View[pos])]) == bm)
            return int(pos);
    return -1;
}

bool TDataSet::BookmarkValid(const TBookmark& bm) const
{
    return !bm.isEmpty() && Active() && FindRowIndex(bm) >= 0;
}

void TDataSet::GotoBookmark(const TBookmark& bm)
{
    CheckBrowseMode();
    // Searched after CheckBrowseMode, which may post an edit and thereby move rows.
    const int idx = FindRowIndex(bm);
    if (idx < 0)
        DatabaseError(QString::fromUtf8(DbText::BookmarkNotFound));
    DoBeforeScroll();
    PositionOn(size_t(idx), Cur);
    FBof = FEof = false;
    CalcCurrent();
    DataEvent(deDataSetChange);
    DoAfterScroll();
}

namespace {
// A null or empty text matches null fields alone, even with loPartialKey, where an empty prefix
// would otherwise match every text.
bool ValueMatches(const TField& f, const QVariant& have, const QVariant& want, TLocateOptions opt)
{
    if (want.isNull() || (want.typeId() == QMetaType::QString && want.toString().isEmpty()))
        return have.isNull();
    if (have.isNull())
        return false;
    if (f.DataType() == TFieldType::String || f.DataType() == TFieldType::Memo) {
        const QString h = have.toString();
        const QString w = want.toString();
        const Qt::CaseSensitivity cs = (opt & loCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
        return (opt & loPartialKey) ? h.startsWith(w, cs) : h.compare(w, cs) == 0;
    }
    QVariant w;
    // A value that cannot be converted to the field's type, such as "abc" for an integer field, is
    // a plain miss and not an error.
    try { w = f.Convert(want); } catch (const EDatabaseError&) { return false; }
    return have == w;
}
} // namespace

// Scans the view in order and returns the position of the first match, or -1. It does not move the
// cursor, which lets Lookup share it with Locate.
int TDataSet::LocateRow(const QList<TField*>& fields, const QVariantList& values, TLocateOptions options)
{
    for (int pos = 0; pos < int(View.size()); ++pos) {
        const TStoredRow r = Rows[size_t(View[size_t(pos)])];
        bool all = true;
        TValues calc;
        bool calcDone = false;
        for (int k = 0; k < fields.size() && all; ++k) {
            const TField* f = fields[k];
            QVariant have;
            if (f->Kind == fkData) have = Rows.Value(r, f->Slot);
            else {
                // Calculated at most once per row, and only when the data fields compared before
                // it have matched; putting data fields first in the list spares the handlers.
                if (!calcDone) { CalculateFields({nullptr, r}, calc); calcDone = true; }
                have = size_t(f->Slot) < calc.size() ? calc[size_t(f->Slot)] : QVariant();
            }
            // Missing values count as null: two fields with the one value 7 find a row whose
            // second field is null.
            all = ValueMatches(*f, have, k < values.size() ? values[k] : QVariant(), options);
        }
        if (all)
            return pos;
    }
    return -1;
}

// On a miss the cursor stays where it was, but a pending edit has already been posted or cancelled
// by CheckBrowseMode.
bool TDataSet::Locate(const QString& keyFields, const QVariant& keyValues, TLocateOptions options)
{
    CheckBrowseMode();
    const QList<TField*> fields = GetFieldList(keyFields);
    const QVariantList values = keyValues.typeId() == QMetaType::QVariantList ? keyValues.toList() : QVariantList{keyValues};
    const int pos = LocateRow(fields, values, options);
    if (pos < 0)
        return false;
    DoBeforeScroll();
    Cur = pos;
    FBof = FEof = false;
    CalcCurrent();
    DataEvent(deDataSetChange);
    DoAfterScroll();
    return true;
}

// Reads from a matching row without moving the cursor, settling an edit or sending events. A
// closed set or a miss gives an invalid value.
QVariant TDataSet::Lookup(const QString& keyFields, const QVariant& keyValues, const QString& resultFields)
{
    if (!Active())
        return {};
    const QList<TField*> fields = GetFieldList(keyFields);
    const QVariantList values = keyValues.typeId() == QMetaType::QVariantList ? keyValues.toList() : QVariantList{keyValues};
    // The ordered search is tried only while browsing; -2 stands for not tried, and any negative
    // result leads to the full scan.
    int pos = FState == dsBrowse ? OrderedLookupRow(fields, values) : -2;
    if (pos < 0)
        pos = LocateRow(fields, values, 0); // also when the order missed: the scan has the last word
    if (pos < 0)
        return {};
    RowScope scope(*this, pos);
    return FieldValues(resultFields);
}

// ---------------------------------------------------------------- filter

void TDataSet::SetFilter(const QString& text)
{
    if (text == FilterText)
        return;
    // Parsed before FilterText changes, so if parsing throws, the old expression and text stay
    // together.
    FilterExpr = text.trimmed().isEmpty() ? nullptr : ParseFilter(text);
    FilterText = text;
    if (Active() && FFiltered) {
        CheckBrowseMode();
        Resync(GetBookmark());
        First();
    }
}

void TDataSet::SetFiltered(bool on)
{
    if (on == FFiltered)
        return;
    FFiltered = on;
    if (Active()) {
        CheckBrowseMode();
        Resync(GetBookmark());
        First();
    }
}

// ---------------------------------------------------------------- controls

void TDataSet::DisableControls()
{
    // Calls nest. Only the outermost one records the state, which EnableControls compares when the
    // count is back at zero.
    if (DisableCount == 0) {
        DisableState = FState;
        EnableEvent = deDataSetChange;
    }
    ++DisableCount;
}

void TDataSet::EnableControls()
{
    if (DisableCount == 0)
        return;
    if (--DisableCount == 0) {
        // Replaces the events held back meanwhile by at most two: one if the state differs from
        // the remembered one, and one for the data if the set was open both then and now.
        if (DisableState != FState)
            DataEvent(deUpdateState);
        if (DisableState != dsInactive && FState != dsInactive)
            DataEvent(EnableEvent);
    }
}

void TDataSet::DataEvent(TDataEvent event, TField* info)
{
    if (DisableCount > 0) {
        // Closing or a layout change turns the final event into deLayoutChange. A set closed and
        // reopened while disabled ends in the same state as before, so this is how the links learn
        // that the fields may be different. Other events are dropped.
        if ((event == deUpdateState && FState == dsInactive) || event == deLayoutChange)
            EnableEvent = deLayoutChange;
        return;
    }
    NotifyLinks(event, info);
}

void TDataSet::NotifyLinks(TDataEvent event, TField* info)
{
    // Works on a copy because a source may be attached or detached while the event is handled.
    const QList<TDataSource*> sources = Sources;
    for (TDataSource* s : sources)
        s->DataEvent(event, info);
}

// ---------------------------------------------------------------- bookmark list

size_t TBookmarkHash::operator()(const TBookmark& bm) const
{
    // Bookmarks that compare equal must hash alike. Numbers of different types can be equal as
    // variants, so they are hashed as double: an int 5 and a 64-bit 5 agree. Date-times are hashed
    // by their instant for the same reason.
    size_t h = size_t(bm.size());
    for (const QVariant& v : bm) {
        size_t one = 0;
        const int type = v.typeId();
        if (v.isNull())
            one = 1;
        else if (type == QMetaType::QDateTime)
            one = qHash(v.toDateTime().toMSecsSinceEpoch());
        else if (type != QMetaType::QString && type != QMetaType::QByteArray && type != QMetaType::QDate
                 && type != QMetaType::QTime && QMetaType::canConvert(v.metaType(), QMetaType::fromType<double>()))
            one = qHash(v.toDouble());
        else
            one = qHash(v.toString());
        h = h * 1000003u ^ one;
    }
    return h;
}

bool TBookmarkList::CurrentRowSelected() const
{
    return Ds && Ds->Active() && !Ds->IsEmpty() && Find(Ds->GetBookmark());
}

void TBookmarkList::SetCurrentRowSelected(bool on)
{
    if (Ds && Ds->Active() && !Ds->IsEmpty())
        Select(Ds->GetBookmark(), on);
}

// Marked answers membership and Items keeps the order of marking; both must hold the same
// bookmarks. Items changes only when the set really did, so marking a row twice lists it once.
void TBookmarkList::Select(const TBookmark& bm, bool on)
{
    if (on && Marked.insert(bm).second)
        Items << bm;
    if (!on && Marked.erase(bm) > 0)
        Items.removeAt(Items.indexOf(bm));
}

// Drops the marks whose rows are no longer shown and tells whether there were such marks. With a
// closed set or none, nothing is listed and every mark goes.
bool TBookmarkList::Refresh()
{
    const qsizetype before = Items.size();
    TBookmarkSet listed; // the data set's rows read once, not once for each marked row
    if (Ds && Ds->Active() && !Items.isEmpty())
        for (int row = 0; row < Ds->RecordCount(); ++row)
            listed.insert(Ds->BookmarkAt(row));
    Items.removeIf([&](const TBookmark& b) { return !listed.count(b); });
    Marked = TBookmarkSet(Items.cbegin(), Items.cend());
    return Items.size() != before;
}

void TBookmarkList::Delete()
{
    if (!Ds) return;
    // A copy, because Select removes entries from Items during the loop.
    const QList<TBookmark> items = Items;
    for (const TBookmark& b : items) {
        Ds->GotoBookmark(b);
        Ds->Delete();
        // Unmarked after the row is gone: if going to a row or deleting it throws, that row and
        // those after it stay marked.
        Select(b, false);
    }
}
