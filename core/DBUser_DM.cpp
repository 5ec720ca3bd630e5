/*
 * Manages database users that are identified by their password alone: a login searches the rows
 * for one that the typed text matches, and a save refuses a password that another row already
 * matches. Passwords are stored as salted hashes, while a second table holds a keyed index per
 * login that lets the search pass over rows without verifying them. TDBUser is the record and
 * hands its loading and saving to TDM_DBUser, which does the table work. TDBUsers keeps the
 * current user over that shared module. Failures are counted in the data set and lengthen the next
 * wait; FindByPassword itself neither waits nor counts.
 */
#include "core/DBUser_DM.h"
#include "core/CentralTables.h"
#include "core/Databases.h"
#include "core/Exceptions.h"
#include "core/Konstanty.h"
#include "core/PasswordHash.h"
#include "platform/engine/Engine.h"
#include "platform/engine/PgStore.h"
#include "platform/registry/FileAccess.h"
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QFile>
#include <QRandomGenerator>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using engine::Param;

namespace {

// One DbUsers row joined in memory with its login index; the fingerprint stored behind the index
// is already checked and cut off.
struct TRow {
    QString Login;
    QString Pswd;
    bool Hash = false;
    bool Root = false;
    QString Index; // login index of the row, when it has one
};

QList<TRow> ReadRows(engine::Database& db, const QString& table)
{
    QList<TRow> rows;
    engine::Cursor c = db.Query(QStringLiteral("SELECT Login, Pswd, HashPswd, Root FROM %1").arg(table));
    while (c.Next())
        rows.append({c.Text(0), c.Text(1), c.Bool(2), c.Bool(3), QString()});
    c.Close();
    if (db.TableExists(QString::fromLatin1(TDM_DBUser::T_LoginIndex))) {
        QHash<QString, QString> index;
        engine::Cursor i = db.Query(QStringLiteral("SELECT Login, Idx FROM %1").arg(TDM_DBUser::T_LoginIndex));
        while (i.Next())
            index.insert(i.Text(0), i.Text(1));
        // An index row counts only for the stored hash it was made with (a row changed
        // elsewhere is verified in full).
        for (TRow& r : rows) {
            const QString stored = index.value(r.Login);
            // The fingerprint follows the last '$', so the index may contain that character
            // itself: "a$b$F" splits into "a$b" and "F". A login without an index row gives an
            // empty text and a cut of -1, and the row stays without an index.
            const int cut = stored.lastIndexOf('$');
            if (cut > 0 && stored.mid(cut + 1) == pswd::StoredFingerprint(r.Pswd))
                r.Index = stored.left(cut);
        }
    }
    return rows;
}

[[noreturn]] void NotFound() { throw EDBUserNotFound(QString::fromUtf8(Konstanty::SUserNotDBUser)); }
[[noreturn]] void CreateFailed() { throw Exception(QString::fromUtf8(Konstanty::SDBUserCreateFailed)); }

const char LoginKeyHead[] = "volarion login key 1";

// Accepts only the head line followed by the Base64 text of exactly 32 bytes. Anything else gives
// an empty array, which callers treat as having no key.
QByteArray ParseLoginKey(const QByteArray& text)
{
    const QList<QByteArray> lines = text.split('\n');
    if (lines.size() < 2 || lines[0].trimmed() != LoginKeyHead)
        return {};
    const QByteArray key = QByteArray::fromBase64(lines[1].trimmed());
    return key.size() == 32 ? key : QByteArray();
}

QByteArray ReadLoginKeyFile(const QString& file)
{
    QFile f(file);
    // A regular key file has 66 bytes (20 for the head, 44 for the Base64 text, two line ends), so
    // the limit only bounds the reading of a wrong file. A file that cannot be opened also gives
    // an empty key.
    return f.open(QIODevice::ReadOnly) ? ParseLoginKey(f.read(4096)) : QByteArray();
}

// Writes a new key under the file's name unless one is there already (then that one counts).
QByteArray CreateLoginKeyFile(const QString& file)
{
    QByteArray key(32, Qt::Uninitialized);
    // Filled as 8 words of 4 bytes, so the key size must stay a multiple of 4.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(key.data()), key.size() / 4);
    const QByteArray text = QByteArray(LoginKeyHead) + '\n' + key.toBase64() + '\n';
    // The temporary file lies beside the final one because a hard link needs both names on the
    // same file system.
    const QByteArray temp = QFile::encodeName(file + QStringLiteral(".%1.new").arg(QCoreApplication::applicationPid()));
    const QString failed = QStringLiteral("Soubor klíče hesel %1 se nepodařilo vytvořit: %2");
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, fileaccess::FileMode());
    if (fd < 0)
        throw Exception(failed.arg(QDir::toNativeSeparators(file), fileaccess::SystemErrorText(errno)));
    ::fchmod(fd, mode_t(fileaccess::FileMode()));
    // The content is flushed before the final name is linked, so other programs do not find a
    // half-written key under it. A short write counts as a failure too.
    const bool written = ::write(fd, text.constData(), size_t(text.size())) == text.size() && ::fsync(fd) == 0;
    // Kept now, because close and unlink may change errno before the message is made.
    const int error = errno;
    ::close(fd);
    if (!written) {
        ::unlink(temp.constData());
        throw Exception(failed.arg(QDir::toNativeSeparators(file), fileaccess::SystemErrorText(error)));
    }
    // A hard link never replaces a key that another workstation has just made.
    const int linked = ::link(temp.constData(), QFile::encodeName(file).constData());
    const int linkError = errno;
    ::unlink(temp.constData());
    if (linked != 0 && linkError != EEXIST)
        throw Exception(failed.arg(QDir::toNativeSeparators(file), fileaccess::SystemErrorText(linkError)));
    // When another program was first, its key is read back, so both make their indexes with the
    // same one.
    return linked == 0 ? key : ReadLoginKeyFile(file);
}

} // namespace

