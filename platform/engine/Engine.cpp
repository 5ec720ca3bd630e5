/*
 * Runs a small database core on top of SQLite files, with a server as the other storage. An Engine
 * keeps named databases, one Session and weakly held Connections, so databases on one directory
 * share a connection. Connecting opens the session, takes the directory's lock files and then the
 * connection, and disconnecting lets go in reverse. A transaction on a file is a number that tags
 * row writes; triggers record the old rows under it, and Rollback replays them while Commit drops
 * them. Lock files held by the operating system tell live sessions from dead ones, whose leftovers
 * are undone by whoever meets them.
 */
#include "platform/engine/Engine.h"
#include "platform/engine/PageScan.h"
#include <QRegularExpression>
#include "platform/engine/RestoreSwap.h"
#include "platform/engine/Connection.h"
#include "platform/engine/LockFile.h"
#include "platform/engine/PgStore.h"
#include "platform/engine/SqlDialect.h"
#include <QCryptographicHash>
#include <QCoreApplication>
#include <QTimer>
#include <sqlite3.h>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSysInfo>
#include <QThread>
#include <sqlite3.h>
#include <algorithm>
#include <cerrno>
#include <unistd.h>
#include <mutex>
#include <utility>
#include <vector>

namespace engine {

const char* const TablesFileName = "Tables.vldb";
// TakeDirLocks holds this file and the next one shared in each data directory in use, so an
// exclusive lock on either keeps everybody else out. The third name is locked exclusively in the
// private directory, which lets a single session use it.
const char* const DirLockName = "Paradox.lck";
const char* const DirUsersLockName = "Pdoxusrs.lck";
const char* const PrivateLockName = "PDOXUSRS.LCK";
const char* const TableUseName = "Tables.use";

namespace LockFiles {
bool IsHeld(const QString& path) { return LockFile::IsHeld(path); }

// An exclusive lock cannot be had while another session holds the file, so getting it shows that
// the file was left behind. A path with no file, or one still held, gives false and nothing is
// touched.
bool RemoveIfStale(const QString& path)
{
    LockFile f(path);
    if (!QFile::exists(path) || !f.Lock(true))
        return false;
    return QFile::remove(path); // removed while we hold it, so nobody takes it meanwhile
}
} // namespace LockFiles

namespace {

// Text with a NUL character is refused on both storages alike: SQLite keeps such text only
// up to the NUL, the server not at all.
bool HasNul(const QVariant& v)
{
    // Text and single characters are looked at here. A value of another type, such as a byte
    // array, passes with whatever zero bytes it has.
    if (v.typeId() == QMetaType::QString)
        return v.toString().contains(QChar(0));
    return v.typeId() == QMetaType::QChar && v.toChar().isNull();
}

[[noreturn]] void RefuseNul(const QString& what)
{
    throw EEngineError(Code::CheckViolation, QStringLiteral("%1 obsahuje znak NUL (kód 0), takový text nelze uložit.").arg(what));
}

void RequireNoNul(const QString& sql, const ParamList& params)
{
    if (sql.contains(QChar(0)))
        RefuseNul(QStringLiteral("Příkaz SQL"));
    for (const Param& p : params)
        if (HasNul(p.Value))
            RefuseNul(QStringLiteral("Hodnota parametru %1").arg(p.Name));
}

// An empty field list marks the values as parts of a key, as FindRow passes them, so the message
// speaks of the key instead of a field. The check runs before the first database call, so a
// refused value leaves nothing half written.
void RequireNoNul(const QStringList& fields, const QVariantList& values)
{
    for (int i = 0; i < values.size(); ++i)
        if (HasNul(values[i]))
            RefuseNul(fields.isEmpty() ? QStringLiteral("Hodnota klíče") : QStringLiteral("Hodnota pole %1").arg(fields.value(i)));
}

// A statement of the engine's own with positional values ?1..?n.
struct Q {
    Connection& C;
    sqlite3_stmt* S = nullptr;
    bool Cached = false;
    Q(Connection& c, const QString& sql, const QVariantList& values = {}) : C(c)
    {
        QStringList* names = nullptr;
        // Prepare reports through Cached who owns the statement. The destructor depends on it: a
        // cached statement goes back to the connection for the next use, another one is finalized
        // here.
        S = c.Prepare(sql, names, Cached);
        for (int i = 0; i < values.size(); ++i)
            BindValue(S, i + 1, values[i]);
    }
    ~Q()
    {
        if (Cached)
            C.Release(S);
        else
            sqlite3_finalize(S);
    }
    // Steps the statement once. False means that it ran to its end; another result goes to
    // Connection::Fail with the extended code, which tells more than the plain one (which
    // constraint failed, for example).
    bool Row()
    {
        const int rc = sqlite3_step(S);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE)
            C.Fail(sqlite3_extended_errcode(C.Handle()), QString::fromUtf8(sqlite3_errmsg(C.Handle())));
        return false;
    }
    // Steps past whatever rows come, because a writing statement has done its whole work only when
    // the step reports SQLITE_DONE.
    void Done() { while (Row()) {} }
    QString Text(int i) const
    {
        // The byte count goes along with the pointer, so the text is not cut at a NUL inside it. A
        // NULL column gives a null pointer and length 0, which becomes an empty string.
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(S, i)), sqlite3_column_bytes(S, i));
    }
    int64_t Int(int i) const { return sqlite3_column_int64(S, i); }
};

// One row write in its own SQLite transaction; inside a transaction it is left open for the
// transaction's Commit (see Connection::BeginRowWrite).
struct RowWrite {
    Connection& C;
    // Stays false until Done runs. When an exception leaves the scope earlier, the destructor sees
    // that and ends the write as failed, so callers need no catch of their own.
    bool Ended = false;
    explicit RowWrite(Connection& c) : C(c) { c.BeginRowWrite(); }
    ~RowWrite() { if (!Ended) C.EndRowWrite(false, 0); }
    // The statement's undo may stay in memory: it writes a table of the main file inside a
    // transaction that may keep the write open (a lone session's; else the triggers write
    // it into _vl_undo at once, for the commit that follows).
    void KeepUndo(bool inMain, int64_t txn) { C.KeepUndo(inMain && txn != 0 && C.MayKeepWriteOpen()); }
    // Ended is set before the commit is tried: if EndRowWrite throws, the destructor does not end
    // the same write a second time.
    void Done(int64_t txn) { Ended = true; C.EndRowWrite(true, txn); }
};

// The undo tag of the statements that run while it lives.
struct TxnScope {
    Connection& C;
    // The total counter also includes rows changed by triggers, so it shows an effect that the
    // statement's own row count would miss. Comparing it with the value at the start tells whether
    // anything was written, even after an error.
    int64_t Before;
    TxnScope(Connection& c, int64_t txn) : C(c), Before(sqlite3_total_changes64(c.Handle())) { c.CurrentTxn = txn; }
    // The tag goes back to 0, not to what it was before. Two scopes on one connection must
    // therefore not be nested, or the inner one would end the outer one's tag.
    ~TxnScope() { C.CurrentTxn = 0; }
    bool Changed() const { return sqlite3_total_changes64(C.Handle()) != Before; }
    // Runs the statement; a change inside a transaction marks it dirty, also when it fails.
    void Run(Q& q, bool inTxn, bool& dirty)
    {
        try {
            q.Done();
        } catch (...) {
            if (inTxn && Changed()) dirty = true;
            throw;
        }
        if (inTxn && Changed()) dirty = true;
    }
};

// A row update or delete that changed nothing met a row deleted elsewhere.
void RequireRowChanged(Connection& c)
{
    // The counter belongs to the last finished INSERT, UPDATE or DELETE, so this has to be called
    // right after it, with no other write between. SQLite counts a matched row even when it is set
    // to the values it already had, and leaves out rows changed by triggers; 0 therefore means
    // that the rowid was not found.
    if (sqlite3_changes64(c.Handle()) == 0)
        throw EEngineError(Code::RecordDeleted, QStringLiteral("Záznam byl mezitím smazán."));
}

QString CanonicalDir(const QString& dir)
{
    const QFileInfo fi(dir);
    if (dir.isEmpty() || !fi.isDir())
        throw EEngineError(Code::DatabaseMissing, QStringLiteral("Adresář %1 neexistuje.").arg(dir));
    // Links and relative parts are resolved, so two spellings of one directory give one key.
    // Connections and the lock counts are looked up by that key.
    return fi.canonicalFilePath();
}

// The names are quoted and joined in the given order; fields A and B with the prefix c. become
// c."A",c."B".
QString Cols(const QStringList& fields, const QString& prefix = QString())
{
    QStringList out;
    for (const QString& f : fields)
        out << prefix + QuoteIdent(f);
    return out.join(',');
}

// Pairs the two lists by position and stops at the end of the shorter one. The lists {Id} with p.
// and {Master} with c. give p."Id"=c."Master"; further pairs are joined with AND.
QString MatchColumns(const QStringList& a, const QString& pa, const QStringList& b, const QString& pb)
{
    QStringList out;
    for (int i = 0; i < a.size() && i < b.size(); ++i)
        out << pa + QuoteIdent(a[i]) + '=' + pb + QuoteIdent(b[i]);
    return out.join(QStringLiteral(" AND "));
}

// Builds the body of a refusing trigger. The message has the form vl:code:name, so the engine's
// error code and the link's name travel inside SQLite's error text, and ABORT undoes what the
// statement has changed so far.
QString Raise(int code, const QString& name)
{
    return QStringLiteral("SELECT RAISE(ABORT,%1);").arg(QuoteText(QStringLiteral("vl:%1:%2").arg(code).arg(name)));
}

// Such a key is the rowid itself, as InsertInto shows by returning the rowid for it. BuildIndexes
// uses this to leave out a separate key index.
bool IsAutoIncKey(const TableDef& def)
{
    return def.PrimaryKey.size() == 1 && def.Field(def.PrimaryKey.first())
        && def.Field(def.PrimaryKey.first())->Type == FieldType::AutoInc;
}

QString IndexSql(const TableDef& def, const QString& table, const IndexDef& idx)
{
    QStringList cols;
    for (const QString& f : idx.Fields) {
        const FieldDef* fd = def.Field(f);
        const bool text = fd && (fd->Type == FieldType::String || fd->Type == FieldType::Memo);
        // The collation is added to text fields alone, so a case-insensitive index over text and
        // numbers is case-insensitive in its text columns and plain in the rest.
        cols << QuoteIdent(f) + (idx.CaseInsensitive && text ? QStringLiteral(" COLLATE VL_CZ_CI") : QString());
    }
    // Index names share one namespace in a SQLite file, so the table's name is put in front: the
    // index ByName of Orders becomes Orders$ByName, and another table can have its own ByName.
    return QStringLiteral("CREATE %1INDEX %2 ON %3(%4)")
        .arg(idx.Unique ? QStringLiteral("UNIQUE ") : QString(), QuoteIdent(table + '$' + idx.Name),
             QuoteIdent(table), cols.join(','));
}

} // namespace

// Selects the rowids of child rows whose master is missing. A row with a NULL in one of the link's
// fields has no master to look for and is left out, the same rule that the link triggers follow.
// ChildFields must be in the order of the parent's primary key, because the columns are paired by
// position.
QString OrphanRowsSql(const TableDef& child, const LinkDef& link, const TableDef& parent)
{
    QStringList notNull;
    for (const QString& f : link.ChildFields)
        notNull << QStringLiteral("c.%1 IS NOT NULL").arg(QuoteIdent(f));
    return QStringLiteral("SELECT c.rowid FROM %1 c WHERE %2 AND NOT EXISTS(SELECT 1 FROM %3 p WHERE %4)")
        .arg(QuoteIdent(child.Name), notNull.join(QStringLiteral(" AND ")), QuoteIdent(parent.Name),
             MatchColumns(parent.PrimaryKey, QStringLiteral("p."), link.ChildFields, QStringLiteral("c.")));
}

// ---------------------------------------------------------------- Session

Session::Session(Engine& owner) : Owner(owner) {}
Session::~Session() = default;

// The lock on this directory is taken by Open, so a directory set while the session is open is not
// locked before the next Open.
void Session::SetPrivateDir(const QString& dir) { PrivateDirPath = dir; }

