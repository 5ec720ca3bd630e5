#include "platform/engine/Connection.h"
#include "platform/engine/BusyWait.h"
#include "platform/engine/CzechText.h"
#include "platform/engine/Engine.h"
#include "platform/engine/PageScan.h"
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStorageInfo>
#include <QSet>
#include <QThread>
#include <chrono>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <map>
#include <mutex>
#include <new>
#include <sqlite3.h>
#include <system_error>
#include <thread>
#include <utility>
#include <unistd.h>

namespace engine {

// --- engine functions the triggers call ---
namespace {

Connection* ConnOf(sqlite3_context* ctx) { return static_cast<Connection*>(sqlite3_user_data(ctx)); }

// Numbers of undo records: increasing within the process, so within every session of it.
std::atomic<int64_t> LastUndoSeq{0};
int64_t NextUndoSeq() { return ++LastUndoSeq; }

void SeqFunction(sqlite3_context* ctx, int, sqlite3_value**) { sqlite3_result_int64(ctx, NextUndoSeq()); }

void TxnFunction(sqlite3_context* ctx, int, sqlite3_value**)
{
    Connection* c = ConnOf(ctx);
    sqlite3_result_int64(ctx, c && !c->Replaying ? c->CurrentTxn : 0);
}

void SessionFunction(sqlite3_context* ctx, int, sqlite3_value**)
{
    Connection* c = ConnOf(ctx);
    if (!c)
        return sqlite3_result_null(ctx);
    sqlite3_result_text(ctx, c->SessionUtf8.constData(), int(c->SessionUtf8.size()), SQLITE_STATIC);
}

void ReplayFunction(sqlite3_context* ctx, int, sqlite3_value**)
{
    Connection* c = ConnOf(ctx);
    sqlite3_result_int(ctx, c && c->Replaying ? 1 : 0);
}

// vl_dropping(txn): the session's dead records of the transaction are being dropped.
void DroppingFunction(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    Connection* c = ConnOf(ctx);
    sqlite3_result_int(ctx, c && c->IsDropping(sqlite3_value_int64(argv[0])) ? 1 : 0);
}

void KeepingFunction(sqlite3_context* ctx, int, sqlite3_value**)
{
    Connection* c = ConnOf(ctx);
    sqlite3_result_int(ctx, c && c->KeepingUndo && !c->Replaying ? 1 : 0);
}

// vl_committed(session, txn): the undo record belongs to a transaction already committed.
void CommittedFunction(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    Connection* c = ConnOf(ctx);
    const QString session = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(argv[0])),
                                              sqlite3_value_bytes(argv[0]));
    sqlite3_result_int(ctx, c && c->IsCommitted(session, sqlite3_value_int64(argv[1])) ? 1 : 0);
}

// vl_keep(tbl, op, rid, rid2, data): an undo record kept in memory for the open write.
void KeepFunction(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    Connection* c = ConnOf(ctx);
    if (!c || !c->KeepingUndo)
        return sqlite3_result_error(ctx, "vl_keep outside a row write", -1);
    Connection::KeptUndo k;
    k.Txn = c->CurrentTxn;
    k.Seq = NextUndoSeq();
    k.Table = QByteArray(reinterpret_cast<const char*>(sqlite3_value_text(argv[0])), sqlite3_value_bytes(argv[0]));
    k.Op = sqlite3_value_int(argv[1]);
    k.Rid = sqlite3_value_int64(argv[2]);
    k.HasRid2 = sqlite3_value_type(argv[3]) != SQLITE_NULL;
    k.Rid2 = sqlite3_value_int64(argv[3]);
    k.HasData = sqlite3_value_type(argv[4]) != SQLITE_NULL;
    if (k.HasData)
        k.Data = QByteArray(static_cast<const char*>(sqlite3_value_blob(argv[4])), sqlite3_value_bytes(argv[4]));
    c->Kept.push_back(std::move(k));
    sqlite3_result_null(ctx);
}

// Former values of a row: per value a tag (0 null, 1 integer, 2 real, 3 text, 4 blob) and data.
void PackFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    QByteArray out;
    out.reserve(argc * 9);
    for (int i = 0; i < argc; ++i) {
        sqlite3_value* v = argv[i];
        switch (sqlite3_value_type(v)) {
        case SQLITE_INTEGER: {
            const int64_t x = sqlite3_value_int64(v);
            out.append(char(1)).append(reinterpret_cast<const char*>(&x), 8);
            break;
        }
        case SQLITE_FLOAT: {
            const double x = sqlite3_value_double(v);
            out.append(char(2)).append(reinterpret_cast<const char*>(&x), 8);
            break;
        }
        case SQLITE_TEXT:
        case SQLITE_BLOB: {
            const bool text = sqlite3_value_type(v) == SQLITE_TEXT;
            const void* p = text ? static_cast<const void*>(sqlite3_value_text(v)) : sqlite3_value_blob(v);
            const uint32_t n = uint32_t(sqlite3_value_bytes(v));
            out.append(char(text ? 3 : 4)).append(reinterpret_cast<const char*>(&n), 4);
            out.append(static_cast<const char*>(p), n);
            break;
        }
        default:
            out.append(char(0));
        }
    }
    sqlite3_result_blob(ctx, out.constData(), int(out.size()), SQLITE_TRANSIENT);
}

// Binds packed values to ?first.. ; returns their count or -1 when damaged.
int BindPacked(sqlite3_stmt* stmt, int first, const char* p, int n)
{
    const char* end = p + n;
    int count = 0;
    while (p < end) {
        const char tag = *p++;
        const int idx = first + count++;
        if (tag == 0) {
            sqlite3_bind_null(stmt, idx);
        } else if (tag == 1 || tag == 2) {
            if (end - p < 8) return -1;
            if (tag == 1) { int64_t x; memcpy(&x, p, 8); sqlite3_bind_int64(stmt, idx, x); }
            else { double x; memcpy(&x, p, 8); sqlite3_bind_double(stmt, idx, x); }
            p += 8;
        } else {
            if (end - p < 4) return -1;
            uint32_t len; memcpy(&len, p, 4); p += 4;
            if (uint32_t(end - p) < len) return -1;
            if (tag == 3) sqlite3_bind_text(stmt, idx, p, int(len), SQLITE_TRANSIENT);
            else sqlite3_bind_blob(stmt, idx, p, int(len), SQLITE_TRANSIENT);
            p += len;
        }
    }
    return count;
}

struct Stmt {
    sqlite3_stmt* S = nullptr;
    Stmt(sqlite3* db, const QString& sql)
    {
        const QByteArray u = sql.toUtf8();
        if (sqlite3_prepare_v2(db, u.constData(), int(u.size()), &S, nullptr) != SQLITE_OK)
            S = nullptr;
    }
    ~Stmt() { sqlite3_finalize(S); }
    explicit operator bool() const { return S != nullptr; }
};

QString Utf8Text(sqlite3_stmt* s, int i)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, i)), sqlite3_column_bytes(s, i));
}

} // namespace

void RegisterEngineFunctions(sqlite3* db, Connection* conn)
{
    const int flags = SQLITE_UTF8 | SQLITE_INNOCUOUS;
    sqlite3_create_function(db, "vl_txn", 0, flags, conn, TxnFunction, nullptr, nullptr);
    sqlite3_create_function(db, "vl_seq", 0, flags, nullptr, SeqFunction, nullptr, nullptr);
    sqlite3_create_function(db, "vl_session", 0, flags, conn, SessionFunction, nullptr, nullptr);
    sqlite3_create_function(db, "vl_replay", 0, flags, conn, ReplayFunction, nullptr, nullptr);
    sqlite3_create_function(db, "vl_keeping", 0, flags, conn, KeepingFunction, nullptr, nullptr);
    sqlite3_create_function(db, "vl_keep", 5, flags, conn, KeepFunction, nullptr, nullptr);
    sqlite3_create_function(db, "vl_committed", 2, flags, conn, CommittedFunction, nullptr, nullptr);
    sqlite3_create_function(db, "vl_dropping", 1, flags, conn, DroppingFunction, nullptr, nullptr);
    sqlite3_create_function(db, "vl_pack", -1, flags | SQLITE_DETERMINISTIC, nullptr, PackFunction, nullptr, nullptr);
    RegisterCzechText(db);
}

// Undo records keyed by session, transaction and number: the session's records lie together
// in one b-tree, with no index of their own to write.
#define VL_UNDO_COLUMNS \
    "session TEXT NOT NULL, txn INTEGER NOT NULL, seq INTEGER NOT NULL DEFAULT (vl_seq()), tbl TEXT NOT NULL," \
    " op INTEGER NOT NULL, rid INTEGER, rid2 INTEGER, data BLOB, PRIMARY KEY(session, txn, seq)"