void WaitWithoutBlocking(int ms)
{
    QCoreApplication* app = QCoreApplication::instance();
    // An event loop is of use only in the application's own thread; elsewhere, or without an
    // application object, a plain sleep is enough.
    if (!app || QThread::currentThread() != app->thread()) {
        QThread::msleep(ulong(ms));
        return;
    }
    // clicks and keys wait for the end: no window's command starts again meanwhile
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

// Returns a reference, so assigning to it replaces the wait for the whole process; an empty
// function turns the waiting off.
std::function<void(int ms)>& FailedAttemptDelay()
{
    static std::function<void(int ms)> delay = WaitWithoutBlocking;
    return delay;
}
// ---------------------------------------------------------------- TDBUser

void TDBUser::Load()
{
    // The acquired module has to be released on both paths, hence the release before the exception
    // is passed on.
    auto* dm = AcquireSingelton<TDM_DBUser>();
    try {
        dm->LoadUser(*this);
    } catch (...) {
        ReleaseSingelton(dm);
        throw;
    }
    ReleaseSingelton(dm);
}

void TDBUser::Save()
{
    auto* dm = AcquireSingelton<TDM_DBUser>();
    try {
        dm->SaveUser(*this);
    } catch (...) {
        ReleaseSingelton(dm);
        throw;
    }
    ReleaseSingelton(dm);
}

bool TDBUser::VerifyPassword(const QString& typed) const
{
    return pswd::TPasswordVerifier(typed).Matches(Password, HashPswd);
}

void TDBUser::ChangePassword(const QString& oldPassword, const QString& newPassword)
{
    if (!VerifyPassword(oldPassword))
        throw Exception(QStringLiteral("Staré heslo je chybné"));
    // SetPassword replaces the stored form with the typed text. If saving fails, the old pair is
    // put back, so the object still agrees with its row.
    const QString keep = Password;
    const bool keepHash = HashPswd;
    SetPassword(newPassword);
    try {
        Save();
    } catch (...) {
        Password = keep;
        HashPswd = keepHash;
        throw;
    }
}

// ---------------------------------------------------------------- TDM_DBUser

TDM_DBUser::TDM_DBUser(QObject* owner) : TDM_Singelton(owner)
{
    setObjectName(QStringLiteral("DM_DBUser"));
}

engine::Database& TDM_DBUser::Db() const { return engine::Engine::Default().GetDatabase(DatabaseName); }

QString TDM_DBUser::LoginKeyFile() const
{
    // A directory of a server has no folder: the key stays on this computer (rows indexed
    // with another computer's key are verified in full).
    if (engine::IsServerPath(Db().Path()))
        return QDir(GetClientSettingsDir()).filePath(QStringLiteral("DbUsers.key"));
    return QDir(Db().Path()).filePath(QStringLiteral("DbUsers.key"));
}

QByteArray TDM_DBUser::LoginKey(bool create)
{
    const QString file = LoginKeyFile();
    const QByteArray key = ReadLoginKeyFile(file);
    if (!key.isEmpty() || !create)
        return key;
    // A file that exists but holds no valid key is reported and not replaced: rows indexed with
    // the old key would not match a new one and would all need full verification.
    if (QFileInfo::exists(file))
        throw Exception(QStringLiteral("Soubor klíče hesel %1 je poškozen").arg(QDir::toNativeSeparators(file)));
    if (engine::IsServerPath(Db().Path()))
        QDir().mkpath(QFileInfo(file).absolutePath());
    return CreateLoginKeyFile(file);
}

void TDM_DBUser::FindByLogin(const QString& login)
{
    if (Db().FindRow(T_DbUsers, {login}) < 0)
        NotFound();
}

std::unique_ptr<TDBUser> TDM_DBUser::FindByPassword(const QString& password)
{
    if (password.isEmpty())
        NotFound();
    engine::Database& db = Db();
    const QList<TRow> rows = ReadRows(db, T_DbUsers);
    const QByteArray key = LoginKey(false);
    const QString tag = key.isEmpty() ? QString() : pswd::KeyTag(key);
    // Computed at most once, when the first row indexed with this key turns up.
    QString index;
    pswd::TPasswordVerifier verifier(password);
    for (const TRow& r : rows) {
        // A row indexed with this data set's key is tried only when the index matches;
        // rows of older data (or of a lost key) are verified in full.
        const bool indexed = r.Hash && pswd::IndexHasTag(r.Index, tag);
        if (indexed) {
            if (index.isEmpty())
                index = pswd::LoginIndex(password, key);
            if (r.Index != index)
                continue;
        }
        // A matching index only selects the row; the stored password must still verify. With three
        // rows indexed under this key, two are normally dropped by comparing strings and one
        // reaches this check.
        if (!verifier.Matches(r.Pswd, r.Hash))
            continue;
        auto user = std::make_unique<TDBUser>();
        user->Login = r.Login;
        user->Password = r.Pswd;
        user->HashPswd = r.Hash;
        user->Root = r.Root;
        // False marks a row that still has an older form or no index under the current key, one
        // that UpgradeStoredPassword can store anew.
        user->Indexed = indexed;
        user->Loaded = true;
        return user;
    }
    NotFound();
}

void TDM_DBUser::LoadUser(TDBUser& user)
{
    engine::Cursor c = Db().Query(QStringLiteral("SELECT Pswd, HashPswd, Root FROM %1 WHERE Login = :Login").arg(T_DbUsers),
                                  {Param{"Login", user.Login}});
    if (!c.Next())
        NotFound();
    user.Password = c.Text(0);
    user.HashPswd = c.Bool(1);
    user.Root = c.Bool(2);
    user.Loaded = true;
}

int TDM_DBUser::DelayAfterFailures(int n)
{
    if (n <= 0)
        return 0;
    // Doubles from half a second: 500, 1000, 2000, 4000 and 8000 ms for 1 to 5 failures, then
    // 15000 from the sixth on, where 16000 is cut. Limiting the shift to 5 keeps a large count
    // from overflowing.
    return std::min(500 << std::min(n - 1, 5), 15000);
}

// The failure count is written through an alias of its own on the central directory, outside
// the transaction of the caller, so undoing a refused save keeps the count.
template <class F>
auto TDM_DBUser::WithCounter(F work) const
{
    engine::Engine& e = engine::Engine::Default();
    const QString alias = DatabaseName + QStringLiteral("_PrihlChyby");
    engine::Database& db = e.OpenDatabase(alias, Db().Path());
    // Removes the alias on return and on an exception alike, after the work has ended and its
    // local cursors are gone. Its own errors are swallowed because an exception leaving this
    // destructor would end the program.
    struct Drop {
        engine::Engine& E;
        QString Alias;
        ~Drop()
        {
            try {
                E.RemoveDatabase(Alias);
            } catch (...) {
            }
        }
    } drop{e, alias};
    return work(db);
}

int TDM_DBUser::FailedAttempts()
{
    return WithCounter([](engine::Database& db) {
        // A missing table or row means no failures, so asking for the count never creates
        // anything.
        if (!db.TableExists(QString::fromLatin1(T_LoginFailures)))
            return 0;
        engine::Cursor c = db.Query(QStringLiteral("SELECT Pocet FROM %1 WHERE Id = 1").arg(T_LoginFailures));
        return c.Next() ? int(c.Int(0)) : 0;
    });
}

void TDM_DBUser::CountFailedAttempt()
{
    WithCounter([](engine::Database& db) {
        if (!db.TableExists(QString::fromLatin1(T_LoginFailures)))
            db.CreateTable(PrihlChybyTableDef());
        // No updated row means this is the first failure ever counted here, so the row is inserted
        // with a count of 1.
        if (db.Exec(QStringLiteral("UPDATE %1 SET Pocet = Pocet + 1 WHERE Id = 1").arg(T_LoginFailures)) == 0)
            db.InsertRow(T_LoginFailures, {"Id", "Pocet"}, {1, 1});
    });
}

void TDM_DBUser::ClearFailedAttempts()
{
    WithCounter([](engine::Database& db) {
        if (db.TableExists(QString::fromLatin1(T_LoginFailures)))
            db.Exec(QStringLiteral("UPDATE %1 SET Pocet = 0 WHERE Id = 1 AND Pocet <> 0").arg(T_LoginFailures));
    });
}

void TDM_DBUser::WaitAfterFailedAttempts()
{
    // The wait comes from failures already counted, so the first attempt is not delayed.
    const int n = FailedAttempts();
    if (n > 0 && FailedAttemptDelay())
        FailedAttemptDelay()(DelayAfterFailures(n));
}

void TDM_DBUser::SaveUser(TDBUser& user) { Store(user, true); }

void TDM_DBUser::UpgradeStoredPassword(TDBUser& user, const QString& typed)
{
    // Works on a copy, so the caller's user stays as it was if storing fails. Loaded is set so
    // that the existing row is looked up and updated.
    TDBUser upgraded = user;
    upgraded.SetPassword(typed);
    upgraded.Loaded = true;
    Store(upgraded, false);
    user = upgraded;
}

// First looks for another user with the same password, then writes. A typed password is verified
// against the other rows and gets a new index; one already hashed can only be compared as stored
// text, and its index row is left alone.
void TDM_DBUser::Store(TDBUser& user, bool guarded)
{
    engine::Database& db = Db();
    QString index;
    if (!user.HashPswd) {
        if (user.Password.isEmpty())
            throw Exception(Format(QString::fromUtf8(Konstanty::SFieldValueRequired), QStringLiteral("Heslo")));
        // Finding that a password is someone else's waits as a failed login does.
        if (guarded)
            WaitAfterFailedAttempts();
        const QByteArray key = LoginKey(true);
        const QString tag = pswd::KeyTag(key);
        index = pswd::LoginIndex(user.Password, key);
        pswd::TPasswordVerifier verifier(user.Password);
        for (const TRow& r : ReadRows(db, T_DbUsers)) {
            // The user's own row is passed over, so saving an unchanged password again is not
            // refused.
            if (r.Login == user.Login)
                continue;
            // Under the same key a different index means a different password, which spares the
            // full verification. Rows without such an index go on to the verifier.
            if (r.Hash && pswd::IndexHasTag(r.Index, tag) && r.Index != index)
                continue;
            if (verifier.Matches(r.Pswd, r.Hash)) {
                if (guarded)
                    CountFailedAttempt();
                CreateFailed();
            }
        }
    } else {
        for (const TRow& r : ReadRows(db, T_DbUsers))
            if (r.Login != user.Login && r.Hash && r.Pswd == user.Password)
                CreateFailed();
    }
    // A password already in stored form is written as it is; hashing it again would make the typed
    // one fail to verify.
    const QString stored = user.HashPswd ? user.Password
                                         : pswd::Hash(user.Password, pswd::NewSalt(), pswd::DefaultIterations());
    const QStringList fields = {"Login", "Pswd", "HashPswd", "Root"};
    const QVariantList values = {user.Login, stored, true, user.Root};
    try {
        // The old index goes first: a row never carries the index of another password.
        if (!index.isEmpty()) {
            if (!db.TableExists(QString::fromLatin1(T_LoginIndex)))
                db.CreateTable(HeslaIdxTableDef());
            db.Exec(QStringLiteral("DELETE FROM %1 WHERE Login = :Login").arg(T_LoginIndex), {Param{"Login", user.Login}});
        }
        // A user that was not loaded is inserted, so a new user does not overwrite a row with the
        // same login. A loaded user whose row has gone is inserted again.
        const engine::RowId row = user.Loaded ? db.FindRow(T_DbUsers, {user.Login}) : -1;
        if (row >= 0)
            db.UpdateRow(T_DbUsers, row, fields, values);
        else
            db.InsertRow(T_DbUsers, fields, values);
        // The fingerprint ties the index to the hash just written, and ReadRows drops the index
        // once the two differ. If the work stops before this step, the row merely has no index and
        // is verified in full.
        if (!index.isEmpty())
            db.InsertRow(T_LoginIndex, {"Login", "Idx"}, {user.Login, index + '$' + pswd::StoredFingerprint(stored)});
    } catch (const std::exception&) {
        CreateFailed();
    }
    // The object changes only after all the writes have succeeded; ChangePassword and
    // UpgradeStoredPassword build on this.
    user.Password = stored;
    user.HashPswd = true;
    user.Indexed = user.Indexed || !index.isEmpty();
    user.Loaded = true;
}

void TDM_DBUser::DeleteUser(const TDBUser& user)
{
    engine::Database& db = Db();
    engine::Cursor c = db.Query(QStringLiteral("SELECT rowid, Root FROM %1 WHERE Login = :Login").arg(T_DbUsers),
                                {Param{"Login", user.Login}});
    if (!c.Next())
        NotFound();
    // Root is read from the table and not from the object passed in, which may be out of date or
    // not loaded.
    if (c.Bool(1))
        throw Exception(QString::fromUtf8(Konstanty::SBaseUserDelete));
    const engine::RowId row = c.Int(0);
    c.Close();
    db.DeleteRow(T_DbUsers, row);
    if (db.TableExists(QString::fromLatin1(T_LoginIndex)))
        db.Exec(QStringLiteral("DELETE FROM %1 WHERE Login = :Login").arg(T_LoginIndex), {Param{"Login", user.Login}});
}

bool TDM_DBUser::UserExists(const TDBUser& user)
{
    try {
        FindByLogin(user.Login);
        return true;
    } catch (const EDBUserNotFound&) {
        // Only a missing login counts as "does not exist"; other database errors pass to the
        // caller.
        return false;
    }
}

// ---------------------------------------------------------------- TDBUsers

namespace {
// Global is set exactly while references are held: AcquireDBUsers creates the object at the first
// one, ReleaseDBUsers deletes it at the last.
TDBUsers* Global = nullptr;
int GlobalRefs = 0;
} // namespace

TDBUsers::TDBUsers() : DM(AcquireSingelton<TDM_DBUser>()) {}

// May throw, hence noexcept(false): deleting the shared object directly while references are held
// is reported as misuse.
TDBUsers::~TDBUsers() noexcept(false)
{
    ReleaseSingelton(DM);
    if (this == Global && GlobalRefs > 0)
        throw Exception(QStringLiteral("Invalid use of Users object"));
}

// When no row matches, the exception comes before the assignment and the previous current user
// stays.
void TDBUsers::SelectByPassword(const QString& password) { Current = DM->FindByPassword(password); }

void TDBUsers::DeleteUser(const QString& login)
{
    TDBUser u;
    u.SetLogin(login);
    DM->LoadUser(u);
    DM->DeleteUser(u);
}

bool TDBUsers::UserExists(const QString& login)
{
    TDBUser u;
    u.SetLogin(login);
    return DM->UserExists(u);
}

TDBUsers& AcquireDBUsers()
{
    if (!Global)
        Global = new TDBUsers;
    ++GlobalRefs;
    return *Global;
}

void ReleaseDBUsers()
{
    if (!Global || --GlobalRefs > 0)
        return;
    // Global is cleared before the delete, because the destructor takes an object still registered
    // there with references as misused.
    TDBUsers* g = Global;
    Global = nullptr;
    GlobalRefs = 0;
    delete g;
}
