#pragma once
// The server storage: a data root is one PostgreSQL database, each directory a schema.
// Paths of server directories read "pg:<server>/<directory>"; the server's settings are
// registered by name (SetServer). Internal to the engine apart from the settings.
#include "platform/engine/Cursor.h"
#include "platform/engine/TableDef.h"
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

typedef struct pg_conn PGconn;
typedef struct pg_result PGresult;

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

// Raw connection to a registered server (also used by the migration and the tests).
PGconn* ConnectServer(const ServerSettings& s);
// The same for a server registered by name, asking for its password when the server wants one.
PGconn* ConnectServer(const QString& name);

class PgResult; // one answer held by a cursor

// One libpq connection of a session to one server; it holds the session's advisory lock,
// so a session is alive exactly while its connection is.
class PgServer : public std::enable_shared_from_this<PgServer> {
public:
    PgServer(Engine& owner, const QString& name, const ServerSettings& s);
    ~PgServer();

    QString Name() const { return ServerName; }
    PGconn* Handle() const { return C; }

    // A statement in PostgreSQL's SQL with $n values bound as text (null for empty text).
    PGresult* Run(const QString& sql, const QVariantList& values = {}, const QString& schema = QString());
    void RunPlain(const QString& sql);
    template <class F> void Atomic(F&& work)
    {
        RunPlain(QStringLiteral("BEGIN"));
        try { work(); } catch (...) { RunPlain(QStringLiteral("ROLLBACK")); throw; }
        RunPlain(QStringLiteral("COMMIT"));
    }
    // Undo tag that the triggers of the following statements write (0: none).
    void SetTxn(int64_t txn);
    void ForgetPrepared();

    // The schema of a directory, made when missing; dirName: the directory's own spelling.
    void EnsureSchema(const QString& schema, const QString& dirName);
    QString TempSchema() const;

    bool IsSessionAlive(const QString& id);
    void ReplayUndo(const QString& session, int64_t txn);
    bool RecoverIfDead(const QString& session);
    void RecoverDeadSessions();

    // Field type of a column of a stored table (PQftable, PQftablecol), Unknown otherwise.
    FieldType ColumnType(unsigned tableOid, int column, int* size, QString* name);
    void ForgetTypes() { Types.clear(); }

    [[noreturn]] void Fail(PGresult* r, const QString& context = QString());

    Engine& Owner;
    QString SessionId;

private:
    QString ServerName;
    PGconn* C = nullptr;
    int64_t SentTxn = 0;
    QString SentSchema;
    QHash<QString, QByteArray> Prepared; // schema + sql -> statement name
    int NextStatement = 1;
    struct ColumnInfo { FieldType Type = FieldType::Unknown; int Size = 0; QString Name; };
    QHash<unsigned, std::vector<ColumnInfo>> Types;
};

// The program's dialect for the server: schemas instead of attached files, $n values, the
// lower-case names that unquoted names fold to, a LIKE that ignores case. outNames gets the
// spelling of the names the statement gives its columns ("AS Name").
QString PgDialect(const QString& translated, QHash<QString, QString>* outNames = nullptr);

// Column and table names on the server are lower case (so that unquoted names find them).
inline QString PgName(const QString& name) { return name.toLower(); }
QString PgIdent(const QString& name);

// Text of one value for a bound parameter, or null.
QByteArray PgValueText(const QVariant& v, bool* isNull);

} // namespace engine