// The stored form is the salt, a "$" and the hexadecimal SHA-256 of salt and password together.
// StoredTablePassword makes the salt of base 36 digits, so the first "$" is the separator, and
// CheckTablePassword can cut the salt off there.
static QString TablePasswordHash(const QString& salt, const QString& password)
{
    return salt + '$' + QString::fromLatin1(QCryptographicHash::hash((salt + password).toUtf8(),
                                                                     QCryptographicHash::Sha256).toHex());
}

// An empty password gives a NULL value instead of a hash. ProtectTable writes it to the catalogue
// as it is, and IsTableProtected reads NULL as an unprotected table, so this is how a protection
// is lifted.
QVariant Session::StoredTablePassword(const QString& password)
{
    if (password.isEmpty())
        return QVariant();
    return TablePasswordHash(QString::number(QRandomGenerator::global()->generate64(), 36), password);
}

// Tries the passwords the session has been given, hashing each with the salt of the stored text,
// and returns at the first that matches. An empty stored text equals no hash, so it ends in the
// refusal.
void Session::CheckTablePassword(const QString& table, const QString& stored) const
{
    const QString salt = stored.section('$', 0, 0);
    for (const QString& p : Passwords)
        if (TablePasswordHash(salt, p) == stored)
            return;
    throw EEngineError(Code::AccessDenied, QStringLiteral("Tabulka %1 je chráněna heslem.").arg(table));
}
void Session::SetNetDir(const QString& dir) { NetDirPath = dir; }

// Why the network directory cannot hold the session's file: the folder that the program
// cannot write to (the directory, or the nearest folder above that exists) is named.
static QString NetDirUnusable(const QString& net)
{
    QString dir = QFileInfo(net).absoluteFilePath();
    // Climbs to the nearest folder that exists. At the root a path is its own parent, which ends
    // the loop. If /srv exists and /srv/net does not, the directory /srv/net/a leads to /srv,
    // where creating it would have failed.
    while (!QFileInfo::exists(dir) && QFileInfo(dir).path() != dir)
        dir = QFileInfo(dir).path();
    const QString text = QStringLiteral("Síťový adresář %1 nelze použít").arg(QDir::toNativeSeparators(net));
    // errno is read only after access has failed, since a success does not set it. Other reasons
    // than missing write permission get the general message without a folder.
    if (::access(QFile::encodeName(dir).constData(), W_OK) != 0 && (errno == EACCES || errno == EROFS || errno == EPERM))
        return text + QStringLiteral(": do složky %1 nelze zapisovat, je jen pro čtení.").arg(QDir::toNativeSeparators(dir));
    return text + '.';
}

QString Session::NetDir() const
{
    // A server's directories have no folder: its sessions are told apart by the server, and a
    // path "pg:..." is never made into a folder of the working directory.
    return NetDirPath.isEmpty() || IsServerPath(NetDirPath) ? QDir::tempPath() + QStringLiteral("/VLNet") : NetDirPath;
}

void Session::Open()
{
    // Callers may open an open session again without effect; the id and the locks stay as they
    // are.
    if (Opened)
        return;
    // sessions end with the application object, while all that their closing uses stands
    static std::once_flag endWithApplication;
    // One registration serves the whole process, because EndSessions goes through the engines
    // alive at that time.
    std::call_once(endWithApplication, [] { qAddPostRoutine(&Engine::EndSessions); });
    const QString net = NetDir();
    QDir().mkpath(net);
    // the host name with every character but ASCII letters and digits as "_"
    QString host;
    // The parts of the id are joined by "-", and this replacement keeps that character out of the
    // host part: my-pc becomes my_pc. It also keeps out slashes, which IsSessionAlive refuses in
    // an id. Going by code points makes one "_" even of a character that takes two UTF-16 units.
    for (const char32_t c : QStringView(QSysInfo::machineHostName()).toUcs4())
        host += ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) ? QChar(c) : QChar('_');
    // one word of the system's generator: seeding the global one would cost more at every start
    const QString id = QStringLiteral("%1-%2-%3-%4").arg(host).arg(::getpid())
                           .arg(QDateTime::currentMSecsSinceEpoch(), 0, 36)
                           .arg(QRandomGenerator::system()->generate(), 8, 16, QChar('0'));
    // (a name filter would compile a pattern at every start)
    for (const QString& f : QDir(net).entryList(QDir::Files))
        if (f.endsWith(QLatin1String(".ses"), Qt::CaseInsensitive))
            LockFiles::RemoveIfStale(QDir(net).filePath(f));
    // The session's own file is made after the sweep of stale ones, so the sweep cannot meet it.
    // Holding its lock is what makes this session count as alive for others.
    auto reg = std::make_unique<LockFile>(QDir(net).filePath(id + QStringLiteral(".ses")));
    // The id is new: only another session's look at the directory (IsHeld) can hold its
    // lock, and only for a moment.
    for (int attempt = 0; attempt < 20 && !reg->Lock(true); ++attempt)
        QThread::msleep(1);
    if (!reg->IsLocked())
        throw EEngineError(Code::General, NetDirUnusable(net));
    // The private directory is optional, but once set it must be free: a failure here throws while
    // the registry lock is still a local object, so that lock goes with it and the session stays
    // closed.
    if (!PrivateDirPath.isEmpty()) {
        QDir().mkpath(PrivateDirPath);
        auto priv = std::make_unique<LockFile>(QDir(PrivateDirPath).filePath(PrivateLockName));
        if (!priv->Lock(true))
            throw EEngineError(Code::TableBusy,
                               QStringLiteral("Soukromý adresář %1 používá jiný program.").arg(PrivateDirPath));
        PrivateLock = std::move(priv);
    }
    // The members are set after both locks have been taken. A failed Open thus leaves Opened false
    // and can be tried again, with a new id.
    RegistryLock = std::move(reg);
    SessionId = id;
    Opened = true;
}

void Session::Close()
{
    if (!Opened)
        return;
    // The databases go first, because rolling back their open transactions needs the connections,
    // the session's id and its locks, which are given up below.
    for (auto& db : Owner.Databases)
        db->Disconnect();
    Owner.Connections.clear();
    Owner.Servers.clear();
    // The names are copied out first, since ReleaseDirLocks erases entries from the map that would
    // otherwise be walked.
    QStringList dirs;
    for (const auto& [dir, locks] : DirLocks)
        dirs << dir;
    TableUseLocks.clear();
    // The count is set to 1 so that one call releases the directory whatever was left of it: a
    // count of 3 becomes 1, then 0, and the lock files go.
    for (const QString& dir : dirs)
        DirUse[dir] = 1, ReleaseDirLocks(dir);
    if (PrivateLock) {
        QFile::remove(PrivateLock->Path()); // ours alone: removed while held
        PrivateLock.reset();
    }
    // The registry lock goes last. Until then other sessions see this one as alive and leave its
    // undo records alone while it is still rolling back.
    if (RegistryLock) {
        QFile::remove(RegistryLock->Path());
        RegistryLock.reset();
    }
    Opened = false;
    SessionId.clear();
}

void Session::AddPassword(const QString& password)
{
    if (!password.isEmpty() && !Passwords.contains(password))
        Passwords << password;
}

bool Session::HasPassword(const QString& password) const { return Passwords.contains(password); }

bool Session::IsSessionAlive(const QString& id) const
{
    // The session's own id is answered from its state, without a look at the lock file.
    if (id == SessionId)
        return Opened;
    // An empty id or one with a path separator could name a file outside the registry directory.
    // It counts as a dead session.
    if (id.contains('/') || id.contains('\\') || id.isEmpty())
        return false;
    return LockFile::IsHeld(QDir(NetDir()).filePath(id + QStringLiteral(".ses")));
}

QStringList Session::LiveSessions() const
{
    QStringList out;
    // The four characters cut from each name are the ".ses" suffix, so the result holds ids in the
    // form that IsSessionAlive takes.
    for (const QString& f : QDir(NetDir()).entryList({QStringLiteral("*.ses")}, QDir::Files, QDir::Name))
        if (LockFile::IsHeld(QDir(NetDir()).filePath(f)))
            out << f.chopped(4);
    return out;
}

bool Session::OthersLive() const { return OthersLiveIn(NetDir(), SessionId); }

// Stops at the first registry file of another session that is held, since one is enough for the
// answer. Files of dead sessions are passed over and not removed here.
bool OthersLiveIn(const QString& netDir, const QString& sessionId)
{
    const QString own = sessionId + QStringLiteral(".ses");
    bool ownSeen = false;
    // The suffix by hand: a name filter would build a regular expression on every look.
    for (QDirIterator it(netDir, QDir::Files); it.hasNext();) {
        it.next();
        if (!it.fileName().endsWith(QLatin1String(".ses"), Qt::CaseInsensitive))
            continue;
        if (it.fileName() == own)
            ownSeen = true;
        else if (LockFile::IsHeld(it.filePath()))
            return true;
    }
    // If the session's own file was not among the files, the look did not show the registry as it
    // should be, so others are assumed to live. The caller then errs toward watching more often.
    return !ownSeen;
}

// Takes the shared locks of a directory once per session and counts the users after that. Each
// successful call needs one ReleaseDirLocks with the same spelling of the path, because the path
// is the key of the count.
void Session::TakeDirLocks(const QString& dir)
{
    if (DirUse[dir]++ > 0)
        return;
    // The locks are gathered in a local list and handed over when both are held. If the second
    // file fails, leaving the function drops the first as well.
    std::vector<std::unique_ptr<LockFile>> locks;
    for (const char* name : {DirLockName, DirUsersLockName}) {
        const QString path = QDir(dir).filePath(QString::fromLatin1(name));
        bool ok = false;
        for (int attempt = 0; attempt < 50 && !ok; ++attempt) { // a stale file may be being removed
            auto lf = std::make_unique<LockFile>(path);
            ok = lf->Lock(false);
            if (ok) {
                locks.push_back(std::move(lf));
            } else if (IsNoWriteError(lf->OpenError())) {
                // The count was raised on entry, so a failure has to take it back; otherwise the
                // next call would believe the directory locked. Missing write permission is
                // reported at once, since waiting would not change it.
                DirUse.remove(dir);
                const bool folderWritable = ::access(QFile::encodeName(dir).constData(), W_OK) == 0;
                throw EEngineError(Code::General, folderWritable ? FileNotWritableText(path) : FolderNotWritableText(dir));
            } else {
                // With 50 attempts and 10 ms between them, a file that stays locked is given up
                // after about half a second.
                QThread::msleep(10);
            }
        }
        if (!ok) {
            DirUse.remove(dir);
            throw EEngineError(Code::TableBusy, QStringLiteral("Adresář %1 používá jiný uživatel výhradně.").arg(dir));
        }
    }
    DirLocks[dir] = std::move(locks);
}

// The object is made at the first use of a directory and kept until Close clears the map. It sits
// behind a pointer, so a reference to it stays good when other directories are added.
UseLocks& Session::TableUse(const QString& dir)
{
    auto& locks = TableUseLocks[dir];
    if (!locks)
        locks = std::make_unique<UseLocks>(QDir(dir).filePath(QString::fromLatin1(TableUseName)));
    return *locks;
}

// Only the last release of a directory reaches the lock files; earlier ones lower the count and
// return.
void Session::ReleaseDirLocks(const QString& dir)
{
    if (--DirUse[dir] > 0)
        return;
    DirUse.remove(dir);
    auto it = DirLocks.find(dir);
    if (it == DirLocks.end())
        return;
    // Asks for the exclusive lock in place of the shared one held so far. If that fails, another
    // session still uses the directory and the file stays for it. The lock objects are destroyed
    // after this loop, so a removed file is still held at the moment of its removal.
    for (auto& lf : it->second)
        if (lf->Lock(true)) // nobody else uses the directory: the file goes
            QFile::remove(lf->Path());
    DirLocks.erase(it);
}

// ---------------------------------------------------------------- Engine

namespace {
// The engines alive in the process. Never destroyed: an engine of static lifetime leaves
// it as late as static destruction reaches it.
struct TLiveEngines {
    std::mutex Lock;
    std::vector<Engine*> List;
};
TLiveEngines& LiveEngines()
{
    static TLiveEngines* const live = new TLiveEngines;
    return *live;
}
} // namespace

Engine::Engine() : DefaultSession(new Session(*this))
{
    std::lock_guard<std::mutex> l(LiveEngines().Lock);
    LiveEngines().List.push_back(this);
}

