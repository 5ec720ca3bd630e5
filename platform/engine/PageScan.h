#pragma once
// The rows of a file whose schema does not read: its table b-trees are found on its pages
// and a copy of the file gets a schema made anew for them. A copy of each file's schema kept
// beside it names the trees whose schema entries are lost.
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

struct sqlite3;

namespace engine {

// The copy of the schema beside a directory's file, and the table kept apart of a tree that
// no table can be told for ("_vl_recovered_1", ...).
extern const char* const SchemaCopyName;   // "Tables.schema"
extern const char* const ApartTablePrefix; // "_vl_recovered_"
// A table of a copy that holds leaves a table's tree no longer reaches ("_vl_leaves_1", ...).
extern const char* const LeavesTablePrefix;

struct SchemaCopyEntry {
    QString Type; // "table" or "index"
    QString Name;
    quint32 Root = 0;
    QString Sql;
};
struct SchemaCopy {
    QString FileId;     // the file's mark in _vl_meta
    qint64 Version = -1; // the schema's version when it was copied
    QList<SchemaCopyEntry> Entries;
    // Its checksum holds; a copy an older program wrote has none and proves nothing.
    bool Proven = false;
};

// The checksum of a copy's contents, as the copy keeps it ("sum").
QString SchemaCopySum(const SchemaCopy& copy);
// The copy beside file; empty when there is none, it does not read or its checksum fails.
SchemaCopy ReadSchemaCopy(const QString& file);
// Writes the copy of a directory file's schema when it changed since the last copy; outside
// a transaction only (a schema change that is rolled back is never copied). Never throws.
void WriteSchemaCopy(sqlite3* db);
// The copy of the connection's schema as WriteSchemaCopy writes it (no FileId when the file
// has no mark or its schema does not read), and its writing beside a directory's file: for a
// file whose connection is closed before the file takes its name.
SchemaCopy CurrentSchemaCopy(sqlite3* db);
void WriteSchemaCopyFor(const QString& file, const SchemaCopy& copy);
// Gives the file its mark in _vl_meta where it has none.
void EnsureFileId(sqlite3* db);

struct MendedSchema {
    QString Copy; // empty when no table was found
    // Tables (lower case) whose whole tree was found from their schema entry or the copy.
    QSet<QString> Whole;
    // Tables of the copy that hold a tree no table could be told for.
    QStringList Apart;
    // Per table (lower case), the tables of the copy that hold leaves its tree no longer
    // reaches; rows of the table, as its indexes confirm or as the only tree that lost pages
    // they fit.
    QHash<QString, QStringList> Leaves;
};

// The copy lists every table that a surviving schema entry, or the schema's copy beside the
// file (when the file's mark and every surviving entry agree with it), names with a sound
// root page of its kind; every other tree is listed whole under a table of its own.
MendedSchema CopyWithMendedSchema(const QString& file, const QString& copy);
// For a file whose schema reads: a copy whose schema lists the trees of leaves that the trees
// of its tables no longer reach (Leaves), and the trees no table can be told for (Apart) when
// a table's tree lost pages. No copy is made when there are none.
MendedSchema CopyWithLostLeaves(const QString& file, const QString& copy);

// Runs the statement of a table's or an index's schema entry read from a file as SQLite
// reads such an entry: its first statement alone, and only one that makes a table (not from
// a query) or an index; anything else is refused (SQLITE_AUTH). Returns SQLite's result code.
int RunSchemaStatement(sqlite3* db, const QString& sql);

// Whether any page of the file is a table page with a record that reads: a file without one
// is no engine file (or nothing of it is left), and a rebuild has nothing to start from.
bool HasTablePages(const QString& file);

} // namespace engine