static void MigrateUndoTable(sqlite3* db)
{
    const auto keyed = [db] {
        Stmt s(db, QStringLiteral("SELECT sql FROM sqlite_master WHERE type='table' AND name='_vl_undo'"));
        return !s || sqlite3_step(s.S) != SQLITE_ROW || Utf8Text(s.S, 0).contains(QLatin1String("WITHOUT ROWID"), Qt::CaseInsensitive);
    };
    if (keyed())
        return;
    // Files of older builds: a rowid table with a separate session index. The records keep
    // their numbers, so a replay still runs in the order they were written.
    int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK && !keyed())
        rc = sqlite3_exec(db,
                          "DROP TABLE IF EXISTS _vl_undo_new;"
                          "CREATE TABLE _vl_undo_new(" VL_UNDO_COLUMNS ") WITHOUT ROWID;"
                          "INSERT INTO _vl_undo_new(session,txn,seq,tbl,op,rid,rid2,data)"
                          " SELECT session,txn,seq,tbl,op,rid,rid2,data FROM _vl_undo;"
                          "DROP TABLE _vl_undo;"
                          "ALTER TABLE _vl_undo_new RENAME TO _vl_undo;",
                          nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        qWarning("engine: the undo table of %s could not be converted: %s", sqlite3_db_filename(db, "main"), sqlite3_errmsg(db));
        if (!sqlite3_get_autocommit(db))
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

void InitCatalog(sqlite3* db)
{
    const int rc = sqlite3_exec(db,
        "CREATE TABLE IF NOT EXISTS _vl_tables(name TEXT PRIMARY KEY COLLATE NOCASE, def TEXT NOT NULL,"
        " password TEXT);"
        "CREATE TABLE IF NOT EXISTS _vl_undo(" VL_UNDO_COLUMNS ") WITHOUT ROWID;"
        "CREATE TABLE IF NOT EXISTS _vl_locks(tbl TEXT NOT NULL COLLATE NOCASE, rid INTEGER NOT NULL,"
        " session TEXT NOT NULL, PRIMARY KEY(tbl, rid)) WITHOUT ROWID;"
        "CREATE TABLE IF NOT EXISTS _vl_use(id INTEGER PRIMARY KEY, tbl TEXT NOT NULL COLLATE NOCASE,"
        " session TEXT NOT NULL, exclusive INTEGER NOT NULL);"
        "CREATE TABLE IF NOT EXISTS _vl_meta(name TEXT PRIMARY KEY, value TEXT);",
        nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        const QString file = QString::fromUtf8(sqlite3_db_filename(db, "main"));
        const QString why = QString::fromUtf8(sqlite3_errmsg(db));
        if (IsDamageCode(sqlite3_extended_errcode(db)))
            ThrowDamagedFile(file, why);
        EEngineError e((rc & 0xFF) == SQLITE_BUSY ? Code::TableBusy : Code::General,
                       (rc & 0xFF) == SQLITE_FULL
                           ? DiskFullText(QFileInfo(file).absolutePath())
                           : QStringLiteral("V souboru %1 nelze založit tabulky programu, soubor proto nebyl otevřen.")
                                 .arg(QDir::toNativeSeparators(file)));
        e.Add(Code::General, why);
        throw e;
    }
    MigrateUndoTable(db);
    // Numbers above those in the file, also in a file that could not be converted.
    Stmt s(db, QStringLiteral("SELECT MAX(seq) FROM _vl_undo"));
    if (s && sqlite3_step(s.S) == SQLITE_ROW) {
        const int64_t top = sqlite3_column_int64(s.S, 0);
        for (int64_t seen = LastUndoSeq.load(); seen < top && !LastUndoSeq.compare_exchange_weak(seen, top);) {
        }
    }
}
#undef VL_UNDO_COLUMNS

void RefreshCollation(sqlite3* db)
{
    const QByteArray version = CzechCollationVersion().toUtf8();
    {
        Stmt s(db, QStringLiteral("SELECT value FROM _vl_meta WHERE name='collation'"));
        if (s && sqlite3_step(s.S) == SQLITE_ROW && Utf8Text(s.S, 0).toUtf8() == version)
            return;
    }
    // Indexes sorted under another order would find the wrong rows: sort them anew, all with
    // the version in one transaction (else nothing: the next opening tries again).
    int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db, "REINDEX VL_CZ; REINDEX VL_CZ_CI;", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) {
        Stmt s(db, QStringLiteral("INSERT OR REPLACE INTO _vl_meta(name, value) VALUES('collation', ?1)"));
        sqlite3_bind_text(s.S, 1, version.constData(), int(version.size()), SQLITE_STATIC);
        rc = s ? sqlite3_step(s.S) : SQLITE_ERROR;
        rc = rc == SQLITE_DONE ? sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) : rc;
    }
    if (rc != SQLITE_OK) {
        qWarning("engine: the indexes of %s could not be sorted anew: %s", sqlite3_db_filename(db, "main"), sqlite3_errmsg(db));
        if (!sqlite3_get_autocommit(db))
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

namespace {
std::atomic<int64_t> BusyWaitCount{0}, BusyWaitTime{0};
std::mutex BusyNoticeMutex;
std::function<void(int)>& BusyNotice()
{
    static std::function<void(int)> notice;
    return notice;
}
} // namespace

void SetBusyWaitNotice(std::function<void(int waitedMs)> notice)
{
    std::lock_guard<std::mutex> l(BusyNoticeMutex);
    BusyNotice() = std::move(notice);
}

BusyWaitCounts BusyWaits() { return {BusyWaitCount.load(), BusyWaitTime.load()}; }

namespace {
// SQLite's own rounds (1, 2, 5, ... 100 ms) up to BusyWaitMs; counted, and told to the
// notice from the main thread once the wait is long enough to be seen.
int BusyWait(void*, int round)
{
    static constexpr int Delays[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
    constexpr int Rounds = int(std::size(Delays));
    int waited = 0;
    for (int i = 0; i < std::min(round, Rounds); ++i) waited += Delays[i];
    if (round > Rounds) waited += (round - Rounds) * Delays[Rounds - 1];
    if (waited >= BusyWaitMs) return 0;
    const int delay = std::min(round < Rounds ? Delays[round] : Delays[Rounds - 1], BusyWaitMs - waited);
    if (round == 0) ++BusyWaitCount;
    std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    BusyWaitTime += delay;
    waited += delay;
    if (waited >= BusyNoticeMs && QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread()) {
        std::function<void(int)> notice;
        {
            std::lock_guard<std::mutex> l(BusyNoticeMutex);
            notice = BusyNotice();
        }
        if (notice) {
            try {
                notice(waited);
            } catch (...) {
            }
        }
    }
    return 1;
}
} // namespace

QString DiskFullText(const QString& dir, qint64 needed)
{
    constexpr qint64 MB = 1024 * 1024;
    const qint64 free = FreeBytes(dir);
    const QString room = needed > 0 && free >= 0
        ? QStringLiteral(" (potřeba je asi %1 MB, volných je %2 MB)").arg((needed + MB - 1) / MB).arg(free / MB)
        : QString();
    return QStringLiteral("Data nelze zapsat: na disku se složkou %1 není dost volného místa%2. Uvolněte prosím místo na"
                          " disku a akci opakujte.")
        .arg(QDir::toNativeSeparators(dir), room);
}

qint64 FreeBytes(const QString& dir)
{
    const QStorageInfo disk(dir);
    return disk.isValid() ? disk.bytesAvailable() : -1;
}

bool IsDiskFull(int rc, const QString& dir)
{
    constexpr qint64 Little = 4 * 1024 * 1024;
    if ((rc & 0xFF) == SQLITE_FULL)
        return true;
    const qint64 free = FreeBytes(dir);
    return (rc & 0xFF) == SQLITE_IOERR && free >= 0 && free < Little;
}

// json_object over name/value pairs ("'name',value"), merged from parts so that a table of
// many fields stays below the functions' limit of arguments.
QString JsonObjectSql(const QStringList& pairs)
{
    constexpr int PerPart = 50;
    QString sql;
    for (int i = 0; i < pairs.size() || i == 0; i += PerPart) {
        const QString part = QStringLiteral("json_object(%1)").arg(pairs.mid(i, PerPart).join(','));
        sql = sql.isEmpty() ? part : QStringLiteral("json_patch(%1,%2)").arg(sql, part);
    }
    return sql;
}

bool IsNoWriteError(int error) { return error == EACCES || error == EPERM || error == EROFS; }

QString FolderNotWritableText(const QString& dir)
{
    return QStringLiteral("Data ve složce %1 nelze používat: do složky nelze zapisovat, je jen pro čtení nebo k ní nemáte"
                          " právo zápisu. Požádejte prosím správce počítače o právo zápisu do složky.")
        .arg(QDir::toNativeSeparators(dir));
}

QString FileNotWritableText(const QString& file)
{
    return QStringLiteral("Soubor %1 nelze používat: je jen pro čtení nebo k němu nemáte právo zápisu. Požádejte prosím"
                          " správce počítače o právo zápisu do souboru.")
        .arg(QDir::toNativeSeparators(file));
}

// A file there that is empty or no engine file is never made into a new one: its data
// would be gone for good.
void RefuseForeignFile(const QString& file)
{
    QFile f(file);
    if (!f.exists())
        return;
    const bool opened = f.open(QIODevice::ReadOnly);
    const QByteArray head = opened ? f.read(16) : QByteArray();
    if (!opened || head == QByteArray("SQLite format 3\0", 16))
        return;
    // An empty file, or one with no page of a table, holds nothing a repair could save: only
    // the restore brings the data back. A file whose header alone is damaged is repaired.
    const bool repairable = f.size() > 0 && !IsForeignFile(file);
    throw EEngineError(Code::Corrupt,
                       QStringLiteral("Soubor %1 %2, a proto nebyl otevřen ani změněn. Obnovte prosím data ze zálohy"
                                      " (Zálohování dat)%3.")
                           .arg(QDir::toNativeSeparators(file),
                                f.size() == 0   ? QStringLiteral("je prázdný")
                                : repairable    ? QStringLiteral("má poškozenou hlavičku")
                                                : QStringLiteral("není datovým souborem programu"),
                                repairable ? QStringLiteral(" nebo soubor opravte (Datové soubory › Částečná oprava)") : QString()));
}

bool IsForeignFile(const QString& file)
{
    QFile f(file);
    if (f.size() == 0 || !f.open(QIODevice::ReadOnly) || f.read(16) == QByteArray("SQLite format 3\0", 16))
        return false; // the pages are looked at only where the header is not the engine's
    f.close();
    return !HasTablePages(file);
}

bool IsDamageCode(int rc) { return (rc & 0xFF) == SQLITE_CORRUPT || (rc & 0xFF) == SQLITE_NOTADB; }

void ThrowDamagedFile(const QString& file, const QString& detail)
{
    EEngineError e(Code::Corrupt, QStringLiteral("Datový soubor %1 je poškozen a program jej nemůže otevřít. Opravte jej prosím"
                                                 " (Datové soubory › Částečná oprava) nebo obnovte data ze zálohy"
                                                 " (Zálohování dat).")
                                      .arg(QDir::toNativeSeparators(file)));
    if (!detail.isEmpty())
        e.Add(Code::General, detail);
    throw e;
}

// The file in WAL mode, or an error naming its folder (the file is closed then, and removed
// when this opening made it).
static void RequireWal(sqlite3* db, const QString& file, bool made)
{
    QString mode;
    sqlite3_stmt* s = nullptr;
    int rc = sqlite3_prepare_v2(db, "PRAGMA journal_mode=WAL", -1, &s, nullptr);
    if (rc == SQLITE_OK && (rc = sqlite3_step(s)) == SQLITE_ROW)
        mode = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
    sqlite3_finalize(s);
    if (mode.compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0)
        return;
    const QString why = rc == SQLITE_ROW ? QStringLiteral("journal_mode=%1").arg(mode) : QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_close_v2(db);
    if (made && QFileInfo(file).size() == 0)
        QFile::remove(file);
    if (rc != SQLITE_ROW && IsDamageCode(rc)) // the schema or a page does not read: not the disk's doing
        ThrowDamagedFile(file, why);
    if (rc != SQLITE_ROW && IsDiskFull(rc, QFileInfo(file).absolutePath())) { // the log or its index has no room
        EEngineError e(Code::General, QStringLiteral("Soubor %1 nelze otevřít. %2")
                                          .arg(QDir::toNativeSeparators(file), DiskFullText(QFileInfo(file).absolutePath())));
        e.Add(Code::General, why);
        throw e;
    }
    EEngineError e(Code::General,
                   QStringLiteral("Data ve složce %1 nelze používat: disk se složkou nepodporuje režim zápisu WAL, který program"
                                  " potřebuje (bývá to síťový disk). Umístěte prosím data na místní disk počítače nebo na disk,"
                                  " který tento režim podporuje.")
                       .arg(QDir::toNativeSeparators(QFileInfo(file).absolutePath())));
    e.Add(Code::General, why);
    throw e;
}

sqlite3* OpenTablesFile(const QString& file, bool create)
{
    RefuseForeignFile(file);
    const bool made = create && !QFileInfo::exists(file);
    sqlite3* db = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
    const int rc = sqlite3_open_v2(QFile::encodeName(file).constData(), &db, flags, EngineVfs());
    if (rc != SQLITE_OK) {
        const QString msg = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString();
        sqlite3_close_v2(db);
        if (IsDamageCode(rc))
            ThrowDamagedFile(file, msg);
        throw EEngineError(rc == SQLITE_CANTOPEN ? Code::DatabaseMissing : Code::Corrupt,
                           QStringLiteral("Soubor %1 nelze otevřít: %2").arg(file, msg));
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_handler(db, &BusyWait, nullptr);
    // SQLite opens a file it may not write to for reading only: the first save would fail.
    const QString dir = QFileInfo(file).absolutePath();
    if (sqlite3_db_readonly(db, "main") == 1) {
        sqlite3_close_v2(db);
        throw EEngineError(Code::General, ::access(QFile::encodeName(dir).constData(), W_OK) != 0 && IsNoWriteError(errno)
                                              ? FolderNotWritableText(dir) : FileNotWritableText(file));
    }
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 1, nullptr);
    // the log and its index are files beside the data file
    if (::access(QFile::encodeName(dir).constData(), W_OK) != 0 && IsNoWriteError(errno)) {
        sqlite3_close_v2(db);
        throw EEngineError(Code::General, FolderNotWritableText(dir));
    }
    RequireWal(db, file, made);
    sqlite3_exec(db, "PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=OFF; PRAGMA legacy_alter_table=ON;", nullptr, nullptr,
                 nullptr);
    RegisterEngineFunctions(db, nullptr);
    return db;
}

// --- connection ---

namespace {
// The connection of this thread that has an open row write (at most one).
thread_local Connection* OpenWriteConn = nullptr;
const QString DropMainUndoSql = QStringLiteral("DELETE FROM \"main\"._vl_undo WHERE session=?1 AND txn=?2");
} // namespace

Connection::Connection(Engine& owner, const QString& dir, const QString& file)
    : Owner(owner), FilePath(file), DirPath(dir)
{
    SessionUtf8 = owner.GetSession().Id().toUtf8();
    Db = OpenTablesFile(file, true);
    RegisterEngineFunctions(Db, this);
    sqlite3_wal_hook(Db, &Connection::WalCommitted, this);
    try {
        InitCatalog(Db);
        RefreshCollation(Db);
        RecoverDeadSessions();
        EnsureFileId(Db);
        WriteSchemaCopy(Db);
    } catch (...) { // no destructor runs: the file is closed here
        sqlite3_close_v2(Db);
        Db = nullptr;
        throw;
    }
}

// Checkpoints of a connection's file on a thread of their own: the syncs of the WAL and of
// the database wait for the disk, and the writing thread no longer waits with them. The thread
// has a connection of its own, from its first round until the writer's connection closes, and
// checkpoints PASSIVE (never in a writer's way) until at most CatchUpFrames are left; the writer's
// next commit then checkpoints those few itself (a short sync), so that its next write
// starts the WAL again from the beginning instead of letting it grow while writes go on.
class WalCheckpointer {
public:
    enum State { Idle, Running, Done, Failed };
    WalCheckpointer(const QString& file, int catchUp) : File(QFile::encodeName(file)), CatchUp(catchUp) {}
    ~WalCheckpointer()
    {
        {
            std::lock_guard<std::mutex> l(M);
            Stopping = true;
        }
        Wake.notify_one();
        if (Worker.joinable())
            Worker.join(); // a round under way ends first
    }
    State Now() const { return Phase.load(std::memory_order_acquire); }
    // Waits for the round under way to end.
    void Wait()
    {
        std::unique_lock<std::mutex> l(M);
        Ended.wait(l, [this] { return Phase.load(std::memory_order_relaxed) != Running; });
    }
    // After Done: the frames of the WAL in the database file at the round's end.
    int Backfilled() const { return BackfilledFrames.load(std::memory_order_relaxed); }
    void Acknowledge() { Phase.store(Idle, std::memory_order_relaxed); }
    // Starts a round (Idle only); false when no thread could be made.
    bool Start()
    {
        try {
            if (!Worker.joinable())
                Worker = std::thread([this] { Work(); });
        } catch (const std::system_error&) {
            return false;
        }
        {
            std::lock_guard<std::mutex> l(M);
            Phase.store(Running, std::memory_order_relaxed);
            Wanted = true;
        }
        Wake.notify_one();
        return true;
    }

private:
    void Work()
    {
        std::unique_lock<std::mutex> l(M);
        for (;;) {
            Wake.wait(l, [this] { return Wanted || Stopping; });
            if (Stopping) {
                sqlite3_close_v2(Db);
                return;
            }
            Wanted = false;
            l.unlock();
            const State end = Round();
            l.lock();
            Phase.store(end, std::memory_order_release);
            Ended.notify_all();
        }
    }
    // Idle: another connection was checkpointing, nothing done (the next round comes when due).
    State Round()
    {
        static constexpr int MaxPasses = 4; // each pass leaves the frames written meanwhile
        // Opened at the first round and kept: its first read opens the WAL and parses the
        // schema (hundreds of triggers), which a connection of every round would do again.
        // The checkpoint syncs as the writer's connection would.
        if (!Db
            && (sqlite3_open_v2(File.constData(), &Db, SQLITE_OPEN_READWRITE, EngineVfs()) != SQLITE_OK
                || sqlite3_exec(Db, "PRAGMA synchronous=NORMAL; PRAGMA schema_version", nullptr, nullptr, nullptr) != SQLITE_OK))
            return Forget();
        for (int pass = 0; pass < MaxPasses; ++pass) {
            int log = 0, done = 0;
            const int rc = sqlite3_wal_checkpoint_v2(Db, "main", SQLITE_CHECKPOINT_PASSIVE, &log, &done);
            if (rc == SQLITE_BUSY)
                return pass == 0 ? Idle : Done;
            if (rc != SQLITE_OK)
                return Forget();
            BackfilledFrames.store(done, std::memory_order_relaxed);
            std::lock_guard<std::mutex> l(M);
            if (log - done <= CatchUp || Stopping)
                break;
        }
        return Done;
    }
    // A failed round: its connection is opened again at the next one.
    State Forget()
    {
        sqlite3_close_v2(Db);
        Db = nullptr;
        return Failed;
    }

    const QByteArray File;
    const int CatchUp;
    std::mutex M;
    std::condition_variable Wake, Ended;
    bool Wanted = false;   // under M
    bool Stopping = false; // under M
    std::atomic<State> Phase{Idle};
    std::atomic<int> BackfilledFrames{0};
    sqlite3* Db = nullptr; // the worker's alone
    std::thread Worker;
};

// The watch of a kept open write: while one is open, a thread looks every WatchMs whether
// another session has come, and commits the write itself then (Connection::WatchRound), so a
// thread that computes on after its post never holds the file's write lock for the others.
// Armed at each open write; it sleeps once it finds none open.
class OpenWriteWatch {
public:
    OpenWriteWatch(Connection& conn, const QString& netDir)
        : Conn(conn), NetDir(netDir), Worker([this] { Work(); })
    {
    }
    ~OpenWriteWatch()
    {
        {
            std::lock_guard<std::mutex> l(M);
            Stopping = true;
        }
        Wake.notify_one();
        Worker.join();
    }
    void Arm()
    {
        std::lock_guard<std::mutex> l(M);
        ++Arms;
        if (!Armed) {
            Armed = true;
            Wake.notify_one();
        }
    }

private:
    void Work()
    {
        std::unique_lock<std::mutex> l(M);
        for (;;) {
            Wake.wait(l, [this] { return Armed || Stopping; });
            if (Wake.wait_for(l, std::chrono::milliseconds(Connection::WatchMs), [this] { return Stopping; }))
                return;
            const uint64_t arms = Arms;
            l.unlock();
            bool open = true;
            try {
                open = Conn.WatchRound(NetDir);
            } catch (...) { // nothing may leave the thread; the next look tries again
            }
            l.lock();
            if (!open && arms == Arms) // no write kept since the look began
                Armed = false;
        }
    }

    Connection& Conn;
    const QString NetDir;
    std::mutex M;
    std::condition_variable Wake;
    bool Armed = false;    // under M
    bool Stopping = false; // under M
    uint64_t Arms = 0;     // under M
    std::thread Worker;    // last: it starts when the rest is made
};

bool Connection::WatchOpenWrite()
{
    if (!Watch) {
        try {
            Watch = std::make_unique<OpenWriteWatch>(*this, Owner.GetSession().NetDir());
        } catch (const std::system_error&) {
            return false;
        }
    }
    Watch->Arm();
    return true;
}

bool Connection::WatchRound(const QString& netDir)
{
    {
        std::lock_guard<std::recursive_mutex> l(StateLock);
        if (!OpenWriteTxn)
            return false;
    }
    const QString id = QString::fromUtf8(SessionUtf8);
    if (!OthersLiveIn(netDir, id))
        return true;
    std::lock_guard<std::recursive_mutex> l(StateLock);
    if (!OpenWriteTxn || InRowWrite)
        return OpenWriteTxn != 0;
    FlushPending();
    return false;
}

void Connection::CheckpointHere(sqlite3* db)
{
    sqlite3_wal_checkpoint(db, "main");
    CommitsSinceCheckpoint = 0;
    PagesAtCheckpoint = 0; // the next write starts the WAL again
}

int Connection::WalCommitted(void* conn, sqlite3* db, const char* schema, int pages)
{
    Connection* c = static_cast<Connection*>(conn);
    if (std::strcmp(schema, "main") != 0) {
        if (pages >= 1000)
            sqlite3_wal_checkpoint(db, schema);
        return SQLITE_OK;
    }
    ++c->CommitsSinceCheckpoint;
    if (pages < c->PagesAtCheckpoint) // started again from the beginning
        c->PagesAtCheckpoint = 0;
    WalCheckpointer* bg = c->Checkpointer.get();
    switch (bg ? bg->Now() : WalCheckpointer::Idle) {
    case WalCheckpointer::Running:
        if (pages < 2 * LongWalFrames)
            return SQLITE_OK;
        bg->Wait(); // the writes outrun the disk: the WAL stays bounded, as with the checkpoint here
        bg->Acknowledge();
        return c->CheckpointHere(db), SQLITE_OK;
    case WalCheckpointer::Done:
        bg->Acknowledge();
        // Few frames left, or a WAL grown long while the writes outran the rounds: the rest
        // here. Else the thread goes on at once.
        if (pages - bg->Backfilled() <= CatchUpFrames || pages >= LongWalFrames)
            return c->CheckpointHere(db), SQLITE_OK;
        break;
    case WalCheckpointer::Failed:
        bg->Acknowledge();
        return c->CheckpointHere(db), SQLITE_OK;
    case WalCheckpointer::Idle:
        if (c->CommitsSinceCheckpoint < CheckpointCommits && pages - c->PagesAtCheckpoint < CheckpointPages)
            return SQLITE_OK;
        break;
    }
    try {
        if (!bg)
            bg = (c->Checkpointer = std::make_unique<WalCheckpointer>(c->FilePath, CatchUpFrames)).get();
    } catch (const std::bad_alloc&) { // nothing may leave this callback of SQLite's
    }
    if (!bg || !bg->Start())
        return c->CheckpointHere(db), SQLITE_OK;
    c->CommitsSinceCheckpoint = 0;
    c->PagesAtCheckpoint = pages;
    return SQLITE_OK;
}

Connection::~Connection()
{
    Watch.reset(); // its thread ends first
    FlushPending();
    try {
        DropDeadUndoNow();
    } catch (...) { // the log stays: the recovery of this session drops them
    }
    Checkpointer.reset(); // its round ends before the file closes
    WriteSchemaCopy(Db);
    if (LogMap)
        ::munmap(LogMap, CommitLogBytes);
    if (CommitLog >= 0) {
        ::close(CommitLog);
        if (DeadTxns.empty())
            QFile::remove(CommitLogPath(QString::fromUtf8(SessionUtf8)));
    }
    if (OpenWriteConn == this)
        OpenWriteConn = nullptr;
    sqlite3_finalize(BeginStmt);
    sqlite3_finalize(CommitStmt);
    sqlite3_finalize(NextSessionStmt);
    sqlite3_finalize(OthersStmt);
    sqlite3_finalize(DropDeadStmt);
    sqlite3_finalize(OnlyDroppingStmt);
    sqlite3_finalize(ClearUndoStmt);
    sqlite3_finalize(KeptUndoStmt);
    sqlite3_finalize(SchemaVersionStmt);
    for (Cached* c : std::as_const(Statements)) {
        sqlite3_finalize(c->Stmt);
        delete c;
    }
    sqlite3_close_v2(Db);
}

void Connection::ClearCache()
{
    for (auto it = Statements.begin(); it != Statements.end();) {
        Cached* c = it.value();
        if (c->InUse) {
            ++it;
            continue;
        }
        ByStmt.remove(c->Stmt);
        sqlite3_finalize(c->Stmt);
        delete c;
        it = Statements.erase(it);
    }
}

sqlite3_stmt* Connection::Prepare(const QString& sql, QStringList*& names, bool& cached, bool keepOpenWrite)
{
    FlushOthers();
    Cached* c = Statements.value(sql);
    if (!c) {
        if (Statements.size() > 256)
            ClearCache();
        TranslatedSql t = TranslateSql(sql, [this](const QString& a) { return SchemaFor(a); });
        const QByteArray u = t.Sql.toUtf8();
        sqlite3_stmt* s = nullptr;
        const int rc = sqlite3_prepare_v3(Db, u.constData(), int(u.size()), SQLITE_PREPARE_PERSISTENT, &s, nullptr);
        if (rc != SQLITE_OK)
            Fail(rc, sql);
        c = new Cached{std::move(t), s, false};
        Statements.insert(sql, c);
        ByStmt.insert(s, c);
    } else {
        for (const QString& a : std::as_const(c->Translated.Aliases))
            SchemaFor(a);
    }
    names = &c->Translated.ParamNames;
    // A handler that goes on working after its write lets a newcomer through at its next
    // statement, not only at the event loop's next turn.
    if (OpenWriteTxn && !keepOpenWrite && (!sqlite3_stmt_readonly(c->Stmt) || !Alone()))
        FlushPending();
    if (!c->InUse) {
        c->InUse = true;
        cached = true;
        return c->Stmt;
    }
    cached = false;
    const QByteArray u = c->Translated.Sql.toUtf8();
    sqlite3_stmt* s = nullptr;
    const int rc = sqlite3_prepare_v2(Db, u.constData(), int(u.size()), &s, nullptr);
    if (rc != SQLITE_OK)
        Fail(rc, sql);
    return s;
}

void Connection::Release(sqlite3_stmt* stmt)
{
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    if (Cached* c = ByStmt.value(stmt))
        c->InUse = false;
    else
        sqlite3_finalize(stmt);
}

void Connection::Bind(sqlite3_stmt* stmt, const QStringList& names, const ParamList& params)
{
    for (int i = 0; i < names.size(); ++i) {
        const QString& n = names[i];
        const Param* found = nullptr;
        for (const Param& p : params)
            if (p.Name.compare(n, Qt::CaseInsensitive) == 0) { found = &p; break; }
        if (found)
            BindValue(stmt, i + 1, found->Value);
        else
            sqlite3_bind_null(stmt, i + 1);
    }
}

int64_t Connection::Exec(const QString& sql, const ParamList& params, int64_t txn)
{
    QStringList* names = nullptr;
    bool cached = false;
    sqlite3_stmt* s = Prepare(sql, names, cached);
    Bind(s, *names, params);
    CurrentTxn = txn;
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {}
    CurrentTxn = 0;
    if (rc != SQLITE_DONE) {
        const int ext = sqlite3_extended_errcode(Db);
        const QString msg = QString::fromUtf8(sqlite3_errmsg(Db));
        if (cached) {
            sqlite3_reset(s);
            Release(s);
        } else {
            sqlite3_finalize(s);
        }
        Fail(ext, msg);
    }
    const int64_t changes = sqlite3_changes64(Db);
    if (cached)
        Release(s);
    else
        sqlite3_finalize(s);
    return changes;
}

Cursor Connection::OpenCursor(const QString& sql, const ParamList& params)
{
    QStringList* names = nullptr;
    bool cached = false;
    sqlite3_stmt* s = Prepare(sql, names, cached);
    Bind(s, *names, params);
    return Cursor(shared_from_this(), s, cached);
}

void Connection::Run(const char* sql)
{
    FlushOthers();
    FlushPending();
    char* err = nullptr;
    const int rc = sqlite3_exec(Db, sql, nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        const QString msg = QString::fromUtf8(err ? err : sqlite3_errstr(rc));
        sqlite3_free(err);
        Fail(sqlite3_extended_errcode(Db), msg);
    }
}

void Connection::Begin() { Run("BEGIN IMMEDIATE"); }

int64_t Connection::SchemaVersion()
{
    if (!SchemaVersionStmt
        && sqlite3_prepare_v3(Db, "PRAGMA schema_version", -1, SQLITE_PREPARE_PERSISTENT, &SchemaVersionStmt, nullptr) != SQLITE_OK)
        Fail(sqlite3_extended_errcode(Db));
    const int rc = sqlite3_step(SchemaVersionStmt);
    const int64_t version = rc == SQLITE_ROW ? sqlite3_column_int64(SchemaVersionStmt, 0) : 0;
    sqlite3_reset(SchemaVersionStmt);
    if (rc != SQLITE_ROW)
        Fail(sqlite3_extended_errcode(Db));
    return version;
}

bool Connection::MayKeepOpen() const
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && app->thread() == QThread::currentThread();
}

void Connection::FlushOthers()
{
    if (OpenWriteConn && OpenWriteConn != this)
        OpenWriteConn->FlushPending();
}

bool Connection::Alone()
{
    const int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::steady_clock::now().time_since_epoch()).count();
    if (AloneCheckedNs < 0 || now - AloneCheckedNs > int64_t(AloneMs) * 1000000) {
        AloneAnswer = !Owner.GetSession().OthersLive();
        AloneCheckedNs = now;
    }
    return AloneAnswer;
}