Engine::~Engine()
{
    {
        std::lock_guard<std::mutex> l(LiveEngines().Lock);
        // Taken off the list first, so that EndSessions cannot pick up an engine whose destruction
        // has begun.
        std::erase(LiveEngines().List, this);
    }
    // A timer may be stopped and deleted directly only in its own thread; from another one the
    // deletion is left to that thread's event loop. It has to go because its callback holds a
    // pointer to this engine.
    if (DeadWatch && DeadWatch->thread() == QThread::currentThread())
        delete DeadWatch.data();
    else if (DeadWatch)
        DeadWatch->deleteLater();
    // Close disconnects the databases and needs them alive, so the list is cleared afterwards.
    DefaultSession->Close();
    Databases.clear();
}

void Engine::EndSessions()
{
    // Closing works on a copy of the list, so the mutex is not held during rollbacks and file
    // work, which may take long.
    std::vector<Engine*> list;
    {
        std::lock_guard<std::mutex> l(LiveEngines().Lock);
        list = LiveEngines().List;
    }
    for (Engine* e : list) {
        if (e->DeadWatch && e->DeadWatch->thread() == QThread::currentThread())
            e->DeadWatch->stop();
        // Each engine has its own try block: a failure in closing one does not keep the next from
        // being closed.
        try {
            e->DefaultSession->Close();
        } catch (...) { // what is left goes as at a crash: the next session recovers it
        }
    }
}

Engine& Engine::Default()
{
    static Engine engine;
    return engine;
}

// Records the configuration's name and opens nothing; files are opened when a database connects.
// Starting again with the same name is accepted, and after Stop another name may be used.
void Engine::Start(const QString& configFile)
{
    if (Started && configFile != Config)
        throw EEngineError(Code::OtherConfig, QStringLiteral("Jádro databáze je již spuštěno s jinou konfigurací."));
    Config = configFile;
    Started = true;
}

void Engine::Stop()
{
    DefaultSession->Close();
    Started = false;
    Config.clear();
}

// A parameter replaces an earlier one of the same name, whatever the case of the name. After
// "Net=a" and then "NET=b" the list holds "NET=b" alone, at its end.
void Engine::SetDriverParam(const QString& param)
{
    const QString key = param.section('=', 0, 0).toUpper();
    Driver.erase(std::remove_if(Driver.begin(), Driver.end(),
                                [&](const QString& p) { return p.section('=', 0, 0).toUpper() == key; }),
                 Driver.end());
    Driver << param;
}

int Engine::Version() { return 100; }
int Engine::ClientLevel() { return 100; }
QString Engine::StorageVersion() { return QString::fromLatin1(sqlite3_libversion()); }

Database& Engine::AddDatabase(const QString& alias, const QStringList& params)
{
    if (FindDatabase(alias))
        throw EEngineError(Code::General, QStringLiteral("Databáze %1 již existuje.").arg(alias));
    Databases.push_back(std::unique_ptr<Database>(new Database(*this, alias)));
    Database& db = *Databases.back();
    db.Params = params;
    // A database with this alias works without undo: TxnTag gives 0 for it and FinishTable makes
    // no undo triggers, so its rows are not brought back by Rollback.
    db.Temporary = alias.compare(QLatin1String("Temp"), Qt::CaseInsensitive) == 0;
    // The five characters skipped are "PATH=", so "PATH=/data/2024" gives /data/2024. When the
    // list has several such entries, the last one counts.
    for (const QString& p : params)
        if (p.startsWith(QLatin1String("PATH="), Qt::CaseInsensitive))
            db.DirPath = p.mid(5);
    // Without a path the database is registered but stays closed until SetDatabasePath gives it
    // one. If connecting fails, the entry is taken out again, so the alias is free for another
    // try.
    if (!db.DirPath.isEmpty()) {
        try {
            db.Connect();
        } catch (...) {
            Databases.pop_back();
            throw;
        }
    }
    return db;
}

Database& Engine::OpenDatabase(const QString& alias, const QString& path)
{
    if (Database* db = FindDatabase(alias)) {
        // Connect has replaced DirPath by the canonical path, so the given path is brought to the
        // same form before the comparison. Another spelling of the directory in use thus keeps the
        // connection and an open transaction, while a different directory disconnects first.
        if (db->IsConnected() && db->DirPath == (IsServerPath(path) ? path : QFileInfo(path).canonicalFilePath()))
            return *db;
        SetDatabasePath(alias, path);
        return *db;
    }
    return AddDatabase(alias, {QStringLiteral("PATH=") + path});
}

void Engine::SetDatabasePath(const QString& alias, const QString& path)
{
    Database& db = GetDatabase(alias);
    // Disconnect must come before DirPath changes, because it releases the table uses and
    // directory locks under the old path.
    db.Disconnect();
    db.DirPath = path;
    for (QString& p : db.Params)
        if (p.startsWith(QLatin1String("PATH="), Qt::CaseInsensitive))
            p = QStringLiteral("PATH=") + path;
    for (auto it = Connections.begin(); it != Connections.end(); ++it)
        if (auto c = it.value().lock())
            c->ClearCache();
    // An empty path is the way to leave the alias registered but closed.
    if (!path.isEmpty())
        db.Connect();
}

void Engine::CloseDatabase(const QString& alias)
{
    if (Database* db = FindDatabase(alias))
        db->Disconnect();
}

void Engine::RemoveDatabase(const QString& alias)
{
    for (auto it = Databases.begin(); it != Databases.end(); ++it)
        if ((*it)->Alias().compare(alias, Qt::CaseInsensitive) == 0) {
            (*it)->Disconnect();
            Databases.erase(it);
            return;
        }
}

Database* Engine::FindDatabase(const QString& alias) const
{
    for (const auto& db : Databases)
        if (db->Alias().compare(alias, Qt::CaseInsensitive) == 0)
            return db.get();
    return nullptr;
}

Database& Engine::GetDatabase(const QString& alias) const
{
    if (Database* db = FindDatabase(alias))
        return *db;
    throw EEngineError(Code::DatabaseMissing, QStringLiteral("Databáze %1 neexistuje.").arg(alias));
}

QStringList Engine::DatabaseNames() const
{
    QStringList out;
    for (const auto& db : Databases)
        out << db->Alias();
    return out;
}

void Engine::RequireTablesFile(const QString& dir)
{
    const QFileInfo fi(dir);
    // ConnectionFor looks the directory up by its canonical path, so that form is stored where the
    // directory exists. For one that does not exist yet there is no canonical path, and the
    // cleaned absolute one is kept.
    RequiredDirs.insert(fi.isDir() ? fi.canonicalFilePath() : QDir::cleanPath(fi.absoluteFilePath()));
}

std::shared_ptr<Connection> Engine::ConnectionFor(const QString& dir)
{
    // The map holds weak pointers: the databases own the connection, and it ends with the last of
    // them. A later call for the directory then finds an expired entry and makes a new connection
    // in its place.
    if (auto c = Connections.value(dir).lock())
        return c;
    const QString file = QDir(dir).filePath(TablesFileName);
    // A directory that had a file (a year of the data, or one a rebuild left its backup in)
    // never gets an empty one in its place.
    const QString backup = file + QStringLiteral(".bak");
    if (!QFileInfo::exists(file) && (RequiredDirs.contains(dir) || QFileInfo::exists(backup)))
        throw EEngineError(Code::DatabaseMissing,
                           QStringLiteral("Datový soubor %1 neexistuje. Prázdný soubor na jeho místě vytvořen nebyl;"
                                          " obnovte prosím data ze zálohy (Zálohování dat).%2")
                               .arg(QDir::toNativeSeparators(file),
                                    QFileInfo::exists(backup)
                                        ? QStringLiteral(" Původní soubor před opravou je uložen jako %1.").arg(QDir::toNativeSeparators(backup))
                                        : QString()));
    auto c = std::make_shared<Connection>(*this, dir, file);
    Connections.insert(dir, c);
    return c;
}

// ---------------------------------------------------------------- Database

Database::Database(Engine& owner, const QString& alias) : Owner(owner), AliasName(alias) {}

Database::~Database()
{
    try {
        Disconnect();
    } catch (...) {
    }
}

void Engine::SnapshotDirectory(const QString& dirPath, const QString& destFile)
{
    const QString dir = CanonicalDir(dirPath);
    // A connection of this session has read the file already; a row write it keeps open goes
    // to the file first with its undo records, so the copy never holds a row without them.
    if (const std::shared_ptr<Connection> c = Connections.value(dir).lock()) {
        c->FlushPending();
        return CopyPages(c->Handle(), dir, destFile);
    }
    // Otherwise the pages are read through a plain read-only handle, as the connection would
    // see them: after a cut-off restore is mended, under the directory's shared lock files
    // (no rebuild or restore meanwhile), and never from an empty or foreign file.
    Session& s = GetSession();
    // Copying may be asked for before anything was opened. The directory locks below belong to the
    // session, so it has to be open.
    if (!s.IsOpen())
        s.Open();
    // When the session holds this directory's locks already, the recovery was done as they were
    // first taken, and repeating it under files in use is avoided.
    if (!s.DirLocks.count(dir)) {
        TRestoreSwap::RecoverBeforeOpen(dir);
        RecoverRebuildSwap(dir);
    }
    s.TakeDirLocks(dir);
    sqlite3* src = nullptr;
    try {
        const QString file = QDir(dir).filePath(QString::fromLatin1(TablesFileName));
        RefuseForeignFile(file);
        // Opened without the flag that creates files, so a missing file is reported and not
        // replaced by an empty one. SQLite may hand out a handle even when opening fails, which is
        // why src is read for the message and closed in the catch block; closing a null handle
        // does nothing.
        const int rc = sqlite3_open_v2(QFile::encodeName(file).constData(), &src, SQLITE_OPEN_READONLY, nullptr);
        if (rc != SQLITE_OK && IsDamageCode(rc))
            ThrowDamagedFile(file, src ? QString::fromUtf8(sqlite3_errmsg(src)) : QString());
        if (rc != SQLITE_OK)
            throw EEngineError(rc == SQLITE_CANTOPEN ? Code::DatabaseMissing : Code::Corrupt,
                               QStringLiteral("Soubor %1 nelze otevřít: %2")
                                   .arg(file, src ? QString::fromUtf8(sqlite3_errmsg(src)) : QString()));
        // Another process may be writing just now; SQLite waits up to 10 seconds for its lock
        // before it reports the file as busy.
        sqlite3_busy_timeout(src, 10000);
        CopyPages(src, dir, destFile);
    } catch (...) {
        // The handle is closed before the directory locks are given up, on this path as on the
        // good one, so the file is not open while another program may take the directory
        // exclusively.
        sqlite3_close_v2(src);
        s.ReleaseDirLocks(dir);
        throw;
    }
    sqlite3_close_v2(src);
    s.ReleaseDirLocks(dir);
}

void Database::Connect()
{
    // Connecting a connected database does nothing, which also keeps the directory's use count
    // right: one connect, one release.
    if (Conn || Pg)
        return;
    if (IsServerPath(DirPath))
        return PgConnect();
    const QString dir = CanonicalDir(DirPath);
    Session& s = Owner.GetSession();
    if (!s.IsOpen())
        s.Open();
    // A restore cut off in the middle of its swap is finished or undone before any file of
    // the directory is read, whichever program opens it.
    if (!s.DirLocks.count(dir) && !Owner.Connections.value(dir).lock()) {
        TRestoreSwap::RecoverBeforeOpen(dir);
        RecoverRebuildSwap(dir);
    }
    s.TakeDirLocks(dir);
    // A failure to open the file must give back the use taken just before. Without that the count
    // would stay one too high and the lock files would be held until the session closes.
    try {
        Conn = Owner.ConnectionFor(dir);
    } catch (...) {
        s.ReleaseDirLocks(dir);
        throw;
    }
    // Kept in canonical form, since Disconnect finds the locks under DirPath and the key has to be
    // the one used here.
    DirPath = dir;
    Owner.WatchDeadSessions();
}

void Engine::WatchDeadSessions()
{
    QCoreApplication* app = QCoreApplication::instance();
    // A timer needs the event loop of its thread, so the watch is set up from the application's
    // thread alone. Databases connected in other threads, or without an application object, do not
    // start it.
    if (!app || app->thread() != QThread::currentThread())
        return;
    // The timer is a child of the application object and is made at the first connection that
    // finds none.
    if (!DeadWatch) {
        DeadWatch = new QTimer(app);
        QObject::connect(DeadWatch.data(), &QTimer::timeout, [this] {
            NoticeDeadSessions();
            PaceDeadWatch();
        });
    }
    // A timer that runs at a slower pace is started again at the short one, because the new
    // connection may have brought in a directory that other sessions use.
    if (!DeadWatch->isActive() || DeadWatch->interval() > DeadWatchMs)
        DeadWatch->start(DeadWatchMs); // the first look soon; its pace then follows what is open
}

