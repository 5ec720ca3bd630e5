#pragma once
// The server storage: a data root is one PostgreSQL database, each directory a schema.
// Paths of server directories read "pg:<server>/<directory>"; the server's settings are
// registered by name (SetServer). Internal to the engine apart from the settings.
#include "platform/engine/Cursor.h"
#include "platform/engine/EngineError.h"
#include "platform/engine/PgRes.h"
#include "platform/engine/TableDef.h"
#include <QDeadlineTimer>
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

typedef struct pg_conn PGconn;

namespace engine {

class Engine;

struct ServerSettings {
    QString Host;          // name, address or a Unix socket folder ("/run/postgresql")
    int Port = 5432;
    QString DatabaseName;
    QString User;
    // Never stored by the engine beyond this object; empty: .pgpass or peer authentication.
    QString Password;
    // libpq sslmode; empty: "require" for a remote host, "prefer" for a local one.
    QString SslMode;
    // Time limits: a connection made, an answer to a statement of an interactive step, an
    // answer during long maintenance (LongServerWork); a server silent longer is given up.
    int ConnectMs = 10000;
    int AnswerMs = 30000;
    int LongAnswerMs = 4 * 3600 * 1000;
    // How often an idle session looks for ended sessions' work (WatchTick).
    int WatchMs = 5000;
};

// While one lives on a thread, that thread's statements on a server may take the long limit
// (year closing, restore, backup) instead of an interactive step's.
class LongServerWork {
public:
    LongServerWork();
    ~LongServerWork();
    LongServerWork(const LongServerWork&) = delete;
    LongServerWork& operator=(const LongServerWork&) = delete;
};

// Registers (or replaces) the settings of a server by name, for every engine of the process.
void SetServer(const QString& name, const ServerSettings& settings);
bool HasServer(const QString& name);
ServerSettings ServerSettingsOf(const QString& name);
void RemoveServer(const QString& name);
// "pg:<server>/<dir>" of a server directory.
QString ServerPath(const QString& server, const QString& dir);
bool IsServerPath(const QString& path);
// The sslmode a connection to the host uses when the settings name none.
QString DefaultSslMode(const QString& host);

// Asks for the password of a server that wants one (none stored, no .pgpass entry); false:
// the user gave none. The answer is kept in memory for the run only.
using ServerPasswordPrompt = std::function<bool(const QString& server, const ServerSettings& s, QString& password)>;
void SetServerPasswordPrompt(ServerPasswordPrompt prompt);

// The directories of a server's database (as named when made), sorted.
QStringList ServerDirectories(const QString& server);

// Makes the settings' database when the server has none of that name (connected to the
// server's "postgres" database as the same user); false when it was there already. Refused
// in Czech when the user may not make databases.
bool CreateServerDatabase(const ServerSettings& s);

// Raw connection to a registered server (also used by the migration and the tests).
PGconn* ConnectServer(const ServerSettings& s);
// The same for a server registered by name, asking for its password when the server wants one.
PGconn* ConnectServer(const QString& name);

// One libpq connection of a session to one server; it holds the session's advisory lock,
// so a session is alive exactly while its connection is.
class PgServer : public std::enable_shared_from_this<PgServer> {
public:
    PgServer(Engine& owner, const QString& name, const ServerSettings& s);
    ~PgServer();

    QString Name() const { return ServerName; }
    PGconn* Handle() const { return C; }

    // A statement in PostgreSQL's SQL with $n values bound as text (null for empty text).
    PgRes Run(const QString& sql, const QVariantList& values = {}, const QString& schema = QString());
    void RunPlain(const QString& sql);
    // From here on statements without an answer (RunPlain) are gathered and sent together,
    // one round trip for many, before anything else is sent and at the transaction's end
    // (a ROLLBACK drops them); inside an Atomic only.
    void GatherPlain() { Gathering = true; }
    void SendPlain();
    template <class F> void Atomic(F&& work)
    {
        RunPlain(QStringLiteral("BEGIN"));
        ++InAtomic; // a connection lost in here is not made again until the work has failed
        try { work(); } catch (...) { --InAtomic; RunPlain(QStringLiteral("ROLLBACK")); throw; }
        --InAtomic;
        RunPlain(QStringLiteral("COMMIT"));
    }
    // COPY ... FROM STDIN fed with lines of COPY's text format; nextRow appends one line and
    // returns false when there are no more. Returns the lines sent.
    int64_t CopyIn(const QString& sql, const std::function<bool(QByteArray& line)>& nextRow);
    // The columns of a statement's answer without running it (an unnamed statement, prepared
    // afresh, so a table changed meanwhile is seen as it is now).
    PgRes Describe(const QString& sql, int values, const QString& schema);
    // Undo tag that the triggers of the following statements write (0: none).
    void SetTxn(int64_t txn);
    void ForgetPrepared();
    // After tables were made (in a directory's or work schema): the statements prepared so
    // far still mean what they meant, unless a new table takes a name of the engine's own
    // schema, which follows the directory's in the search path; then they are all forgotten.
    void ForgetPreparedShadowedBy(const QStringList& tables);

