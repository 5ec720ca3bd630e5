#pragma once
// The table engine: a session with its directories and lock files, databases by alias over
// directories (one SQLite file per directory, one physical connection per directory and
// process), transactions with undo, record and table locks shared by all processes.
#include "platform/engine/Cursor.h"
#include "platform/engine/EngineError.h"
#include "platform/engine/TableDef.h"
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class QTimer;

namespace engine {

class Connection;
class Engine;
class LockFile;
class UseLocks;
class PgServer;

// Name of the SQLite file that holds the tables of a directory.
extern const char* const TablesFileName;   // "Tables.vldb"
// Lock files of every directory a session works in, and of the private directory.
extern const char* const DirLockName;      // "Paradox.lck"
extern const char* const DirUsersLockName; // "Pdoxusrs.lck"
extern const char* const PrivateLockName;  // "PDOXUSRS.LCK"
extern const char* const TableUseName;     // "Tables.use": the table use of every session

// The server's name and the directory's schema (its last name in lower case) of a server
// directory "pg:<server>/<dir>".
QString ServerNameOf(const QString& path);
QString ServerSchemaOf(const QString& path);

// Lock files are held under an OS file lock by the live sessions that use them.
namespace LockFiles {
// True when a live process holds the file (a stale file is not held).
bool IsHeld(const QString& path);
// Deletes the file unless a live process holds it; false when held or not deleted.
bool RemoveIfStale(const QString& path);
} // namespace LockFiles

class Session {
public:
    ~Session();

    void SetPrivateDir(const QString& dir);
    QString PrivateDir() const { return PrivateDirPath; }
    // Network control directory shared by every workstation of a data directory; it holds
    // the registry of live sessions. Empty: a folder "VLNet" in the system temporary folder.
    void SetNetDir(const QString& dir);
    QString NetDir() const;

    // Creates the session's registry entry and takes the private directory's lock.
    void Open();
    // Closes every database of the engine and releases the session's locks and files.
    void Close();
    bool IsOpen() const { return Opened; }
    // Unique among all sessions ever run on the network directory.
    QString Id() const { return SessionId; }

    // Password of the protected tables; never logged.
    void AddPassword(const QString& password);
    bool HasPassword(const QString& password) const;

    // Whether the session of that id still runs (its registry entry is held).
    bool IsSessionAlive(const QString& id) const;
    // Ids of the live sessions registered in the network directory.
    QStringList LiveSessions() const;
    // Whether a session other than this one is live in the network directory; also true
    // when the directory does not list this session's own entry (it cannot be read).
    bool OthersLive() const;

private:
    friend class Engine;
    friend class Database;
    explicit Session(Engine& owner);
    void TakeDirLocks(const QString& dir);
    void ReleaseDirLocks(const QString& dir);
    // The stored form of a protected table's password (a new salt each time); null for none.
    static QVariant StoredTablePassword(const QString& password);
    // Refuses the table unless one of the session's passwords matches its stored form.
    void CheckTablePassword(const QString& table, const QString& stored) const;