// Gives the time to the next look in milliseconds, or 0 when no connection needs one. The shortest
// need wins: shared folders ask for the quick pace while other sessions live and the idle one
// otherwise, and servers bring their own setting.
int Engine::DeadWatchPace()
{
    int ms = 0; // nothing open: no look
    const QString own = GetSession().PrivateDir().isEmpty() ? QString() : QFileInfo(GetSession().PrivateDir()).canonicalFilePath();
    bool folder = false;
    for (auto it = Connections.cbegin(); it != Connections.cend() && !folder; ++it)
        folder = it.value().lock() && (own.isEmpty() || it.key() != own); // the private folder is this session's alone
    if (folder)
        ms = GetSession().IsOpen() && GetSession().OthersLive() ? DeadWatchMs : IdleWatchMs;
    // a server's look is due every WatchMs and its answer read at a later turn
    for (auto it = Servers.cbegin(); it != Servers.cend(); ++it) {
        // The server's setting is kept within the two paces: a value below DeadWatchMs is raised
        // to it and one above IdleWatchMs is lowered. The folder's pace, if there is one, then
        // gives way to a shorter server pace.
        const int server = std::clamp(ServerSettingsOf(it.key()).WatchMs, DeadWatchMs, IdleWatchMs);
        ms = ms ? std::min(ms, server) : server;
    }
    return ms;
}

void Engine::PaceDeadWatch()
{
    if (!DeadWatch)
        return;
    const int ms = DeadWatchPace();
    // PaceDeadWatch runs at the end of each look, so the timer stops itself once the last
    // connection is gone.
    if (ms == 0)
        DeadWatch->stop(); // the next connection starts it again
    else if (DeadWatch->interval() != ms)
        DeadWatch->setInterval(ms);
}

void Engine::NoticeDeadSessions()
{
    // Failures here are left to the next statement, which reports them to its caller.
    const auto servers = Servers;
    for (const std::shared_ptr<PgServer>& pg : servers) {
        try {
            pg->WatchTick();
        } catch (...) {
        }
    }
    // The loop runs over a copy, so entries that come or go during a look do not disturb it.
    // Locking the weak pointer keeps the connection alive for the length of the call, and a
    // failure in one connection does not stop the look at the others.
    const auto connections = Connections;
    for (const std::weak_ptr<Connection>& w : connections) {
        if (const std::shared_ptr<Connection> c = w.lock()) {
            try {
                c->NoticeDeadSessionsBetweenStatements();
            } catch (...) {
            }
        }
    }
}

// Lets go in the reverse order of Connect: transaction, table uses, connection, directory locks. A
// database that is not connected is left as it is, so calling this twice does no harm, and
// RemoveDatabase and the destructor both rely on that.
void Database::Disconnect()
{
    if (Pg) {
        if (InTransaction()) {
            try {
                Rollback();
            } catch (...) {
                TxnId = 0; // left for the recovery of a later opening
            }
        }
        // keys() gives a list of its own, so entries can leave TableUses while the loop runs.
        for (const int handle : TableUses.keys()) { // each release removes its own entry
            try {
                PgReleaseTable(handle);
            } catch (...) {
            }
        }
        TableUses.clear();
        PgLocks.clear();
        Pg.reset();
        ForgetDefs();
        return;
    }
    if (!Conn)
        return;
    if (InTransaction()) {
        try {
            Rollback();
        } catch (...) {
            TxnId = 0; // left for the recovery of a later opening
        }
    }
    for (const TableUse& u : std::as_const(TableUses))
        Owner.GetSession().TableUse(DirPath).Release(u.Table, u.Exclusive);
    TableUses.clear();
    // The connection is let go before the directory locks. If this was its last owner, the file is
    // closed while the directory is still locked.
    Conn.reset();
    ForgetDefs(); // another directory's file may have the same schema version
    Owner.GetSession().ReleaseDirLocks(DirPath);
}

// The number that row writes carry into the undo records. 0 means that no undo is recorded:
// outside a transaction, and for the temporary database even inside one.
int64_t Database::TxnTag() const { return Temporary ? 0 : TxnId; }

static Connection& Need(const std::shared_ptr<Connection>& c, const QString& alias)
{
    if (!c)
        throw EEngineError(Code::DatabaseMissing, QStringLiteral("Databáze %1 není otevřena.").arg(alias));
    return *c;
}

// For a file, nothing is begun in SQLite here. The transaction is a number and a flag in this
// object, and row writes made under it are found again by that number together with the session's
// id.
void Database::StartTransaction()
{
    if (!Pg)
        Need(Conn, AliasName);
    if (InTransaction())
        throw EEngineError(Code::InTransaction, QStringLiteral("Transakce databáze %1 již běží.").arg(AliasName));
    // A new transaction ends the grace that a given-up one left behind, so a stray Rollback can no
    // longer be swallowed on its account.
    TxnGivenUp = false;
    // A transaction never starts on a dead session's work.
    if (Pg) {
        // On a quiet connection the check rides with the transaction's first statement.
        Pg->EnsureConnected();
        if (Pg->IsQuiet())
            Pg->OweDeadSessionCheck();
        else
            Pg->NoticeDeadSessions();
        // The connection's epoch is noted together with the start of the transaction, after
        // EnsureConnected, so it belongs to the connection the transaction runs on.
        TxnEpoch = Pg->Epoch();
    } else {
        Need(Conn, AliasName).NoticeDeadSessions();
    }
    // The counter belongs to the engine, so databases that share a connection do not get the same
    // number. That matters because undo records are told apart by session and number.
    TxnId = Owner.NextTxn++;
    TxnDirty = false;
}

void Database::Commit()
{
    if (!InTransaction()) {
        if (!Pg)
            Need(Conn, AliasName);
        throw EEngineError(Code::NotInTransaction, QStringLiteral("Databáze %1 nemá otevřenou transakci.").arg(AliasName));
    }
    // A commit that fails leaves no transaction behind: what it wrote is undone, so the
    // next document starts afresh.
    try {
        if (Pg)
            PgCommit();
        else
            FileCommit();
    } catch (...) {
        GiveUpTransaction();
        throw;
    }
}

// Ends the transaction whatever Rollback does. Failures are swallowed because the callers report
// an error of their own, which this one would hide.
void Database::GiveUpTransaction()
{
    if (InTransaction()) {
        try {
            Rollback();
        } catch (...) {
            // given up all the same
        }
        TxnId = 0;
        TxnDirty = false;
    }
    // Remembers that the caller has not been asked. Its error handling will most likely call
    // Rollback next, and that one call then returns quietly and does not complain about a missing
    // transaction.
    TxnGivenUp = true;
}

// Rows held in an open write can be lost after the statement that made them has returned. This
// tells the caller at the next chance. giveUp is false from FileCommit, since Commit gives the
// transaction up itself in its catch block.
void Database::RefuseLostWrite(Connection& c, bool giveUp)
{
    if (!TxnId)
        return;
    const QString lost = c.LostWrite(TxnId);
    if (lost.isEmpty())
        return;
    // The error is built before the rollback, while the transaction it speaks of still exists, and
    // thrown after it.
    const EEngineError e(Code::General, QStringLiteral("Zápis transakce databáze %1 se nezdařil: %2").arg(AliasName, lost));
    if (giveUp)
        GiveUpTransaction();
    throw e;
}

// The row methods that pass true flush the held write first, so its failure is met here and not in
// the middle of their own write. Exec and Query pass false and just look for a loss already known.
void Database::RefuseStatementOfLostWrite(Connection& c, bool writes)
{
    if (!TxnId)
        return;
    if (writes)
        c.FlushPending(); // the write the statement would flush: its failure is told now
    RefuseLostWrite(c, true);
}

void Database::FileCommit()
{
    Connection& c = Need(Conn, AliasName);
    RefuseLostWrite(c, false);
    // True means that the rows were still in the open write and went to the file with this call.
    // Otherwise they are in the file with their undo records, and the transaction becomes final
    // when those are marked committed or dropped; a transaction that changed nothing has none.
    if (!c.CommitOpenWrite(TxnId)) {
        RefuseLostWrite(c, false); // the watch thread may have committed the open write meanwhile, or failed to
        if (TxnDirty && !c.EndCommitted(TxnId))
            c.DropUndo(TxnId);
    }
    // Cleared at the very end: if a step above throws, TxnId still names the transaction and
    // GiveUpTransaction can roll it back.
    TxnId = 0;
    TxnDirty = false;
    EndSchemaBatch(c);
}

// Inside a transaction the copy of the schema is put off, so several changes cost one copy,
// written by EndSchemaBatch after the commit or the rollback.
void Database::SchemaChanged(Connection& c)
{
    if (TxnId)
        SchemaCopyDue = true;
    else
        WriteSchemaCopy(c.Handle());
}

void Database::EndSchemaBatch(Connection& c)
{
    // The flag is cleared before the copy is written, so a copy that fails is not tried again at
    // the end of an unrelated transaction.
    if (std::exchange(SchemaCopyDue, false))
        WriteSchemaCopy(c.Handle());
}

void Database::Rollback()
{
    // The transaction was already undone when a statement or the commit failed. This call is
    // accepted once and clears the mark; a second one is an error like any Rollback without a
    // transaction.
    if (TxnGivenUp && !InTransaction()) {
        TxnGivenUp = false;
        return;
    }
    if (Pg)
        return PgRollback();
    Connection& c = Need(Conn, AliasName);
    if (!InTransaction())
        throw EEngineError(Code::NotInTransaction, QStringLiteral("Databáze %1 nemá otevřenou transakci.").arg(AliasName));
    // Work goes back from the newest: first the write still open in SQLite, then, if rows had
    // reached the file, their undo records.
    c.RollbackOpenWrite(TxnId);
    const auto end = [&] {
        c.ForgetTxn(TxnId);
        TxnId = 0;
        TxnDirty = false;
        EndSchemaBatch(c);
    };
    if (TxnDirty) {
        try {
            c.ReplayUndo(Owner.GetSession().Id(), TxnId);
        } catch (const EEngineError& e) {
            // Here the undo is finished except for some rows, so the transaction ends although the
            // error goes on to the caller. After another failure TxnId stays, and the records can
            // still be replayed.
            if (e.HasCode(Code::UndoKeptAside))
                end(); // undone but for the rows kept aside
            throw;
        }
    }
    end();
}

int64_t Database::Exec(const QString& sql, const ParamList& params)
{
    RequireNoNul(sql, params);
    if (Pg)
        return PgExec(sql, params);
    Connection& c = Need(Conn, AliasName);
    c.NoticeDeadSessions();
    RefuseStatementOfLostWrite(c, false);
    // The counter is compared before and after, on the failing path too, because a statement that
    // throws may have left changes behind. Without the mark Rollback would skip the undo records
    // and Commit would leave them.
    const int64_t before = sqlite3_total_changes64(c.Handle());
    int64_t n = 0;
    try {
        n = c.Exec(sql, params, TxnTag());
    } catch (...) {
        if (TxnId && sqlite3_total_changes64(c.Handle()) != before)
            TxnDirty = true;
        throw;
    }
    if (TxnId && sqlite3_total_changes64(c.Handle()) != before)
        TxnDirty = true;
    RefuseStatementOfLostWrite(c, false); // the held write the statement committed first failed
    // Compiled once and deliberately not destroyed, so a statement run late at the program's end
    // still finds it. The word must come first in the statement, after white space at most, and \b
    // keeps longer words that begin alike from matching.
    static const QRegularExpression& schemaChange = *new QRegularExpression(QStringLiteral("^\\s*(CREATE|DROP|ALTER)\\b"),
                                                 QRegularExpression::CaseInsensitiveOption);
    if (schemaChange.match(sql).hasMatch())
        SchemaChanged(c);
    return n;
}

Cursor Database::Query(const QString& sql, const ParamList& params)
{
    RequireNoNul(sql, params);
    if (Pg)
        return PgQuery(sql, params);
    Connection& c = Need(Conn, AliasName);
    c.NoticeDeadSessions();
    RefuseStatementOfLostWrite(c, false);
    return c.OpenCursor(sql, params);
}