    // The schema of a directory, made when missing; dirName: the directory's own spelling.
    void EnsureSchema(const QString& schema, const QString& dirName);
    QString TempSchema() const;

    bool IsSessionAlive(const QString& id);
    // keepWork: the session's table use and work schemas stay (its own reconnection).
    // False when the session came back meanwhile (its lock taken again): nothing undone.
    bool ReplayUndo(const QString& session, int64_t txn, bool keepWork = false);
    bool RecoverIfDead(const QString& session);
    void RecoverDeadSessions();
    // Undoes the work of sessions whose connection is gone (their advisory lock is free): one
    // statement when there are none. Not inside a server transaction of this connection.
    // reconnect: a connection that broke is made again first (the start of an action); the
    // watch timer never connects, so a server that is away never holds up the window. True
    // when it undid any session's work.
    bool NoticeDeadSessions(bool reconnect = true);
    // The watch timer's look for ended sessions, due every WatchMs: sent without waiting for
    // its answer, which a later turn (or the next statement) reads, so a server that does not
    // answer never holds up the main thread. Any work found is undone then. A connection the
    // server ended is made again aside (a thread of its own) and taken in at a later turn, so
    // an idle computer is registered again within the interval.
    void WatchTick();
    // Whether a session other than this one was taken for ended so recently that it may still
    // come back (its connection being made again): table: that table's use only (exclusive:
    // any use, else exclusive use), else any. The grace is the time a computer's watch takes.
    bool OthersMayComeBack(const QString& schema = QString(), const QString& table = QString(), bool exclusive = true);
    // The grace in ms, and the condition on a row of _vl.gone that it is within it ($n: the grace).
    qlonglong ComebackMs() const;
    static QString WithinComebackSql(int n);
    // A transaction start leaves the check to its first statement: a row insert carries it in
    // the same statement (NoDeadSessionsSql), any other statement runs it first.
    void OweDeadSessionCheck() { CheckOwed = true; }
    bool DeadSessionCheckOwed() const { return CheckOwed && InAtomic == 0; }
    // Inside the engine's own server transaction (Atomic).
    bool InOwnTransaction() const { return InAtomic > 0; }
    void DeadSessionCheckDone() { CheckOwed = false; }
    // A condition that refuses the statement while a dead session's rows wait to be undone;
    // $n: this session's id. NoWorkOfOthersSql: no other session left undo (undoOnly) or
    // anything at all.
    static QString NoDeadSessionsSql(int n);
    static QString NoWorkOfOthersSql(int n, bool undoOnly);
    // Connected, outside a server transaction, and nothing arrived from the server since the
    // last answer: a server that ended the connection (restart, shutdown) says so at once, so
    // a quiet connection may carry the next statement without a check of its own.
    bool IsQuiet() const;
    // Drops a work or staging schema with everything the engine keeps about it.
    void DropWorkSchema(const QString& schema);
    void DropWorkSchemaNow(const QString& schema); // inside the caller's server transaction

    // The open write: a transaction's first row insert opens a server transaction with it
    // (BEGIN and the insert in one round trip) and leaves it open, its undo record kept
    // here, so a document of one row commits with COMMIT alone and writes no undo. Before
    // any other statement of this thread's connections, and at the next turn of the event
    // loop, the row is committed with its undo record (flushed), so a document that outlives
    // the server transaction is as crash-safe as any other. Only the main thread keeps one.
    static bool MayOpenWrite();
    // BEGIN and the prepared statement in one round trip, the server transaction left open;
    // none when the server refused the statement (the server transaction rolled back).
    PgRes RunOpening(const QString& sql, const QVariantList& values, const QString& schema);
    // The row the open server transaction inserted for the transaction txn.
    void KeepOpenWrite(int64_t txn, const QString& schema, const QString& table, int64_t row);
    bool HasOpenWrite(int64_t txn) const { return txn != 0 && OpenTxn == txn; }
    void CommitOpenWrite();
    void RollbackOpenWrite();
    // Commits the open write with its undo record; a failure is kept for the transaction's
    // commit (LostWrite), the caller's statement goes on.
    void FlushOpenWrite();
    // Why a flushed write of the transaction was lost (empty: none); forgets it.
    QString TakeLostWrite(int64_t txn);