    Engine& Owner;
    QString PrivateDirPath;
    QString NetDirPath;
    QString SessionId;
    bool Opened = false;
    QStringList Passwords;
    std::unique_ptr<LockFile> RegistryLock;
    std::unique_ptr<LockFile> PrivateLock;
    std::map<QString, std::vector<std::unique_ptr<LockFile>>> DirLocks; // dir -> held lock files
    QHash<QString, int> DirUse;
    UseLocks& TableUse(const QString& dir);
    std::map<QString, std::unique_ptr<UseLocks>> TableUseLocks; // dir -> table use of the session
};

enum class BatchMode { Append, Copy, Update };

class Database;

struct BatchMoveSpec {
    Database* Source = nullptr;
    QString SourceTable;      // a table of Source ...
    QString SourceSql;        // ... or a statement on Source (then SourceTable is unused)
    ParamList Params;
    Database* Dest = nullptr;
    QString DestTable;
    // Copy: the destination is made anew from the source; Update: the rows of the
    // destination with the source row's primary key get the mapped fields (the key must
    // be mapped), rows without a match are left alone.
    BatchMode Mode = BatchMode::Append;
    QStringList Mappings;     // "dest=src"; empty: fields of equal names
    // A row that a key, check or link refuses is skipped and the move goes on; otherwise
    // the first refused row undoes the whole move.
    bool SkipProblems = false;
};

// Verification result of one table: 0 no error, 2 check not finished, 3 damaged (rebuild),
// 4 unreadable, or rows a rebuild cannot mend (rows whose link names a missing master).
struct TableCheck {
    QString Table;
    int Level = 0;
    QString Detail;
};

// A row a rebuild could not keep in its table (a key it duplicates, a link it breaks): it is
// moved to the file's table of rejected rows (RejectedTableName).
struct RejectedRow {
    QString Table;
    QString Key;    // the row's key values, "rowid N" without a key
    QString Reason; // the key or link it breaks
};
// tbl, rid, rowkey, reason, data (the row as a JSON object of SQL literals).
extern const char* const RejectedTableName; // "_vl_rejected"

// Whether SQLite can read the file's header and schema; why tells in Czech what failed,
// detail gives SQLite's own text.
bool IsReadableTablesFile(const QString& file, QString* why = nullptr, QString* detail = nullptr);
// Whether the file exists with content but is no engine file, not even a damaged one: its
// header is not the engine's and none of its pages is a table page that reads, so there is
// nothing a repair could start from.
bool IsForeignFile(const QString& file);
// Reads a file without changing it: empty when it reads whole (integrity check) and its
// catalog lists every expected table and only tables the file has; otherwise what is wrong.
// tables: the catalog's table names.
QString CheckTablesFile(const QString& file, const QStringList& expected, QStringList* tables = nullptr);
// The first column of the first row of a plain SQLite statement on a file, read without
// changing it; null when there is none or the statement fails.
QVariant ReadFileValue(const QString& file, const QString& sql);
// The tables of a file (not the engine's own), as Database::TableNames lists them, read
// without the engine's connection; ok false when the file could not be read.
QStringList ReadTableNames(const QString& file, bool* ok);
// Finishes a rebuild's replacement of the directory's file that a kill cut off: the rebuilt
// file takes its place and the old one stays beside it as the backup. Under the directory's
// lock file, taken exclusively (TableBusy while the rebuild still runs); true when there was one.
bool RecoverRebuildSwap(const QString& dir);
// Called at each step of that replacement (a test stops the process there).
extern std::function<void(const char* step)> RebuildSwapStep;

struct RebuildResult {
    QString Table;
    int64_t RowsSalvaged = 0; // rows in the rebuilt table
    int64_t RowsLost = 0;     // rows the damaged file still counted but that could not be read
    bool LossUnknown = false; // some rows could not be read and how many the table held is not known
    QList<RejectedRow> Rejected = {};
    // A table of the file's own ("_vl_recovered_N") holding whole the rows of a tree that no
    // table could be told for.
    bool Apart = false;
};

// One alias: a name over a directory. Several aliases on one directory share one connection
// but keep their own transactions.
class Database {
public:
    ~Database();
    QString Alias() const { return AliasName; }
    QString Path() const { return DirPath; }
    bool IsConnected() const { return Conn != nullptr || Pg != nullptr; }
    // The directory is a schema of a database server ("pg:<server>/<dir>").
    bool IsOnServer() const { return Pg != nullptr; }
    // Tables of this database need no undo (work tables of "Temp").
    bool IsTemporary() const { return Temporary; }

    // --- transactions (dirty read: every statement sees the rows written by anybody) ---
    void StartTransaction();
    void Commit();
    void Rollback();
    bool InTransaction() const { return TxnId != 0; }
    // The last transaction ended undone by the engine, not by the caller: its commit or a
    // write of it failed for good (a full disk, a lost server connection). Until the next
    // StartTransaction or the caller's Rollback.
    bool TransactionGivenUp() const { return TxnGivenUp && TxnId == 0; }

