#pragma once
// The link triggers of the server storage (internal to the engine): checks per statement
// from the statement's transition tables, one function per table and side.
#include "platform/engine/TableDef.h"
#include <QList>
#include <QString>
#include <QStringList>

namespace engine {

// One side of a table's links: its function (in the directory's schema) and the triggers
// that call it. Empty (no function) when the table has nothing on that side.
struct PgLinkSide {
    QString Function;     // the function's name, lower case, unquoted
    QString Body;         // its text as the server keeps it (pg_proc.prosrc)
    QStringList Triggers; // the triggers' names on the table
    QString Sql;          // the function made (or replaced) and its triggers made

    bool IsEmpty() const { return Function.isEmpty(); }
};

// The child's side: its rows inserted or whose link fields change must name a master.
PgLinkSide PgChildLinks(const QString& schema, const TableDef& child, const QList<TableDef>& all);

// The parent's side: a key that leaves the table (deleted or changed) must have no details,
// unless the link carries its key changes over to them.
PgLinkSide PgParentLinks(const QString& schema, const TableDef& parent, const QList<TableDef>& all);

// Every trigger name the side may give the table (for dropping them).
QStringList PgLinkTriggerNames(const QString& table, bool parentSide);

// The functions either side may make for the table.
QStringList PgLinkFunctionNames(const QString& table);

// The tables (layouts' names) that the table's links name, itself left out.
QStringList PgLinkParents(const TableDef& def);

// Triggers and functions of an earlier build (a row trigger and a function per link and
// side) are named with this prefix.
extern const char* const PgRowLinkPrefix;

} // namespace engine
