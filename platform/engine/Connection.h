#pragma once
// One physical SQLite connection per directory and session (internal to the engine).
#include "platform/engine/Cursor.h"
#include "platform/engine/EngineError.h"
#include "platform/engine/SqlDialect.h"
#include "platform/engine/TableDef.h"
#include <QHash>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

class Engine;
class Database;
class WalCheckpointer;
class OpenWriteWatch;

// The header of a file's WAL index as the connection's last write transaction left it (taken
// while it still held the write lock); WalUnchangedSince: still the same, nobody committed
// since (false when unknown).
struct WalMark {
    static constexpr int Words = 12; // the header's 48 bytes
    uint32_t Header[Words] = {};
    bool Valid = false;
};

class Connection : public std::enable_shared_from_this<Connection> {
public:
    Connection(Engine& owner, const QString& dir, const QString& file);
    ~Connection();

    sqlite3* Handle() const { return Db; }
    QString Dir() const { return DirPath; }

    // Statement of the dialect, prepared once and kept. cached tells whether the caller must
    // give it back with Release (else finalize it).
    // A statement that writes flushes the open row write first (see FlushPending), unless
    // keepOpenWrite: it then joins it (the commit of the write's own transaction).
    sqlite3_stmt* Prepare(const QString& sql, QStringList*& paramNames, bool& cached, bool keepOpenWrite = false);
    void Release(sqlite3_stmt* stmt);
    void Bind(sqlite3_stmt* stmt, const QStringList& names, const ParamList& params);
    void ClearCache();

    // Runs a statement with its own parameters under the undo tag of a transaction (0: none).
    int64_t Exec(const QString& sql, const ParamList& params, int64_t txn);
    Cursor OpenCursor(const QString& sql, const ParamList& params);
    static sqlite3_stmt* StmtOf(const Cursor& c) { return c.Stmt; }
    // The main file's schema version (a statement of its own, kept prepared).
    int64_t SchemaVersion();
    // Plain SQLite statements of the engine itself (no dialect, no parameters).
    void Run(const char* sql);
    void Run(const QString& sql) { Run(sql.toUtf8().constData()); }

    // Short SQLite write transaction of the engine's own work.
    void Begin();
    void CommitWork();
    void RollbackWork();
    template <class F> void Atomic(F&& work)
    {
        Begin();
        try { work(); } catch (...) { RollbackWork(); throw; }
        CommitWork();
    }

    // The engine error for the connection's last SQLite failure, in Czech (the code's text).
    [[noreturn]] void Fail(int rc, const QString& context = QString());
    EEngineError ErrorOf(int rc, const QString& context = QString()) const;

    // Schemas to write for aliases; attaches other directories' files on demand.
    QString SchemaFor(const QString& alias);
    QStringList UndoSchemas() const; // "main" and every attached file

