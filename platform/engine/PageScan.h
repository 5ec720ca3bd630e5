#pragma once
// The rows of a file whose schema does not read: its table b-trees are found on its pages
// and a copy of the file gets a schema made anew for them. A copy of each file's schema kept
// beside it names the trees whose schema entries are lost.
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
};

// The copy beside file; empty when there is none or it does not read.
SchemaCopy ReadSchemaCopy(const QString& file);
// Writes the copy of a directory file's schema when it changed since the last copy; outside
// a transaction only (a schema change that is rolled back is never copied). Never throws.
void WriteSchemaCopy(sqlite3* db);
void WriteSchemaCopyOf(const QString& file);
// Gives the file its mark in _vl_meta where it has none.
void EnsureFileId(sqlite3* db);

struct MendedSchema {
    QString Copy; // empty when no table was found
    // Tables (lower case) whose whole tree was found from their schema entry or the copy.
    QSet<QString> Whole;
    // Tables of the copy that hold a tree no table could be told for.
    QStringList Apart;
};

// The copy lists every table that a surviving schema entry, or the schema's copy beside the
// file (when the file's mark and every surviving entry agree with it), names with a sound
// root page of its kind; every other tree is listed whole under a table of its own.
MendedSchema CopyWithMendedSchema(const QString& file, const QString& copy);

// Whether any page of the file is a table page with a record that reads: a file without one
// is no engine file (or nothing of it is left), and a rebuild has nothing to start from.
bool HasTablePages(const QString& file);

} // namespace engine
