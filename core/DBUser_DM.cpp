#include "core/DBUser_DM.h"
#include "core/Exceptions.h"
#include "core/Konstanty.h"
#include "core/PasswordHash.h"
#include "platform/engine/Engine.h"
#include <QMap>

using engine::Param;

namespace {

struct TRow {
    QString Login;
    QString Pswd;
    bool Hash = false;
    bool Root = false;
};

QList<TRow> ReadRows(engine::Database& db, const QString& table)
{
    QList<TRow> rows;
    engine::Cursor c = db.Query(QStringLiteral("SELECT Login, Pswd, HashPswd, Root FROM %1").arg(table));
    while (c.Next())
        rows.append({c.Text(0), c.Text(1), c.Bool(2), c.Bool(3)});
    return rows;
}

[[noreturn]] void NotFound() { throw EDBUserNotFound(QString::fromUtf8(Konstanty::SUserNotDBUser)); }
[[noreturn]] void CreateFailed() { throw Exception(QString::fromUtf8(Konstanty::SDBUserCreateFailed)); }

} // namespace

// ---------------------------------------------------------------- TDBUser

void TDBUser::Load()
{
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

void TDM_DBUser::FindByLogin(const QString& login)
{
    if (Db().FindRow(T_DbUsers, {login}) < 0)
        NotFound();
}

std::unique_ptr<TDBUser> TDM_DBUser::FindByPassword(const QString& password)
{
    if (password.isEmpty())
        NotFound();
    pswd::TPasswordVerifier verifier(password);
    for (const TRow& r : ReadRows(Db(), T_DbUsers)) {
        if (!verifier.Matches(r.Pswd, r.Hash))
            continue;
        auto user = std::make_unique<TDBUser>();
        user->Login = r.Login;
        user->Password = r.Pswd;
        user->HashPswd = r.Hash;
        user->Root = r.Root;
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

void TDM_DBUser::HashParams(QByteArray& salt, int& iterations)
{
    // The salt most rows share, so that a login stays one derivation.
    QMap<QString, int> use;
    QString best;
    for (const TRow& r : ReadRows(Db(), T_DbUsers)) {
        QByteArray s;
        int n = 0;
        if (r.Hash && pswd::Parse(r.Pswd, s, n)) {
            const QString slot = QString::number(n) + '$' + QString::fromLatin1(s.toBase64());
            if (++use[slot] > use.value(best))
                best = slot;
        }
    }
    if (best.isEmpty()) {
        salt = pswd::NewSalt();
        iterations = pswd::DefaultIterations();
        return;
    }
    const int sep = best.indexOf('$');
    iterations = best.left(sep).toInt();
    salt = QByteArray::fromBase64(best.mid(sep + 1).toLatin1());
}

void TDM_DBUser::SaveUser(TDBUser& user)
{
    engine::Database& db = Db();
    if (!user.HashPswd) {
        if (user.Password.isEmpty())
            throw Exception(Format(QString::fromUtf8(Konstanty::SFieldValueRequired), QStringLiteral("Heslo")));
        pswd::TPasswordVerifier verifier(user.Password);
        for (const TRow& r : ReadRows(db, T_DbUsers))
            if (r.Login != user.Login && verifier.Matches(r.Pswd, r.Hash))
                CreateFailed();
    } else {
        for (const TRow& r : ReadRows(db, T_DbUsers))
            if (r.Login != user.Login && r.Hash && r.Pswd == user.Password)
                CreateFailed();
    }
    QString stored = user.Password;
    if (!user.HashPswd) {
        QByteArray salt;
        int iterations = 0;
        HashParams(salt, iterations);
        stored = pswd::Hash(user.Password, salt, iterations);
    }
    const QStringList fields = {"Login", "Pswd", "HashPswd", "Root"};
    const QVariantList values = {user.Login, stored, true, user.Root};
    try {
        const engine::RowId row = user.Loaded ? db.FindRow(T_DbUsers, {user.Login}) : -1;
        if (row >= 0)
            db.UpdateRow(T_DbUsers, row, fields, values);
        else
            db.InsertRow(T_DbUsers, fields, values);
    } catch (const std::exception&) {
        CreateFailed();
    }
    user.Password = stored;
    user.HashPswd = true;
    user.Loaded = true;
}

void TDM_DBUser::DeleteUser(const TDBUser& user)
{
    engine::Database& db = Db();
    engine::Cursor c = db.Query(QStringLiteral("SELECT rowid, Root FROM %1 WHERE Login = :Login").arg(T_DbUsers),
                                {Param{"Login", user.Login}});
    if (!c.Next())
        NotFound();
    if (c.Bool(1))
        throw Exception(QString::fromUtf8(Konstanty::SBaseUserDelete));
    const engine::RowId row = c.Int(0);
    c.Close();
    db.DeleteRow(T_DbUsers, row);
}

bool TDM_DBUser::UserExists(const TDBUser& user)
{
    try {
        FindByLogin(user.Login);
        return true;
    } catch (const EDBUserNotFound&) {
        return false;
    }
}

// ---------------------------------------------------------------- TDBUsers

namespace {
TDBUsers* Global = nullptr;
int GlobalRefs = 0;
} // namespace

TDBUsers::TDBUsers() : DM(AcquireSingelton<TDM_DBUser>()) {}

TDBUsers::~TDBUsers() noexcept(false)
{
    ReleaseSingelton(DM);
    if (this == Global && GlobalRefs > 0)
        throw Exception(QStringLiteral("Invalid use of Users object"));
}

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
    TDBUsers* g = Global;
    Global = nullptr;
    GlobalRefs = 0;
    delete g;
}
