/*
 * Fills a row store with values of many types and checks that reading, freeing and comparing give
 * what the plain values would. Each test sets a layout of field types first, builds rows with Make
 * or MakeEmpty, appends them, and then reads through the store, because a row handle is passed
 * back to the store to get at its values. The expected results come from QVariant itself, from
 * Qt's sharing of strings and from CompareFieldValues.
 */
#include "platform/data/RowStore.h"
#include <QDateTime>
#include <gtest/gtest.h>
#include <cmath>
#include <limits>

namespace {

// Every kind of value, in a slot of each width (text, date and flag slots are narrow,
// number and money slots wide): what is read back is the value given, of the same type.
TEST(RowStore, KeepsEveryValueAsItWasGiven)
{
    // The list leans on the edges: both ends of the 64-bit range, typed nulls beside the untyped
    // one, invalid dates and times, and a Julian day of 2^40, which does not fit in 32 bits. The
    // byte array is given its length 3, as otherwise it would end at the zero byte.
    const QVariant values[] = {
        QVariant(), QVariant(qint64(0)), QVariant(std::numeric_limits<qint64>::min()), QVariant(std::numeric_limits<qint64>::max()),
        QVariant(int(-7)), QVariant(1.25), QVariant(-0.0), QVariant(true), QVariant(false),
        QVariant::fromValue(Currency::FromRaw(-123456789)), QVariant::fromValue(Currency::FromRaw(std::numeric_limits<int64_t>::max())),
        QVariant(QDate(2004, 1, 2)), QVariant(QDate(1, 1, 1)), QVariant(QDate(9999, 12, 31)), QVariant(QDate()),
        QVariant(QDate::fromJulianDay(qint64(1) << 40)), QVariant(QTime(9, 10, 11, 12)), QVariant(QTime()),
        QVariant(QString::fromUtf8("Žluťoučký kůň")), QVariant(QString()), QVariant(QString("")),
        QVariant(QByteArray("a\0b", 3)), QVariant(QDateTime(QDate(2004, 5, 6), QTime(7, 8))),
        QVariant(QMetaType::fromType<QString>(), nullptr), QVariant(QMetaType::fromType<qlonglong>(), nullptr),
        QVariant(QStringList{"a", "b"}),
    };
    TRowStore store;
    store.SetLayout({TFieldType::String, TFieldType::Integer, TFieldType::Currency, TFieldType::Date, TFieldType::Boolean});
    for (const QVariant& v : values) {
        SCOPED_TRACE(v.metaType().name() ? v.metaType().name() : "invalid");
        // The same value goes into all five slots, so most of them hold a type other than the one
        // their layout names, such as a text in the Integer slot.
        TValues row(5, v);
        const TStoredRow r = store.Make(row, 7, 11);
        store.push_back(r);
        EXPECT_EQ(r.Id(), 7);
        EXPECT_EQ(r.Serial(), 11u);
        for (int slot = 0; slot < 5; ++slot) {
            const QVariant got = store.Value(r, slot);
            EXPECT_EQ(got.metaType(), v.metaType()) << slot;
            EXPECT_EQ(got.isNull(), v.isNull()) << slot;
            EXPECT_EQ(store.IsNull(r, slot), v.isNull()) << slot;
            EXPECT_TRUE(got == v || (got.typeId() == QMetaType::Double && std::isnan(got.toDouble()))) << slot;
            // QString's comparison treats a null and an empty text as equal, so the equality check
            // above cannot tell them apart and the null flag is compared separately.
            if (v.typeId() == QMetaType::QString && !v.isNull()) {
                EXPECT_EQ(got.toString().isNull(), v.toString().isNull()) << slot << ": a null text stays null, an empty one empty";
            }
        }
        EXPECT_EQ(store.Values(r), row);
    }
    EXPECT_EQ(store.size(), std::size(values));
}

// A replaced or erased row lets its texts and values go; the rows left keep theirs.
TEST(RowStore, FreedRowsLetTheirTextsAndValuesGo)
{
    TRowStore store;
    store.SetLayout({TFieldType::String, TFieldType::Blob});
    // Row 0 stays untouched through the whole loop; only row 1 is added, replaced and erased, so a
    // release that reached too far would show in row 0 at the end.
    store.push_back(store.Make(TValues{QVariant(QString("první")), QVariant(QByteArray("x"))}, 1, 1));
    QString held;
    for (int i = 0; i < 1000; ++i) {
        const QString text = QString("text %1").arg(i);
        const TStoredRow r = store.Make(TValues{QVariant(text), QVariant(text.toUtf8())}, 2, uint64_t(i + 2));
        store.push_back(r);
        // held shares its characters with the stored text. It is read before Replace, since the
        // row behind r is given up there.
        held = store.Value(r, 0).toString();
        EXPECT_EQ(held, text);
        store.Replace(1, store.Make(TValues{QVariant(text + "!"), QVariant()}, 2, uint64_t(i + 2)));
        EXPECT_EQ(store.Value(store[1], 0).toString(), text + "!");
        store.erase(1);
    }
    ASSERT_EQ(store.size(), 1u);
    EXPECT_EQ(store.Value(store[0], 0).toString(), QString("první"));
    EXPECT_EQ(store.Value(store[0], 1).toByteArray(), QByteArray("x"));
    // After the loop held is "text 999" and the loop's own copies are gone. isDetached is true
    // only when nobody else shares the characters, so a reference left in the store would fail
    // here.
    EXPECT_TRUE(held.isDetached()) << "the store let the freed row's text go";
}

// The store's comparison is the field values' order: of two stored values, of a stored value
// and a given one, texts by the Czech collation, nulls first, mixed types as QVariant orders.
TEST(RowStore, ComparesAsTheFieldValuesDo)
{
    const QVariant values[] = {
        QVariant(), QVariant(QString("hora")), QVariant(QString("chata")), QVariant(QString("Čáp")), QVariant(QString("cop")),
        QVariant(QString()), QVariant(qint64(-3)), QVariant(qint64(5)), QVariant(int(4)), QVariant(2.5),
        QVariant::fromValue(Currency::FromRaw(-1)), QVariant::fromValue(Currency::FromRaw(10)),
        QVariant(QDate(2004, 1, 2)), QVariant(QDate(2003, 12, 31)), QVariant(QDate()),
    };
    TRowStore store;
    store.SetLayout({TFieldType::String, TFieldType::Integer});
    std::vector<TStoredRow> rows;
    for (const QVariant& v : values) {
        rows.push_back(store.Make(TValues{v, v}, -1, 0));
        store.push_back(rows.back());
    }
    // a text a load shares between rows
    const uint32_t shared = store.AddText(QString("chata"));
    for (int n = 0; n < 2; ++n) {
        const TStoredRow r = store.MakeEmpty(-1, 0);
        store.SetText(r, 0, shared, true);
        store.SetText(r, 1, shared, true);
        store.push_back(r);
        rows.push_back(r);
    }
    // Kept in step with rows by index: the 15 given values come first, then the two rows that were
    // filled from the one shared text.
    std::vector<QVariant> all(std::begin(values), std::end(values));
    all.push_back(QString("chata"));
    all.push_back(QString("chata"));
    for (size_t a = 0; a < rows.size(); ++a)
        for (size_t b = 0; b < rows.size(); ++b)
            for (int slot = 0; slot < 2; ++slot) {
                SCOPED_TRACE(QString("%1 / %2").arg(all[a].toString(), all[b].toString()).toStdString());
                // Each pair is compared in both directions and with itself, in a text slot and in
                // an integer slot, and both forms of Compare must return exactly this number.
                const int want = CompareFieldValues(all[a], all[b]);
                EXPECT_EQ(store.Compare(rows[a], rows[b], slot), want);
                EXPECT_EQ(store.Compare(rows[a], slot, all[b]), want);
            }
    // The loop only proves that the store agrees with CompareFieldValues; this pins that function
    // itself to the Czech order, where "ch" is a letter after "h".
    EXPECT_LT(CompareFieldValues(QString("hora"), QString("chata")), 0) << "ch after h";
}

} // namespace