    // --- SQL in the program's local dialect ---
    // Returns the number of rows changed.
    int64_t Exec(const QString& sql, const ParamList& params = {});
    Cursor Query(const QString& sql, const ParamList& params = {});
    // Names of the statement's parameters, each once, in order of first use.
    QStringList ParamNames(const QString& sql) const;
    // What a statement writes differently per storage: hints for SQLite's planner, which the
    // server does without (it plans its joins and hashes its groups); empty on a server.
    enum class SqlHint {
        ByBytes,    // " COLLATE BINARY" after a text compared or grouped only for equality
                    // (equal by the Czech collation is equal bytes)
        NotByIndex, // "+" before a column that is no way into its table
    };
    QString Hint(SqlHint hint) const;
    // Saves the answer as a table (the name may carry an alias, ":Temp:Transfer"); an
    // existing table is replaced. Returns the number of rows.
    int64_t SaveQueryResult(const QString& sql, const ParamList& params, const QString& table);

    // --- tables ---
    bool TableExists(const QString& table) const;
    QStringList TableNames() const; // plain names, sorted
    TableDef GetTableDef(const QString& table) const; // throws TableMissing
    QList<TableDef> AllTableDefs() const;             // the layouts of the tables made through the engine
    // A digest of those layouts, read in one statement: it changes whenever a table is made,
    // restructured or dropped (a cheap look whether a directory's tables changed).
    QByteArray LayoutStamp() const;
    void CreateTable(const TableDef& def);            // replaces nothing; exists -> error
    void CreateTables(const QList<TableDef>& defs);   // in that order; in a folder all or none
    // An empty table of that layout: one of the same layout is only emptied (no schema change,
    // so the statements prepared on it stay), another one is replaced.
    void RenewTable(const TableDef& def);
    void EmptyTable(const QString& table);            // exclusive use
    void DeleteTable(const QString& table);           // exclusive use
    // Adds a secondary index (or the primary key when name is "PrimaryKey").
    void AddIndex(const QString& table, const IndexDef& index);
    void DeleteIndexes(const QString& table);         // secondary indexes and primary key
    // Gives the table a new layout, keys, indexes, links and checks: the table is rebuilt
    // in one SQLite transaction; a failure leaves it as it was.
    void Restructure(const TableDef& def);
    void ProtectTable(const QString& table, const QString& password);
    bool IsTableProtected(const QString& table) const;

    // --- rows written by the data-set layer; each applied at once, with undo inside a
    // transaction. Values are bound as Param values; strings are cut to the field size.
    struct Inserted { RowId Row = 0; int64_t AutoInc = 0; };
    Inserted InsertRow(const QString& table, const QStringList& fields, const QVariantList& values);
    // The rows appended as InsertRow appends each (the same values stored, undo inside a
    // transaction), in a folder in one row write, on a server by one COPY. A row refused fails
    // the call and none of the rows is written. Returns the rows written.
    int64_t InsertRows(const QString& table, const QStringList& fields, const QList<QVariantList>& rows);
    void UpdateRow(const QString& table, RowId row, const QStringList& fields, const QVariantList& values);
    void DeleteRow(const QString& table, RowId row);
    // Row of the given primary-key values, or -1.
    RowId FindRow(const QString& table, const QVariantList& key);

    // --- locks shared by every session on the directory ---
    // Refused at once with RecordLocked when another live session holds the row (or changed
    // it in an open transaction). Rows this session's transaction changed stay locked until
    // the transaction ends, whatever UnlockRecord says.
    void LockRecord(const QString& table, RowId row);
    void UnlockRecord(const QString& table, RowId row);
    // Whether another live session holds the row, as LockRecord would find it, without taking
    // the lock (the session's own locks are never touched).
    bool RowHeldByOthers(const QString& table, RowId row);
    // Table use: shared by default, exclusive on request; refused with TableBusy when in
    // conflict with another live session. Returns a handle for ReleaseTable.
    int UseTable(const QString& table, bool exclusive = false);
    void ReleaseTable(int handle);

