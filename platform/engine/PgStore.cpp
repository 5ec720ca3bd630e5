// The server storage over libpq: connection, undo, locks and live sessions.
#include "platform/engine/PgStore.h"
#include "platform/engine/PgConnect.h"
#include "platform/engine/PgUndo.h"
#include "platform/engine/PgRewrite.h"
#include "platform/engine/Connection.h"
#include "platform/engine/Engine.h"
#include "platform/engine/SqlDialect.h"
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QLocale>
#include <QMutex>
#include <QSet>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QThread>
#include <QDeadlineTimer>
#include <QLocale>
#include <cerrno>
#include <atomic>
#include <climits>
#include <mutex>
#include <thread>
#include <utility>
#include <arpa/inet.h>
#include <libpq-fe.h>
#ifdef _WIN32
#include <winsock2.h>
#else
#include <poll.h>
#endif

namespace engine {

namespace {

QMutex PgServersMutex;
std::atomic<int> PgSettingsGeneration{0}; // counts SetServer
QHash<QString, ServerSettings>& PgServers()
{
    static QHash<QString, ServerSettings>& servers = *new QHash<QString, ServerSettings>;
    return servers;
}

ServerPasswordPrompt& PgPasswordPrompt()
{
    static ServerPasswordPrompt& prompt = *new ServerPasswordPrompt;
    return prompt;
}



// Engine tables of a server database, in schema _vl (created once, under an advisory lock).
const char* const PgEngineSetupSql =
    "SELECT pg_advisory_xact_lock(734500001);"
    "CREATE SCHEMA IF NOT EXISTS _vl;"
    "CREATE TABLE IF NOT EXISTS _vl.tables(sch text NOT NULL, name text NOT NULL, def text NOT NULL,"
    " password text, PRIMARY KEY(sch, name));"
    "CREATE TABLE IF NOT EXISTS _vl.undo(seq bigserial PRIMARY KEY, session text NOT NULL, txn bigint NOT NULL,"
    " sch text NOT NULL, tbl text NOT NULL, op int NOT NULL, rid bigint, rid2 bigint, data jsonb);"
    "CREATE INDEX IF NOT EXISTS undo_session ON _vl.undo(session, txn);"
    "CREATE INDEX IF NOT EXISTS undo_row ON _vl.undo(sch, tbl, rid);"
    // A statement's rows in one record (rids; _vl.undo_rows_fn), found by the table.
    "ALTER TABLE _vl.undo ADD COLUMN IF NOT EXISTS rids bigint[];"
    "CREATE INDEX IF NOT EXISTS undo_sets ON _vl.undo(sch, tbl, session, txn) WHERE rids IS NOT NULL;"
    "CREATE TABLE IF NOT EXISTS _vl.locks(sch text NOT NULL, tbl text NOT NULL, rid bigint NOT NULL,"
    " session text NOT NULL, PRIMARY KEY(sch, tbl, rid));"
    "CREATE TABLE IF NOT EXISTS _vl.use(id bigserial PRIMARY KEY, sch text NOT NULL, tbl text NOT NULL,"
    " session text NOT NULL, exclusive boolean NOT NULL);"
    // The session schemas ("Temp") of every session, so that a dead one's can be dropped.
    "CREATE TABLE IF NOT EXISTS _vl.schemas(sch text PRIMARY KEY, session text NOT NULL);"
    // The directories with their own spelling (schemas are in lower case).
    "CREATE TABLE IF NOT EXISTS _vl.dirs(sch text PRIMARY KEY, name text NOT NULL);"
    // The table use of sessions taken for ended, kept for a while: a computer whose connection
    // the server ended (a restart) makes it again and comes back within its watch's interval.
    "CREATE TABLE IF NOT EXISTS _vl.gone(session text NOT NULL, sch text NOT NULL, tbl text NOT NULL,"
    " exclusive boolean NOT NULL, at timestamptz NOT NULL);"
    "CREATE INDEX IF NOT EXISTS gone_session ON _vl.gone(session);"
    // The former row is kept as its text (the row type's own form, which gives back every
    // value exactly under the engine's DateStyle ISO) in a JSON string; an earlier build's
    // records hold a JSON object by the columns' names (PgApplyUndo reads both).
    "CREATE OR REPLACE FUNCTION _vl.undo_fn() RETURNS trigger LANGUAGE plpgsql AS $f$"
    " DECLARE t bigint := coalesce(nullif(current_setting('vl.txn', true), ''), '0')::bigint;"
    " BEGIN"
    "  IF t = 0 OR coalesce(current_setting('vl.replay', true), '') = '1' THEN RETURN NULL; END IF;"
    "  IF TG_OP = 'INSERT' THEN"
    "   INSERT INTO _vl.undo(session, txn, sch, tbl, op, rid) VALUES (current_setting('vl.session'), t,"
    "    TG_TABLE_SCHEMA, TG_TABLE_NAME, 1, NEW.rowid);"
    "  ELSIF TG_OP = 'UPDATE' THEN"
    "   INSERT INTO _vl.undo(session, txn, sch, tbl, op, rid, rid2, data) VALUES (current_setting('vl.session'), t,"
    "    TG_TABLE_SCHEMA, TG_TABLE_NAME, 2, OLD.rowid, NEW.rowid, to_jsonb(OLD::text));"
    "  ELSE"
    "   INSERT INTO _vl.undo(session, txn, sch, tbl, op, rid, data) VALUES (current_setting('vl.session'), t,"
    "    TG_TABLE_SCHEMA, TG_TABLE_NAME, 3, OLD.rowid, to_jsonb(OLD::text));"
    "  END IF;"
    "  RETURN NULL;"
    " END $f$;"
    // The same for a whole statement, from its transition tables (n new rows, o old ones), as
    // one record of its rows (rids, with their former rows' texts in order in a JSON array):
    // a record per row cost its index entries and their log, some 4 µs a row. An update pairs
    // its old and new rows by rowid; one that moved a row to another rowid (o holds a rowid n
    // lacks) was written row by row by _vl.undo_fn instead. A row that the transaction
    // inserted, or changed before at this rowid, needs no further record: replayed backwards,
    // that earlier record first deletes whatever the rowid holds then. Those rows are looked
    // for only where the transaction has records of the table (index probes), and then the
    // statement is planned as it runs, for its rows and the records there are.
    "CREATE OR REPLACE FUNCTION _vl.undo_rows_fn() RETURNS trigger LANGUAGE plpgsql SET enable_seqscan = off AS $f$"
    " DECLARE t bigint := coalesce(nullif(current_setting('vl.txn', true), ''), '0')::bigint;"
    "  s text := current_setting('vl.session', true); sc text := TG_TABLE_SCHEMA; tb text := TG_TABLE_NAME;"
    "  vl_op int := CASE TG_OP WHEN 'UPDATE' THEN 2 ELSE 3 END; vl_seen text := '';"
    " BEGIN"
    "  IF t = 0 OR coalesce(current_setting('vl.replay', true), '') = '1' THEN RETURN NULL; END IF;"
    "  IF TG_OP = 'INSERT' THEN"
    "   INSERT INTO _vl.undo(session, txn, sch, tbl, op, rids) SELECT s, t, sc, tb, 1, array_agg(n.rowid) FROM n"
    "    HAVING count(*) > 0;"
    "   RETURN NULL;"
    "  END IF;"
    "  IF TG_OP = 'UPDATE' THEN" // a delete's trigger has no n
    "   IF EXISTS(SELECT rowid FROM o EXCEPT SELECT rowid FROM n) THEN RETURN NULL; END IF;"
    "  END IF;"
    "  IF EXISTS(SELECT 1 FROM _vl.undo u WHERE u.sch = sc AND u.tbl = tb AND u.rid IS NOT NULL AND u.session = s"
    "    AND u.txn = t) THEN"
    "   vl_seen := ' AND NOT EXISTS(SELECT 1 FROM (SELECT u.session, u.txn, u.op, u.rid2 FROM _vl.undo u WHERE u.sch = $3"
    "    AND u.tbl = $4 AND u.rid = o.rowid OFFSET 0) u WHERE u.session = $1 AND u.txn = $2 AND (u.op = 1 OR u.rid2 = o.rowid))';"
    "  END IF;"
    "  IF EXISTS(SELECT 1 FROM _vl.undo u WHERE u.sch = sc AND u.tbl = tb AND u.session = s AND u.txn = t"
    "    AND u.rids IS NOT NULL AND u.op < 3) THEN"
    "   vl_seen := vl_seen || ' AND o.rowid NOT IN (SELECT x FROM _vl.undo u, unnest(u.rids) x WHERE u.sch = $3 AND u.tbl = $4"
    "    AND u.session = $1 AND u.txn = $2 AND u.rids IS NOT NULL AND u.op < 3)';"
    "  END IF;"
    "  IF vl_seen = '' THEN"
    "   INSERT INTO _vl.undo(session, txn, sch, tbl, op, rids, data) SELECT s, t, sc, tb, vl_op, array_agg(o.rowid),"
    "    jsonb_agg(o::text) FROM o HAVING count(*) > 0;"
    "  ELSE"
    "   EXECUTE 'INSERT INTO _vl.undo(session, txn, sch, tbl, op, rids, data) SELECT $1, $2, $3, $4, $5,"
    "    array_agg(o.rowid), jsonb_agg(o::text) FROM o WHERE true' || vl_seen || ' HAVING count(*) > 0' USING s, t, sc, tb, vl_op;"
    "  END IF;"
    "  RETURN NULL;"
    " END $f$;"
    // Marks for the statement's link trigger that a row's link fields or key change (the row
    // trigger's WHEN tells, so an update that changes neither calls nothing per row).
    "CREATE OR REPLACE FUNCTION _vl.link_flag() RETURNS trigger LANGUAGE plpgsql AS $f$"
    " BEGIN"
    "  IF coalesce(current_setting('vl.replay', true), '') <> '1' THEN"
    "   PERFORM set_config('vl.link' || TG_ARGV[0] || TG_RELID, pg_trigger_depth()::text, true);"
    "  END IF;"
    "  RETURN NEW;"
    " END $f$;"
    "CREATE INDEX IF NOT EXISTS locks_session ON _vl.locks(session);"
    "CREATE INDEX IF NOT EXISTS use_session ON _vl.use(session);"
    "CREATE INDEX IF NOT EXISTS schemas_session ON _vl.schemas(session);"
    // The sessions other than "me" that left undo, locks, table use or work schemas behind
    // and whose advisory lock is free (a skip scan of the undo index). PL/pgSQL keeps the
    // query's plan for the session.
    "CREATE OR REPLACE FUNCTION _vl.dead_sessions(me text) RETURNS SETOF text LANGUAGE plpgsql AS $f$"
    " BEGIN"
    "  RETURN QUERY WITH RECURSIVE u(s) AS (SELECT min(session) FROM _vl.undo UNION ALL"
    "   SELECT (SELECT min(session) FROM _vl.undo WHERE session>u.s) FROM u WHERE u.s IS NOT NULL),"
    "   x(s) AS (SELECT s FROM u WHERE s IS NOT NULL UNION SELECT session FROM _vl.locks"
    "   UNION SELECT session FROM _vl.use UNION SELECT session FROM _vl.schemas)"
    "   SELECT x.s FROM x WHERE x.s<>me AND NOT EXISTS(SELECT 1 FROM pg_locks l WHERE l.locktype='advisory'"
    "   AND l.objsubid=1 AND l.granted AND l.classid=((hashtextextended(x.s,0)>>32)&4294967295)::oid"
    "   AND l.objid=(hashtextextended(x.s,0)&4294967295)::oid);"
    " END $f$;"
    // Refuses the statement it is part of while a dead session's work waits to be undone.
    "CREATE OR REPLACE FUNCTION _vl.no_dead_sessions(me text) RETURNS boolean LANGUAGE plpgsql AS $f$"
    " BEGIN"
    "  IF EXISTS(SELECT 1 FROM _vl.dead_sessions(me)) THEN"
    "   RAISE EXCEPTION 'vl:13059:Práce ukončeného programu se musí nejdřív vrátit zpět.';"
    "  END IF;"
    "  RETURN true;"
    " END $f$;";

bool IsLoopbackHost(const QString& host)
{
    if (host.isEmpty() || host.startsWith('/') || host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    // a numeric address: 127.0.0.0/8, ::1 or an IPv4 loopback address mapped into IPv6
    const QByteArray text = host.toLatin1();
    in_addr v4{};
    if (inet_pton(AF_INET, text.constData(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (inet_pton(AF_INET6, text.constData(), &v6) != 1)
        return false;
    if (IN6_IS_ADDR_LOOPBACK(&v6))
        return true;
    return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
}

QString PgMessage(PGconn* c, PGresult* r)
{
    const char* m = r ? PQresultErrorMessage(r) : nullptr;
    if (!m || !*m)
        m = PQerrorMessage(c);
    return QString::fromUtf8(m).trimmed();
}

QString DiagField(PGresult* r, int field)
{
    const char* v = r ? PQresultErrorField(r, field) : nullptr;
    return v ? QString::fromUtf8(v) : QString();
}

// Waits until libpq can hand c's next answer without blocking; false when the time ran out.
bool PgAwait(PGconn* c, const QDeadlineTimer& until)
{
    while (PQisBusy(c)) {
        pollfd p{};
        p.fd = PQsocket(c);
        p.events = POLLIN;
        const qint64 left = until.remainingTime();
        if (left == 0)
            return false;
#ifdef _WIN32
        const int n = WSAPoll(&p, 1, left < 0 ? -1 : int(std::min<qint64>(left, INT_MAX)));
#else
        const int n = ::poll(&p, 1, left < 0 ? -1 : int(std::min<qint64>(left, INT_MAX)));
#endif
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0)
            return false;
        if (n < 0 || PQconsumeInput(c) == 0)
            return true; // the connection broke: the next answer says so
    }
    return true;
}

// The answers of the statement sent on c kept as PQexec keeps them (the last, an error
// before it wins); *late when the server did not answer in time.
PGresult* PgCollect(PGconn* c, const QDeadlineTimer& until, bool* late)
{
    *late = false;
    PgRes keep;
    for (;;) {
        if (!PgAwait(c, until)) {
            *late = true;
            return nullptr;
        }
        PGresult* r = PQgetResult(c);
        if (!r)
            break;
        const ExecStatusType st = PQresultStatus(r);
        if (keep && PQresultStatus(keep.Get()) == PGRES_FATAL_ERROR)
            PQclear(r);
        else
            keep.Reset(r);
        if (st == PGRES_COPY_IN || st == PGRES_COPY_OUT || st == PGRES_COPY_BOTH || PQstatus(c) == CONNECTION_BAD)
            break;
    }
    return keep.Take();
}

QString PgSeconds(int ms) { return QLocale(QLocale::Czech).toString(ms / 1000.0, 'g', 3); }

} // namespace

void PgRes::Reset(PGresult* r)
{
    if (R)
        PQclear(R);
    R = r;
}

bool PgRes::Ok() const
{
    const ExecStatusType st = PQresultStatus(R);
    return R && (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK);
}

int PgRes::Rows() const { return R ? PQntuples(R) : 0; }

QString PgRes::Text(int row, int col) const { return QString::fromUtf8(PQgetvalue(R, row, col)); }

int64_t PgRes::Int(int row, int col) const { return strtoll(PQgetvalue(R, row, col), nullptr, 10); }

bool PgRes::Null(int row, int col) const { return PQgetisnull(R, row, col); }

int64_t PgRes::Changed() const
{
    const char* n = R ? PQcmdTuples(R) : nullptr;
    return n && *n ? strtoll(n, nullptr, 10) : 0;
}

void SetServer(const QString& name, const ServerSettings& settings)
{
    QMutexLocker l(&PgServersMutex);
    PgServers().insert(name.toLower(), settings);
    ++PgSettingsGeneration;
}

bool HasServer(const QString& name)
{
    QMutexLocker l(&PgServersMutex);
    return PgServers().contains(name.toLower());
}

ServerSettings ServerSettingsOf(const QString& name)
{
    QMutexLocker l(&PgServersMutex);
    return PgServers().value(name.toLower());
}

void RemoveServer(const QString& name)
{
    QMutexLocker l(&PgServersMutex);
    PgServers().remove(name.toLower());
}

QString ServerPath(const QString& server, const QString& dir) { return QStringLiteral("pg:%1/%2").arg(server, dir); }

bool IsServerPath(const QString& path) { return path.startsWith(QLatin1String("pg:")); }

QString DefaultSslMode(const QString& host) { return IsLoopbackHost(host) ? QStringLiteral("prefer") : QStringLiteral("require"); }

// Connects; nullptr when refused (how, in *why).
static PGconn* PgTryConnect(const ServerSettings& s, PgConnectOutcome* why);

// A server that took the connection but did not answer within its limit (a stopped server).
[[noreturn]] static void FailConnectLate(const ServerSettings& s, const QString& why)
{
    const QString host = s.Host.isEmpty() ? QStringLiteral("localhost") : s.Host;
    EEngineError e(Code::DatabaseMissing, QStringLiteral("K databázovému serveru %1 se nelze připojit: server neodpovídá ani po %2 s.")
                                              .arg(host, PgSeconds(s.ConnectMs)));
    e.Add(Code::General, why);
    throw e;
}

// A server reached that did not answer within the limit.
static bool PgWasLate(const PgConnectOutcome& why) { return why.TimedOut && why.Reached; }

void SetServerPasswordPrompt(ServerPasswordPrompt prompt) { PgPasswordPrompt() = std::move(prompt); }

// The reason a connection was refused, in the user's words; libpq's and the server's own
// text follows in the error's second entry.
[[noreturn]] static void FailConnect(const ServerSettings& s, const PgConnectOutcome& why)
{
    const QString host = s.Host.isEmpty() ? QStringLiteral("localhost") : s.Host;
    EEngineError e(Code::DatabaseMissing, QStringLiteral("K databázovému serveru %1 se nelze připojit: %2")
                                              .arg(host, PgConnectReason(why, s.User, s.DatabaseName)));
    e.Add(Code::General, why.Text);
    throw e;
}

PGconn* ConnectServer(const ServerSettings& s)
{
    PgConnectOutcome why;
    if (PGconn* c = PgTryConnect(s, &why))
        return c;
    if (PgWasLate(why))
        FailConnectLate(s, why.Text);
    FailConnect(s, why);
}

bool CreateServerDatabase(const ServerSettings& s)
{
    ServerSettings admin = s;
    admin.DatabaseName = QStringLiteral("postgres");
    PGconn* c = ConnectServer(admin);
    const QByteArray name = s.DatabaseName.toUtf8();
    const char* v[1] = {name.constData()};
    PgRes r(PQexecParams(c, "SELECT 1 FROM pg_database WHERE datname=$1", 1, nullptr, v, nullptr, nullptr, 0));
    const bool exists = r.Ok() && r.Rows() > 0;
    if (exists) {
        PQfinish(c);
        return false;
    }
    // Text is compared by the columns' own collation: the database needs no locale of its own.
    const QByteArray sql = (QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8'").arg(QuoteIdent(s.DatabaseName))).toUtf8();
    r.Reset(PQexec(c, sql.constData()));
    const bool ok = r.Ok();
    const QString state = DiagField(r.Get(), PG_DIAG_SQLSTATE);
    const QString why = PgMessage(c, r.Get());
    r.Reset();
    PQfinish(c);
    if (ok)
        return true;
    EEngineError e(Code::DatabaseMissing,
                   state == QLatin1String("42501")
                       ? QStringLiteral("Databáze %1 na serveru neexistuje a uživatel %2 nemá právo ji vytvořit.").arg(s.DatabaseName, s.User)
                       : QStringLiteral("Databázi %1 na serveru nelze vytvořit.").arg(s.DatabaseName));
    e.Add(Code::General, why);
    throw e;
}

PGconn* ConnectServer(const QString& name)
{
    ServerSettings s = ServerSettingsOf(name);
    PgConnectOutcome why;
    if (PGconn* c = PgTryConnect(s, &why))
        return c;
    QString password;
    if (why.NeedsPassword && PgPasswordPrompt() && PgPasswordPrompt()(name, s, password) && !password.isEmpty()) {
        s.Password = password;
        if (PGconn* c = PgTryConnect(s, &why)) {
            QMutexLocker l(&PgServersMutex);
            PgServers()[name.toLower()].Password = password;
            return c;
        }
    }
    if (PgWasLate(why))
        FailConnectLate(s, why.Text);
    FailConnect(s, why);
}

static PGconn* PgTryConnect(const ServerSettings& s, PgConnectOutcome* why)
{
    const QByteArray host = s.Host.toUtf8(), port = QByteArray::number(s.Port), db = s.DatabaseName.toUtf8(),
                     user = s.User.toUtf8(), pass = s.Password.toUtf8(),
                     ssl = (s.SslMode.isEmpty() ? DefaultSslMode(s.Host) : s.SslMode).toUtf8();
    std::vector<const char*> keys, values;
    const auto add = [&](const char* k, const QByteArray& v) {
        if (!v.isEmpty()) {
            keys.push_back(k);
            values.push_back(v.constData());
        }
    };
    add("host", host);
    add("port", port);
    add("dbname", db);
    add("user", user);
    add("password", pass);
    add("sslmode", ssl);
    add("application_name", QByteArrayLiteral("Volarion"));
    add("options", QByteArrayLiteral("-c DateStyle=ISO -c client_min_messages=warning"));
    add("client_encoding", QByteArrayLiteral("UTF8"));
    // A network that drops the connection unseen is noticed within about a minute.
    add("keepalives", QByteArrayLiteral("1"));
    add("keepalives_idle", QByteArrayLiteral("30"));
    add("keepalives_interval", QByteArrayLiteral("10"));
    add("keepalives_count", QByteArrayLiteral("3"));
    keys.push_back(nullptr);
    values.push_back(nullptr);
    // Connected step by step within the limit, so that a server that takes the connection and
    // never answers is given up.
    return PgConnectWatched(keys.data(), values.data(), why, s.ConnectMs);
}

QString PgIdent(const QString& name) { return QuoteIdent(PgName(name)); }

QByteArray PgValueText(const QVariant& v, bool* isNull)
{
    *isNull = false;
    if (!v.isValid() || v.isNull()) {
        *isNull = true;
        return {};
    }
    switch (v.typeId()) {
    case QMetaType::Bool: return v.toBool() ? QByteArrayLiteral("T") : QByteArrayLiteral("F");
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Long: case QMetaType::ULong:
    case QMetaType::Char: case QMetaType::SChar: case QMetaType::UChar:
        return QByteArray::number(v.toLongLong());
    case QMetaType::Double: case QMetaType::Float: // the shortest text that reads back as the same double
        return QByteArray::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        if (b.isEmpty()) {
            *isNull = true;
            return {};
        }
        return "\\x" + b.toHex();
    }
    case QMetaType::QDate: return DateText(v.toDate()).toUtf8();
    case QMetaType::QTime: return TimeText(v.toTime()).toUtf8();
    case QMetaType::QDateTime: return DateTimeText(v.toDateTime()).toUtf8();
    default: {
        const QString t = v.toString();
        if (t.isEmpty())
            *isNull = true;
        return t.toUtf8();
    }
    }
}

// The engine's setup as a connection runs it: only where _vl does not carry the mark of this
// build's setup (a database made or last set up by another build), else one look at the
// mark. The setup replaces every function of _vl, which each connection would otherwise
// write into the catalogue anew.
static const QByteArray& PgSetupSql()
{
    static const QByteArray sql = [] {
        const QByteArray setup = QByteArray(PgEngineSetupSql) + PgStandInSql;
        const QByteArray mark = "vl " + QCryptographicHash::hash(setup, QCryptographicHash::Sha256).toHex();
        return "DO $vl_setup$ BEGIN PERFORM pg_advisory_xact_lock(734500001);"
               " IF coalesce(obj_description(to_regnamespace('_vl'), 'pg_namespace'), '') <> '" + mark + "' THEN"
               " EXECUTE $vl_setup_sql$" + setup + "$vl_setup_sql$;"
               " COMMENT ON SCHEMA _vl IS '" + mark + "';"
               " END IF; END $vl_setup$";
    }();
    return sql;
}

// ---------------------------------------------------------------- PgServer

PgServer::PgServer(Engine& owner, const QString& name, const ServerSettings& s)
    : Owner(owner), ServerName(name), Limits(s), LimitsGeneration(PgSettingsGeneration.load())
{
    SessionId = owner.GetSession().Id();
    C = ConnectServer(name);
    try {
        Atomic([&] {
            PgRes r(Exec(PgSetupSql().constData()));
            if (!r.Ok())
                Fail(std::move(r));
        });
        TakeSessionLock();
        RecoverDeadSessions();
    } catch (...) {
        PQfinish(C);
        C = nullptr;
        throw;
    }
}

void PgServer::TakeSessionLock()
{
    // The session is alive while this connection holds its advisory lock. The one value of
    // 256 KB is freed by the server's allocator as a mapping of its own, which raises glibc's
    // trim threshold in the backend: the buffers of every index scan (tens of KB, as in the
    // dead-session probes) then no longer grow and shrink its heap by two brk calls apiece.
    Run(QStringLiteral("SELECT pg_advisory_lock(hashtextextended($1, 0)),"
                       " set_config('vl.session', $1, false), set_config('search_path', '_vl', false),"
                       " length(repeat(' ', 262144))"),
        {SessionId}, SentSchema);
    SentSchema.clear();
}

namespace {
thread_local int LongWorkDepth = 0;
// The long work's limit ran out: the work ends without the server, once.
thread_local bool LongWorkGivenUp = false;
} // namespace

LongServerWork::LongServerWork() { ++LongWorkDepth; }
LongServerWork::~LongServerWork()
{
    if (--LongWorkDepth == 0)
        LongWorkGivenUp = false;
}

const ServerSettings& PgServer::Settings() const
{
    // the settings registered last, for an engine already connected too
    if (const int generation = PgSettingsGeneration.load(); generation != LimitsGeneration) {
        Limits = ServerSettingsOf(ServerName);
        LimitsGeneration = generation;
    }
    return Limits;
}

int PgServer::AnswerLimitMs() const { return std::max(LongWorkDepth > 0 ? Settings().LongAnswerMs : Settings().AnswerMs, 1); }

[[noreturn]] static void FailNoAnswer(int limit)
{
    throw EEngineError(Code::DatabaseMissing,
                       QStringLiteral("Databázový server neodpovídá ani po %1 s, spojení s ním bylo ukončeno. Při další akci"
                                      " se program připojí znovu.").arg(PgSeconds(limit)));
}

void PgServer::GiveUp()
{
    const int limit = AnswerLimitMs();
    LongWorkGivenUp = LongWorkDepth > 0;
    EndOpenWrite(); // its server transaction goes with the connection
    WatchSent = false;
    PQfinish(C);
    C = nullptr;
    Lost = true;
    qWarning("engine: server %s gave no answer within %d ms, connection dropped", qPrintable(ServerName), limit);
    FailNoAnswer(limit);
}

PGresult* PgServer::Answer()
{
    bool late = false;
    PGresult* r = PgCollect(C, QDeadlineTimer(AnswerLimitMs()), &late);
    if (late)
        GiveUp();
    return r;
}

PGresult* PgServer::NextAnswer()
{
    if (!PgAwait(C, QDeadlineTimer(AnswerLimitMs())))
        GiveUp();
    return PQgetResult(C);
}

void PgServer::BeforeSend()
{
    if (!Gathered.isEmpty())
        SendPlain(); // what was gathered goes first
    FinishWatch();
}

PGresult* PgServer::Exec(const char* sql)
{
    BeforeSend();
    return C && PQsendQuery(C, sql) == 1 ? Answer() : nullptr;
}

PGresult* PgServer::ExecParams(const char* sql, int n, const char* const* values)
{
    BeforeSend();
    return C && PQsendQueryParams(C, sql, n, nullptr, values, nullptr, nullptr, 0) == 1 ? Answer() : nullptr;
}

PGresult* PgServer::ExecPrepared(const QByteArray& name, int n, const char* const* values)
{
    BeforeSend();
    return C && PQsendQueryPrepared(C, name.constData(), n, values, nullptr, nullptr, 0) == 1 ? Answer() : nullptr;
}

PGresult* PgServer::Prepare(const QByteArray& name, const QByteArray& sql, int n, const unsigned* types)
{
    BeforeSend();
    return C && PQsendPrepare(C, name.constData(), sql.constData(), n, types) == 1 ? Answer() : nullptr;
}

bool PgServer::IsBroken() const { return !C || Lost || PQstatus(C) != CONNECTION_OK; }

void PgServer::EnsureConnected()
{
    if (!IsBroken())
        return;
    if (LongWorkGivenUp) // the rest of the long work goes without the server
        FailNoAnswer(AnswerLimitMs());
    TakeConnection(ConnectServer(ServerName));
}

void PgServer::TakeConnection(PGconn* fresh)
{
    if (C)
        PQfinish(C);
    C = fresh;
    Lost = false;
    EndOpenWrite(); // gone with the old connection
    Prepared.clear();
    Types.clear();
    Described.clear();
    SentTxn = -1;
    SentSchema.clear();
    ++ConnectionEpoch;
    TakeSessionLock();
    ReplayUndo(SessionId, 0, true);
    // Before anything else: others see the session at work again.
    Owner.RegisterAgain(*this);
    Run(QStringLiteral("DELETE FROM _vl.gone WHERE session=$1"), {SessionId}, SentSchema);
}

struct PgServer::PendingConnect {
    std::mutex M;
    PGconn* Conn = nullptr;
    bool Done = false;
    bool Abandoned = false; // the session went meanwhile: the connection is closed unused
};

void PgServer::StartReconnectAside()
{
    auto pending = std::make_shared<PendingConnect>();
    std::thread([pending, s = ServerSettingsOf(ServerName), id = SessionId.toUtf8()] {
        PgConnectOutcome why; // a refusal is the next statement's to tell
        PGconn* c = PgTryConnect(s, &why);
        if (c) {
            // the session's lock free: an old backend that still holds it (stopped, not yet
            // ended) would keep the window waiting when the connection is taken in
            const char* v[1] = {id.constData()};
            const PgRes got(PQexecParams(c, "SELECT pg_try_advisory_lock(hashtextextended($1, 0))", 1, nullptr, v, nullptr,
                                         nullptr, 0));
            if (!got.Ok() || got.Rows() != 1 || got.Text(0, 0) != QLatin1String("t")) {
                PQfinish(c);
                c = nullptr;
            }
        }
        const std::lock_guard<std::mutex> l(pending->M);
        if (pending->Abandoned) {
            if (c)
                PQfinish(c);
            return;
        }
        pending->Conn = c;
        pending->Done = true;
    }).detach();
    Reconnecting = std::move(pending);
}

void PgServer::TakeReconnected()
{
    PGconn* fresh = nullptr;
    {
        const std::lock_guard<std::mutex> l(Reconnecting->M);
        if (!Reconnecting->Done)
            return;
        fresh = Reconnecting->Conn;
    }
    Reconnecting.reset();
    if (!fresh)
        return; // the server is still away: tried again at the next look
    if (!IsBroken() || InAtomic > 0 || OpenTxn) { // a statement connected meanwhile
        PQfinish(fresh);
        return;
    }
    try {
        TakeConnection(fresh);
    } catch (...) { // the next statement connects again and tells why it cannot
    }
}

qlonglong PgServer::ComebackMs() const { return qlonglong(std::max(Settings().WatchMs, 1)) * 2 + std::max(Settings().ConnectMs, 1); }

QString PgServer::WithinComebackSql(int n)
{
    return QStringLiteral("at>clock_timestamp()-make_interval(secs => $%1::bigint/1000.0)").arg(n);
}

bool PgServer::OthersMayComeBack(const QString& schema, const QString& table, bool exclusive)
{
    return Run(QStringLiteral("SELECT 1 FROM _vl.gone WHERE session<>$1 AND %1 AND ($3::text IS NULL OR (sch=$3 AND tbl=$4"
                              " AND ($5::boolean OR exclusive))) LIMIT 1").arg(WithinComebackSql(2)),
               {SessionId, ComebackMs(), schema.isEmpty() ? QVariant() : QVariant(schema), table,
                exclusive ? QStringLiteral("true") : QStringLiteral("false")},
               SentSchema)
               .Rows()
        > 0;
}

PgServer::~PgServer()
{
    if (Reconnecting) {
        const std::lock_guard<std::mutex> l(Reconnecting->M);
        Reconnecting->Abandoned = true;
        if (Reconnecting->Conn)
            PQfinish(Reconnecting->Conn);
        Reconnecting->Conn = nullptr;
    }
    try {
        EndSession();
    } catch (...) { // a server that does not answer: the next session cleans up
    }
    if (C)
        PQfinish(C);
}

void PgServer::EndSession()
{
    if (OpenTxn && C) // the uncommitted document goes, the clean-up below runs on its own
        PgRes(Exec("ROLLBACK"));
    EndOpenWrite();
    if (!C)
        return;
    // The session's own work tables go with it, and all it noted of itself: its table use,
    // its locks, its work schemas with their tables' layouts.
    const QByteArray id = SessionId.toUtf8();
    const char* idv[1] = {id.constData()};
    QStringList schemas;
    {
        const PgRes r(ExecParams("SELECT sch FROM _vl.schemas WHERE session=$1", 1, idv));
        if (r.Ok())
            for (int i = 0; i < r.Rows(); ++i)
                schemas << r.Text(i, 0);
    }
    for (const QString& sch : std::as_const(schemas)) {
        const QByteArray sql = QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(QuoteIdent(sch)).toUtf8();
        PgRes(Exec(sql.constData()));
    }
    PgRes(ExecParams("WITH s AS (DELETE FROM _vl.schemas WHERE session=$1 RETURNING sch),"
                          " t AS (DELETE FROM _vl.tables WHERE sch IN (SELECT sch FROM s)),"
                          " d AS (DELETE FROM _vl.dirs WHERE sch IN (SELECT sch FROM s)),"
                          " u AS (DELETE FROM _vl.use WHERE session=$1)"
                          " , g AS (DELETE FROM _vl.gone WHERE session=$1)"
                          " DELETE FROM _vl.locks WHERE session=$1",
                       1, idv));
}

namespace {

// This thread's connection with an open write (at most one), and whether a call at the
// event loop's next turn is posted to flush it.
thread_local PgServer* OpenWriter = nullptr;
thread_local bool TurnPosted = false;

void FlushOpenWrites()
{
    if (OpenWriter)
        OpenWriter->FlushOpenWrite();
}

// The texts of a statement's values for libpq (null pointers for nulls).
struct PgValues {
    std::vector<QByteArray> Texts;
    std::vector<const char*> Ptrs;
    explicit PgValues(const QVariantList& values) : Texts(size_t(values.size())), Ptrs(size_t(values.size()))
    {
        for (int i = 0; i < values.size(); ++i) {
            bool null = false;
            Texts[size_t(i)] = PgValueText(values[i], &null);
            Ptrs[size_t(i)] = null ? nullptr : Texts[size_t(i)].constData();
        }
    }
    int Count() const { return int(Ptrs.size()); }
};

} // namespace

namespace {
// The look of the watch: sessions other than $1 that left work and whose connection is gone.
QString WatchSql() { return QStringLiteral("SELECT s FROM _vl.dead_sessions($1) s WHERE NOT (%1)").arg(PgServer::NoWorkOfOthersSql(1, false)); }
} // namespace

void PgServer::WatchTick()
{
    if (Reconnecting) {
        TakeReconnected();
        return;
    }
    if (WatchSent) {
        if (IsBroken()) {
            WatchSent = false;
            return;
        }
        if (PQconsumeInput(C) == 0 || !PQisBusy(C))
            FinishWatch();
        return;
    }
    if (!WatchDue.hasExpired() || InAtomic > 0 || OpenWriter || LongWorkGivenUp)
        return;
    if (IsBroken()) { // ended by the server (a restart): made again without waiting for it
        WatchDue.setRemainingTime(std::max(Settings().WatchMs, 1));
        if (MayOpenWrite())
            StartReconnectAside();
        return;
    }
    if (PQtransactionStatus(C) != PQTRANS_IDLE || PQpipelineStatus(C) != PQ_PIPELINE_OFF)
        return;
    const QByteArray sql = WatchSql().toUtf8(), id = SessionId.toUtf8();
    const char* v[1] = {id.constData()};
    WatchDue.setRemainingTime(std::max(Settings().WatchMs, 1));
    WatchSent = PQsendQueryParams(C, sql.constData(), 1, nullptr, v, nullptr, nullptr, 0) == 1;
}

void PgServer::FinishWatch()
{
    if (!WatchSent)
        return;
    WatchSent = false;
    PgRes r(Answer());
    if (!r.Ok())
        return; // a failure is the next statement's to report
    QStringList dead;
    for (int i = 0; i < r.Rows(); ++i)
        dead << r.Text(i, 0);
    r.Reset();
    for (const QString& s : std::as_const(dead)) {
        try {
            RecoverIfDead(s);
        } catch (const EEngineError& e) {
            if (!e.HasCode(Code::UndoKeptAside))
                throw;
            KeptAside << e.Errors();
        }
    }
}

void PgServer::UseSchema(const QString& schema)
{
    if (schema == SentSchema)
        return;
    const QByteArray path = (schema.isEmpty() ? QStringLiteral("_vl") : QuoteIdent(schema) + QStringLiteral(", _vl")).toUtf8();
    const char* v[1] = {path.constData()};
    PgRes r(ExecParams("SELECT set_config('search_path', $1, false)", 1, v));
    if (!r.Ok())
        Fail(std::move(r));
    SentSchema = schema;
}

QByteArray PgServer::PreparedName(const QString& key, const QString& sql, int values)
{
    auto it = Prepared.constFind(key);
    if (it != Prepared.constEnd())
        return it.value();
    const QByteArray name = "vl" + QByteArray::number(NextStatement++);
    const QByteArray u = sql.toUtf8();
    PgRes p(Prepare(name, u, 0, nullptr));
    if (!p.Ok() && DiagField(p.Get(), PG_DIAG_SQLSTATE) == QLatin1String("42P18") && PQtransactionStatus(C) == PQTRANS_IDLE) {
        // A value whose type nothing tells ("SELECT :X"): every value is then text.
        const std::vector<Oid> text(size_t(values), Oid(25));
        p.Reset(Prepare(name, u, values, text.data()));
    }
    if (!p.Ok())
        Fail(std::move(p), sql);
    Prepared.insert(key, name);
    return name;
}

PgRes PgServer::Run(const QString& sql, const QVariantList& values, const QString& schema)
{
    if (OpenWriter && OpenWriter != this)
        OpenWriter->FlushOpenWrite();
    if (InAtomic == 0 && IsBroken())
        EnsureConnected();
    if (InAtomic == 0 && !KeptAside.isEmpty())
        throw EEngineError(std::exchange(KeptAside, {}));
    const PgValues v(values);
    const QString key = schema + '\n' + sql;
    PgRes ahead; // the statement's answer, sent with the open write's commit
    if (OpenTxn) {
        // Only a statement prepared already goes along: a refused PREPARE would end the
        // open server transaction.
        const auto it = Prepared.constFind(key);
        if (schema == SentSchema && it != Prepared.constEnd())
            ahead = FlushWith(it.value(), v.Count(), v.Ptrs.data());
        else
            FlushOpenWrite();
    }
    UseSchema(schema);
    for (int attempt = 0; attempt < 2; ++attempt) {
        const QByteArray name = PreparedName(key, sql, v.Count());
        PgRes r = ahead ? std::move(ahead)
                           : PgRes(ExecPrepared(name, v.Count(), v.Ptrs.data()));
        if (r.Ok())
            return r;
        // A table changed by another session: the statement is prepared again once.
        if (attempt == 0 && DiagField(r.Get(), PG_DIAG_SQLSTATE) == QLatin1String("0A000")
            && PQtransactionStatus(C) == PQTRANS_IDLE) {
            r.Reset();
            const QByteArray dealloc = "DEALLOCATE " + name;
            PgRes(Exec(dealloc.constData()));
            Prepared.remove(key);
            continue;
        }
        Fail(std::move(r), sql);
    }
    Fail(PgRes(), sql);
}

bool PgServer::MayOpenWrite()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && app->thread() == QThread::currentThread();
}

std::vector<PgRes> PgServer::PipelineAnswers(int n)
{
    std::vector<PgRes> out;
    out.resize(size_t(n));
    for (int i = 0; i < n && PQstatus(C) == CONNECTION_OK; ++i) {
        PgRes r(NextAnswer());
        if (!r)
            break;
        if (PQresultStatus(r.Get()) == PGRES_PIPELINE_ABORTED)
            r.Reset();
        out[size_t(i)] = std::move(r);
        while (PgRes end{NextAnswer()}) // each statement's answers end with a null
            ;
    }
    if (PQstatus(C) == CONNECTION_OK)
        PgRes sync(NextAnswer()); // the sync point
    if (PQexitPipelineMode(C) != 1)
        Lost = true; // answers left over: the connection is not used again
    return out;
}

PgRes PgServer::RunOpening(const QString& sql, const QVariantList& values, const QString& schema)
{
    FlushOpenWrites();
    UseSchema(schema);
    const PgValues v(values);
    const QByteArray name = PreparedName(schema + '\n' + sql, sql, v.Count());
    const QByteArray begin = PreparedName(QStringLiteral("\nBEGIN"), QStringLiteral("BEGIN"), 0);
    FinishWatch();
    if (PQenterPipelineMode(C) != 1 || PQsendQueryPrepared(C, begin.constData(), 0, nullptr, nullptr, nullptr, 0) != 1
        || PQsendQueryPrepared(C, name.constData(), v.Count(), v.Ptrs.data(), nullptr, nullptr, 0) != 1
        || PQpipelineSync(C) != 1) {
        PQexitPipelineMode(C);
        Fail(PgRes(), sql);
    }
    std::vector<PgRes> a = PipelineAnswers(2);
    if (a[0] && PQresultStatus(a[0].Get()) == PGRES_COMMAND_OK && a[1] && PQresultStatus(a[1].Get()) == PGRES_TUPLES_OK)
        return std::move(a[1]);
    if (IsBroken() || !a[1])
        Fail(std::move(a[1]), sql);
    a[1].Reset();
    EndOpenTransaction("ROLLBACK");
    return PgRes();
}

void PgServer::KeepOpenWrite(int64_t txn, const QString& schema, const QString& table, int64_t row)
{
    OpenTxn = txn;
    OpenSchema = schema;
    OpenTable = table;
    OpenRow = row;
    OpenWriter = this;
    if (!TurnPosted) {
        TurnPosted = true;
        QMetaObject::invokeMethod(QCoreApplication::instance(), [] {
            TurnPosted = false;
            try {
                FlushOpenWrites();
            } catch (const EEngineError&) {
                // a server given up: the transaction's commit refuses, its connection being new
            }
        }, Qt::QueuedConnection);
    }
}

void PgServer::EndOpenWrite()
{
    OpenTxn = 0;
    if (OpenWriter == this)
        OpenWriter = nullptr;
}

void PgServer::EndOpenTransaction(const char* sql)
{
    EndOpenWrite();
    if (IsBroken() && sql[0] == 'R') // the server let it go with the connection
        return;
    PgRes r(Exec(sql));
    if (PQresultStatus(r.Get()) != PGRES_COMMAND_OK)
        Fail(std::move(r), QString::fromLatin1(sql));
}

void PgServer::CommitOpenWrite() { EndOpenTransaction("COMMIT"); }

void PgServer::RollbackOpenWrite() { EndOpenTransaction("ROLLBACK"); }

void PgServer::FlushOpenWrite() { FlushWith(QByteArray(), 0, nullptr); }

PgRes PgServer::FlushWith(const QByteArray& statement, int n, const char* const* values)
{
    if (!OpenTxn)
        return PgRes();
    const int64_t txn = OpenTxn;
    EndOpenWrite();
    const QByteArray txnText = QByteArray::number(qlonglong(txn)), row = QByteArray::number(qlonglong(OpenRow));
    const QByteArray session = SessionId.toUtf8(), sch = OpenSchema.toUtf8(), tbl = OpenTable.toUtf8();
    const char* v[5] = {session.constData(), txnText.constData(), sch.constData(), tbl.constData(), row.constData()};
    const int count = statement.isEmpty() ? 2 : 3;
    QString why;
    PgRes answer;
    FinishWatch();
    if (PQenterPipelineMode(C) == 1
        && PQsendQueryParams(C, "INSERT INTO _vl.undo(session, txn, sch, tbl, op, rid) VALUES($1, $2, $3, $4, 1, $5)",
                             5, nullptr, v, nullptr, nullptr, 0) == 1
        && PQsendQueryParams(C, "COMMIT", 0, nullptr, nullptr, nullptr, nullptr, 0) == 1
        && (count == 2 || PQsendQueryPrepared(C, statement.constData(), n, values, nullptr, nullptr, 0) == 1)
        && PQpipelineSync(C) == 1) {
        std::vector<PgRes> a = PipelineAnswers(count);
        if (!a[1] || PQresultStatus(a[1].Get()) != PGRES_COMMAND_OK)
            why = PgMessage(C, (a[0] && PQresultStatus(a[0].Get()) != PGRES_COMMAND_OK ? a[0] : a[1]).Get());
        if (count == 3)
            answer = std::move(a[2]);
    } else {
        PQexitPipelineMode(C);
        why = PgMessage(C, nullptr);
    }
    if (why.isEmpty())
        return answer;
    answer.Reset(); // skipped after the refusal: sent again by the caller
    LostWrites.insert(txn, why);
    if (PQstatus(C) != CONNECTION_OK)
        Lost = true;
    else if (PQtransactionStatus(C) != PQTRANS_IDLE)
        PgRes(Exec("ROLLBACK"));
    qWarning("engine: a write of transaction %lld could not be committed on the server", static_cast<long long>(txn));
    return PgRes();
}

QString PgServer::TakeLostWrite(int64_t txn) { return LostWrites.take(txn); }

void PgServer::RunPlain(const QString& sql)
{
    FlushOpenWrites();
    const bool ends = sql == QLatin1String("COMMIT") || sql == QLatin1String("ROLLBACK") || sql == QLatin1String("BEGIN");
    if (Gathering && !ends) {
        Gathered << sql;
        if (Gathered.size() >= 256)
            SendPlain();
        return;
    }
    if (ends)
        Gathering = false;
    if (sql == QLatin1String("ROLLBACK")) { // the settings made in the transaction go with it
        Gathered.clear();
        SentSchema = QStringLiteral("\n");
        SentTxn = -1;
    }
    if (IsBroken()) {
        if (sql == QLatin1String("ROLLBACK")) // the server let the transaction go with the connection
            return;
        if (sql == QLatin1String("BEGIN"))
            EnsureConnected();
    }
    const QByteArray u = sql.toUtf8();
    PgRes r(Exec(u.constData()));
    if (!r.Ok())
        Fail(std::move(r), sql);
}

void PgServer::SendPlain()
{
    if (Gathered.isEmpty())
        return;
    const QString sql = std::exchange(Gathered, {}).join(QStringLiteral(";\n"));
    const QByteArray u = sql.toUtf8();
    PgRes r(Exec(u.constData())); // one simple query: the statements run in order, the first error stops them
    if (!r.Ok())
        Fail(std::move(r), sql);
}

PgRes PgServer::Describe(const QString& sql, int values, const QString& schema)
{
    FlushOpenWrites();
    if (InAtomic == 0 && IsBroken())
        EnsureConnected();
    UseSchema(schema);
    const QByteArray u = sql.toUtf8();
    PgRes p(Prepare(QByteArray(), u, 0, nullptr));
    if (!p.Ok() && DiagField(p.Get(), PG_DIAG_SQLSTATE) == QLatin1String("42P18") && PQtransactionStatus(C) == PQTRANS_IDLE) {
        const std::vector<Oid> text(size_t(values), Oid(25)); // as PreparedName: untyped values are text
        p.Reset(Prepare(QByteArray(), u, values, text.data()));
    }
    if (!p.Ok())
        Fail(std::move(p), sql);
    FinishWatch();
    PgRes d(C && PQsendDescribePrepared(C, "") == 1 ? Answer() : nullptr);
    if (!d.Ok())
        Fail(std::move(d), sql);
    return d;
}

int64_t PgServer::CopyIn(const QString& sql, const std::function<bool(QByteArray& line)>& nextRow)
{
    FlushOpenWrites();
    const QByteArray u = sql.toUtf8();
    {
        PgRes r(Exec(u.constData()));
        if (PQresultStatus(r.Get()) != PGRES_COPY_IN)
            Fail(std::move(r), sql);
    }
    const auto finish = [this, &sql](const char* abort) {
        PQputCopyEnd(C, abort);
        PgRes last;
        while (PGresult* x = NextAnswer())
            last.Reset(x);
        if (!abort && PQresultStatus(last.Get()) != PGRES_COMMAND_OK)
            Fail(std::move(last), sql);
    };
    int64_t lines = 0;
    QByteArray buffer;
    buffer.reserve(1 << 17);
    try {
        const auto send = [&] {
            if (!buffer.isEmpty() && PQputCopyData(C, buffer.constData(), int(buffer.size())) != 1)
                Fail(PgRes(), sql);
            buffer.clear();
        };
        while (nextRow(buffer)) {
            ++lines;
            if (buffer.size() >= (1 << 16))
                send();
        }
        send();
    } catch (...) {
        finish("vl: copy abandoned");
        throw;
    }
    finish(nullptr);
    return lines;
}

void PgServer::SetTxn(int64_t txn)
{
    if (txn == SentTxn)
        return;
    Run(QStringLiteral("SELECT set_config('vl.txn', $1, false)"), {QString::number(txn)}, SentSchema);
    SentTxn = txn;
}

void PgServer::ForgetPrepared()
{
    if (!Prepared.isEmpty())
        PgRes(Exec("DEALLOCATE ALL"));
    Prepared.clear();
    Types.clear();
    Described.clear();
}

void PgServer::ForgetPreparedShadowedBy(const QStringList& tables)
{
    // the relations of _vl that a statement may name without its schema (PgEngineSetupSql)
    static const QStringList engine = {QStringLiteral("tables"), QStringLiteral("undo"), QStringLiteral("locks"),
                                       QStringLiteral("use"), QStringLiteral("schemas"), QStringLiteral("dirs"),
                                       QStringLiteral("gone"), QStringLiteral("undo_seq_seq"), QStringLiteral("use_id_seq")};
    for (const QString& t : tables)
        if (engine.contains(PgName(t)))
            return ForgetPrepared();
}

void PgServer::EnsureSchema(const QString& schema, const QString& dirName)
{
    if (Run(QStringLiteral("SELECT 1 FROM pg_namespace WHERE nspname=$1"), {schema}).Rows() > 0)
        return;
    Atomic([&] {
        RunPlain(QStringLiteral("CREATE SCHEMA IF NOT EXISTS %1").arg(QuoteIdent(schema)));
        if (!dirName.isEmpty())
            Run(QStringLiteral("INSERT INTO _vl.dirs(sch, name) VALUES($1, $2) ON CONFLICT DO NOTHING"),
                {schema, dirName}, SentSchema);
    });
}

QStringList ServerDirectories(const QString& server)
{
    PGconn* c = ConnectServer(server);
    QStringList out;
    // Work and staging schemas ("_vl_...") are never directories.
    {
        bool late = false;
        const PgRes r(PQsendQuery(c, "SELECT d.name FROM _vl.dirs d JOIN pg_namespace n ON n.nspname=d.sch"
                                     " WHERE left(d.sch, 4)<>'_vl_' ORDER BY d.name") == 1
                          ? PgCollect(c, QDeadlineTimer(std::max(ServerSettingsOf(server).AnswerMs, 1)), &late)
                          : nullptr);
        if (r.Ok())
            for (int i = 0; i < r.Rows(); ++i)
                out << r.Text(i, 0);
    }
    PQfinish(c);
    return out;
}

QString PgServer::TempSchema() const
{
    const QByteArray h = QCryptographicHash::hash(SessionId.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    return QStringLiteral("_vl_temp_") + QString::fromLatin1(h);
}

bool PgServer::IsSessionAlive(const QString& id)
{
    if (id == SessionId)
        return true;
    // A session's lock is free only when its connection is gone; taken for a moment, given back.
    const bool got = Run(QStringLiteral("SELECT pg_try_advisory_lock(hashtextextended($1, 0))"), {id}, SentSchema)
                         .Text(0, 0) == QLatin1String("t");
    if (got)
        Run(QStringLiteral("SELECT pg_advisory_unlock(hashtextextended($1, 0))"), {id}, SentSchema);
    return !got;
}

// The former row of an undo record as JSON by the columns' names, as the rejected rows keep
// it; the record as it is when its text no longer reads as the table's row.
static QString PgUndoRowJson(PgServer& pg, const QString& table, const QString& data)
{
    if (!data.startsWith('"'))
        return data;
    pg.RunPlain(QStringLiteral("SAVEPOINT vl_undo_json"));
    try {
        const QString json = pg.Run(QStringLiteral("SELECT to_jsonb(($1::jsonb #>> '{}')::%1)::text").arg(table), {data}).Text(0, 0);
        pg.RunPlain(QStringLiteral("RELEASE SAVEPOINT vl_undo_json"));
        return json;
    } catch (const EEngineError&) {
        pg.RunPlain(QStringLiteral("ROLLBACK TO SAVEPOINT vl_undo_json"));
        return data;
    }
}

QString PgUndoRecordsSql(const QString& where)
{
    // The rowids and the former rows side by side (ROWS FROM), each array read once: an
    // element taken by its index would read the whole record again for each row.
    return QStringLiteral("SELECT sch, tbl, op, rid, rid2, data FROM (SELECT seq, 0::bigint AS k, sch, tbl, op, rid, rid2,"
                          " data::text AS data FROM _vl.undo WHERE rids IS NULL AND (%1) UNION ALL SELECT seq, x.k, sch, tbl,"
                          " op, x.r, x.r, x.d::text FROM _vl.undo, ROWS FROM (unnest(rids), jsonb_array_elements(data))"
                          " WITH ORDINALITY x(r, d, k) WHERE rids IS NOT NULL AND (%1)) r ORDER BY seq DESC, k DESC")
        .arg(where);
}

void PgApplyUndo(PgServer& pg, const PgRes& sel, const QStringList& schemas, QList<PgRefusedUndo>* refused)
{
    const int rows = sel.Rows();
    for (int i = 0; i < rows; ++i) {
        const QString sch = sel.Text(i, 0);
        if (!schemas.isEmpty() && !schemas.contains(sch))
            continue;
        const QString target = QuoteIdent(sch) + '.' + QuoteIdent(sel.Text(i, 1));
        const int64_t op = sel.Int(i, 2);
        const qlonglong rid = sel.Int(i, 3);
        const qlonglong rid2 = sel.Int(i, 4);
        const auto apply = [&] {
            pg.Run(QStringLiteral("DELETE FROM %1 WHERE rowid=$1").arg(target), {op == 2 ? rid2 : rid});
            if (op == 2 || op == 3) // the row's text, or an earlier build's object by the columns' names
                pg.Run(QStringLiteral("INSERT INTO %1 OVERRIDING SYSTEM VALUE SELECT (r).* FROM (SELECT CASE WHEN"
                                      " jsonb_typeof($1::jsonb)='string' THEN ($1::jsonb #>> '{}')::%1"
                                      " ELSE jsonb_populate_record(NULL::%1, $1::jsonb) END AS r OFFSET 0) s").arg(target),
                       {sel.Text(i, 5)});
        };
        if (!refused) {
            apply();
            continue;
        }
        pg.RunPlain(QStringLiteral("SAVEPOINT vl_undo_row"));
        try {
            apply();
            pg.RunPlain(QStringLiteral("RELEASE SAVEPOINT vl_undo_row"));
        } catch (const EEngineError& e) {
            pg.RunPlain(QStringLiteral("ROLLBACK TO SAVEPOINT vl_undo_row"));
            *refused << PgRefusedUndo{sch, sel.Text(i, 1), e.Errors().last().Message, PgUndoRowJson(pg, target, sel.Text(i, 5)), rid};
        }
    }
}

bool PgServer::ReplayUndo(const QString& session, int64_t txn, bool keepWork)
{
    bool back = false;
    QList<PgRefusedUndo> refused;
    Atomic([&] {
        // Another session's work is undone under its lock: a session that comes back meanwhile
        // (its connection made again) registers afresh only after this.
        if (session != SessionId
            && Run(QStringLiteral("SELECT pg_try_advisory_xact_lock(hashtextextended($1, 0))"), {session}, SentSchema)
                       .Text(0, 0) != QLatin1String("t")) {
            back = true;
            return;
        }
        Run(QStringLiteral("SELECT set_config('vl.replay', '1', true)"), {}, SentSchema);
        refused.clear();
        PgApplyUndo(*this,
                    Run(PgUndoRecordsSql(QStringLiteral("session=$1 AND ($2::bigint=0 OR txn=$2::bigint)")),
                        {session, qlonglong(txn)}, SentSchema),
                    {}, &refused);
        // what a table refused is kept in the rejected rows of its directory
        QSet<QString> made;
        for (PgRefusedUndo& r : refused) {
            // the table as it was defined, not as the server spells it
            const PgRes named = Run(QStringLiteral("SELECT def FROM _vl.tables WHERE sch=$1 AND name=$2"),
                                    {r.Schema, r.Table}, SentSchema);
            if (named.Rows() > 0)
                r.Table = TableDefFromJson(named.Text(0, 0).toUtf8()).Name;
            const QString rejected = QuoteIdent(r.Schema) + '.' + QuoteIdent(QString::fromLatin1(RejectedTableName));
            if (!made.contains(r.Schema)) {
                made.insert(r.Schema);
                RunPlain(QStringLiteral("CREATE TABLE IF NOT EXISTS %1(seq bigserial PRIMARY KEY, tbl text NOT NULL,"
                                        " rid bigint, rowkey text, reason text, data text)").arg(rejected));
            }
            Run(QStringLiteral("INSERT INTO %1(tbl, rid, reason, data) VALUES($1, $2, $3, $4)").arg(rejected),
                {r.Table, r.Rid, QStringLiteral("změnu nelze vrátit zpět: %1").arg(r.Reason), r.Data}, SentSchema);
        }
        Run(QStringLiteral("DELETE FROM _vl.undo WHERE session=$1 AND ($2::bigint=0 OR txn=$2::bigint)"),
            {session, qlonglong(txn)}, SentSchema);
        if (txn == 0) {
            Run(QStringLiteral("DELETE FROM _vl.locks WHERE session=$1"), {session}, SentSchema);
            if (!keepWork) { // a dead session's table use and work tables
                // kept aside a while: the session may only have lost its connection
                if (session != SessionId)
                        Run(QStringLiteral("INSERT INTO _vl.gone(session, sch, tbl, exclusive, at) SELECT session, sch, tbl, exclusive,"
                                       " clock_timestamp() FROM _vl.use WHERE session=$1 UNION ALL SELECT $1, '', '', false,"
                                       " clock_timestamp() WHERE EXISTS(SELECT 1 FROM _vl.schemas WHERE session=$1)"),
                        {session}, SentSchema);
                Run(QStringLiteral("DELETE FROM _vl.use WHERE session=$1"), {session}, SentSchema);
                for (const QString& sch : FirstColumn(QStringLiteral("SELECT sch FROM _vl.schemas WHERE session=$1"), {session}))
                    DropWorkSchemaNow(sch);
            }
        }
    });
    if (!refused.isEmpty()) {
        QStringList tables, schemas;
        for (const PgRefusedUndo& r : std::as_const(refused)) {
            tables << r.Table;
            if (!schemas.contains(r.Schema))
                schemas << r.Schema;
        }
        throw RefusedUndoError(tables, QStringLiteral("adresář %1 na serveru %2").arg(schemas.join(QStringLiteral(", ")), ServerName));
    }
    return !back;
}

void PgServer::DropWorkSchema(const QString& schema)
{
    Atomic([&] { DropWorkSchemaNow(schema); });
}

void PgServer::DropWorkSchemaNow(const QString& schema)
{
    RunPlain(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(QuoteIdent(schema)));
    for (const char* table : {"_vl.tables", "_vl.dirs", "_vl.undo", "_vl.locks", "_vl.use", "_vl.schemas"})
        Run(QStringLiteral("DELETE FROM %1 WHERE sch=$1").arg(QLatin1String(table)), {schema}, SentSchema);
}

bool PgServer::RecoverIfDead(const QString& session)
{
    if (IsSessionAlive(session))
        return false;
    return ReplayUndo(session, 0);
}

QStringList PgServer::FirstColumn(const QString& sql, const QVariantList& values)
{
    const PgRes r = Run(sql, values, SentSchema);
    QStringList out;
    for (int i = 0; i < r.Rows(); ++i)
        out << r.Text(i, 0);
    return out;
}

void PgServer::RecoverDeadSessions()
{
    Run(QStringLiteral("DELETE FROM _vl.gone WHERE at<clock_timestamp()-interval '1 day'"), {}, SentSchema);
    // Staging schemas of a restore that ran under no session of this build's registry.
    for (const QString& sch : FirstColumn(QStringLiteral("SELECT nspname FROM pg_namespace WHERE left(nspname, 11)='_vl_obnova_'"
                                                         " AND nspname NOT IN (SELECT sch FROM _vl.schemas)")))
        DropWorkSchema(sch);
    // Work schemas that no session lists: left by a session whose list entry went (a session
    // lists its schema before it makes it).
    for (const QString& sch : FirstColumn(QStringLiteral("SELECT nspname FROM pg_namespace WHERE left(nspname, 9)='_vl_temp_'"
                                                         " AND nspname NOT IN (SELECT sch FROM _vl.schemas)")))
        DropWorkSchema(sch);
    for (const QString& s : FirstColumn(QStringLiteral("SELECT session FROM _vl.undo UNION SELECT session FROM _vl.locks"
                                                       " UNION SELECT session FROM _vl.use UNION SELECT session FROM _vl.schemas")))
        RecoverIfDead(s);
}

bool PgServer::NoticeDeadSessions(bool reconnect)
{
    if (InAtomic > 0) // the engine's own work in a server transaction
        return false;
    if (OpenWriter && OpenWriter != this)
        OpenWriter->FlushOpenWrite();
    if (reconnect) {
        EnsureConnected();
        try {
            return NoticeDeadSessions(false);
        } catch (const EEngineError&) {
            // The first statement of an action finds a connection the server dropped (a
            // restart): the action goes on over a new one.
            if (!IsBroken())
                throw;
            EnsureConnected();
            return NoticeDeadSessions(false);
        }
    }
    // The open write's commit carries the check (Run).
    if (IsBroken() || (PQtransactionStatus(C) != PQTRANS_IDLE && !OpenTxn))
        return false;
    const QStringList dead = FirstColumn(WatchSql(), {SessionId});
    CheckOwed = false;
    WatchDue.setRemainingTime(std::max(Settings().WatchMs, 1));
    // The lock itself decides for each one found.
    bool undone = false;
    for (const QString& s : dead)
        undone = RecoverIfDead(s) || undone;
    return undone;
}

QString PgServer::NoWorkOfOthersSql(int n, bool undoOnly)
{
    // Index probes on both sides of this session's own entries: the dead rows that a busy
    // undo table keeps until the next vacuum are never read.
    QStringList probes;
    for (const char* table : {"undo", "locks", "use", "schemas"}) {
        probes << QStringLiteral("(SELECT max(session) FROM _vl.%1 WHERE session<$%2) IS NULL"
                                 " AND (SELECT min(session) FROM _vl.%1 WHERE session>$%2) IS NULL")
                      .arg(QLatin1String(table)).arg(n);
        if (undoOnly)
            break;
    }
    return probes.join(QStringLiteral(" AND "));
}

QString PgServer::NoDeadSessionsSql(int n)
{
    // A row write meets only the rows of other sessions' work: their undo tells.
    return QStringLiteral("(%1) OR _vl.no_dead_sessions($%2)").arg(NoWorkOfOthersSql(n, true)).arg(n);
}

bool PgServer::IsQuiet() const
{
    if (IsBroken() || PQtransactionStatus(C) != PQTRANS_IDLE)
        return false;
    pollfd p{};
    p.fd = PQsocket(C);
    p.events = POLLIN;
#ifdef _WIN32
    return WSAPoll(&p, 1, 0) == 0;
#else
    return ::poll(&p, 1, 0) == 0;
#endif
}

std::vector<std::pair<unsigned, int>> PgServer::DescribeColumns(const QString& sql, const QString& schema)
{
    const QString key = schema + '\n' + sql;
    if (const auto it = Described.constFind(key); it != Described.constEnd())
        return *it;
    std::vector<std::pair<unsigned, int>> out;
    // a refused statement would end a server transaction
    if (IsBroken() || OpenTxn || PQtransactionStatus(C) != PQTRANS_IDLE)
        return out;
    UseSchema(schema);
    const QByteArray name = "vl" + QByteArray::number(NextStatement++);
    if (PgRes(Prepare(name, sql.toUtf8(), 0, nullptr)).Ok()) {
        const PgRes d(C && PQsendDescribePrepared(C, name.constData()) == 1 ? Answer() : nullptr);
        for (int i = 0; d.Ok() && i < PQnfields(d.Get()); ++i)
            out.emplace_back(unsigned(PQftable(d.Get(), i)), PQftablecol(d.Get(), i));
        PgRes(Exec(("DEALLOCATE " + name).constData()));
    }
    Described.insert(key, out);
    return out;
}

FieldType PgServer::ColumnType(unsigned tableOid, int column, int* size, QString* name)
{
    *size = 0;
    if (tableOid == 0 || column <= 0)
        return FieldType::Unknown;
    auto it = Types.find(tableOid);
    if (it == Types.end()) {
        std::vector<ColumnInfo> cols;
        const PgRes r = Run(QStringLiteral("SELECT t.def, a.attnum, a.attname FROM pg_class c"
                                               " JOIN pg_namespace n ON n.oid=c.relnamespace"
                                               " JOIN pg_attribute a ON a.attrelid=c.oid AND a.attnum>0 AND NOT a.attisdropped"
                                               " LEFT JOIN _vl.tables t ON t.sch=n.nspname AND t.name=c.relname"
                                               " WHERE c.oid=$1::oid ORDER BY a.attnum"),
                               {qlonglong(tableOid)}, SentSchema);
        if (r.Rows() > 0) {
            const TableDef def = r.Null(0, 0) ? TableDef() : TableDefFromJson(r.Text(0, 0).toUtf8());
            for (int i = 0; i < r.Rows(); ++i) {
                const int attnum = int(r.Int(i, 1));
                if (int(cols.size()) < attnum)
                    cols.resize(size_t(attnum));
                const QString col = r.Text(i, 2);
                ColumnInfo info;
                if (const FieldDef* f = def.Field(col)) {
                    info.Type = f->Type;
                    info.Size = f->Size;
                    info.Name = f->Name;
                }
                cols[size_t(attnum - 1)] = info;
            }
        }
        it = Types.insert(tableOid, cols);
    }
    if (column > int(it->size()))
        return FieldType::Unknown;
    const ColumnInfo& info = (*it)[size_t(column - 1)];
    *size = info.Size;
    // the column's own spelling, unless the statement named it otherwise (an alias)
    if (name && !info.Name.isEmpty() && name->compare(info.Name, Qt::CaseInsensitive) == 0)
        *name = info.Name;
    return info.Type;
}

namespace {

// What a refused statement was doing, in the user's words, with the table it names.
QString PgWhatFailed(const QString& sql)
{
    const QString head = sql.trimmed().section(QRegularExpression(QStringLiteral("\\s+")), 0, 0).toUpper();
    QString what;
    if (head == QLatin1String("SELECT") || head == QLatin1String("WITH") || head == QLatin1String("VALUES"))
        what = QStringLiteral("Čtení dat");
    else if (head == QLatin1String("INSERT"))
        what = QStringLiteral("Vložení záznamu");
    else if (head == QLatin1String("UPDATE"))
        what = QStringLiteral("Uložení změny záznamu");
    else if (head == QLatin1String("DELETE"))
        what = QStringLiteral("Smazání záznamů");
    else if (head == QLatin1String("CREATE") || head == QLatin1String("ALTER") || head == QLatin1String("DROP"))
        what = QStringLiteral("Úprava struktury tabulek");
    else if (head == QLatin1String("COPY"))
        what = QStringLiteral("Kopírování dat");
    else if (head == QLatin1String("BEGIN") || head == QLatin1String("COMMIT") || head == QLatin1String("ROLLBACK"))
        what = QStringLiteral("Práce s transakcí");
    else
        what = QStringLiteral("Provedení příkazu");
    static const QRegularExpression& table = *new QRegularExpression(
        QStringLiteral("\\b(?:FROM|INTO|UPDATE|TABLE|JOIN)\\s+((?:\"[^\"]+\"|\\w+)(?:\\.(?:\"[^\"]+\"|\\w+))?)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = table.match(sql);
    QString name = m.hasMatch() ? m.captured(1).section('.', -1) : QString();
    name.remove('"');
    if (!name.isEmpty() && !name.startsWith(QLatin1String("_vl")) && !name.startsWith(QLatin1String("pg_")))
        what += QStringLiteral(" (tabulka %1)").arg(name);
    return what;
}

// Why the server refused it, by the class of its SQLSTATE.
QString PgWhyFailed(const QString& state, const QString& primary)
{
    const QString quoted = primary.section('"', 1, 1);
    if (state == QLatin1String("42601"))
        return QStringLiteral("příkaz je chybně zapsán");
    if (state == QLatin1String("42703"))
        return QStringLiteral("pole %1 neexistuje").arg(quoted);
    if (state == QLatin1String("42883"))
        return QStringLiteral("neznámá funkce nebo operace");
    if (state == QLatin1String("42804") || state == QLatin1String("42846") || state == QLatin1String("22P02")
        || state == QLatin1String("42P18"))
        return QStringLiteral("hodnota nemá správný typ");
    if (state == QLatin1String("22012"))
        return QStringLiteral("dělení nulou");
    if (state.startsWith(QLatin1String("22")))
        return QStringLiteral("neplatná hodnota");
    if (state == QLatin1String("42501"))
        return QStringLiteral("uživatel nemá na serveru potřebné oprávnění");
    if (state.startsWith(QLatin1String("42")))
        return QStringLiteral("příkaz se odvolává na něco, co na serveru není");
    if (state.startsWith(QLatin1String("53")))
        return QStringLiteral("serveru došla paměť nebo místo na disku");
    if (state == QLatin1String("57014"))
        return QStringLiteral("server příkaz přerušil, trval příliš dlouho");
    if (state.startsWith(QLatin1String("25")))
        return QStringLiteral("transakce na serveru je v nepoužitelném stavu");
    if (state.startsWith(QLatin1String("40")))
        return QStringLiteral("souběh s jiným uživatelem, zkuste to znovu");
    if (state.startsWith(QLatin1String("23")))
        return QStringLiteral("hodnoty porušují pravidla tabulky");
    if (state.startsWith(QLatin1String("XX")) || state.startsWith(QLatin1String("58")))
        return QStringLiteral("vnitřní chyba serveru");
    return QStringLiteral("server příkaz odmítl");
}

QString PgFailureText(const QString& sql, const QString& state, const QString& primary)
{
    return QStringLiteral("%1 se na databázovém serveru nezdařilo: %2.").arg(PgWhatFailed(sql), PgWhyFailed(state, primary));
}

} // namespace

QString PgServer::DeclaredName(const QString& schema, const QString& table, const QString& column)
{
    // read only outside a server transaction, which a refusal may have ended
    if (schema.isEmpty() || table.isEmpty() || !C || PQstatus(C) != CONNECTION_OK || PQtransactionStatus(C) != PQTRANS_IDLE)
        return column;
    const QByteArray sch = schema.toUtf8(), tbl = table.toUtf8();
    const char* v[2] = {sch.constData(), tbl.constData()};
    const PgRes r(ExecParams("SELECT def FROM _vl.tables WHERE sch=$1 AND name=$2", 2, v));
    if (!r.Ok() || r.Rows() == 0)
        return column;
    const FieldDef* f = TableDefFromJson(r.Text(0, 0).toUtf8()).Field(column);
    return f ? f->Name : column;
}

void PgServer::Fail(PgRes answer, const QString& context)
{
    PGresult* r = answer.Get();
    const QString state = DiagField(r, PG_DIAG_SQLSTATE);
    const QString primary = r ? DiagField(r, PG_DIAG_MESSAGE_PRIMARY) : PgMessage(C, r);
    const QString full = PgMessage(C, r);
    const QString schemaName = DiagField(r, PG_DIAG_SCHEMA_NAME), tableName = DiagField(r, PG_DIAG_TABLE_NAME),
                  columnName = DiagField(r, PG_DIAG_COLUMN_NAME);
    answer.Reset();
    int code = Code::General;
    QString text = full;
    if (primary.startsWith(QLatin1String("vl:"))) { // RAISE of an engine trigger: "vl:<code>:<text>"
        const QString rest = primary.mid(3);
        const qsizetype colon = rest.indexOf(':');
        code = rest.left(colon).toInt();
        text = rest.mid(colon + 1);
        if (code == Code::MasterMissing)
            text = QStringLiteral("Záznam, na který odkazuje vazba %1, neexistuje.").arg(text);
        else if (code == Code::MasterHasDetails)
            text = QStringLiteral("Záznam má podřízené záznamy (vazba %1).").arg(text);
    } else if (state == QLatin1String("23505")) {
        code = Code::KeyViolation;
        text = QStringLiteral("Porušení klíče: %1").arg(primary);
    } else if (state == QLatin1String("23502")) {
        code = Code::RequiredField;
        text = QStringLiteral("Pole %1 musí mít hodnotu.")
                   .arg(DeclaredName(schemaName, tableName, columnName.isEmpty() ? primary.section('"', 1, 1) : columnName));
    } else if (state == QLatin1String("23514")) {
        const QString what = primary.section('"', 3, 3).isEmpty() ? primary.section('"', 1, 1) : primary.section('"', 3, 3);
        const QString field = what.section(':', 1);
        if (what.startsWith(QLatin1String("min:"))) {
            code = Code::MinValue;
            text = QStringLiteral("Hodnota pole %1 je menší než povolené minimum.").arg(field);
        } else if (what.startsWith(QLatin1String("max:"))) {
            code = Code::MaxValue;
            text = QStringLiteral("Hodnota pole %1 je větší než povolené maximum.").arg(field);
        } else {
            code = Code::CheckViolation;
            text = QStringLiteral("Hodnota pole %1 neodpovídá kontrole platnosti.").arg(field.isEmpty() ? what : field);
        }
    } else if (state == QLatin1String("22007") || state == QLatin1String("22008")) {
        // a date that is no day (31 February) or no date at all
        code = Code::CheckViolation;
        text = QStringLiteral("Hodnota %1 není platné datum.").arg(primary.section('"', 1, 1));
    } else if (state == QLatin1String("22003")) {
        code = Code::MaxValue;
        text = QString::fromUtf8(OverflowText);
    } else if (state == QLatin1String("22001")) {
        code = Code::CheckViolation;
        text = QStringLiteral("Hodnota je delší, než pole dovoluje.");
    } else if (state == QLatin1String("42P01")) {
        code = Code::TableMissing;
        text = QStringLiteral("Tabulka %1 neexistuje.").arg(primary.section('"', 1, 1));
    } else if (state == QLatin1String("55P03") || state == QLatin1String("40P01") || state == QLatin1String("40001")) {
        code = Code::TableBusy;
        text = QStringLiteral("Tabulka je obsazena jiným uživatelem.");
    } else if (state.startsWith(QLatin1String("08")) || state.startsWith(QLatin1String("57P")) || PQstatus(C) != CONNECTION_OK) {
        // The server went (a restart or shutdown ends the connection with 57P01): made anew
        // by the next statement.
        Lost = true;
        code = Code::DatabaseMissing;
        text = QStringLiteral("Spojení s databázovým serverem se přerušilo. Při další akci se program připojí znovu.");
    } else {
        text = PgFailureText(context, state, primary);
    }
    EEngineError e(code, text);
    if (code != Code::General || text != full)
        e.Add(Code::General, state.isEmpty() ? full : QStringLiteral("%1 (SQLSTATE %2)").arg(full, state));
    throw e;
}

} // namespace engine