void Connection::BeginRowWrite()
{
    std::lock_guard<std::recursive_mutex> l(StateLock);
    FlushOthers();
    FlushPending();
    if (!BeginStmt && sqlite3_prepare_v3(Db, "BEGIN IMMEDIATE", -1, SQLITE_PREPARE_PERSISTENT, &BeginStmt, nullptr) != SQLITE_OK)
        Fail(sqlite3_extended_errcode(Db));
    const auto begin = [this] {
        const int rc = sqlite3_step(BeginStmt);
        sqlite3_reset(BeginStmt);
        if (rc != SQLITE_DONE)
            Fail(sqlite3_extended_errcode(Db));
    };
    begin();
    // A dead session's work is undone before the write, which may build on it; the look
    // runs inside the write's own SQLite transaction, so it costs no further read. When the
    // last write found no other session's records and no other connection has changed the
    // file since it committed, there are still none: no look.
    QStringList dead;
    WriteSawNoOthers = NoOthersKnown && DataVersion() == NoOthersVersion;
    NoOthersKnown = false;
    if (!WriteSawNoOthers) {
        try {
            dead = DeadSessionsWithUndo(&WriteSawNoOthers);
        } catch (...) {
            sqlite3_exec(Db, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }
    if (!dead.isEmpty()) {
        sqlite3_exec(Db, "ROLLBACK", nullptr, nullptr, nullptr);
        for (const QString& s : dead)
            RecoverIfDead(s);
        begin();
    }
    InRowWrite = true;
    Kept.clear();
    try {
        DropDeadUndo();
    } catch (...) { // the write does not start: nothing of it may stay open
        EndRowWrite(false, 0);
        throw;
    }
}

void Connection::EndRowWrite(bool ok, int64_t txn)
{
    std::lock_guard<std::recursive_mutex> l(StateLock);
    if (!InRowWrite)
        return;
    InRowWrite = false;
    KeepingUndo = false;
    if (!ok) {
        Kept.clear();
        AbandonRowWrite();
        return;
    }
    // Only a lone session keeps its write open: another session would wait for the lock
    // for as long as this handler computes, without a turn of the event loop to end it.
    if (txn != 0 && MayKeepOpen() && !sqlite3_get_autocommit(Db) && Alone() && WatchOpenWrite()) {
        OpenWriteTxn = txn;
        OpenWriteConn = this;
        return;
    }
    try {
        WriteKeptUndo();
    } catch (...) {
        AbandonRowWrite();
        throw;
    }
    int ext = 0;
    QString msg;
    if (!CommitSqlite(ext, msg)) {
        AbandonRowWrite();
        Fail(ext, msg);
    }
    DeadUndoDropped(true);
    RowWriteCommitted(true);
}

void Connection::FlushPending()
{
    std::lock_guard<std::recursive_mutex> l(StateLock);
    if (!OpenWriteTxn)
        return;
    const int64_t txn = OpenWriteTxn;
    OpenWriteTxn = 0;
    if (OpenWriteConn == this)
        OpenWriteConn = nullptr;
    int ext = 0;
    QString msg;
    bool ok = false;
    try {
        WriteKeptUndo();
        ok = CommitSqlite(ext, msg);
        if (!ok)
            msg = ErrorOf(ext, msg).Message(); // the user reads it at the transaction's next step
    } catch (const EEngineError& e) {
        msg = e.Message();
    }
    if (!ok) {
        LostWrites.insert(txn, msg);
        if (!sqlite3_get_autocommit(Db))
            sqlite3_exec(Db, "ROLLBACK", nullptr, nullptr, nullptr);
        qWarning("engine: a write of transaction %lld could not be committed", static_cast<long long>(txn));
    }
    DeadUndoDropped(ok);
    RowWriteCommitted(ok);
}

bool Connection::CommitOpenWrite(int64_t txn)
{
    std::lock_guard<std::recursive_mutex> l(StateLock);
    if (OpenWriteTxn == 0 || OpenWriteTxn != txn)
        return false;
    try {
        DropUndo(txn, true);
    } catch (...) {
        FlushPending();
        throw;
    }
    OpenWriteTxn = 0;
    if (OpenWriteConn == this)
        OpenWriteConn = nullptr;
    Kept.clear(); // the transaction ends: its undo is not needed
    int ext = 0;
    QString msg;
    if (!CommitSqlite(ext, msg)) {
        const EEngineError e = ErrorOf(ext, msg);
        AbandonRowWrite();
        LostWrites.insert(txn, e.Message()); // the last write went with it: the transaction can only roll back
        throw e;
    }
    DeadUndoDropped(true);
    RowWriteCommitted(true);
    return true;
}

unsigned Connection::DataVersion() const
{
    unsigned v = 0;
    return sqlite3_file_control(Db, "main", SQLITE_FCNTL_DATA_VERSION, &v) == SQLITE_OK ? v : 0;
}

void Connection::RowWriteCommitted(bool ok)
{
    // Our own commit moves the version too: taken now, it changes again only when another
    // connection writes the file.
    NoOthersKnown = ok && WriteSawNoOthers;
    if (NoOthersKnown) {
        NoOthersVersion = DataVersion();
        NoOthersMark = LastWriteMark(Db);
    }
    WriteSawNoOthers = false;
}

bool Connection::CommitSqlite(int& ext, QString& msg)
{
    if (!CommitStmt && sqlite3_prepare_v3(Db, "COMMIT", -1, SQLITE_PREPARE_PERSISTENT, &CommitStmt, nullptr) != SQLITE_OK) {
        ext = sqlite3_extended_errcode(Db);
        msg = QString::fromUtf8(sqlite3_errmsg(Db));
        return false;
    }
    const int rc = sqlite3_step(CommitStmt);
    if (rc != SQLITE_DONE) {
        ext = sqlite3_extended_errcode(Db);
        msg = QString::fromUtf8(sqlite3_errmsg(Db));
    }
    sqlite3_reset(CommitStmt);
    return rc == SQLITE_DONE;
}

void Connection::AbandonRowWrite()
{
    if (!sqlite3_get_autocommit(Db))
        sqlite3_exec(Db, "ROLLBACK", nullptr, nullptr, nullptr);
    DeadUndoDropped(false);
    RowWriteCommitted(false);
}

void Connection::RollbackOpenWrite(int64_t txn)
{
    std::lock_guard<std::recursive_mutex> l(StateLock);
    if (OpenWriteTxn == 0 || OpenWriteTxn != txn)
        return;
    OpenWriteTxn = 0;
    if (OpenWriteConn == this)
        OpenWriteConn = nullptr;
    Kept.clear();
    AbandonRowWrite();
}

QString Connection::CommitLogPath(const QString& session) const
{
    return QDir(DirPath).filePath(session + QStringLiteral(".vlc"));
}

bool Connection::EndCommitted(int64_t txn)
{
    std::lock_guard<std::recursive_mutex> l(StateLock);
    if (!MayKeepOpen() || !sqlite3_get_autocommit(Db))
        return false;
    // Undo in other files (statements on ":Alias:" tables) goes at once.
    for (auto it = Attached.constBegin(); it != Attached.constEnd(); ++it) {
        Stmt q(Db, QStringLiteral("SELECT 1 FROM %1._vl_undo WHERE session=?1 AND txn=?2 LIMIT 1").arg(QuoteIdent(it.key())));
        sqlite3_bind_text(q.S, 1, SessionUtf8.constData(), int(SessionUtf8.size()), SQLITE_STATIC);
        sqlite3_bind_int64(q.S, 2, txn);
        if (!q || sqlite3_step(q.S) != SQLITE_DONE)
            return false;
    }
    if (CommitLog < 0 && !OpenCommitLog())
        return false;
    if (LogMap && LogUsed < CommitLogSlots)
        __atomic_store_n(&LogMap[LogUsed++], txn, __ATOMIC_RELEASE);
    else if (::write(CommitLog, &txn, sizeof txn) != ssize_t(sizeof txn)) // after the mapped page
        return false;
    {
        std::lock_guard<std::mutex> t(TxnListLock);
        DeadTxns.push_back(txn);
    }
    if (!DropScheduled) { // an idle session drops them a little later (nobody waits for it)
        DropScheduled = true;
        QTimer::singleShot(500, QCoreApplication::instance(), [w = weak_from_this()] {
            if (const std::shared_ptr<Connection> c = w.lock()) {
                c->DropScheduled = false;
                try {
                    c->DropDeadUndoNow();
                } catch (const EEngineError&) { // the next write tries again
                }
            }
        });
    }
    return true;
}

bool Connection::OpenCommitLog()
{
    CommitLog = ::open(QFile::encodeName(CommitLogPath(QString::fromUtf8(SessionUtf8))).constData(),
                       O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (CommitLog < 0)
        return false;
    // A new log gets its first page allocated on disk and mapped: a line is then a store
    // into the page cache, which outlives a killed process as a write() does, without the
    // system call. Empty slots read as 0, which is no transaction.
    struct stat st;
    if (::fstat(CommitLog, &st) != 0 || st.st_size != 0 || ::posix_fallocate(CommitLog, 0, CommitLogBytes) != 0)
        return true; // lines are appended
    void* map = ::mmap(nullptr, CommitLogBytes, PROT_READ | PROT_WRITE, MAP_SHARED, CommitLog, 0);
    if (map == MAP_FAILED) {
        if (::ftruncate(CommitLog, 0) != 0)
            qWarning("engine: the commit log could not be emptied");
        return true;
    }
    LogMap = static_cast<int64_t*>(map);
    LogUsed = 0;
    return true;
}

namespace {
std::vector<int64_t> ReadCommitLog(const QString& path)
{
    std::vector<int64_t> out;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return out;
    const QByteArray bytes = f.readAll();
    for (qsizetype i = 0; i + qsizetype(sizeof(int64_t)) <= bytes.size(); i += sizeof(int64_t)) {
        int64_t t;
        memcpy(&t, bytes.constData() + i, sizeof t);
        if (t != 0) // a free slot of the mapped page
            out.push_back(t);
    }
    return out;
}
} // namespace

bool Connection::IsCommitted(const QString& session, int64_t txn) const
{
    if (session.toUtf8() == SessionUtf8) {
        std::lock_guard<std::mutex> l(TxnListLock);
        const auto has = [txn](const std::vector<int64_t>& v) { return std::find(v.begin(), v.end(), txn) != v.end(); };
        return has(DeadTxns) || has(DroppingTxns);
    }
    if (session.contains('/') || session.contains('\\') || session.isEmpty())
        return false;
    const std::vector<int64_t> log = ReadCommitLog(CommitLogPath(session));
    return std::find(log.begin(), log.end(), txn) != log.end();
}

void Connection::DropDeadUndo(bool all)
{
    if (DeadTxns.empty() || (!all && DeadTxns.size() < DropBatch))
        return;
    // One statement for the batch: the session's records in the range of its numbers, of the
    // transactions being dropped only (others of the session may still be open in between).
    if (!DropDeadStmt
        && sqlite3_prepare_v3(Db, "DELETE FROM main._vl_undo WHERE session=?1 AND txn BETWEEN ?2 AND ?3 AND vl_dropping(txn)",
                              -1, SQLITE_PREPARE_PERSISTENT, &DropDeadStmt, nullptr) != SQLITE_OK)
        Fail(sqlite3_extended_errcode(Db));
    {
        std::lock_guard<std::mutex> l(TxnListLock);
        DroppingTxns.insert(DroppingTxns.end(), DeadTxns.begin(), DeadTxns.end()); // back to DeadTxns if it fails
        DeadTxns.clear();
        std::sort(DroppingTxns.begin(), DroppingTxns.end());
    }
    // A table that holds these records alone (none of another session, none of a transaction
    // still open) is cleared page by page, without a delete per record.
    if (!OnlyDroppingStmt
        && (sqlite3_prepare_v3(Db, "SELECT NOT EXISTS(SELECT 1 FROM main._vl_undo WHERE session<>?1 OR NOT vl_dropping(txn))",
                               -1, SQLITE_PREPARE_PERSISTENT, &OnlyDroppingStmt, nullptr) != SQLITE_OK
            || sqlite3_prepare_v3(Db, "DELETE FROM main._vl_undo", -1, SQLITE_PREPARE_PERSISTENT, &ClearUndoStmt, nullptr)
                   != SQLITE_OK))
        Fail(sqlite3_extended_errcode(Db));
    sqlite3_bind_text(OnlyDroppingStmt, 1, SessionUtf8.constData(), int(SessionUtf8.size()), SQLITE_STATIC);
    int rc = sqlite3_step(OnlyDroppingStmt);
    const bool alone = rc == SQLITE_ROW && sqlite3_column_int(OnlyDroppingStmt, 0) != 0;
    sqlite3_reset(OnlyDroppingStmt);
    if (rc != SQLITE_ROW)
        Fail(sqlite3_extended_errcode(Db));
    sqlite3_stmt* drop = alone ? ClearUndoStmt : DropDeadStmt;
    if (!alone) {
        sqlite3_bind_text(drop, 1, SessionUtf8.constData(), int(SessionUtf8.size()), SQLITE_STATIC);
        sqlite3_bind_int64(drop, 2, DroppingTxns.front());
        sqlite3_bind_int64(drop, 3, DroppingTxns.back());
    }
    rc = sqlite3_step(drop);
    sqlite3_reset(drop);
    if (rc != SQLITE_DONE)
        Fail(sqlite3_extended_errcode(Db));
}

bool Connection::IsDropping(int64_t txn) const
{
    std::lock_guard<std::mutex> l(TxnListLock);
    return std::binary_search(DroppingTxns.begin(), DroppingTxns.end(), txn);
}

void Connection::DeadUndoDropped(bool ok)
{
    std::lock_guard<std::mutex> l(TxnListLock);
    if (DroppingTxns.empty())
        return;
    if (!ok) {
        DeadTxns.insert(DeadTxns.begin(), DroppingTxns.begin(), DroppingTxns.end());
    } else if (DeadTxns.empty() && CommitLog >= 0 && (DroppedSinceTruncate += int(DroppingTxns.size())) >= 256) {
        // Lines of dropped transactions do no harm (numbers never come again in a session):
        // the log is emptied now and then only, before its mapped page is full.
        DroppedSinceTruncate = 0;
        // The mapped page stays (never cut below it, so the mapping stays valid): cleared.
        if (::ftruncate(CommitLog, LogMap ? CommitLogBytes : 0) != 0)
            qWarning("engine: the commit log could not be emptied");
        if (LogMap) {
            memset(LogMap, 0, size_t(LogUsed) * sizeof(int64_t));
            LogUsed = 0;
        }
    }
    DroppingTxns.clear();
}

void Connection::DropDeadUndoNow()
{
    std::lock_guard<std::recursive_mutex> l(StateLock);
    if (DeadTxns.empty() || OpenWriteTxn || !sqlite3_get_autocommit(Db))
        return; // the open write's commit takes them along, or the next write does
    Begin();
    try {
        DropDeadUndo(true);
    } catch (...) {
        RollbackWork();
        DeadUndoDropped(false);
        throw;
    }
    int ext = 0;
    QString msg;
    const bool ok = CommitSqlite(ext, msg);
    if (!ok && !sqlite3_get_autocommit(Db))
        sqlite3_exec(Db, "ROLLBACK", nullptr, nullptr, nullptr);
    DeadUndoDropped(ok);
}

void Connection::WriteKeptUndo()
{
    if (Kept.empty())
        return;
    std::vector<KeptUndo> kept;
    kept.swap(Kept);
    if (!KeptUndoStmt
        && sqlite3_prepare_v3(Db, "INSERT INTO main._vl_undo(session,txn,tbl,op,rid,rid2,data,seq) VALUES(?1,?2,?3,?4,?5,?6,?7,?8)",
                              -1, SQLITE_PREPARE_PERSISTENT, &KeptUndoStmt, nullptr) != SQLITE_OK)
        Fail(sqlite3_extended_errcode(Db));
    sqlite3_stmt* ins = KeptUndoStmt;
    for (const KeptUndo& k : kept) {
        sqlite3_bind_text(ins, 1, SessionUtf8.constData(), int(SessionUtf8.size()), SQLITE_STATIC);
        sqlite3_bind_int64(ins, 2, k.Txn);
        sqlite3_bind_text(ins, 3, k.Table.constData(), int(k.Table.size()), SQLITE_STATIC);
        sqlite3_bind_int(ins, 4, k.Op);
        sqlite3_bind_int64(ins, 5, k.Rid);
        k.HasRid2 ? sqlite3_bind_int64(ins, 6, k.Rid2) : sqlite3_bind_null(ins, 6);
        k.HasData ? sqlite3_bind_blob(ins, 7, k.Data.constData(), int(k.Data.size()), SQLITE_STATIC)
                  : sqlite3_bind_null(ins, 7);
        sqlite3_bind_int64(ins, 8, k.Seq);
        const int rc = sqlite3_step(ins);
        sqlite3_reset(ins);
        sqlite3_clear_bindings(ins);
        if (rc != SQLITE_DONE)
            Fail(sqlite3_extended_errcode(Db));
    }
}
void Connection::CommitWork() { Run("COMMIT"); }
void Connection::RollbackWork() { sqlite3_exec(Db, "ROLLBACK", nullptr, nullptr, nullptr); }

void Connection::Fail(int rc, const QString& context) { throw ErrorOf(rc, context); }

EEngineError Connection::ErrorOf(int rc, const QString& context) const
{
    const int ext = rc;
    const QString raw = context.isEmpty() ? QString::fromUtf8(sqlite3_errmsg(Db)) : context;
    const QString sqliteMsg = QString::fromUtf8(sqlite3_errmsg(Db));
    int code = Code::General;
    QString text = raw;
    const QString m = raw.startsWith("vl:") ? raw : sqliteMsg;
    if (m.startsWith("vl:")) { // RAISE of an engine trigger: "vl:<code>:<text>"
        const QString rest = m.mid(3);
        const qsizetype colon = rest.indexOf(':');
        code = rest.left(colon).toInt();
        text = rest.mid(colon + 1);
        if (code == Code::MasterMissing)
            text = QStringLiteral("Záznam, na který odkazuje vazba %1, neexistuje.").arg(text);
        else if (code == Code::MasterHasDetails)
            text = QStringLiteral("Záznam má podřízené záznamy (vazba %1).").arg(text);
    } else if (ext == SQLITE_CONSTRAINT_UNIQUE || ext == SQLITE_CONSTRAINT_PRIMARYKEY) {
        code = Code::KeyViolation;
        text = QStringLiteral("Porušení klíče: %1").arg(sqliteMsg.section(": ", 1));
    } else if (ext == SQLITE_CONSTRAINT_NOTNULL) {
        code = Code::RequiredField;
        text = QStringLiteral("Pole %1 musí mít hodnotu.").arg(sqliteMsg.section(": ", 1).section('.', -1));
    } else if (ext == SQLITE_CONSTRAINT_CHECK) {
        const QString what = sqliteMsg.section(": ", 1);
        const QString field = what.section(':', 1);
        if (what.startsWith("min:")) {
            code = Code::MinValue;
            text = QStringLiteral("Hodnota pole %1 je menší než povolené minimum.").arg(field);
        } else if (what.startsWith("max:")) {
            code = Code::MaxValue;
            text = QStringLiteral("Hodnota pole %1 je větší než povolené maximum.").arg(field);
        } else if (what.startsWith("date:")) {
            code = Code::CheckViolation;
            text = QStringLiteral("Hodnota pole %1 není platné datum.").arg(field);
        } else {
            code = Code::CheckViolation;
            text = QStringLiteral("Hodnota pole %1 neodpovídá kontrole platnosti.").arg(field.isEmpty() ? what : field);
        }
    } else if (sqliteMsg.startsWith("no such table")) {
        code = Code::TableMissing;
        text = QStringLiteral("Tabulka %1 neexistuje.").arg(sqliteMsg.section(": ", 1));
    } else if ((ext & 0xFF) == SQLITE_CORRUPT || (ext & 0xFF) == SQLITE_NOTADB) {
        code = Code::Corrupt;
        text = QStringLiteral("Databázový soubor v %1 je poškozen.").arg(DirPath);
    } else if ((ext & 0xFF) == SQLITE_BUSY || (ext & 0xFF) == SQLITE_LOCKED) {
        code = Code::TableBusy;
        text = QStringLiteral("Tabulka je obsazena jiným uživatelem.");
    } else if (IsDiskFull(ext, DirPath)) {
        text = DiskFullText(DirPath);
    } else if ((ext & 0xFF) == SQLITE_READONLY) {
        text = FileNotWritableText(QDir(DirPath).filePath(QString::fromLatin1(TablesFileName)));
    } else if (sqliteMsg == QLatin1String("integer overflow")) {
        code = Code::MaxValue;
        text = QString::fromUtf8(OverflowText);
    }
    EEngineError e(code, text);
    if (code != Code::General)
        e.Add(Code::General, sqliteMsg);
    return e;
}

QString Connection::SchemaFor(const QString& alias)
{
    Database& db = Owner.GetDatabase(alias);
    if (!db.IsConnected())
        db.Connect();
    const QString dir = db.Path();
    if (dir == DirPath)
        return QString();
    const QString schema = QStringLiteral("vl_") + db.Alias(); // "temp" is SQLite's own
    const auto it = Attached.constFind(schema.toLower());
    if (it != Attached.constEnd() && it.value() == dir)
        return schema;
    FlushPending(); // no ATTACH inside an SQLite transaction
    if (it != Attached.constEnd()) {
        Run(QStringLiteral("DETACH %1").arg(QuoteIdent(schema)));
        Attached.remove(schema.toLower());
    }
    Stmt s(Db, QStringLiteral("ATTACH ?1 AS %1").arg(QuoteIdent(schema)));
    const QByteArray file = QFile::encodeName(QDir(dir).filePath(TablesFileName));
    sqlite3_bind_text(s.S, 1, file.constData(), int(file.size()), SQLITE_TRANSIENT);
    if (!s || sqlite3_step(s.S) != SQLITE_DONE)
        Fail(sqlite3_extended_errcode(Db));
    // an attached file (a WAL file, its own connection made it so) commits as that
    // connection does: no sync per commit
    Run(QStringLiteral("PRAGMA %1.synchronous=NORMAL").arg(QuoteIdent(schema)));
    Attached.insert(schema.toLower(), dir);
    return schema;
}

QStringList Connection::UndoSchemas() const
{
    QStringList out{QStringLiteral("main")};
    for (auto it = Attached.constBegin(); it != Attached.constEnd(); ++it)
        out << it.key();
    return out;
}

void Connection::DropUndo(int64_t txn, bool keepOpenWrite)
{
    for (const QString& schema : UndoSchemas()) {
        QStringList* names = nullptr;
        bool cached = false;
        sqlite3_stmt* s = Prepare(schema == QLatin1String("main")
                                      ? DropMainUndoSql
                                      : QStringLiteral("DELETE FROM %1._vl_undo WHERE session=?1 AND txn=?2").arg(QuoteIdent(schema)),
                                  names, cached, keepOpenWrite);
        sqlite3_bind_text(s, 1, SessionUtf8.constData(), int(SessionUtf8.size()), SQLITE_STATIC);
        sqlite3_bind_int64(s, 2, txn);
        const int rc = sqlite3_step(s);
        const int ext = sqlite3_extended_errcode(Db);
        cached ? Release(s) : void(sqlite3_finalize(s));
        if (rc != SQLITE_DONE)
            Fail(ext);
    }
}

namespace {

// An undo step the table refused (a key taken meanwhile, a record that no longer fits the
// table): the row's former state, kept in the file's rejected rows once the replay is done.
struct RefusedUndo {
    QString Schema, Table, Reason, Data;
    int64_t Rid = 0;
};

// Replays the undo records of a session (one transaction, or all with txn 0) in one schema;
// the steps a table refuses are added to refused.
void ReplaySchema(Connection& c, sqlite3* db, const QString& schema, const QByteArray& session, int64_t txn,
                  QList<RefusedUndo>& refused)
{
    const QString q = QuoteIdent(schema);
    Stmt sel(db, QStringLiteral("SELECT tbl, op, rid, rid2, data FROM %1._vl_undo WHERE session=?1"
                                " AND (?2=0 OR txn=?2) ORDER BY seq DESC").arg(q));
    if (!sel)
        c.Fail(sqlite3_extended_errcode(db));
    sqlite3_bind_text(sel.S, 1, session.constData(), int(session.size()), SQLITE_STATIC);
    sqlite3_bind_int64(sel.S, 2, txn);
    struct TableStmts { std::unique_ptr<Stmt> Del, Ins, Json; int Columns = 0; };
    std::map<QString, TableStmts> tables;
    int rc;
    while ((rc = sqlite3_step(sel.S)) == SQLITE_ROW) {
        const QString tbl = Utf8Text(sel.S, 0);
        const int op = sqlite3_column_int(sel.S, 1);
        const int64_t rid = sqlite3_column_int64(sel.S, 2);
        const int64_t rid2 = sqlite3_column_int64(sel.S, 3);
        const char* packed = static_cast<const char*>(sqlite3_column_blob(sel.S, 4));
        const int packedBytes = sqlite3_column_bytes(sel.S, 4);
        TableStmts& t = tables[tbl.toLower()];
        if (!t.Del) {
            QStringList cols, pairs;
            Stmt info(db, QStringLiteral("SELECT name FROM pragma_table_info(?1, ?2)"));
            const QByteArray tu = tbl.toUtf8(), su = schema.toUtf8();
            sqlite3_bind_text(info.S, 1, tu.constData(), int(tu.size()), SQLITE_STATIC);
            sqlite3_bind_text(info.S, 2, su.constData(), int(su.size()), SQLITE_STATIC);
            while (sqlite3_step(info.S) == SQLITE_ROW) {
                cols << QuoteIdent(Utf8Text(info.S, 0));
                pairs << QStringLiteral("%1,quote(?%2)").arg(QuoteText(Utf8Text(info.S, 0))).arg(cols.size());
            }
            t.Columns = int(cols.size());
            const QString target = q + '.' + QuoteIdent(tbl);
            t.Del = std::make_unique<Stmt>(db, QStringLiteral("DELETE FROM %1 WHERE rowid=?1").arg(target));
            QString marks = QStringLiteral("?1");
            for (int i = 0; i < cols.size(); ++i)
                marks += QStringLiteral(",?%1").arg(i + 2);
            t.Ins = std::make_unique<Stmt>(db, QStringLiteral("INSERT INTO %1(rowid,%2) VALUES(%3)")
                                                   .arg(target, cols.join(','), marks));
            if (!*t.Del || !*t.Ins)
                c.Fail(sqlite3_extended_errcode(db));
            t.Json = std::make_unique<Stmt>(db, QStringLiteral("SELECT %1").arg(JsonObjectSql(pairs)));
        }
        // the former values as the rejected rows keep them
        const auto former = [&]() -> QString {
            if (!packed)
                return {};
            if (t.Json && *t.Json && BindPacked(t.Json->S, 1, packed, packedBytes) == t.Columns
                && sqlite3_step(t.Json->S) == SQLITE_ROW) {
                const QString json = Utf8Text(t.Json->S, 0);
                sqlite3_reset(t.Json->S);
                return json;
            }
            if (t.Json && *t.Json)
                sqlite3_reset(t.Json->S);
            return QStringLiteral("X'%1'").arg(QString::fromLatin1(QByteArray(packed, packedBytes).toHex()));
        };
        const auto run = [&](sqlite3_stmt* s) {
            const int r = sqlite3_step(s);
            const QString why = r == SQLITE_DONE ? QString() : QString::fromUtf8(sqlite3_errmsg(db));
            sqlite3_reset(s);
            if (r != SQLITE_DONE)
                refused << RefusedUndo{schema, tbl, why, former(), rid};
            return r == SQLITE_DONE;
        };
        sqlite3_bind_int64(t.Del->S, 1, op == 2 ? rid2 : rid);
        if (!run(t.Del->S) || !(op == 2 || op == 3))
            continue;
        sqlite3_clear_bindings(t.Ins->S);
        sqlite3_bind_int64(t.Ins->S, 1, rid);
        if (BindPacked(t.Ins->S, 2, packed, packedBytes) == t.Columns)
            run(t.Ins->S);
        else
            refused << RefusedUndo{schema, tbl, QStringLiteral("záznam neodpovídá tabulce"), former(), rid};
    }
    if (rc != SQLITE_DONE)
        c.Fail(sqlite3_extended_errcode(db));
    Stmt del(db, QStringLiteral("DELETE FROM %1._vl_undo WHERE session=?1 AND (?2=0 OR txn=?2)").arg(q));
    sqlite3_bind_text(del.S, 1, session.constData(), int(session.size()), SQLITE_STATIC);
    sqlite3_bind_int64(del.S, 2, txn);
    if (sqlite3_step(del.S) != SQLITE_DONE)
        c.Fail(sqlite3_extended_errcode(db));
}

// The refused steps into the rejected rows of their files.
void KeepRefusedUndo(Connection& c, sqlite3* db, const QList<RefusedUndo>& refused)
{
    QSet<QString> made;
    for (const RefusedUndo& r : refused) {
        const QString rejected = QuoteIdent(r.Schema) + '.' + QString::fromLatin1(RejectedTableName);
        if (!made.contains(r.Schema)) {
            made.insert(r.Schema);
            if (sqlite3_exec(db, QStringLiteral("CREATE TABLE IF NOT EXISTS %1(seq INTEGER PRIMARY KEY, tbl TEXT NOT NULL,"
                                                " rid INTEGER, rowkey TEXT, reason TEXT, data TEXT)")
                                     .arg(rejected).toUtf8().constData(),
                             nullptr, nullptr, nullptr) != SQLITE_OK)
                c.Fail(sqlite3_extended_errcode(db));
        }
        Stmt ins(db, QStringLiteral("INSERT INTO %1(tbl, rid, reason, data) VALUES(?1, ?2, ?3, ?4)").arg(rejected));
        const QByteArray tbl = r.Table.toUtf8(), reason = QStringLiteral("změnu nelze vrátit zpět: %1").arg(r.Reason).toUtf8(),
                         data = r.Data.toUtf8();
        sqlite3_bind_text(ins.S, 1, tbl.constData(), int(tbl.size()), SQLITE_STATIC);
        sqlite3_bind_int64(ins.S, 2, r.Rid);
        sqlite3_bind_text(ins.S, 3, reason.constData(), int(reason.size()), SQLITE_STATIC);
        if (r.Data.isEmpty())
            sqlite3_bind_null(ins.S, 4);
        else
            sqlite3_bind_text(ins.S, 4, data.constData(), int(data.size()), SQLITE_STATIC);
        if (!ins || sqlite3_step(ins.S) != SQLITE_DONE)
            c.Fail(sqlite3_extended_errcode(db));
    }
}

} // namespace

// The error of an undo that a table refused in part: each table with its count, and where the
// rows' former states are kept.
EEngineError RefusedUndoError(const QStringList& refusedRows, const QString& where)
{
    QList<std::pair<QString, int>> tables; // in the order first refused
    for (const QString& t : refusedRows) {
        auto it = std::find_if(tables.begin(), tables.end(), [&](const auto& e) { return e.first == t; });
        if (it == tables.end())
            tables << std::pair{t, 1};
        else
            ++it->second;
    }
    QList<ErrorEntry> entries;
    for (const auto& [table, rows] : tables)
        entries << ErrorEntry{Code::UndoKeptAside, QStringLiteral("Změny tabulky %1 nebylo možné vrátit zpět (záznamů: %2); původní"
                                                            " stav těchto záznamů je uschován v tabulce %3 (%4).")
                                                 .arg(table).arg(rows).arg(QString::fromLatin1(RejectedTableName), where)};
    return EEngineError(entries);
}

void Connection::ReplayUndo(const QString& session, int64_t txn)
{
    const QByteArray s = session.toUtf8();
    const QStringList schemas = txn == 0 ? QStringList{QStringLiteral("main")} : UndoSchemas();
    const QString log = CommitLogPath(session);
    QList<RefusedUndo> refused;
    Atomic([&] {
        if (txn == 0) { // a session that is gone: what it committed stays
            Stmt del(Db, DropMainUndoSql);
            for (int64_t done : ReadCommitLog(log)) {
                sqlite3_bind_text(del.S, 1, s.constData(), int(s.size()), SQLITE_STATIC);
                sqlite3_bind_int64(del.S, 2, done);
                if (!del || sqlite3_step(del.S) != SQLITE_DONE)
                    Fail(sqlite3_extended_errcode(Db));
                sqlite3_reset(del.S);
            }
        }
        Replaying = true;
        refused.clear();
        try {
            for (const QString& schema : schemas)
                ReplaySchema(*this, Db, schema, s, txn, refused);
            KeepRefusedUndo(*this, Db, refused);
        } catch (...) {
            Replaying = false;
            throw;
        }
        Replaying = false;
        if (txn == 0) { // a session that is gone: its locks and table use go too
            Stmt l(Db, QStringLiteral("DELETE FROM _vl_locks WHERE session=?1"));
            Stmt u(Db, QStringLiteral("DELETE FROM _vl_use WHERE session=?1"));
            for (Stmt* st : {&l, &u}) {
                sqlite3_bind_text(st->S, 1, s.constData(), int(s.size()), SQLITE_STATIC);
                sqlite3_step(st->S);
            }
        }
    });
    if (txn == 0)
        QFile::remove(log);
    if (!refused.isEmpty()) {
        QStringList tables;
        for (const RefusedUndo& r : std::as_const(refused))
            tables << r.Table;
        throw RefusedUndoError(tables, QStringLiteral("soubor %1").arg(QDir::toNativeSeparators(QDir(DirPath).filePath(
                                           QString::fromLatin1(TablesFileName)))));
    }
}

bool Connection::RecoverIfDead(const QString& session)
{
    if (session.toUtf8() == SessionUtf8 || Owner.GetSession().IsSessionAlive(session))
        return false;
    ReplayUndo(session, 0);
    return true;
}

void Connection::RecoverDeadSessions()
{
    QStringList sessions;
    {
        Stmt s(Db, QStringLiteral("SELECT session FROM _vl_undo UNION SELECT session FROM _vl_locks"
                                  " UNION SELECT session FROM _vl_use"));
        while (s && sqlite3_step(s.S) == SQLITE_ROW)
            sessions << Utf8Text(s.S, 0);
    }
    for (const QString& id : std::as_const(sessions))
        RecoverIfDead(id);
    // Commit logs of sessions that are gone and left no undo here.
    for (const QString& f : QDir(DirPath).entryList({QStringLiteral("*.vlc")}, QDir::Files)) {
        const QString id = f.chopped(4);
        if (!sessions.contains(id) && id.toUtf8() != SessionUtf8 && !Owner.GetSession().IsSessionAlive(id))
            QFile::remove(QDir(DirPath).filePath(f));
    }
}

QStringList Connection::DeadSessionsWithUndo(bool* noOthers)
{
    // One statement (one read of the file) in the usual case: no other session has records.
    if (!OthersStmt && sqlite3_prepare_v3(Db, "SELECT EXISTS(SELECT 1 FROM main._vl_undo WHERE session<?1)"
                                              " OR EXISTS(SELECT 1 FROM main._vl_undo WHERE session>?1)",
                                          -1, SQLITE_PREPARE_PERSISTENT, &OthersStmt, nullptr) != SQLITE_OK)
        Fail(sqlite3_extended_errcode(Db));
    sqlite3_bind_text(OthersStmt, 1, SessionUtf8.constData(), int(SessionUtf8.size()), SQLITE_STATIC);
    const bool others = sqlite3_step(OthersStmt) == SQLITE_ROW && sqlite3_column_int(OthersStmt, 0) != 0;
    sqlite3_reset(OthersStmt);
    if (noOthers)
        *noOthers = !others;
    QStringList dead;
    if (!others)
        return dead;
    if (!NextSessionStmt && sqlite3_prepare_v3(Db, "SELECT session FROM main._vl_undo WHERE session>?1 ORDER BY session LIMIT 1",
                                               -1, SQLITE_PREPARE_PERSISTENT, &NextSessionStmt, nullptr) != SQLITE_OK)
        Fail(sqlite3_extended_errcode(Db));
    QByteArray last;
    for (;;) {
        sqlite3_bind_text(NextSessionStmt, 1, last.constData(), int(last.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(NextSessionStmt) != SQLITE_ROW)
            break;
        last = QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(NextSessionStmt, 0)),
                          sqlite3_column_bytes(NextSessionStmt, 0));
        sqlite3_reset(NextSessionStmt);
        if (last != SessionUtf8 && !Owner.GetSession().IsSessionAlive(QString::fromUtf8(last)))
            dead << QString::fromUtf8(last);
    }
    sqlite3_reset(NextSessionStmt);
    return dead;
}

void Connection::RecoverNoticedDeadSessions()
{
    // When the last row write found no other session's records and nobody has committed
    // since (the WAL index as that commit left it), there are still none: no read at all.
    if (NoOthersKnown && !InRowWrite && WalUnchangedSince(Db, NoOthersMark))
        return;
    const QStringList dead = DeadSessionsWithUndo();
    if (dead.isEmpty())
        return;
    FlushPending(); // the replay runs in an SQLite transaction of its own
    for (const QString& s : dead) {
        try {
            RecoverIfDead(s);
        } catch (const EEngineError& e) {
            if (!e.HasCode(Code::UndoKeptAside))
                throw;
            KeptAside << e.Errors();
        }
    }
}

void Connection::NoticeDeadSessions()
{
    std::lock_guard<std::recursive_mutex> l(StateLock);
    RecoverNoticedDeadSessions();
    if (!KeptAside.isEmpty())
        throw EEngineError(std::exchange(KeptAside, {}));
}

void Connection::NoticeDeadSessionsBetweenStatements()
{
    std::lock_guard<std::recursive_mutex> l(StateLock);
    if (!InRowWrite && !Replaying)
        RecoverNoticedDeadSessions();
}

} // namespace engine