    // --- maintenance ---
    QList<TableCheck> Verify();
    // The same check of one table (a missing table reads as damaged).
    TableCheck VerifyTable(const QString& table);
    // Salvages the readable rows of every table into a new file beside the old one, with
    // every key, index, link and trigger; rows a key or link refuses go to the table of
    // rejected rows. The new file is checked (integrity, schema, row counts) and replaces the
    // old one (kept as Tables.vldb.bak) only when whole; otherwise the old file stays as it
    // was and the error is raised. Needs the directory alone (TableBusy otherwise);
    // reconnects afterwards.
    // On a server the rows stay where they are: in one server transaction the keys, indexes
    // and triggers are made anew, and rows a key or link refuses go to the rejected rows.
    // progress: tables done of the total, after each table.
    // known: layouts the caller knows for tables whose own layout in the file is damaged.
    QList<RebuildResult> Rebuild(const std::function<void(int done, int total)>& progress = {},
                                 const QList<TableDef>& known = {});
    // A consistent copy of the directory's file.
    void Snapshot(const QString& destFile);
    // Rebuild of a directory whose file cannot be opened at all (a damaged header): the
    // same as Rebuild, through an alias of its own that is never connected to the old file.
    static QList<RebuildResult> RebuildDirectory(Engine& engine, const QString& dir,
                                                 const std::function<void(int done, int total)>& progress = {},
                                                 const QList<TableDef>& known = {});

private:
    friend class Engine;
    friend class Connection;
    friend class Session;
    Database(Engine& owner, const QString& alias);
    void Connect();
    void Disconnect();
    int64_t TxnTag() const;
    const TableDef& CachedDef(const QString& table);
    // One row appended inside the caller's row write.
    Inserted InsertInto(Connection& c, const TableDef& def, const QStringList& fields, const QVariantList& values);
    // The layouts and statements kept for the directory connected: they go with its connection.
    void ForgetDefs();
    bool InMainFile(const QString& table); // after CachedDef (same cache life)
    QList<TableDef> CatalogDefs() const;
    void DropTriggers(const QString& table);
    void BuildTable(const TableDef& def, const QString& sqlName, bool withIndexes);
    void BuildIndexes(const TableDef& def); // the key's and the secondary indexes
    void FinishTable(const TableDef& def);
    // all: every table's layout, def's among them; fresh: def's table was just made
    void FinishTable(const TableDef& def, const QList<TableDef>& all, bool fresh = false);
    // The same for every table of all, each made anew with its rows and no triggers yet, in a
    // file nobody else uses. proven: the triggers ("name\ttable\tstatement") of a schema SQLite
    // read whole; where it holds all of them, the schema's version is left for the caller to
    // write as the last step of the transaction and returned; else -1 (written).
    qint64 FinishTables(const QList<TableDef>& all, const QSet<QString>& proven = {});
    // Refuses rows of def whose master a link of it misses (MasterMissing).
    void CheckLinkedRows(const TableDef& def, const QList<TableDef>& all);
    void StoreLayout(const TableDef& def);
    void CheckExclusive(const QString& table);
    void Reindex(const TableDef& def);
    void CheckLinks(const QString& table, TableCheck& check);