// The translation is run for its list of parameters alone; the function passed in leaves names
// unchanged, as the resulting SQL is not used.
QStringList Database::ParamNames(const QString& sql) const
{
    return TranslateSql(sql, [](const QString& a) { return a; }).ParamNames;
}

// Gives small pieces of SQL that mean something to SQLite alone; for a server path the result is
// empty, so callers can add it to a statement for either storage.
QString Database::Hint(SqlHint hint) const
{
    if (IsServerPath(DirPath))
        return {};
    switch (hint) {
    case SqlHint::ByBytes: return QStringLiteral(" COLLATE BINARY");
    // A unary plus before a column leaves its value alone but keeps SQLite from using an index for
    // that term.
    case SqlHint::NotByIndex: return QStringLiteral("+");
    }
    return {};
}

// --- tables ---

bool Database::TableExists(const QString& table) const
{
    if (Pg)
        return const_cast<Database*>(this)->PgTableExists(table);
    Q q(Need(Conn, AliasName), QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='table' AND name=?1 COLLATE NOCASE"),
        {PlainTableName(table)});
    return q.Row();
}

QStringList Database::TableNames() const
{
    if (Pg)
        return const_cast<Database*>(this)->PgTableNames();
    QStringList out;
    // The engine's own tables and SQLite's are left out by comparing the start of the name
    // exactly; in a LIKE pattern the underscore would stand for any character.
    Q q(Need(Conn, AliasName), QStringLiteral("SELECT name FROM sqlite_master WHERE type='table'"
                                              " AND substr(name,1,4)<>'_vl_' AND substr(name,1,7)<>'sqlite_'"));
    while (q.Row())
        out << q.Text(0);
    std::sort(out.begin(), out.end());
    return out;
}

