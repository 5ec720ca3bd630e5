/*
 * Packs rows into fixed-width byte records and reads them back as QVariants. SetLayout fixes where
 * each payload and tag lies, so it comes before the first record; Make or MakeEmpty takes a record
 * from Allocate, the setters fill its null slots, and push_back, insert or Replace makes it a row.
 * Texts, and values that don't fit their slot, sit in side tables while the slot keeps their
 * index. Free hands a record and its own side entries on for reuse; the blocks go back only in
 * clear.
 */
#include "platform/data/RowStore.h"
#include "platform/engine/CzechText.h"
#include <limits>

int CompareFieldValues(const QVariant& a, const QVariant& b)
{
    const bool an = a.isNull(), bn = b.isNull();
    // Two nulls are equal and a null sorts below any value: null against 5 gives -1, 5 against
    // null gives 1.
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    // The engine's ORDER BY collation, so that posted rows and key searches keep the order
    // the rows were read in.
    if (a.typeId() == QMetaType::QString && b.typeId() == QMetaType::QString)
        return engine::CzechCompare(a.toString(), b.toString());
    if (a.typeId() == qMetaTypeId<Currency>() && b.typeId() == qMetaTypeId<Currency>()) {
        const Currency x = a.value<Currency>(), y = b.value<Currency>();
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    const QPartialOrdering o = QVariant::compare(a, b);
    if (o == QPartialOrdering::Less) return -1;
    if (o == QPartialOrdering::Greater) return 1;
    // Equal values end here, and so do values QVariant can't order, such as a NaN.
    return 0;
}

namespace {
// TStoredRow reads the id at byte 0 and the serial at byte 8, so this has to agree with it.
constexpr size_t RecordHead = 16;             // row id, serial
constexpr size_t FirstBlock = 4096;
constexpr size_t LargestBlock = size_t(2) << 20; // the pool's large blocks: mapped pages of their own

template <class T> int Order3(T a, T b) { return a < b ? -1 : (b < a ? 1 : 0); }

// Reads the value in place, with no copy or conversion; the variant must hold exactly a T, which
// callers check by type id first.
template <class T> const T& Held(const QVariant& v) { return *static_cast<const T*>(v.constData()); }

bool WideType(TFieldType t)
{
    switch (t) {
    case TFieldType::String: case TFieldType::Memo: case TFieldType::Date: case TFieldType::Time:
    case TFieldType::DateTime: case TFieldType::Boolean: case TFieldType::Blob: case TFieldType::Graphic:
        return false;
    default:
        return true; // numbers and money, and whatever a query's column turns out to be
    }
}
} // namespace

TRowStore::TRowStore(std::pmr::memory_resource* upstream) : Upstream(upstream) {}

TRowStore::~TRowStore() { clear(); }

void TRowStore::SetLayout(const std::vector<TFieldType>& types)
{
    clear();
    Slots.resize(types.size());
    size_t at = RecordHead;
    // Wide slots go first, then the narrow ones, then a tag byte per slot. One number and two
    // texts get offsets 16, 24 and 28, tags from 32, and a width of 35 rounded up to 40.
    for (const bool wide : {true, false})
        for (size_t i = 0; i < types.size(); ++i)
            if (WideType(types[i]) == wide) {
                Slots[i] = {uint32_t(at), wide};
                at += wide ? 8 : 4;
            }
    TagsAt = at;
    Width = (at + types.size() + 7) / 8 * 8;
}

void TRowStore::clear()
{
    // Swapping with an empty vector gives the capacity back too, which clear() on a vector would
    // keep. After this every handle is dead and SetLayout is needed before another record.
    std::vector<TStoredRow>().swap(Order);
    for (const auto& [p, size] : Blocks)
        Upstream->deallocate(p, size, 16);
    std::vector<std::pair<void*, size_t>>().swap(Blocks);
    Next = BlockEnd = FreeRecords = nullptr;
    std::vector<QString>().swap(Texts);
    std::vector<uint32_t>().swap(FreeTexts);
    std::vector<QVariant>().swap(Others);
    std::vector<uint32_t>().swap(FreeOthers);
    Slots.clear();
    TagsAt = Width = 0;
}

void TRowStore::erase(size_t at)
{
    // The handle is copied first, because its place in Order is gone by the time the record is
    // freed.
    const TStoredRow r = Order[at];
    Order.erase(Order.begin() + std::ptrdiff_t(at));
    Free(r);
}

void TRowStore::Replace(size_t at, TStoredRow r)
{
    const TStoredRow old = Order[at];
    Order[at] = r;
    // Putting a row in its own place must not free it, or a live record would land on the free
    // list and be handed out again.
    if (old.P != r.P)
        Free(old);
}

unsigned char* TRowStore::Allocate()
{
    if (FreeRecords) {
        unsigned char* p = FreeRecords;
        // A freed record holds the address of the next one in its first bytes, so taking one moves
        // the list head on.
        std::memcpy(&FreeRecords, p, sizeof FreeRecords);
        return p;
    }
    // Both pointers start null, so the first call always gets a block. What is left of the old
    // block stays unused.
    if (size_t(BlockEnd - Next) < Width) {
        // blocks double up to the pool's large block, so a short list takes little and a
        // long one few blocks
        size_t size = Blocks.empty() ? FirstBlock : std::min(Blocks.back().second * 2, LargestBlock);
        // A record wider than the planned block gets whole multiples of 4096: a width of 5000 asks
        // for 8192 bytes.
        size = std::max(size, (Width + FirstBlock - 1) / FirstBlock * FirstBlock);
        void* p = Upstream->allocate(size, 16);
        Blocks.emplace_back(p, size);
        Next = static_cast<unsigned char*>(p);
        BlockEnd = Next + size;
    }
    unsigned char* p = Next;
    Next += Width;
    return p;
}

TStoredRow TRowStore::MakeEmpty(int64_t id, uint64_t serial)
{
    Q_ASSERT(HasLayout());
    unsigned char* p = Allocate();
    std::memcpy(p, &id, 8);
    std::memcpy(p + 8, &serial, 8);
    // Fresh block memory isn't cleared, and the setters expect a Null tag. This works because Null
    // is the first Kind, value 0.
    std::memset(p + RecordHead, 0, Width - RecordHead); // every tag Null
    return TStoredRow(p);
}

TStoredRow TRowStore::Make(const TValues& values, int64_t id, uint64_t serial)
{
    const TStoredRow r = MakeEmpty(id, serial);
    // Surplus values are ignored; slots beyond the given values stay null.
    const size_t n = std::min(values.size(), Slots.size());
    for (size_t i = 0; i < n; ++i)
        Set(r, int(i), values[i]);
    return r;
}

void TRowStore::Free(TStoredRow r)
{
    for (int i = 0; i < SlotCount(); ++i)
        Drop(r, i);
    // The link lies over the row id, so a handle kept past this point no longer reads its own id.
    std::memcpy(r.P, &FreeRecords, sizeof FreeRecords);
    FreeRecords = r.P;
}

// A shared text isn't given back, since other rows may point at it; it stays in Texts until clear.
void TRowStore::Drop(TStoredRow r, int slot)
{
    switch (Tag(r, slot)) {
    case OwnText: {
        const uint32_t i = Index(r, slot);
        Texts[i] = QString();
        FreeTexts.push_back(i);
        break;
    }
    case Other: {
        const uint32_t i = Index(r, slot);
        Others[i] = QVariant();
        FreeOthers.push_back(i);
        break;
    }
    default:
        break;
    }
    SetTag(r, slot, Null);
}

uint32_t TRowStore::AddText(QString text)
{
    // Freed places are filled again rather than closed up, because the records hold indices that
    // must not shift.
    if (!FreeTexts.empty()) {
        const uint32_t i = FreeTexts.back();
        FreeTexts.pop_back();
        Texts[i] = std::move(text);
        return i;
    }
    Texts.push_back(std::move(text));
    return uint32_t(Texts.size() - 1);
}

// Pass shared as false only when no other slot holds this index: freeing the record then empties
// the text and lets the index be reused.
void TRowStore::SetText(TStoredRow r, int slot, uint32_t text, bool shared)
{
    Q_ASSERT(Tag(r, slot) == Null);
    PutIndex(r, slot, text);
    SetTag(r, slot, shared ? SharedText : OwnText);
}

void TRowStore::SetInteger(TStoredRow r, int slot, int64_t v)
{
    Q_ASSERT(Tag(r, slot) == Null);
    // A narrow slot has 4 bytes, so writing 8 would run into the next slot or the tags; the number
    // goes aside instead.
    if (!Slots[size_t(slot)].Wide) { SetOther(r, slot, qint64(v)); return; }
    PutWide(r, slot, v);
    SetTag(r, slot, Integer);
}

void TRowStore::SetCurrency(TStoredRow r, int slot, int64_t raw)
{
    Q_ASSERT(Tag(r, slot) == Null);
    if (!Slots[size_t(slot)].Wide) { SetOther(r, slot, QVariant::fromValue(Currency::FromRaw(raw))); return; }
    PutWide(r, slot, raw);
    SetTag(r, slot, Money);
}

void TRowStore::SetDate(TStoredRow r, int slot, const QDate& d)
{
    Q_ASSERT(Tag(r, slot) == Null);
    const qint64 jd = d.toJulianDay();
    if (jd < std::numeric_limits<int32_t>::min() || jd > std::numeric_limits<int32_t>::max()) { // also an invalid date
        SetOther(r, slot, d);
        return;
    }
    // The sign survives the trip through unsigned: day -1 is stored as 4294967295 and Value casts
    // it back to -1.
    PutIndex(r, slot, uint32_t(int32_t(jd)));
    SetTag(r, slot, Date);
}

void TRowStore::SetOther(TStoredRow r, int slot, const QVariant& v)
{
    uint32_t i;
    if (!FreeOthers.empty()) {
        i = FreeOthers.back();
        FreeOthers.pop_back();
        Others[i] = v;
    } else {
        i = uint32_t(Others.size());
        Others.push_back(v);
    }
    PutIndex(r, slot, i);
    SetTag(r, slot, Other);
}

// The slot must still be null, as an earlier text or value aside would not be given back. The tag
// follows the variant's own type rather than the field's, so Value returns the type that was put
// in. What fits no case, such as a Double in a narrow slot, goes to SetOther.
void TRowStore::Set(TStoredRow r, int slot, const QVariant& v)
{
    Q_ASSERT(Tag(r, slot) == Null);
    if (!v.isValid())
        return;
    if (v.isNull()) { // a typed null keeps its type
        SetOther(r, slot, v);
        return;
    }
    const bool wide = Slots[size_t(slot)].Wide;
    const int type = v.typeId();
    switch (type) {
    case QMetaType::LongLong:
        if (wide) { PutWide(r, slot, Held<qlonglong>(v)); SetTag(r, slot, Integer); return; }
        break;
    // An int fits either slot width and keeps its own tag, so it doesn't come back as a 64-bit
    // number.
    case QMetaType::Int:
        PutIndex(r, slot, uint32_t(Held<int>(v)));
        SetTag(r, slot, Int32);
        return;
    case QMetaType::Double:
        if (wide) { std::memcpy(Payload(r, slot), v.constData(), 8); SetTag(r, slot, Double); return; }
        break;
    case QMetaType::Bool:
        PutIndex(r, slot, Held<bool>(v) ? 1 : 0);
        SetTag(r, slot, Bool);
        return;
    case QMetaType::QDate:
        SetDate(r, slot, Held<QDate>(v));
        return;
    case QMetaType::QTime:
        if (const QTime& t = Held<QTime>(v); t.isValid()) {
            PutIndex(r, slot, uint32_t(t.msecsSinceStartOfDay()));
            SetTag(r, slot, Time);
            return;
        }
        break;
    case QMetaType::QString:
        SetText(r, slot, AddText(Held<QString>(v)), false);
        return;
    default:
        if (type == qMetaTypeId<Currency>() && wide) {
            PutWide(r, slot, Held<Currency>(v).ToRaw());
            SetTag(r, slot, Money);
            return;
        }
        break;
    }
    SetOther(r, slot, v);
}

QVariant TRowStore::Value(TStoredRow r, int slot) const
{
    switch (Tag(r, slot)) {
    case Null: return {};
    case Integer: return QVariant(qlonglong(Wide(r, slot)));
    case Int32: return QVariant(int(int32_t(Index(r, slot))));
    case Double: { double d; std::memcpy(&d, Payload(r, slot), 8); return QVariant(d); }
    case Bool: return QVariant(Index(r, slot) != 0);
    case Money: return QVariant::fromValue(Currency::FromRaw(Wide(r, slot)));
    case Date: return QVariant(QDate::fromJulianDay(int32_t(Index(r, slot))));
    case Time: return QVariant(QTime::fromMSecsSinceStartOfDay(int(Index(r, slot))));
    case SharedText: case OwnText: return QVariant(Texts[Index(r, slot)]);
    default: return Others[Index(r, slot)];
    }
}

TValues TRowStore::Values(TStoredRow r) const
{
    TValues out;
    out.reserve(Slots.size());
    for (int i = 0; i < SlotCount(); ++i)
        out.push_back(Value(r, i));
    return out;
}

// Gives the same order as CompareFieldValues but avoids building QVariants for the common kinds.
// Different tags take the long way, so an Int32 and an Integer still compare by value, and an
// untyped null equals a typed null held aside.
int TRowStore::Compare(TStoredRow a, TStoredRow b, int slot) const
{
    const unsigned char ta = Tag(a, slot), tb = Tag(b, slot);
    const bool texts = (ta == SharedText || ta == OwnText) && (tb == SharedText || tb == OwnText);
    if (texts) {
        const uint32_t ia = Index(a, slot), ib = Index(b, slot);
        // The same index means the same text, which spares rows sharing a text the collation.
        return ia == ib ? 0 : engine::CzechCompare(Texts[ia], Texts[ib]);
    }
    if (ta == tb) {
        switch (ta) {
        case Null: return 0;
        case Integer: case Money: return Order3(Wide(a, slot), Wide(b, slot));
        case Int32: case Date: return Order3(int32_t(Index(a, slot)), int32_t(Index(b, slot)));
        default: break;
        }
    }
    return CompareFieldValues(Value(a, slot), Value(b, slot));
}

// The row's value is the left side: a row holding 3 against a given 5 gives -1. The raw comparison
// is used only if the given value has exactly the type the tag stands for; otherwise both become
// QVariants.
int TRowStore::Compare(TStoredRow r, int slot, const QVariant& v) const
{
    const int type = v.typeId();
    switch (Tag(r, slot)) {
    case SharedText: case OwnText:
        if (type == QMetaType::QString && !v.isNull())
            return engine::CzechCompare(Texts[Index(r, slot)], Held<QString>(v));
        break;
    case Integer:
        if (type == QMetaType::LongLong && !v.isNull())
            return Order3<int64_t>(Wide(r, slot), Held<qlonglong>(v));
        break;
    case Money:
        if (type == qMetaTypeId<Currency>() && !v.isNull())
            return Order3<int64_t>(Wide(r, slot), Held<Currency>(v).ToRaw());
        break;
    case Date:
        // Compared in 64 bits because the given date's day number, unlike the stored one, may lie
        // outside 32 bits.
        if (type == QMetaType::QDate && !v.isNull())
            return Order3<int64_t>(int32_t(Index(r, slot)), Held<QDate>(v).toJulianDay());
        break;
    default:
        break;
    }
    return CompareFieldValues(Value(r, slot), v);
}