    // --- the server storage (PgDatabase.cpp) ---
    void PgConnect();
    void PgNoticeDeadSessions(bool always);
    const TableDef& PgDef(const QString& table);
    int64_t PgExec(const QString& sql, const ParamList& params);
    Cursor PgQuery(const QString& sql, const ParamList& params);
    QString PgSchemaFor(const QString& alias);
    QString PgStatement(const QString& sql, QVariantList& values, const ParamList& params,
                        QHash<QString, QString>* names, bool* mentionsRowid);
    void FileCommit();
    void PgCommit();
    // The transaction ends undone (a commit or a write of it failed for good): the caller's
    // rollback that follows is answered as done.
    void GiveUpTransaction();
    // A write of the open transaction failed after it returned (a held write whose commit
    // found the disk full): refused with that failure, the transaction given up when giveUp.
    void RefuseLostWrite(Connection& c, bool giveUp);
    // A statement of such a transaction is refused before it runs; one that writes first
    // commits the held write it would commit anyway, so that its failure is told now.
    void RefuseStatementOfLostWrite(Connection& c, bool writes);
    void PgRollback();
    bool PgTableExists(const QString& table);
    QStringList PgTableNames();
    // stored: whether the layout is the engine's own (not told by the columns of a table made by SQL)
    TableDef PgGetTableDef(const QString& table, bool* stored = nullptr);
    void PgCreateTable(const TableDef& def);
    // The directory's schema, made (and listed as a directory) when missing.
    void PgMakeDirectory();
    void PgBuildTable(const TableDef& def, const QString& sqlName, bool withIndexes = true);
    void PgBuildIndexes(const TableDef& def, const QString& sqlName);
    // A new table with the rows of the cursor (the def's fields in order): made, filled by one
    // COPY and given its keys, indexes and links after the rows, in one server transaction.
    int64_t PgCopyTable(const TableDef& def, Cursor& rows);
    // The cursor's rows (from its current one when hasRow) appended by COPY to a table made
    // as def, with undo inside a transaction.
    int64_t PgCopyRows(const TableDef& def, Cursor& rows, bool hasRow);
    // An answer of this server saved on the same server in one statement; -1 when its
    // columns need the client (nothing done then).
    int64_t PgSaveAnswer(const QString& sql, const ParamList& params, Database& dest, const QString& table);
    // The table's triggers and its stored layout. made: the tables of one batch made so far
    // (this one is put in), which are empty and whose layouts the batch stores itself; the
    // batch makes the parents' side of the links (PgMakeParentLinks) once at its end, as does
    // a caller that gives parentsLater (the tables whose parents' side is due are added there).
    void PgFinishTable(const TableDef& def, QList<TableDef>* made = nullptr, QStringList* parentsLater = nullptr);
    // The parents' side of the links to the tables named (all: every layout of the directory)
    // made anew; fresh: tables just made, without triggers to drop.
    void PgMakeParentLinks(const QStringList& tables, const QList<TableDef>& all, const QStringList& fresh = {});
    // Tables made in one server transaction, parents first (CreateTables).
    void PgCreateTables(const QList<TableDef>& defs);
    // The undo and link triggers of an earlier build's tables in the directory made anew.
    void PgRenewTriggers();
    void PgDropTriggers(const QString& table);
    void PgCheckExclusive(const QString& table);
    void PgEmptyTable(const QString& table);
    void PgDeleteTable(const QString& table);
    void PgRestructure(const TableDef& def);
    void PgProtectTable(const QString& table, const QString& password);
    bool PgIsTableProtected(const QString& table);
    Inserted PgInsertRow(const QString& table, const QStringList& fields, const QVariantList& values);
    int64_t PgInsertRows(const QString& table, const QStringList& fields, const QList<QVariantList>& rows);
    void PgUpdateRow(const QString& table, RowId row, const QStringList& fields, const QVariantList& values);
    void PgDeleteRow(const QString& table, RowId row);
    RowId PgFindRow(const QString& table, const QVariantList& key);
    void PgLockRecord(const QString& table, RowId row);
    bool PgRowHeldByOthers(const QString& table, RowId row);
    void PgUnlockRecord(const QString& table, RowId row);
    // Refuses the write of a row whose lock went with an earlier connection (the reconnection
    // gave it back: another session may have changed the row since); a transaction that had
    // written over that connection is given up.
    void PgCheckLockKept(const QString& table, RowId row);
    int PgUseTable(const QString& table, bool exclusive);
    void PgReleaseTable(int handle);
    TableCheck PgVerifyTable(const QString& table);
    void PgCheckLinks(const TableDef& def, const QList<TableDef>& all, TableCheck& check);
    QList<TableDef> PgCatalogDefs();
    QByteArray PgLayoutStamp();
    QList<RebuildResult> PgRebuild(const std::function<void(int done, int total)>& progress);
    void PgSyncIdentity(const QString& table);
    // The table use and work schema of a connection made anew (Engine::RegisterAgain).
    bool PgRegisterAgain();
    std::shared_ptr<PgServer> Pg;
    QString Schema; // the directory's schema on the server