    // The table column (PQftable, PQftablecol) of each column a statement would answer, by
    // the server's description of it; none when the server cannot describe it alone.
    std::vector<std::pair<unsigned, int>> DescribeColumns(const QString& sql, const QString& schema);
    // Field type of a column of a stored table (PQftable, PQftablecol), Unknown otherwise.
    FieldType ColumnType(unsigned tableOid, int column, int* size, QString* name);
    void ForgetTypes() { Types.clear(); Described.clear(); }

    [[noreturn]] void Fail(PgRes answer, const QString& context = QString());
    // A column's name as the table's layout spells it (the server's is in lower case).
    QString DeclaredName(const QString& schema, const QString& table, const QString& column);
    // The texts of an answer's first column.
    QStringList FirstColumn(const QString& sql, const QVariantList& values = {});

    // A connection that broke (the server restarted) is made again by the next statement:
    // the advisory lock is taken again and whatever this session had open is undone, since
    // others may have undone it already. Throws the reason while the server is away.
    void EnsureConnected();
    bool IsBroken() const;
    // Counts the connections made: a transaction started under an older one was lost.
    int64_t Epoch() const { return ConnectionEpoch; }

    Engine& Owner;
    QString SessionId;

private:
    QString ServerName;
    mutable ServerSettings Limits;
    mutable int LimitsGeneration = 0;
    const ServerSettings& Settings() const; // the limits as registered now
    PGconn* C = nullptr;
    bool WatchSent = false; // the watch's look is on its way
    QDeadlineTimer WatchDue;
    // A connection the watch makes again aside, taken in by a later tick.
    struct PendingConnect;
    std::shared_ptr<PendingConnect> Reconnecting;
    void StartReconnectAside();
    void TakeReconnected();
    // The fresh connection in place of the broken one: the lock taken again, what was open
    // undone, the session registered again.
    void TakeConnection(PGconn* fresh);
    // Every statement goes through these: sent, then its answers awaited within the limit.
    PGresult* Exec(const char* sql);
    PGresult* ExecParams(const char* sql, int n, const char* const* values);
    PGresult* ExecPrepared(const QByteArray& name, int n, const char* const* values);
    PGresult* Prepare(const QByteArray& name, const QByteArray& sql, int n, const unsigned* types);
    PGresult* Answer(); // all answers of what was sent, as PQexec keeps them
    PGresult* NextAnswer(); // the next one (pipelines, COPY)
    int AnswerLimitMs() const;
    // A server that does not answer within the limit: the connection is dropped (its backend
    // ends once it runs again) and the user told; the next action connects again.
    [[noreturn]] void GiveUp();
    // Reads the watch's answer, waiting within the limit, and undoes what it found.
    void FinishWatch();
    void BeforeSend(); // what was gathered sent, the watch's answer read
    void EndSession();
    int64_t ConnectionEpoch = 1;
    int InAtomic = 0;
    QStringList Gathered; // RunPlain's statements not sent yet (GatherPlain)
    bool Gathering = false;
    // The errors of replays in the watch's answer that kept rows aside, for the next statement.
    QList<ErrorEntry> KeptAside;
    bool Lost = false; // the server ended the connection
    bool CheckOwed = false;
    void TakeSessionLock();
    int64_t SentTxn = 0;
    QString SentSchema;
    int64_t OpenTxn = 0; // the open write's transaction and row
    QString OpenSchema, OpenTable;
    int64_t OpenRow = 0;
    QHash<int64_t, QString> LostWrites;
    void EndOpenWrite();
    // FlushOpenWrite with a prepared statement after the commit in the same round trip: its
    // answer, or none when it did not run.
    PgRes FlushWith(const QByteArray& statement, int n, const char* const* values);
    void EndOpenTransaction(const char* sql); // COMMIT or ROLLBACK of the open server transaction
    void UseSchema(const QString& schema);
    QByteArray PreparedName(const QString& key, const QString& sql, int values);
    // The answers of a pipeline of n statements up to its sync point (null: skipped after a
    // refusal, or the connection went); pipeline mode ends.
    std::vector<PgRes> PipelineAnswers(int n);
    QHash<QString, QByteArray> Prepared; // schema + sql -> statement name
    int NextStatement = 1;
    struct ColumnInfo { FieldType Type = FieldType::Unknown; int Size = 0; QString Name; };
    QHash<unsigned, std::vector<ColumnInfo>> Types;
    QHash<QString, std::vector<std::pair<unsigned, int>>> Described; // schema + sql -> columns
};

// Column and table names on the server are lower case (so that unquoted names find them).
inline QString PgName(const QString& name) { return name.toLower(); }
QString PgIdent(const QString& name);

// Text of one value for a bound parameter, or null.
QByteArray PgValueText(const QVariant& v, bool* isNull);

} // namespace engine