TableDef Database::GetTableDef(const QString& table) const
{
    if (Pg)
        return const_cast<Database*>(this)->PgGetTableDef(table);
    Connection& c = Need(Conn, AliasName);
    const QString name = PlainTableName(table);
    {
        // The stored layout is preferred because it knows what SQLite's schema does not tell, such
        // as links and the engine's field types. The inner block ends this statement before the
        // next ones are prepared.
        Q q(c, QStringLiteral("SELECT def FROM _vl_tables WHERE name=?1"), {name});
        if (q.Row())
            return TableDefFromJson(q.Text(0).toUtf8());
    }
    // A table made by SQL: its layout from the declared column types.
    TableDef def;
    Q q(c, QStringLiteral("SELECT name, type, \"notnull\", pk FROM pragma_table_info(?1)"), {name});
    while (q.Row()) {
        FieldDef f;
        f.Name = q.Text(0);
        const QByteArray decl = q.Text(1).toUtf8();
        f.Type = TypeFromDecl(decl.constData(), &f.Size);
        // A declared type that the engine cannot place is treated as unlimited text, so a table
        // made by foreign SQL can still be opened.
        if (f.Type == FieldType::Unknown)
            f.Type = FieldType::Memo;
        f.Required = q.Int(2) != 0;
        def.Fields << f;
    }
    if (def.Fields.isEmpty())
        throw EEngineError(Code::TableMissing, QStringLiteral("Tabulka %1 neexistuje.").arg(name));
    Q real(c, QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name=?1 COLLATE NOCASE"), {name});
    // The name is taken as the schema spells it, since the caller may have used another case.
    def.Name = real.Row() ? real.Text(0) : name;
    return def;
}

namespace {

// A trigger's statement with the names the schema lists it by.
struct TriggerStatement {
    QString Name, Table, Sql;
};

// Every statement that gives a table of a layout its triggers (undo, links as child and as
// parent, and, with asParent, the links of other tables that name it as parent).
QList<TriggerStatement> TriggerSql(const TableDef& def, bool undo, const QList<TableDef>& all, bool asParent = true)
{
    QList<TriggerStatement> out;
    const QString t = QuoteIdent(def.Name);
    const QString tl = QuoteText(def.Name);
    if (undo) {
        QStringList oldCols;
        for (const FieldDef& f : def.Fields)
            oldCols << QStringLiteral("OLD.") + QuoteIdent(f.Name);
        // The old values are packed in the order of the fields in the layout, for updates and
        // deletes. An insert needs no data: removing the row by its rowid undoes it.
        const QString pack = QStringLiteral("vl_pack(%1)").arg(oldCols.join(','));
        // The record goes into _vl_undo, or stays in memory while a row write may keep it
        // (vl_keeping(), see Connection::BeginRowWrite).
        const auto undo = [&](const QString& name, const char* event, int op, const QString& rid2, const QString& data) {
            // The two inner statements exclude each other through vl_keeping(), so a change is
            // recorded once, either in the table or in memory. The WHEN clause skips writes
            // without a transaction number.
            return TriggerStatement{name + def.Name, def.Name, QStringLiteral("CREATE TRIGGER %1 AFTER %2 ON %3 WHEN vl_txn()<>0 BEGIN"
                                  " INSERT INTO _vl_undo(session,txn,tbl,op,rid,rid2,data) SELECT vl_session(),vl_txn(),"
                                  "%4,%5,%6,%7,%8 WHERE vl_keeping()=0;"
                                  " SELECT vl_keep(%4,%5,%6,%7,%8) WHERE vl_keeping()=1; END")
                .arg(QuoteIdent(name + def.Name), QLatin1String(event), t, tl)
                .arg(op)
                .arg(op == 1 ? QStringLiteral("NEW.rowid") : QStringLiteral("OLD.rowid"), rid2, data)};
        };
        // The operations are numbered 1 for insert, 2 for update and 3 for delete. An update from
        // rowid 5 to 8 is recorded with rid 5 and rid2 8; LockRecord looks at both columns, so
        // both rows count as held.
        out << undo(QStringLiteral("_vl_ui_"), "INSERT", 1, QStringLiteral("NULL"), QStringLiteral("NULL"))
            << undo(QStringLiteral("_vl_uu_"), "UPDATE", 2, QStringLiteral("NEW.rowid"), pack)
            << undo(QStringLiteral("_vl_ud_"), "DELETE", 3, QStringLiteral("NULL"), pack);
    }
    // Builds the triggers of one link. The child side checks that a master exists, the parent side
    // guards or follows changes of the master. The number n is the link's place in the child's
    // layout, counted from 1, and is part of the names.
    const auto linkSql = [&](const TableDef& child, int n, const LinkDef& l, bool childSide, bool parentSide) {
        const TableDef* parent = nullptr;
        for (const TableDef& d : all)
            if (d.Name.compare(l.ParentTable, Qt::CaseInsensitive) == 0)
                parent = &d;
        if (!parent)
            throw EEngineError(Code::TableMissing, QStringLiteral("Tabulka %1 neexistuje.").arg(l.ParentTable));
        const QStringList& key = parent->PrimaryKey;
        const QString c = QuoteIdent(child.Name), p = QuoteIdent(parent->Name);
        // The first link of Items gives names such as _vl_ri_Items_1_i. DropTriggers finds a
        // table's link triggers by this beginning, so the two must change together.
        const QString base = QStringLiteral("_vl_ri_%1_%2_").arg(child.Name).arg(n);
        QStringList notNull, changed;
        // A row with a NULL in one of the link's fields is not checked, as it points at no master.
        for (const QString& f : l.ChildFields)
            notNull << QStringLiteral("NEW.%1 IS NOT NULL").arg(QuoteIdent(f));
        // IS NOT also compares NULLs, where <> would give NULL and miss the change. An update that
        // writes the same key again does not count as a change.
        for (const QString& k : key)
            changed << QStringLiteral("OLD.%1 IS NOT NEW.%1").arg(QuoteIdent(k));
        // A master that another session inserted in a transaction still open is no master
        // yet: a rollback (or the death of that session) would leave the row without one.
        // Only the other sessions' records are read: the two ranges of the session index
        // below and above this session, each its own look (as one condition with OR, SQLite
        // would make a table of the keys seen for every row checked).
        const QString otherSession = QStringLiteral("NOT EXISTS(SELECT 1 FROM _vl_undo u WHERE u.session%2vl_session()"
                                                    " AND u.rid=%1.rowid AND u.op=1 AND u.tbl=%3"
                                                    " AND NOT vl_committed(u.session, u.txn))");
        // True when no usable master matches the new row. The master must match on the whole key
        // and must not be an uncommitted insert of another session; one inserted by this session
        // in its own open transaction does count.
        const QString missing = QStringLiteral("NOT EXISTS(SELECT 1 FROM %1 WHERE %2 AND %3 AND %4)")
                                    .arg(p, MatchColumns(key, QString(), l.ChildFields, QStringLiteral("NEW.")),
                                         otherSession.arg(p, QStringLiteral("<"), QuoteText(parent->Name)),
                                         otherSession.arg(p, QStringLiteral(">"), QuoteText(parent->Name)));
        const QString details = QStringLiteral("EXISTS(SELECT 1 FROM %1 WHERE %2)")
                                    .arg(c, MatchColumns(l.ChildFields, QString(), key, QStringLiteral("OLD.")));
        // The condition vl_replay()=0 switches the link checks off while undo records are
        // replayed, so putting old rows back is not refused halfway.
        if (childSide) {
            out << TriggerStatement{base + "i", child.Name,
                                    QStringLiteral("CREATE TRIGGER %1 BEFORE INSERT ON %2 WHEN vl_replay()=0 AND %3 AND %4 BEGIN %5 END")
                                        .arg(QuoteIdent(base + "i"), c, notNull.join(" AND "), missing,
                                             Raise(Code::MasterMissing, l.Name))}
                << TriggerStatement{base + "u", child.Name,
                                    QStringLiteral("CREATE TRIGGER %1 BEFORE UPDATE OF %2 ON %3 WHEN vl_replay()=0 AND %4 AND %5"
                                                   " BEGIN %6 END")
                                        .arg(QuoteIdent(base + "u"), Cols(l.ChildFields), c, notNull.join(" AND "), missing,
                                             Raise(Code::MasterMissing, l.Name))};
        }
        if (parentSide) {
            out << TriggerStatement{base + "pd", parent->Name,
                                    QStringLiteral("CREATE TRIGGER %1 BEFORE DELETE ON %2 WHEN vl_replay()=0 AND %3 BEGIN %4 END")
                                        .arg(QuoteIdent(base + "pd"), p, details, Raise(Code::MasterHasDetails, l.Name))};
            // With cascading the trigger fires after the master's update. The child rows it
            // changes pass their own check, which looks for a master with the new key, so that key
            // has to be in the table already.
            if (l.CascadeModify) {
                QStringList set;
                for (int i = 0; i < key.size() && i < l.ChildFields.size(); ++i)
                    set << QStringLiteral("%1=NEW.%2").arg(QuoteIdent(l.ChildFields[i]), QuoteIdent(key[i]));
                out << TriggerStatement{base + "pu", parent->Name,
                                        QStringLiteral("CREATE TRIGGER %1 AFTER UPDATE OF %2 ON %3 WHEN vl_replay()=0 AND (%4) BEGIN "
                                                       "UPDATE %5 SET %6 WHERE %7; END")
                                            .arg(QuoteIdent(base + "pu"), Cols(key), p, changed.join(" OR "), c, set.join(','),
                                                 MatchColumns(l.ChildFields, QString(), key, QStringLiteral("OLD.")))};
            } else {
                // Without cascading a changed key is refused before the update if child rows still
                // point at the old one. Other columns of the master can be changed freely, since
                // the trigger names the key columns.
                out << TriggerStatement{base + "pu", parent->Name,
                                        QStringLiteral("CREATE TRIGGER %1 BEFORE UPDATE OF %2 ON %3 WHEN vl_replay()=0 AND (%4)"
                                                       " AND %5 BEGIN %6 END")
                                            .arg(QuoteIdent(base + "pu"), Cols(key), p, changed.join(" OR "), details,
                                                 Raise(Code::MasterHasDetails, l.Name))};
            }
        }
    };
    // A table's own links get both sides here, the parent side being made on the other table. A
    // link that points at its own table is thereby complete.
    for (int i = 0; i < def.Links.size(); ++i)
        linkSql(def, i + 1, def.Links[i], true, true);
    // The second loop restores what DropTriggers took from this table as a master: the parent
    // sides of other tables' links. Their child sides stand on the other tables and were not
    // dropped.
    for (const TableDef& other : asParent ? all : QList<TableDef>()) {
        if (other.Name.compare(def.Name, Qt::CaseInsensitive) == 0)
            continue;
        for (int i = 0; i < other.Links.size(); ++i)
            if (other.Links[i].ParentTable.compare(def.Name, Qt::CaseInsensitive) == 0)
                linkSql(other, i + 1, other.Links[i], false, true);
    }
    return out;
}

// Triggers of a file made anew, nobody else on it, entered into its schema table as their
// CREATE TRIGGER would enter them (the statement itself, the names unquoted, the schema's
// version one up for each): each CREATE TRIGGER scans the schema table and parses its trigger
// again. Where proven holds every one ("name\ttable\tstatement" of a schema that SQLite read
// whole), each would be made as it stands: the schema's version they count up to is returned,
// for the caller to write as its last step (a version written has SQLite read the schema
// again). Else the version is written and the schema read at once, which parses every trigger,
// so one that could not be made fails here; -1 then.
qint64 EnterTriggers(Connection& c, const QList<TriggerStatement>& triggers, const QSet<QString>& proven)
{
    // Statements are entered directly only if they have the shape that TriggerSql gives them. One
    // that does not sends the whole list through ordinary CREATE TRIGGER statements.
    const QString head = QStringLiteral("CREATE TRIGGER \"");
    if (!std::all_of(triggers.cbegin(), triggers.cend(),
                     [&](const TriggerStatement& t) { return t.Sql.startsWith(head) && t.Sql.endsWith(QLatin1String(" END")); })) {
        for (const TriggerStatement& t : triggers)
            c.Run(t.Sql);
        return -1;
    }
    QSet<QString> names;
    bool known = true;
    for (const TriggerStatement& t : triggers) {
        names << t.Name.toLower(); // a name that SQLite takes for another only reads the schema again
        known = known && proven.contains(t.Name + '\t' + t.Table + '\t' + t.Sql);
    }
    // Fewer names than triggers means that two are equal but for case. Such a list was not proven
    // as a whole, so it takes the way on which SQLite reads the schema and reports the trouble.
    known = known && names.size() == triggers.size();
    sqlite3* db = c.Handle();
    const int64_t version = c.SchemaVersion();
    // SQLite refuses writes to its schema table unless this is on, so each way out below turns it
    // off again.
    c.Run("PRAGMA writable_schema=ON");
    sqlite3_stmt* put = nullptr;
    int rc = sqlite3_prepare_v2(db, "INSERT INTO sqlite_master(type, name, tbl_name, rootpage, sql) VALUES('trigger', ?1, ?2, 0, ?3)",
                                -1, &put, nullptr);
    for (int i = 0; rc == SQLITE_OK && i < triggers.size(); ++i) {
        const QByteArray name = triggers[i].Name.toUtf8(), table = triggers[i].Table.toUtf8(), sql = triggers[i].Sql.toUtf8();
        // SQLITE_STATIC has SQLite use the bytes without a copy. That holds because the arrays
        // live until the end of the loop's turn and the next turn binds new ones before it steps.
        sqlite3_bind_text(put, 1, name.constData(), int(name.size()), SQLITE_STATIC);
        sqlite3_bind_text(put, 2, table.constData(), int(table.size()), SQLITE_STATIC);
        sqlite3_bind_text(put, 3, sql.constData(), int(sql.size()), SQLITE_STATIC);
        rc = sqlite3_step(put);
        rc = rc == SQLITE_DONE ? sqlite3_reset(put) : rc;
    }
    const int failed = rc == SQLITE_OK ? SQLITE_OK : sqlite3_extended_errcode(db);
    const QString why = QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_finalize(put);
    if (failed == SQLITE_OK && known) {
        c.Run("PRAGMA writable_schema=OFF"); // the schema the connection read stays
        return version + triggers.size();
    }
    // Counts as if each trigger had been created on its own: version 40 and 12 triggers give 52.
    // Other readers see the new number and read the schema again.
    if (failed == SQLITE_OK)
        c.Run(QStringLiteral("PRAGMA schema_version=%1").arg(version + triggers.size()));
    // RESET turns the writing off and also has this connection forget the schema it has read. It
    // comes before Fail, so the setting does not stay on after an error.
    c.Run("PRAGMA writable_schema=RESET");
    if (failed != SQLITE_OK)
        c.Fail(failed, why);
    c.Run("SELECT 1 FROM sqlite_master LIMIT 0"); // the schema read again
    return -1;
}

} // namespace

QList<TableDef> Database::AllTableDefs() const
{
    return Pg ? const_cast<Database*>(this)->PgCatalogDefs() : CatalogDefs();
}

// A digest over the names and layouts, sorted by lower-case name, so the order in which tables
// were made does not matter. Two files with the same tables and layouts give the same stamp;
// passwords and rows have no part in it.
QByteArray Database::LayoutStamp() const
{
    if (Pg)
        return const_cast<Database*>(this)->PgLayoutStamp();
    QCryptographicHash digest(QCryptographicHash::Md5);
    Q q(Need(Conn, AliasName), QStringLiteral("SELECT lower(name), def FROM _vl_tables ORDER BY lower(name)"));
    while (q.Row()) {
        digest.addData(q.Text(0).toUtf8() + '\n');
        digest.addData(q.Text(1).toUtf8() + '\n');
    }
    return digest.result().toHex();
}

// Covers the tables that have a stored layout. One made by plain SQL is not in the list, so a link
// cannot name it as its master.
QList<TableDef> Database::CatalogDefs() const
{
    QList<TableDef> out;
    Q q(Need(Conn, AliasName), QStringLiteral("SELECT def FROM _vl_tables"));
    while (q.Row())
        out << TableDefFromJson(q.Text(0).toUtf8());
    return out;
}

void Database::DropTriggers(const QString& table)
{
    Connection& c = *Conn;
    QStringList names;
    {
        // Finds the triggers that stand on the table and those its own links put on their masters.
        // The beginning compared is _vl_ri_ with 7 characters, the table's name and one
        // underscore: 13 characters for Items.
        Q q(c, QStringLiteral("SELECT name FROM sqlite_master WHERE type='trigger' AND (tbl_name=?1 COLLATE NOCASE"
                              " OR substr(name,1,?2)=?3 COLLATE NOCASE)"),
            {table, qlonglong(8 + table.size()), QStringLiteral("_vl_ri_") + table + '_'});
        while (q.Row())
            names << q.Text(0);
    }
    // The names were collected first and the query has ended, so the schema table is not changed
    // while it is being read.
    for (const QString& n : names)
        c.Run(QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(QuoteIdent(n)));
}

namespace {
// Restructure compares this text with the statement SQLite keeps for the table to see whether the
// columns are the same. If its wording changes, unchanged tables will be copied instead of kept in
// place.
QString TableSql(const TableDef& def, const QString& sqlName)
{
    QStringList cols;
    for (const FieldDef& f : def.Fields)
        cols << ColumnSql(f);
    return QStringLiteral("CREATE TABLE %1(%2)").arg(QuoteIdent(sqlName), cols.join(','));
}
} // namespace

// The two names differ only when Restructure fills a temporary table. Indexes are built under the
// name in the layout, so withIndexes asks for both names to be the same.
void Database::BuildTable(const TableDef& def, const QString& sqlName, bool withIndexes)
{
    Connection& c = *Conn;
    c.Run(TableSql(def, sqlName));
    if (withIndexes)
        BuildIndexes(def);
}

void Database::BuildIndexes(const TableDef& def)
{
    Connection& c = *Conn;
    // The primary key is kept as an index named PrimaryKey. A key that is the rowid gets none,
    // since SQLite finds rows by it anyway.
    if (!def.PrimaryKey.isEmpty() && !IsAutoIncKey(def))
        c.Run(IndexSql(def, def.Name, IndexDef{QStringLiteral("PrimaryKey"), def.PrimaryKey, true, false}));
    for (const IndexDef& idx : def.Indexes)
        c.Run(IndexSql(def, def.Name, idx));
}

static void PutDef(QList<TableDef>& all, const TableDef& def)
{
    all.erase(std::remove_if(all.begin(), all.end(),
                             [&](const TableDef& d) { return d.Name.compare(def.Name, Qt::CaseInsensitive) == 0; }),
              all.end());
    all << def;
}

// Reads the catalogue and puts this layout in place of the stored one, so a link of the table to
// itself is seen in its new form.
void Database::FinishTable(const TableDef& def)
{
    QList<TableDef> all = CatalogDefs();
    PutDef(all, def);
    FinishTable(def, all);
}

// Must run inside the caller's atomic block: it drops the triggers, makes them anew and then
// checks the rows, so an error found at the end has to bring the old triggers back.
void Database::FinishTable(const TableDef& def, const QList<TableDef>& all, bool fresh)
{
    Connection& c = *Conn;
    if (!fresh) // a table just made has neither triggers nor rows
        DropTriggers(def.Name);
    for (const TriggerStatement& t : TriggerSql(def, !Temporary, all))
        c.Run(t.Sql);
    if (!fresh)
        CheckLinkedRows(def, all);
    StoreLayout(def);
}

// Passes on the result of EnterTriggers: a schema version that the caller still has to write as
// its last step, or -1 when nothing is left to do.
qint64 Database::FinishTables(const QList<TableDef>& all, const QSet<QString>& proven)
{
    Connection& c = *Conn;
    // a link's triggers on both sides come with its child table, so each is made once
    QList<TriggerStatement> triggers;
    for (const TableDef& def : all)
        triggers << TriggerSql(def, !Temporary, all, false);
    const qint64 version = EnterTriggers(c, triggers, proven);
    for (const TableDef& def : all) {
        CheckLinkedRows(def, all);
        StoreLayout(def);
    }
    return version;
}

void Database::CheckLinkedRows(const TableDef& def, const QList<TableDef>& all)
{
    Connection& c = *Conn;
    for (const LinkDef& l : def.Links) { // existing rows must have their masters
        const TableDef* parent = nullptr;
        for (const TableDef& d : all)
            if (d.Name.compare(l.ParentTable, Qt::CaseInsensitive) == 0)
                parent = &d;
        // TriggerSql has gone through the same links with the same list before this call and has
        // thrown for a missing master, so the pointer is set here. One orphan row is enough to
        // refuse the layout.
        Q q(c, OrphanRowsSql(def, l, *parent) + QStringLiteral(" LIMIT 1"));
        if (q.Row())
            throw EEngineError(Code::MasterMissing,
                               QStringLiteral("Záznam, na který odkazuje vazba %1, neexistuje.").arg(l.Name));
    }
}

void Database::StoreLayout(const TableDef& def)
{
    // REPLACE deletes the old row, so the password is read from it within the same statement;
    // otherwise a changed layout would lift the table's protection.
    Q(*Conn, QStringLiteral("INSERT OR REPLACE INTO _vl_tables(name, def, password) VALUES(?1, ?2,"
                            " (SELECT password FROM _vl_tables WHERE name=?1))"),
      {def.Name, QString::fromUtf8(TableDefToJson(def))}).Done();
}

// Expects a table whose indexes are gone: an index that still exists makes CREATE INDEX fail, and
// the atomic block then undoes the rest.
void Database::Reindex(const TableDef& def)
{
    Connection& c = *Conn;
    c.Atomic([&] {
        BuildIndexes(def);
        FinishTable(def);
    });
}

static void CheckDef(const TableDef& def)
{
    if (def.Name.isEmpty() || def.Fields.isEmpty())
        throw EEngineError(Code::General, QStringLiteral("Tabulka nemá název nebo pole."));
    for (const QString& k : def.PrimaryKey)
        if (!def.Field(k))
            throw EEngineError(Code::General, QStringLiteral("Pole %1 klíče tabulky %2 neexistuje.").arg(k, def.Name));
    for (const IndexDef& i : def.Indexes)
        for (const QString& f : i.Fields)
            if (!def.Field(f))
                throw EEngineError(Code::General, QStringLiteral("Pole %1 indexu %2 neexistuje.").arg(f, i.Name));
}

void Database::CreateTable(const TableDef& input)
{
    if (Pg)
        return PgCreateTable(input);
    Connection& c = Need(Conn, AliasName);
    TableDef def = input;
    def.Name = PlainTableName(def.Name);
    CheckDef(def);
    if (TableExists(def.Name))
        throw EEngineError(Code::General, QStringLiteral("Tabulka %1 již existuje.").arg(def.Name));
    // Table, indexes, triggers and stored layout come into being together. A link to a missing
    // master, for example, throws in FinishTable and takes the new table away again.
    c.Atomic([&] {
        BuildTable(def, def.Name, true);
        FinishTable(def);
    });
    c.ClearCache();
    SchemaChanged(c);
}

void Database::CreateTables(const QList<TableDef>& inputs)
{
    if (Pg)
        return PgCreateTables(inputs);
    Connection& c = Need(Conn, AliasName);
    QList<TableDef> defs;
    // The whole list is checked before the first table is made, so a wrong layout or a taken name
    // costs no work in the file.
    for (const TableDef& input : inputs) {
        TableDef def = input;
        def.Name = PlainTableName(def.Name);
        CheckDef(def);
        if (TableExists(def.Name))
            throw EEngineError(Code::General, QStringLiteral("Tabulka %1 již existuje.").arg(def.Name));
        defs << def;
    }
    // The catalogue read once; every table and index first, then the triggers (SQLite reads
    // its schema table again for each statement, so those come while it is short), each
    // table's seeing the tables before it.
    c.Atomic([&] {
        QList<TableDef> all = CatalogDefs();
        for (const TableDef& def : std::as_const(defs))
            BuildTable(def, def.Name, true);
        for (const TableDef& def : std::as_const(defs)) {
            // The layout joins the list just before its triggers are made. A table may therefore
            // link to itself and to tables earlier in the input; a link to a later one is refused
            // as a missing table, and nothing of the list stays.
            PutDef(all, def);
            FinishTable(def, all, true);
        }
    });
    c.ClearCache();
    SchemaChanged(c);
}

void Database::RenewTable(const TableDef& def)
{
    if (TableExists(def.Name)) {
        TableDef wanted = def;
        wanted.Name = PlainTableName(def.Name);
        // With an equal layout it is enough to delete the rows, and the schema stays untouched.
        // Any difference leads to a new table.
        if (GetTableDef(wanted.Name) == wanted)
            return EmptyTable(wanted.Name);
        DeleteTable(wanted.Name);
    }
    CreateTable(def);
}

void Database::CheckExclusive(const QString& table)
{
    Connection& c = *Conn;
    const QString me = Owner.GetSession().Id();
    // The first round may find leftovers of dead sessions and clean them up; the second looks
    // again, since others may have come meanwhile. A round that had nothing to recover ends the
    // check.
    for (int round = 0; round < 2; ++round) {
        if (!Owner.GetSession().TableUse(DirPath).FreeOfOthers(table))
            throw EEngineError(Code::TableBusy, QStringLiteral("Tabulka %1 je používána jiným uživatelem.").arg(table));
        QStringList others;
        {
            // Record locks come with 0 in the second column and undo records with their
            // transaction. This way the test for a committed transaction below applies to undo
            // records alone, and a committed one no longer holds the table.
            Q q(c, QStringLiteral("SELECT session, 0 FROM _vl_locks WHERE tbl=?1 UNION SELECT session, txn FROM _vl_undo"
                                  " WHERE tbl=?1 COLLATE NOCASE"),
                {table});
            while (q.Row())
                if (q.Text(0) != me && !(q.Int(1) != 0 && c.IsCommitted(q.Text(0), q.Int(1))) && !others.contains(q.Text(0)))
                    others << q.Text(0);
        }
        bool recovered = false;
        for (const QString& s : std::as_const(others)) {
            // False means that the session could not be recovered as a dead one, so the table
            // counts as in use and the caller gets the busy error.
            if (!c.RecoverIfDead(s))
                throw EEngineError(Code::TableBusy, QStringLiteral("Tabulka %1 je používána jiným uživatelem.").arg(table));
            recovered = true;
        }
        if (!recovered)
            return;
    }
}

void Database::EmptyTable(const QString& table)
{
    if (Pg)
        return PgEmptyTable(table);
    Connection& c = Need(Conn, AliasName);
    const TableDef def = GetTableDef(table);
    CheckExclusive(def.Name);
    // The triggers still work for this statement, so one master row that has details refuses the
    // deletion as a whole.
    c.Run(QStringLiteral("DELETE FROM %1").arg(QuoteIdent(def.Name)));
}

void Database::DeleteTable(const QString& table)
{
    if (Pg)
        return PgDeleteTable(table);
    Connection& c = Need(Conn, AliasName);
    const TableDef def = GetTableDef(table);
    CheckExclusive(def.Name);
    c.Atomic([&] {
        // DROP TABLE removes the triggers on the table itself but not those its links have put on
        // their masters, which would go on naming a table that is gone.
        DropTriggers(def.Name);
        c.Run(QStringLiteral("DROP TABLE %1").arg(QuoteIdent(def.Name)));
        Q(c, QStringLiteral("DELETE FROM _vl_tables WHERE name=?1"), {def.Name}).Done();
    });
    c.ClearCache();
    SchemaChanged(c);
}

void Database::AddIndex(const QString& table, const IndexDef& index)
{
    TableDef def = GetTableDef(table);
    // An index with this name, in whatever case, stands for the table's key. Another name replaces
    // the index of that name or is added at the end, and Restructure then brings the file in line.
    if (index.Name.compare(QLatin1String("PrimaryKey"), Qt::CaseInsensitive) == 0) {
        def.PrimaryKey = index.Fields;
    } else {
        bool replaced = false;
        for (IndexDef& i : def.Indexes)
            if (i.Name.compare(index.Name, Qt::CaseInsensitive) == 0)
                i = index, replaced = true;
        if (!replaced)
            def.Indexes << index;
    }
    Restructure(def);
}

void Database::DeleteIndexes(const QString& table)
{
    TableDef def = GetTableDef(table);
    def.PrimaryKey.clear();
    def.Indexes.clear();
    Restructure(def);
}

void Database::Restructure(const TableDef& input)
{
    if (Pg)
        return PgRestructure(input);
    Connection& c = Need(Conn, AliasName);
    TableDef def = input;
    def.Name = PlainTableName(def.Name);
    CheckDef(def);
    const TableDef old = GetTableDef(def.Name);
    // The existing spelling of the name is kept, so the indexes, triggers and catalogue entry go
    // on under one name even if the caller wrote it in another case.
    def.Name = old.Name;
    CheckExclusive(def.Name);
    // Fields are matched by name. Those in both layouts are carried over, new ones start with the
    // column's default, and fields missing from the new layout are lost with their data.
    QStringList common;
    for (const FieldDef& f : def.Fields)
        if (old.Field(f.Name))
            common << f.Name;
    const QString temp = QStringLiteral("_vl_new_") + def.Name;
    const bool empty = !Q(c, QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(QuoteIdent(def.Name))).Row();
    // The columns as the file has them (the same statement makes the table): the rows stay
    // where they are and only the keys, indexes and triggers are made anew.
    const bool sameColumns = Q(c, QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='table' AND name=?1 AND sql=?2"),
                               {def.Name, TableSql(def, def.Name)}).Row();
    c.Atomic([&] {
        DropTriggers(def.Name);
        // no rows to carry, or none to move: a rename would make SQLite read and rewrite the
        // whole schema
        if (empty) {
            c.Run(QStringLiteral("DROP TABLE %1").arg(QuoteIdent(def.Name)));
            BuildTable(def, def.Name, true);
            FinishTable(def);
            return;
        }
        if (sameColumns) {
            QStringList indexes;
            {
                // Indexes that SQLite makes for itself have no SQL text and cannot be dropped, so
                // they are left out.
                Q q(c, QStringLiteral("SELECT name FROM sqlite_master WHERE type='index' AND tbl_name=?1 AND sql IS NOT NULL"),
                    {def.Name});
                while (q.Row())
                    indexes << q.Text(0);
            }
            for (const QString& i : std::as_const(indexes))
                c.Run(QStringLiteral("DROP INDEX %1").arg(QuoteIdent(i)));
            BuildIndexes(def);
            if (std::any_of(def.Fields.cbegin(), def.Fields.cend(), [](const FieldDef& f) { return f.Type == FieldType::AutoInc; })) {
                // the counter goes on after the last row, as in a table the rows were copied into
                Q(c, QStringLiteral("DELETE FROM sqlite_sequence WHERE name=?1"), {def.Name}).Done();
                // With rows 3 and 7 the counter becomes 7 and the next row gets 8; when the
                // highest rowid is negative, it becomes 0. An empty table has gone the other way
                // above, so there is a highest rowid.
                Q(c, QStringLiteral("INSERT INTO sqlite_sequence(name, seq) SELECT ?1, max(0, max(rowid)) FROM %1")
                         .arg(QuoteIdent(def.Name)), {def.Name}).Done();
            }
            FinishTable(def);
            return;
        }
        // Made without indexes, because their names are still taken by the old table. They are
        // built after the rename, which also spares the copy from keeping them up to date row by
        // row.
        BuildTable(def, temp, false);
        // The rowids are copied too, so row numbers that callers hold go on naming the same rows.
        c.Run(QStringLiteral("INSERT INTO %1(rowid,%2) SELECT rowid,%2 FROM %3")
                  .arg(QuoteIdent(temp), Cols(common), QuoteIdent(def.Name)));
        c.Run(QStringLiteral("DROP TABLE %1").arg(QuoteIdent(def.Name)));
        c.Run(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(QuoteIdent(temp), QuoteIdent(def.Name)));
        BuildIndexes(def);
        FinishTable(def);
    });
    c.ClearCache();
    SchemaChanged(c);
}

void Database::ProtectTable(const QString& table, const QString& password)
{
    if (Pg)
        return PgProtectTable(table, password);
    Connection& c = Need(Conn, AliasName);
    const TableDef def = GetTableDef(table);
    c.Atomic([&] {
        // A table made by SQL has no catalogue row to carry the password, so one is added with the
        // layout read from its columns. For other tables the statement does nothing.
        Q(c, QStringLiteral("INSERT OR IGNORE INTO _vl_tables(name, def) VALUES(?1, ?2)"),
          {def.Name, QString::fromUtf8(TableDefToJson(def))}).Done();
        Q(c, QStringLiteral("UPDATE _vl_tables SET password=?2 WHERE name=?1"),
          {def.Name, Session::StoredTablePassword(password)}).Done();
    });
}

bool Database::IsTableProtected(const QString& table) const
{
    if (Pg)
        return const_cast<Database*>(this)->PgIsTableProtected(table);
    Q q(Need(Conn, AliasName), QStringLiteral("SELECT password FROM _vl_tables WHERE name=?1"), {PlainTableName(table)});
    return q.Row() && sqlite3_column_type(q.S, 0) != SQLITE_NULL;
}

// --- rows ---

const TableDef& Database::CachedDef(const QString& table)
{
    // Changes made by other connections raise the schema's version as well, so comparing it on
    // each call is enough to drop outdated layouts.
    const int64_t version = Conn->SchemaVersion();
    if (version != DefsVersion) {
        ForgetDefs();
        DefsVersion = version;
    }
    if (LastDef.Def && LastDef.Name == table) // posts repeat the same table
        return *LastDef.Def;
    const QString key = PlainTableName(table).toLower();
    // The returned reference points into the cache and lasts until a call adds or clears a layout.
    // Callers that go on to such calls copy what they need, as LockRecord does with the name.
    auto it = Defs.find(key);
    if (it == Defs.end())
        it = Defs.insert(key, GetTableDef(table));
    LastDef = {table, &it.value()}; // stays valid until the next insert or clear, both here
    return it.value();
}

// LastDef points into Defs and LastInsert was built from a layout, so they have to go together
// with it. The version -1 has the next CachedDef take the current one.
void Database::ForgetDefs()
{
    Defs.clear();
    MainTables.clear();
    LastDef = {};
    LastInsert = {};
    PgLastInsert = {};
    DefsVersion = -1;
}

// Tells a table of the main file from one in an attached or temporary schema, which matters for
// KeepUndo. The answers are cleared by ForgetDefs, so callers run CachedDef first, which notices a
// changed schema.
bool Database::InMainFile(const QString& table)
{
    const QString key = table.toLower();
    auto it = MainTables.constFind(key);
    if (it == MainTables.constEnd()) {
        Q q(*Conn, QStringLiteral("SELECT 1 FROM main.sqlite_master WHERE type='table' AND name=?1 COLLATE NOCASE"), {table});
        it = MainTables.insert(key, q.Row());
    }
    return it.value();
}

// The size text of a field is cut to (0: none).
static int TextSize(const FieldDef* f) { return f && f->Type == FieldType::String && f->Size > 0 ? f->Size : 0; }

static QVariant FitText(int size, const QVariant& v)
{
    // With size 5, "Prague" is stored as "Pragu". The size counts UTF-16 units, and values that
    // are not strings pass unchanged.
    if (size > 0 && v.typeId() == QMetaType::QString) {
        const QString s = v.toString();
        if (s.size() > size)
            return s.left(size);
    }
    return v;
}

static QVariant Fit(const FieldDef* f, const QVariant& v) { return FitText(TextSize(f), v); }

Database::Inserted Database::InsertRow(const QString& table, const QStringList& fields, const QVariantList& values)
{
    RequireNoNul(fields, values);
    if (Pg)
        return PgInsertRow(table, fields, values);
    Connection& c = Need(Conn, AliasName);
    // The order matters here: an earlier loss is reported before the new write is opened. From
    // then on an exception ends the write as failed through the RowWrite destructor, and Done is
    // the last step.
    RefuseStatementOfLostWrite(c, true);
    RowWrite write(c);
    const TableDef& def = CachedDef(table);
    write.KeepUndo(InMainFile(def.Name), TxnTag());
    const Inserted out = InsertInto(c, def, fields, values);
    write.Done(TxnTag());
    return out;
}

int64_t Database::InsertRows(const QString& table, const QStringList& fields, const QList<QVariantList>& rows)
{
    // The rows are all looked through before the first is written, so a NUL in a late row does not
    // cost the work on the earlier ones.
    for (const QVariantList& r : rows)
        RequireNoNul(fields, r);
    if (Pg)
        return PgInsertRows(table, fields, rows);
    if (rows.isEmpty())
        return 0;
    // one row write for all of them: one SQLite transaction, refused whole
    Connection& c = Need(Conn, AliasName);
    RowWrite write(c);
    const TableDef& def = CachedDef(table);
    write.KeepUndo(InMainFile(def.Name), TxnTag());
    for (const QVariantList& r : rows)
        InsertInto(c, def, fields, r);
    write.Done(TxnTag());
    return rows.size();
}

Database::Inserted Database::InsertInto(Connection& c, const TableDef& def, const QStringList& fields, const QVariantList& values)
{
    // The statement's text and the text sizes are kept for repeated inserts with the same fields.
    // ForgetDefs clears them when the schema changes, so the sizes cannot be those of an old
    // layout.
    if (LastInsert.Table != def.Name || LastInsert.Fields != fields) { // posts repeat the same statement
        QString sql;
        // A column list with nothing in it is not valid SQL, so a row without given fields is made
        // from the defaults.
        if (fields.isEmpty()) {
            sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(QuoteIdent(def.Name));
        } else {
            QString marks;
            for (int i = 0; i < fields.size(); ++i)
                marks += (i ? QStringLiteral(",?") : QStringLiteral("?")) + QString::number(i + 1);
            sql = QStringLiteral("INSERT INTO %1(%2) VALUES(%3)").arg(QuoteIdent(def.Name), Cols(fields), marks);
        }
        QList<int> sizes;
        for (const QString& f : fields)
            sizes << TextSize(def.Field(f));
        LastInsert = {def.Name, fields, sql, sizes};
    }
    QVariantList fitted;
    fitted.reserve(values.size());
    for (int i = 0; i < values.size(); ++i)
        fitted << FitText(LastInsert.TextSizes.value(i), values[i]);
    Inserted out;
    {
        TxnScope scope(c, TxnTag());
        Q q(c, LastInsert.Sql, fitted);
        scope.Run(q, TxnId != 0, TxnDirty);
        // Inserts made by triggers, such as the undo record, do not disturb this number: SQLite
        // puts the former value back when a trigger ends.
        out.Row = sqlite3_last_insert_rowid(c.Handle());
    }
    for (const FieldDef& f : def.Fields)
        if (f.Type == FieldType::AutoInc)
            out.AutoInc = out.Row;
    return out;
}

void Database::UpdateRow(const QString& table, RowId row, const QStringList& fields, const QVariantList& values)
{
    if (fields.isEmpty())
        return;
    RequireNoNul(fields, values);
    if (Pg)
        return PgUpdateRow(table, row, fields, values);
    Connection& c = Need(Conn, AliasName);
    RefuseStatementOfLostWrite(c, true);
    RowWrite write(c);
    const TableDef& def = CachedDef(table);
    write.KeepUndo(InMainFile(def.Name), TxnTag());
    QStringList set;
    QVariantList fitted;
    for (int i = 0; i < fields.size(); ++i) {
        set << QStringLiteral("%1=?%2").arg(QuoteIdent(fields[i])).arg(i + 1);
        fitted << Fit(def.Field(fields[i]), values.value(i));
    }
    // The rowid is bound after the field values. With Name and City the statement reads SET
    // "Name"=?1,"City"=?2 WHERE rowid=?3, and the third value is the row. A field without a value
    // is set to NULL.
    fitted << qlonglong(row);
    {
        TxnScope scope(c, TxnTag());
        Q q(c, QStringLiteral("UPDATE %1 SET %2 WHERE rowid=?%3").arg(QuoteIdent(def.Name), set.join(',')).arg(fields.size() + 1),
            fitted);
        scope.Run(q, TxnId != 0, TxnDirty);
        // A missing row throws before Done, so the write ends as failed and the caller learns that
        // the record is gone.
        RequireRowChanged(c);
    }
    write.Done(TxnTag());
}

void Database::DeleteRow(const QString& table, RowId row)
{
    if (Pg)
        return PgDeleteRow(table, row);
    Connection& c = Need(Conn, AliasName);
    RefuseStatementOfLostWrite(c, true);
    RowWrite write(c);
    const TableDef& def = CachedDef(table);
    write.KeepUndo(InMainFile(def.Name), TxnTag());
    {
        TxnScope scope(c, TxnTag());
        Q q(c, QStringLiteral("DELETE FROM %1 WHERE rowid=?1").arg(QuoteIdent(def.Name)), {qlonglong(row)});
        // A master that still has details is refused by its trigger here; the error passes through
        // Run, which first notes whether something was changed.
        scope.Run(q, TxnId != 0, TxnDirty);
        RequireRowChanged(c);
    }
    write.Done(TxnTag());
}

RowId Database::FindRow(const QString& table, const QVariantList& key)
{
    RequireNoNul(QStringList(), key);
    if (Pg)
        return PgFindRow(table, key);
    Connection& c = Need(Conn, AliasName);
    const TableDef& def = CachedDef(table);
    // The key must be whole and its values in the order of the primary key, because they are bound
    // by position. The result is -1 when no row matches; a NULL in the key matches nothing, as
    // SQL's = is not true for it.
    if (def.PrimaryKey.isEmpty() || key.size() != def.PrimaryKey.size())
        throw EEngineError(Code::General, QStringLiteral("Tabulka %1 nemá takový primární klíč.").arg(def.Name));
    QStringList where;
    for (int i = 0; i < def.PrimaryKey.size(); ++i)
        where << QStringLiteral("%1=?%2").arg(QuoteIdent(def.PrimaryKey[i])).arg(i + 1);
    Q q(c, QStringLiteral("SELECT rowid FROM %1 WHERE %2").arg(QuoteIdent(def.Name), where.join(" AND ")), key);
    return q.Row() ? q.Int(0) : -1;
}

// --- locks ---

void Database::LockRecord(const QString& table, RowId row)
{
    if (Pg)
        return PgLockRecord(table, row);
    Connection& c = Need(Conn, AliasName);
    const QString name = CachedDef(table).Name;
    const QString me = Owner.GetSession().Id();
    // A row held by a dead session is freed by recovering that session, and the next round looks
    // again, since someone else may have taken it in between.
    for (int round = 0; round < 3; ++round) {
        QStringList dead;
        // The look and the entry of the lock are one atomic step, so two sessions cannot both find
        // the row free and lock it.
        c.Atomic([&] {
            Q q(c, QStringLiteral("SELECT session, 0 FROM _vl_locks WHERE tbl=?1 AND rid=?2 UNION SELECT session, txn FROM"
                                  " _vl_undo WHERE tbl=?1 COLLATE NOCASE AND (rid=?2 OR rid2=?2)"),
                {name, qlonglong(row)});
            while (q.Row()) {
                const QString s = q.Text(0);
                // The session's own marks do not stand in its way, and an undo record whose
                // transaction is committed holds nothing any more. Lock entries carry 0 and skip
                // that test.
                if (s == me || (q.Int(1) != 0 && c.IsCommitted(s, q.Int(1))))
                    continue;
                if (Owner.GetSession().IsSessionAlive(s))
                    throw EEngineError(Code::RecordLocked,
                                       QStringLiteral("Záznam je uzamčen jiným uživatelem."));
                dead << s;
            }
            // Locking a row again replaces the session's own entry, so a repeated call does no
            // harm. One unlock then frees it, however often it was locked.
            if (dead.isEmpty())
                Q(c, QStringLiteral("INSERT OR REPLACE INTO _vl_locks(tbl, rid, session) VALUES(?1, ?2, ?3)"),
                  {name, qlonglong(row), me}).Done();
        });
        if (dead.isEmpty())
            return;
        // The recovery writes to the file itself and is therefore run after the atomic block has
        // ended.
        for (const QString& s : std::as_const(dead))
            c.RecoverIfDead(s);
    }
}

// The same test as in LockRecord, but it changes nothing: marks of dead sessions are passed over
// and left for others to recover. The answer can be out of date at once, so LockRecord is what
// decides.
bool Database::RowHeldByOthers(const QString& table, RowId row)
{
    if (Pg)
        return PgRowHeldByOthers(table, row);
    Connection& c = Need(Conn, AliasName);
    const QString me = Owner.GetSession().Id();
    Q q(c, QStringLiteral("SELECT session, 0 FROM _vl_locks WHERE tbl=?1 AND rid=?2 UNION SELECT session, txn FROM"
                          " _vl_undo WHERE tbl=?1 COLLATE NOCASE AND (rid=?2 OR rid2=?2)"),
        {CachedDef(table).Name, qlonglong(row)});
    while (q.Row()) {
        const QString s = q.Text(0);
        if (s != me && !(q.Int(1) != 0 && c.IsCommitted(s, q.Int(1))) && Owner.GetSession().IsSessionAlive(s))
            return true;
    }
    return false;
}

void Database::UnlockRecord(const QString& table, RowId row)
{
    if (Pg)
        return PgUnlockRecord(table, row);
    Connection& c = Need(Conn, AliasName);
    // The session is part of the condition, so a lock that belongs to someone else stays.
    // Unlocking a row that is not locked has no effect.
    Q(c, QStringLiteral("DELETE FROM _vl_locks WHERE tbl=?1 AND rid=?2 AND session=?3"),
      {CachedDef(table).Name, qlonglong(row), Owner.GetSession().Id()}).Done();
}

int Database::UseTable(const QString& table, bool exclusive)
{
    if (Pg)
        return PgUseTable(table, exclusive);
    Connection& c = Need(Conn, AliasName);
    const TableDef& def = CachedDef(table);
    const QString name = def.Name;
    // The password is checked before the lock is taken, so a refused caller leaves no use behind.
    // The check passes when one of the passwords added to the session fits.
    if (IsTableProtected(name)) {
        Q q(c, QStringLiteral("SELECT password FROM _vl_tables WHERE name=?1"), {name});
        Owner.GetSession().CheckTablePassword(name, q.Row() ? q.Text(0) : QString());
    }
    // Table use is an OS lock of the session, not a row of the file: registering it never
    // waits for another process's write.
    if (!Owner.GetSession().TableUse(DirPath).Acquire(name, exclusive))
        throw EEngineError(Code::TableBusy, QStringLiteral("Tabulka %1 je používána jiným uživatelem.").arg(name));
    // The number comes from the engine, so handles of different databases do not collide. The
    // caller gives it back to ReleaseTable; Disconnect releases those still open.
    const int id = Owner.NextUse++;
    TableUses.insert(id, TableUse{name, exclusive});
    return id;
}

void Database::ReleaseTable(int handle)
{
    if (Pg)
        return PgReleaseTable(handle);
    const auto it = TableUses.constFind(handle);
    // A handle that is unknown or already released is ignored, as is one that outlived the
    // connection, since Disconnect has released it by then.
    if (!Conn || it == TableUses.constEnd())
        return;
    // The use must be released with the same name and kind as it was acquired, which is why both
    // are kept with the handle. The entry is erased afterwards, because the iterator still
    // supplies them here.
    Owner.GetSession().TableUse(DirPath).Release(it->Table, it->Exclusive);
    TableUses.erase(it);
}

} // namespace engine