    Engine& Owner;
    QString AliasName;
    QString DirPath;
    QStringList Params;
    bool Temporary = false;
    std::shared_ptr<Connection> Conn;
    int64_t TxnId = 0;
    bool TxnDirty = false;
    // A commit or a write failed and undid its transaction (GiveUpTransaction).
    bool TxnGivenUp = false;
    // A change of the file's schema is copied beside it (WriteSchemaCopy) at once outside a
    // transaction, and once at the end of the transaction that made it: one copy per batch.
    void SchemaChanged(Connection& c);
    void EndSchemaBatch(Connection& c);
    bool SchemaCopyDue = false;
    int64_t TxnEpoch = 0; // the server connection the transaction started on
    QHash<QPair<QString, RowId>, int64_t> PgLocks; // the record locks taken: the connection of each
    struct TableUse { QString Table; bool Exclusive = false; };
    QHash<int, TableUse> TableUses;
    QHash<QString, TableDef> Defs;
    QHash<QString, bool> MainTables;
    struct { QString Name; const TableDef* Def = nullptr; } LastDef; // the last one CachedDef gave
    struct { QString Table; QStringList Fields; QString Sql; QList<int> TextSizes; } LastInsert;
    struct PgInsertSql { QString Table, AutoInc, Schema; QStringList Fields; QString Plain, Undo, Checked, OpenChecked; } PgLastInsert;
    int64_t DefsVersion = -1;
};

// Rows for one table gathered and appended by Database::InsertRows, every Size rows and at
// Flush, so a long run of rows costs a few round trips on a server. Rows not flushed go with
// the batch (a computation that failed writes nothing more).
class RowBatch {
public:
    RowBatch(Database& db, const QString& table, const QStringList& fields, int size = 2000)
        : Db(db), Table(table), Fields(fields), Size(size) {}
    void Add(QVariantList row)
    {
        Rows.append(std::move(row));
        if (Rows.size() >= Size)
            Flush();
    }
    // Returns the rows written by this call.
    int64_t Flush()
    {
        if (Rows.isEmpty())
            return 0;
        const QList<QVariantList> rows = std::exchange(Rows, {});
        return Db.InsertRows(Table, Fields, rows);
    }

private:
    Database& Db;
    QString Table;
    QStringList Fields;
    int Size;
    QList<QVariantList> Rows;
};

class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The process-wide engine. Further Engine objects are further sessions (tests).
    static Engine& Default();
    // Ends the sessions of every engine alive; the end of the application object runs it
    // (the first session's opening asks for that), so an engine that outlives it (one of
    // static lifetime) has nothing left to close when static destruction reaches it. An
    // engine used again afterwards opens its session anew.
    static void EndSessions();

    // Starts with a configuration name; a second start with another name raises 8454.
    void Start(const QString& configFile);
    void Stop();
    bool IsStarted() const { return Started; }
    QString ConfigFile() const { return Config; }
    // Driver parameters ("LEVEL=7", ...), kept for the tables the engine creates.
    void SetDriverParam(const QString& param);
    QStringList DriverParams() const { return Driver; }
    static int Version();      // 100 = "1.00"
    static int ClientLevel();
    // Version of the storage under the engine (SQLite).
    static QString StorageVersion();

    Session& GetSession() { return *DefaultSession; }

    // A server connection made again found that another computer had meanwhile undone this
    // session's work and removed its table use or work schema (it took the session for dead):
    // what its windows hold may be stale. The handler runs on the main thread at the event
    // loop's next turn, with the engine (compared, never used, if it may be gone by then).
    static void SetRegistrationLostHandler(std::function<void(Engine*)> handler);
    // How often that happened to this session.
    int RegistrationLosses() const { return Losses; }