    // --- row writes of a transaction ---
    // A row write inside a transaction runs in an SQLite transaction that stays open after
    // the write (the "open write"): the transaction's Commit then drops the undo records and
    // commits both in one SQLite commit. Only a session that is alone keeps it (while
    // another session is live in the network directory the write commits at once, so a
    // handler that computes on never holds the lock): until the transaction's Commit or
    // Rollback, across the event loop. It is committed before any other statement that
    // writes (here or on another connection of the process), before any statement of another
    // connection, and when another session has appeared: found by the next statement of this
    // session or by a watch thread (every WatchMs, see OpenWriteWatch), which commits it
    // itself, whatever the connection's thread is doing. Killed with it, the session leaves
    // nothing: SQLite drops the uncommitted transaction with its row.
    // The state of the open write (OpenWriteTxn, Kept, the dead transactions) is changed
    // under StateLock only, which is never taken inside an SQLite call.
    // Outside the main thread, or without an application object, writes commit at once.
    // The undo records of the open write are kept in memory (tables of the main file whose
    // triggers ask vl_keeping()) and written into _vl_undo only when the write is flushed;
    // the transaction's Commit just drops them, so its commit writes no undo page at all.
    // A write that commits at once (another session live) has its triggers write them.
    void BeginRowWrite();
    bool MayKeepOpen() const;
    // The row write about to run may be left open (the session is alone, as far as known).
    bool MayKeepWriteOpen() { return MayKeepOpen() && Alone(); }
    // Lets the triggers of the running row write keep their undo in memory.
    void KeepUndo(bool on) { KeepingUndo = on; }
    bool KeepingUndo = false;
    struct KeptUndo {
        int64_t Txn = 0;
        int64_t Seq = 0;
        QByteArray Table;
        int Op = 0;
        int64_t Rid = 0;
        int64_t Rid2 = 0;
        bool HasRid2 = false;
        QByteArray Data;
        bool HasData = false;
    };
    std::vector<KeptUndo> Kept;
    // ok: the statement succeeded; keep: leave it open for the transaction txn.
    void EndRowWrite(bool ok, int64_t txn);
    // Commits the open write. A failure is kept for the transaction's Commit (LostWrite).
    void FlushPending();
    // Drops the transaction's undo records in its open write and commits both; false when the
    // transaction has no open write (any more: the watch may have committed it meanwhile).
    bool CommitOpenWrite(int64_t txn);
    // Rolls back the transaction's open write (its row and undo go together), if it has one.
    void RollbackOpenWrite(int64_t txn);
    // The error that made a write of the transaction fail after it returned (empty: none).
    QString LostWrite(int64_t txn) const
    {
        std::lock_guard<std::recursive_mutex> l(StateLock);
        return LostWrites.value(txn);
    }
    void ForgetTxn(int64_t txn)
    {
        std::lock_guard<std::recursive_mutex> l(StateLock);
        LostWrites.remove(txn);
    }

    // Undo of a transaction of this session (rows replayed backwards, records dropped).
    void DropUndo(int64_t txn, bool keepOpenWrite = false);

    // --- commit without a write of its own ---
    // A transaction whose writes were already committed in SQLite ends by a line in the
    // session's commit log "<dir>/<session>.vlc" (no SQLite write): its undo records are dead
    // from then on and are dropped by the next write of the connection or when the event
    // loop has been idle a moment; the log is emptied now and then. Whoever meets an undo
    // record asks IsCommitted first; the recovery of a dead session reads its log.
    // False (nothing done) where the records must go at once.
    bool EndCommitted(int64_t txn);
    bool IsCommitted(const QString& session, int64_t txn) const;
    bool IsDropping(int64_t txn) const; // read by vl_dropping() while DropDeadUndo runs
    void ReplayUndo(const QString& session, int64_t txn); // txn 0: every transaction
    // Sessions that left rows of undo, locks or table use behind and no longer run.
    void RecoverDeadSessions();
    bool RecoverIfDead(const QString& session);
    // Undoes the work of the sessions that died with undo records in this file, as soon as a
    // statement of this session runs: one index probe per session that has any.
    void NoticeDeadSessions();
    // The same from the engine's watch timer: nothing while a row write of this connection runs.
    // Rows a replay had to keep aside are told to the next statement (NoticeDeadSessions).
    void NoticeDeadSessionsBetweenStatements();
    // The other sessions with undo records in this file that are no longer alive; noOthers:
    // set when no other session has any.
    QStringList DeadSessionsWithUndo(bool* noOthers = nullptr);

    // Current undo tag of the running statement (read by the triggers).
    int64_t CurrentTxn = 0;
    bool Replaying = false;
    QByteArray SessionUtf8;
    // The errors of dead sessions' replays that kept rows aside, not yet told to a statement.
    QList<ErrorEntry> KeptAside;
    void RecoverNoticedDeadSessions();

