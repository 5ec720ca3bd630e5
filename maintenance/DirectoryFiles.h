#pragma once
// The engine file of a data directory as the maintenance operations handle it: a database of
// its own on the directory, the process's databases closed while files are replaced, and the
// directories taken for this program alone.
#include "platform/Exception.h"
#include <QStringList>
#include <memory>
#include <vector>

namespace engine { class Database; class LockFile; struct RebuildResult; struct TableDef; }

// The file that holds the tables of a directory.
QString TablesFileOf(const QString& dir);
// Whether the directory has its file (a directory of a server: its schema).
bool HasTablesFile(const QString& dir);
// Raises a clear message naming the disk when the folder's disk has less than bytes (and a
// margin for the engine's own work) free.
void RequireFreeSpace(const QString& dir, qint64 bytes);
// A folder given relative to a base folder in the settings ("Log", "..\\Zalohy"): base +
// separator + the relative path, "\\" read as the separator.
QString RelativeToBase(const QString& base, const QString& relative);

// The layouts the program gives the tables of a directory, for a rebuild whose file lost its
// own: a year's from the catalogue, the central directory's as a new data set makes them;
// none for another directory.
QList<engine::TableDef> KnownLayoutsOf(const QString& dir);

// What a rebuild of the directory's file could not keep, a line per table whose rows could
// not all be read: the rows kept and lost, or that the loss cannot be told, and a line per
// table that keeps apart rows no table could be told for; then where the untouched original
// is. Empty when every row was read into its table.
QStringList RepairLossLines(const QString& dir, const QList<engine::RebuildResult>& results);

// A database of the process's engine on one directory, under a name of its own, removed
// with the object. Aliases on one directory share the engine's connection.
class TDirectoryDatabase {
public:
    explicit TDirectoryDatabase(const QString& dir);
    ~TDirectoryDatabase();
    TDirectoryDatabase(const TDirectoryDatabase&) = delete;
    TDirectoryDatabase& operator=(const TDirectoryDatabase&) = delete;
    engine::Database& Db() const { return *Database; }
    QString Alias() const { return Name; }

private:
    QString Name;
    engine::Database* Database = nullptr;
};

// Another session uses a directory that an operation needs alone.
class EDataInUse : public Exception {
public:
    using Exception::Exception;
};

// Closes every database of the process's engine (a connection may have attached the file of
// another directory) and opens again, when the object goes, those that were connected.
class TClosedDatabases {
public:
    TClosedDatabases();
    ~TClosedDatabases();
    TClosedDatabases(const TClosedDatabases&) = delete;
    TClosedDatabases& operator=(const TClosedDatabases&) = delete;

private:
    QList<QPair<QString, QString>> Reopen; // alias, directory
};

// The directories for this program alone while the object lives: the process's databases are
// closed and every directory's lock file is held exclusively, so no other session is on them
// or comes in. Raises EDataInUse with the message given when another session uses one (on a
// server: when another live session works on it).
class TExclusiveUse {
public:
    TExclusiveUse(const QStringList& dirs, const QString& busyMessage);
    ~TExclusiveUse();
    TExclusiveUse(const TExclusiveUse&) = delete;
    TExclusiveUse& operator=(const TExclusiveUse&) = delete;

private:
    // In this order, so that the locks go before the databases open again.
    std::unique_ptr<TClosedDatabases> Closed;
    std::vector<std::unique_ptr<engine::LockFile>> Locks;
};