    // Databases by alias. Params: "PATH=<dir>" and others kept as given.
    // The alias "Temp" gets tables without undo.
    Database& AddDatabase(const QString& alias, const QStringList& params = {});
    Database& OpenDatabase(const QString& alias, const QString& path);
    // Closes the connection and re-points the alias to another directory (open again).
    void SetDatabasePath(const QString& alias, const QString& path);
    void CloseDatabase(const QString& alias);
    void RemoveDatabase(const QString& alias);
    // A directory that holds a file of its own (an existing year): when the file is missing,
    // opening the directory is refused with an error naming it and no empty file is made.
    void RequireTablesFile(const QString& dir);
    Database* FindDatabase(const QString& alias) const; // case-insensitive
    Database& GetDatabase(const QString& alias) const;  // DatabaseMissing when absent
    QStringList DatabaseNames() const;

    int64_t BatchMove(const BatchMoveSpec& batch);
    // Copies every table of one directory into another that holds no table yet (refused
    // otherwise): layouts with keys, indexes, links and checks, then the rows. Serves the
    // migration between the storages (a folder and a server). Returns the rows copied.
    static int64_t CopyDirectory(Database& src, Database& dest);

    // --- the directories of a database server as a whole (PgMaintenance.cpp) ---
    // Whether the directory "pg:<server>/<dir>" is on the server.
    bool ServerDirectoryExists(const QString& path);
    // Drops the directory "pg:<server>/<dir>" with every table and all the engine notes of it
    // (a year a cut closing began), in one server transaction.
    void RemoveServerDirectory(const QString& path);
    // Whether a live session other than this one works on the directory's server (its Temp,
    // table use, record locks or open work); what dead sessions left is cleaned up first.
    bool ServerInUse(const QString& path);
    // Copies server directories (one server) into empty folders of the file storage, all as
    // they were at one moment and without the work of transactions still open.
    void SnapshotServerDirectories(const QStringList& serverDirs, const QStringList& folders);
    // A consistent copy of a folder directory's file, whoever works meanwhile; needs no
    // connection of its own (the pages are copied, the schema is not read).
    void SnapshotDirectory(const QString& dir, const QString& destFile);
    // Replaces server directories by copies of file storage folders, all or none: each folder
    // is copied into a schema of its own, then one server transaction puts them all in place
    // of the old ones. swapped runs in that transaction after each directory (a throw undoes
    // every directory). Needs the directories alone.
    void RestoreServerDirectories(const QStringList& folders, const QStringList& serverDirs,
                                  const std::function<void(const QString& dir)>& swapped = {});

private:
    friend class Database;
    friend class Session;
    friend class Connection;
    friend class PgServer;
    std::shared_ptr<Connection> ConnectionFor(const QString& dir);
    std::shared_ptr<PgServer> ServerFor(const QString& name);
    // Registers again the table use and work schemas of the databases on a connection made
    // anew; true when any of them had been removed meanwhile.
    bool RegisterAgain(PgServer& pg);
    int Losses = 0;
    QHash<QString, std::shared_ptr<PgServer>> Servers; // by server name, while the session is open
    static Connection& Need(Database& db);
    // Every live process undoes a dead session's work without its user acting: a timer of the
    // main thread looks at each connection and server (started with the first connection).
    // Its pace: DeadWatchMs while a folder directory is open and another session lives in
    // the network directory (a process that dies there is seen by nobody else), IdleWatchMs
    // while this session is alone on its folders, at least as often as an open server's
    // WatchMs asks (within those two); stopped while nothing is open.
    void WatchDeadSessions();
    void NoticeDeadSessions();
    void PaceDeadWatch();
    int DeadWatchPace(); // 0: nothing to look at
    static constexpr int DeadWatchMs = 250;
    static constexpr int IdleWatchMs = 1000;
    QPointer<QTimer> DeadWatch; // a child of the application object

    std::unique_ptr<Session> DefaultSession;
    std::vector<std::unique_ptr<Database>> Databases;
    QHash<QString, std::weak_ptr<Connection>> Connections; // canonical dir -> connection
    QSet<QString> RequiredDirs;                             // canonical dirs (RequireTablesFile)
    QString Config;
    QStringList Driver;
    bool Started = false;
    int64_t NextTxn = 1;
    int NextUse = 1;
};

} // namespace engine