    Engine& Owner;

private:
    friend class OpenWriteWatch;
    // The checkpoint (the one sync of a WAL file under synchronous=NORMAL) comes every
    // CheckpointCommits commits of the connection, at the latest at CheckpointPages pages more
    // in the WAL: as often per commit as SQLite's default (1000 pages) for one-page commits,
    // where a post with its undo page commits two. It runs on a thread of its own (see
    // WalCheckpointer), which leaves at most CatchUpFrames for the next commit to checkpoint
    // itself, so that the WAL starts again from its beginning; writes that outrun the rounds
    // have the commit after a round checkpoint the rest at LongWalFrames, and at twice that
    // the commit waits for the round first. Attached files keep the default.
    static int WalCommitted(void* conn, sqlite3* db, const char* schema, int pages);
    static constexpr int CheckpointCommits = 1000;
    static constexpr int CheckpointPages = 2000;
    static constexpr int CatchUpFrames = 256;
    static constexpr int LongWalFrames = 3 * CheckpointPages;
    int CommitsSinceCheckpoint = 0;
    int PagesAtCheckpoint = 0; // WAL pages when the last checkpoint started
    void CheckpointHere(sqlite3* db);
    QString FilePath;
    std::unique_ptr<WalCheckpointer> Checkpointer; // made at the first checkpoint
    void WriteKeptUndo();
    // COMMIT of the SQLite transaction that is open; false with the error when it failed.
    bool CommitSqlite(int& ext, QString& msg);
    // The file's data version as this connection saw it last (SQLITE_FCNTL_DATA_VERSION).
    unsigned DataVersion() const;
    // After the row write's SQLite transaction ended (ok: committed).
    void RowWriteCommitted(bool ok);
    bool WriteSawNoOthers = false; // the running row write found no other session's undo
    bool NoOthersKnown = false;    // ... and committed at data version NoOthersVersion
    unsigned NoOthersVersion = 0;
    WalMark NoOthersMark;          // ... leaving the WAL index so
    // After a failed row write: its SQLite transaction rolled back, nothing of it kept.
    void AbandonRowWrite();
    void FlushOthers();
    // Whether no other session is live; the answer is read again when older than AloneMs.
    bool Alone();
    static constexpr int AloneMs = 50;
    int64_t AloneCheckedNs = -1; // monotonic time of the last answer; -1: none yet
    bool AloneAnswer = false;
    // Starts watching the open write just kept; false when no watch thread could be made.
    bool WatchOpenWrite();
    // One look of the watch thread: commits the open write when another session is live;
    // false when no write is open any more.
    bool WatchRound(const QString& netDir);
    static constexpr int WatchMs = 20;
    std::unique_ptr<OpenWriteWatch> Watch; // made at the first open write
    mutable std::recursive_mutex StateLock;
    mutable std::mutex TxnListLock; // DeadTxns and DroppingTxns, read by SQL functions (a leaf lock)
    QString CommitLogPath(const QString& session) const;
    // Deletes the dead records inside the SQLite transaction that is open: all, or (a row
    // write's) those of DropBatch transactions at once, one statement for them all; the
    // records in between are dead by the log and go at the latest when the session is idle.
    void DropDeadUndo(bool all = false);
    static constexpr size_t DropBatch = 16;
    // After the SQLite transaction that dropped them committed (ok) or rolled back.
    void DeadUndoDropped(bool ok);
    void DropDeadUndoNow();
    std::vector<int64_t> DeadTxns;     // committed, records not yet dropped
    std::vector<int64_t> DroppingTxns; // dropped in the SQLite transaction that is open
    bool OpenCommitLog();
    int CommitLog = -1;
    static constexpr int CommitLogSlots = 512; // lines of the mapped first page
    static constexpr int CommitLogBytes = CommitLogSlots * int(sizeof(int64_t));
    int64_t* LogMap = nullptr; // the mapped first page (null: every line is appended)
    int LogUsed = 0;           // its lines written
    bool DropScheduled = false;
    int DroppedSinceTruncate = 0; // transactions dropped since the log was emptied

    std::atomic<int64_t> OpenWriteTxn{0}; // transaction of the open write; 0: none (read by the watch)
    sqlite3_stmt* BeginStmt = nullptr;
    sqlite3_stmt* CommitStmt = nullptr;
    sqlite3_stmt* NextSessionStmt = nullptr;
    sqlite3_stmt* OthersStmt = nullptr;
    sqlite3_stmt* DropDeadStmt = nullptr;
    sqlite3_stmt* OnlyDroppingStmt = nullptr;
    sqlite3_stmt* ClearUndoStmt = nullptr;
    sqlite3_stmt* KeptUndoStmt = nullptr;
    sqlite3_stmt* SchemaVersionStmt = nullptr;
    bool InRowWrite = false;    // between BeginRowWrite and EndRowWrite
    QHash<int64_t, QString> LostWrites;

