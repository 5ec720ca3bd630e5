#pragma once
// The rows of a file whose schema does not read: its table b-trees are found on its pages
// and a copy of the file gets a schema made anew for them.
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace engine {

struct TableDef;

struct MendedSchema {
    QString Copy; // empty when no table was found
    // Further trees of a table whose own tree was cut apart, each a table of the copy
    // (lower-case table name -> names of those tables).
    QHash<QString, QStringList> Parts;
    // Tables (lower case) whose whole tree was found from their surviving schema entry.
    QSet<QString> Whole;
};

// The copy lists every table that a surviving schema entry names with a sound root page,
// and every table of known (or of the engine's own) whose records were recognised on pages
// no listed tree holds: a tree is given to the one layout its records fit, never when two
// layouts fit alike.
MendedSchema CopyWithMendedSchema(const QString& file, const QString& copy, const QList<TableDef>& known);

} // namespace engine
