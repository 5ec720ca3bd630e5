#pragma once
// The rows of a data set as text, to compare two data sets (a folder and the server) row by
// row: every field of every row, money as its exact count, rows sorted, row ids left out.
#include "platform/engine/Engine.h"
#include "platform/engine/SqlDialect.h"
#include <QMap>
#include <QStringList>
#include <algorithm>
#include <iterator>

namespace vltest {

// Every row of the table, each as its fields' values in the layout's order joined by "|";
// the fields named in leftOut are not read.
inline QStringList TableRows(engine::Database& db, const QString& table, const QStringList& leftOut = {})
{
    QStringList fields;
    for (const engine::FieldDef& f : db.GetTableDef(table).Fields)
        if (!leftOut.contains(f.Name, Qt::CaseInsensitive))
            fields << engine::QuoteIdent(f.Name);
    QStringList out;
    engine::Cursor c = db.Query(QStringLiteral("SELECT %1 FROM %2").arg(fields.join(','), engine::QuoteIdent(table)));
    while (c.Next()) {
        QStringList row;
        for (int i = 0; i < c.ColumnCount(); ++i) {
            const QVariant v = c.Value(i);
            row << (v.isNull() ? QStringLiteral("<null>")
                    : v.typeId() == QMetaType::QByteArray ? QString::fromLatin1(v.toByteArray().toHex())
                    : v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'g', 17)
                                                       : v.toString());
        }
        out << row.join('|');
    }
    out.sort();
    return out;
}

// Table -> its rows, for every table of the databases ("Alias.Table"); leftOut: fields not
// read, by table name.
inline QMap<QString, QStringList> DataSetRows(const QList<engine::Database*>& dbs,
                                              const QMap<QString, QStringList>& leftOut = {})
{
    QMap<QString, QStringList> out;
    for (engine::Database* db : dbs)
        for (const QString& t : db->TableNames())
            out.insert(db->Alias() + '.' + t, TableRows(*db, t, leftOut.value(t)));
    return out;
}

// What differs between two data sets' rows: tables missing on one side and, per table, the
// rows only one side holds (at most a few of each).
inline QStringList DataSetDifferences(const QMap<QString, QStringList>& a, const QMap<QString, QStringList>& b)
{
    QStringList out;
    QStringList tables = a.keys() + b.keys();
    tables.removeDuplicates();
    tables.sort();
    for (const QString& t : tables) {
        if (!a.contains(t) || !b.contains(t)) {
            out << t + (a.contains(t) ? QStringLiteral(": only in the first") : QStringLiteral(": only in the second"));
            continue;
        }
        const QStringList& x = a[t];
        const QStringList& y = b[t];
        if (x == y)
            continue;
        QStringList onlyX, onlyY;
        std::set_difference(x.begin(), x.end(), y.begin(), y.end(), std::back_inserter(onlyX));
        std::set_difference(y.begin(), y.end(), x.begin(), x.end(), std::back_inserter(onlyY));
        out << QStringLiteral("%1: %2 rows against %3").arg(t).arg(x.size()).arg(y.size());
        for (const QString& r : onlyX.mid(0, 3))
            out << QStringLiteral("  first:  ") + r;
        for (const QString& r : onlyY.mid(0, 3))
            out << QStringLiteral("  second: ") + r;
    }
    return out;
}

} // namespace vltest
