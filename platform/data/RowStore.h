#pragma once
// The stored rows of a data set, compact: each row is one record of the store's fixed width
// (row id, serial, a payload per value and a tag byte per value telling what it holds), laid
// on blocks of the store's own. Numbers, money, dates, times and flags lie in their slots;
// texts are kept once in the store (a text a load meets again is shared by its rows); other
// values lie aside. A value becomes a QVariant only when it is read.
#include "platform/data/Fields.h"
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory_resource>
#include <vector>

// Values of one row: the row being edited, a record handed to a descendant.
using TValues = std::pmr::vector<QVariant>;

// A row with its values as QVariants.
struct TRecord {
    TValues Values; // one per data field, in field order
    int64_t Id = -1;              // the store's row id
    uint64_t Serial = 0;          // identity while loaded
};

// The order of two field values: nulls first, texts by the engine's collation (as ORDER BY
// sorts them), money by amount, anything else as QVariant compares.
int CompareFieldValues(const QVariant& a, const QVariant& b);

// A stored row: a handle on its record, valid while the row is in its store.
class TStoredRow {
public:
    TStoredRow() = default;
    int64_t Id() const { int64_t v; std::memcpy(&v, P, sizeof v); return v; }
    uint64_t Serial() const { uint64_t v; std::memcpy(&v, P + 8, sizeof v); return v; }
    explicit operator bool() const { return P != nullptr; }
    friend bool operator==(TStoredRow a, TStoredRow b) { return a.P == b.P; }
private:
    friend class TRowStore;
    explicit TStoredRow(unsigned char* p) : P(p) {}
    unsigned char* P = nullptr;
};

class TRowStore {
public:
    explicit TRowStore(std::pmr::memory_resource* upstream = std::pmr::new_delete_resource());
    ~TRowStore();
    TRowStore(const TRowStore&) = delete;
    TRowStore& operator=(const TRowStore&) = delete;

    // The field types of the slots; only while the store holds no record.
    void SetLayout(const std::vector<TFieldType>& types);
    bool HasLayout() const { return Width > 0; }
    int SlotCount() const { return int(Slots.size()); }

    // --- the rows in their order ---
    size_t size() const { return Order.size(); }
    bool empty() const { return Order.empty(); }
    TStoredRow operator[](size_t i) const { return Order[i]; }
    std::vector<TStoredRow>::const_iterator begin() const { return Order.cbegin(); }
    std::vector<TStoredRow>::const_iterator end() const { return Order.cend(); }
    void push_back(TStoredRow r) { Order.push_back(r); }
    void push_back(const TRecord& r) { Order.push_back(Make(r.Values, r.Id, r.Serial)); }
    void insert(size_t at, TStoredRow r) { Order.insert(Order.begin() + std::ptrdiff_t(at), r); }
    // Takes the row out and frees its record.
    void erase(size_t at);
    // Puts r in place of the row at, whose record is freed.
    void Replace(size_t at, TStoredRow r);
    template <class Less> void StableSort(Less less) { std::stable_sort(Order.begin(), Order.end(), less); }
    // Drops every row, text and value and gives the memory back; the layout goes too.
    void clear();

    // --- records ---
    // A record of these values (missing ones null), not yet a row of the store.
    TStoredRow Make(const TValues& values, int64_t id, uint64_t serial);
    // A record whose values are all null, for a loader to fill.
    TStoredRow MakeEmpty(int64_t id, uint64_t serial);
    // Frees a record that is no row of the store (any more).
    void Free(TStoredRow r);
    TRecord Record(TStoredRow r) const { return {Values(r), r.Id(), r.Serial()}; }

    // --- values: each set once, in a slot of a record made (Make, MakeEmpty) ---
    void Set(TStoredRow r, int slot, const QVariant& v);
    void SetInteger(TStoredRow r, int slot, int64_t v);
    void SetCurrency(TStoredRow r, int slot, int64_t raw);
    void SetDate(TStoredRow r, int slot, const QDate& d);
    // A text of the store (AddText); shared: other rows may hold it too.
    void SetText(TStoredRow r, int slot, uint32_t text, bool shared);
    uint32_t AddText(QString text);

    QVariant Value(TStoredRow r, int slot) const;
    // The text a slot holds, nullptr when it holds a value of another kind.
    const QString* Text(TStoredRow r, int slot) const
    {
        const unsigned char t = Tag(r, slot);
        return t == SharedText || t == OwnText ? &Texts[Index(r, slot)] : nullptr;
    }
    bool IsNull(TStoredRow r, int slot) const { return Tag(r, slot) == Null || (Tag(r, slot) == Other && Others[Index(r, slot)].isNull()); }
    TValues Values(TStoredRow r) const;
    // CompareFieldValues of a row's value and another row's or a given value.
    int Compare(TStoredRow a, TStoredRow b, int slot) const;
    int Compare(TStoredRow r, int slot, const QVariant& v) const;

private:
    enum Kind : unsigned char { Null, Integer, Int32, Double, Bool, Money, Date, Time, SharedText, OwnText, Other };
    struct Slot { uint32_t At; bool Wide; };
    unsigned char Tag(TStoredRow r, int slot) const { return r.P[TagsAt + size_t(slot)]; }
    void SetTag(TStoredRow r, int slot, Kind k) { r.P[TagsAt + size_t(slot)] = k; }
    unsigned char* Payload(TStoredRow r, int slot) const { return r.P + Slots[size_t(slot)].At; }
    uint32_t Index(TStoredRow r, int slot) const { uint32_t i; std::memcpy(&i, Payload(r, slot), 4); return i; }
    int64_t Wide(TStoredRow r, int slot) const { int64_t v; std::memcpy(&v, Payload(r, slot), 8); return v; }
    void PutIndex(TStoredRow r, int slot, uint32_t i) { std::memcpy(Payload(r, slot), &i, 4); }
    void PutWide(TStoredRow r, int slot, int64_t v) { std::memcpy(Payload(r, slot), &v, 8); }
    // What the slot held goes: its own text or value aside is given back.
    void Drop(TStoredRow r, int slot);
    void SetOther(TStoredRow r, int slot, const QVariant& v);
    unsigned char* Allocate();

    std::pmr::memory_resource* Upstream;
    std::vector<Slot> Slots;
    size_t TagsAt = 0;
    size_t Width = 0;                 // bytes of a record
    std::vector<TStoredRow> Order;
    std::vector<std::pair<void*, size_t>> Blocks;
    unsigned char* Next = nullptr;    // unused part of the last block
    unsigned char* BlockEnd = nullptr;
    unsigned char* FreeRecords = nullptr; // freed records, each holding the next one's address
    std::vector<QString> Texts;
    std::vector<uint32_t> FreeTexts;
    std::vector<QVariant> Others;
    std::vector<uint32_t> FreeOthers;
};