    struct Cached {
        TranslatedSql Translated;
        sqlite3_stmt* Stmt = nullptr;
        bool InUse = false;
    };
    sqlite3* Db = nullptr;
    QString DirPath;
    QHash<QString, Cached*> Statements;
    QHash<sqlite3_stmt*, Cached*> ByStmt;
    QHash<QString, QString> Attached; // schema -> directory
};

// Whether a session other than sessionId is live in the network directory (Session::OthersLive;
// any thread).
bool OthersLiveIn(const QString& netDir, const QString& sessionId);
// Opens a file with the engine's pragmas, functions and catalog (also used by rebuild).
sqlite3* OpenTablesFile(const QString& file, bool create);
// The VFS of the engine's files: the system's, with the WAL frames of a commit written in one
// call (see WalVfs.cpp); null when it could not be made (the default VFS then).
const char* EngineVfs();
// Tests: files the engine's VFS opens from now on get no shared memory, as on a file system
// without it (a network mount), so SQLite cannot use WAL there.
void SimulateNoSharedMemory(bool on);
// Tests: the next commit written through the engine's VFS is refused as on a full disk
// (SQLITE_FULL), its frames never reach the WAL.
void SimulateFullDiskAtNextCommit();
WalMark LastWriteMark(sqlite3* db);
bool WalUnchangedSince(sqlite3* db, const WalMark& mark);
void RegisterEngineFunctions(sqlite3* db, Connection* conn);
// Makes the engine's own tables where missing; raises when they cannot be made.
void InitCatalog(sqlite3* db);
// Rebuilds the indexes of a file made under another version of the Czech collation.
void RefreshCollation(sqlite3* db);
// Refuses (Corrupt) an existing file that is empty or not an SQLite file.
void RefuseForeignFile(const QString& file);
// The error of a file whose header, schema or pages do not read (Corrupt); the engine's own
// text goes as the error's second entry.
[[noreturn]] void ThrowDamagedFile(const QString& file, const QString& detail);
// Whether an SQLite result code tells a damaged file.
bool IsDamageCode(int rc);
// The pages of src as they are at one moment (one read transaction; writers go on meanwhile)
// into a new file destFile; only pages are read, the schema is never parsed.
void CopyPages(sqlite3* src, const QString& dirPath, const QString& destFile);
// The message of a write that found the disk of the directory full; with the room a step
// needs (bytes, 0: unknown) it says how much that is and how much is free.
QString DiskFullText(const QString& dir, qint64 needed = 0);
// The room left on the disk of a folder (-1: unknown).
qint64 FreeBytes(const QString& dir);
// Whether an engine's failure (a result code) in dir is the disk's lack of room: it says so,
// or a write or the log's index failed with less than a little room left.
bool IsDiskFull(int rc, const QString& dir);
// json_object over name/value pairs ("'name',value"), merged from parts so that a table of
// many fields stays below the functions' limit of arguments.
QString JsonObjectSql(const QStringList& pairs);
// The error of an undo that tables refused in part: the table of each refused row, and where the
// rejected rows are.
EEngineError RefusedUndoError(const QStringList& refusedRows, const QString& where);
// Whether a system error says that a file or folder may not be written (rights, a read-only disk).
bool IsNoWriteError(int error);
// The messages of a data folder, or a file of it, that the program may not write to.
QString FolderNotWritableText(const QString& dir);
QString FileNotWritableText(const QString& file);

} // namespace engine

namespace engine {

// Binding of a parameter value by its type (see Param).
void BindValue(sqlite3_stmt* stmt, int index, const QVariant& value);
QString DateText(const QDate& d);
QString TimeText(const QTime& t);
QString DateTimeText(const QDateTime& dt);
// Field type and string size from a column's declared type.
FieldType TypeFromDecl(const char* decl, int* size);
// The column of CREATE TABLE for a field.
QString ColumnSql(const FieldDef& f);
QString LiteralSql(const FieldDef& f, const QVariant& v);
// The rowids of the child's rows whose link names a master the parent table does not have.
QString OrphanRowsSql(const TableDef& child, const LinkDef& link, const TableDef& parent);
// Table layouts as stored in the catalog.
QByteArray TableDefToJson(const TableDef& def);
TableDef TableDefFromJson(const QByteArray& json);

} // namespace engine
