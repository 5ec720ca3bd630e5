/*
 * Logs a user in by password alone: the password selects a database user, and the login text of
 * that user decides whether an application user or a member is looked up next. The steps of Login
 * run in order and report failure by throwing, so LoggedIn turns true only at the end of the
 * account lookup. ChangePassword later works on the same current user of the shared store.
 */
#include "core/Login_DM.h"
#include "core/DBUser_DM.h"
#include "core/Exceptions.h"
#include "core/Konstanty.h"
#include "platform/engine/Engine.h"

using engine::Param;

TDM_Login::TDM_Login(QObject* owner) : QObject(owner), Users(&AcquireDBUsers())
{
    setObjectName(QStringLiteral("DM_Login"));
}

TDM_Login::~TDM_Login()
{
    // Pairs with the AcquireDBUsers of the constructor. An exception leaving a destructor would
    // end the program.
    try {
        ReleaseDBUsers();
    } catch (...) {
    }
}

// LoginText, Password and LoginKind keep their old values, so read them only while LoggedIn is
// true.
void TDM_Login::Forget()
{
    LoggedIn = false;
    UserName.clear();
    UserId = -1;
    MemberIndx.clear();
    MemberVytvoreno = -1;
}

bool TDM_Login::Login(const QString& password, const QString& directory)
{
    Forget();
    OpenDataDirAndFindUser(password, directory);
    // "c12" goes to the member lookup; "12" is taken as the id of an application user.
    if (LoginText.startsWith(QLatin1Char('c')))
        LoginMember();
    else
        LoginApplicationUser();
    TDM_DBUser& users = Users->Module();
    // Reached only after the account lookup, so a known password without an account does not clear
    // the count.
    users.ClearFailedAttempts();
    // A row of older data (typed password, shared salt, no login index) is stored anew.
    if (TDBUser* u = Users->CurrentUser(); u && (!u->HashPswd || !u->Indexed)) {
        try {
            users.UpgradeStoredPassword(*u, password);
        } catch (const std::exception&) {
            // the login stands; the row is stored anew at its next login
        }
    }
    return true;
}

void TDM_Login::OpenDataDirAndFindUser(const QString& password, const QString& directory)
{
    try {
        if (OpenDataDir)
            OpenDataDir(directory);
        // The failures are the data set's: a restart does not reset the wait.
        Users->Module().WaitAfterFailedAttempts();
        try {
            // An empty password skips the search but still counts as a failed attempt.
            if (password.isEmpty())
                throw EDBUserNotFound(QString::fromUtf8(Konstanty::SUserNotDBUser));
            Users->SelectByPassword(password);
        } catch (const EDBUserNotFound&) {
            // Counted before the outer handler changes the directory, so the count goes to the
            // data set that was tried.
            try {
                Users->Module().CountFailedAttempt();
            } catch (const std::exception&) {
                // a data set that cannot be written still answers the login
            }
            throw;
        }
    } catch (...) {
        // Goes back to the directory of the earlier login, if any. Errors here are dropped so that
        // the first failure is the one rethrown.
        try {
            if (!LastDataDir.isEmpty()) {
                if (OpenDataDir)
                    OpenDataDir(LastDataDir);
            } else if (ForgetDataDir) {
                ForgetDataDir();
            }
        } catch (...) {
        }
        throw;
    }
    if (CurrentDataDir)
        LastDataDir = CurrentDataDir();
    else if (!directory.isEmpty())
        LastDataDir = directory;
    LoginText = Users->CurrentUser()->GetLogin();
    Password = password;
}

void TDM_Login::LoginApplicationUser()
{
    bool ok = false;
    const int id = LoginText.toInt(&ok);
    if (!ok)
        throw Exception(QStringLiteral("'%1' není platné celé číslo").arg(LoginText));
    engine::Database& db = engine::Engine::Default().GetDatabase(SupportDatabase);
    engine::Cursor c = db.Query(QStringLiteral("SELECT Jmeno FROM Uzivatele WHERE UzivId = :UzivId"),
                                {Param{"UzivId", id}});
    if (!c.Next())
        throw Exception(QString::fromUtf8(Konstanty::SUserNotAppUser));
    UserName = c.Text(0);
    UserId = id;
    LoginKind = lkApplicationUser;
    LoggedIn = true;
}

void TDM_Login::LoginMember()
{
    if (SwitchToNewestTerm)
        SwitchToNewestTerm();
    // Fetched after the switch above, so the query runs on the newest period. COALESCE keeps one
    // NULL part from making the whole name NULL, and LTRIM drops the space left by an empty title.
    engine::Database& db = engine::Engine::Default().GetDatabase(DataDatabase);
    // Q_Accounts
    engine::Cursor c = db.Query(QStringLiteral(
        "SELECT K.Indx, K.Vytvoreno, LTRIM(COALESCE(L.Titul, '') || ' ' || COALESCE(L.Jmeno, '') || ' ' || "
        "COALESCE(L.Prijmeni, '')) AS UserName FROM KontaOzn K INNER JOIN Lide L ON K.Indx = L.Indx "
        "WHERE K.Login = :Login"), {Param{"Login", LoginText}});
    if (!c.Next())
        throw Exception(QString::fromUtf8(Konstanty::SUserNotAppUser));
    // The row is copied before Next moves the cursor. A second row makes the login ambiguous and
    // is refused like a missing one, before any field is set.
    const QString indx = c.Text(0);
    const int created = int(c.Int(1));
    const QString name = c.Text(2).left(42);
    if (c.Next())
        throw Exception(QString::fromUtf8(Konstanty::SUserNotAppUser));
    UserName = name;
    MemberIndx = indx;
    MemberVytvoreno = created;
    LoginKind = lkMember;
    LoggedIn = true;
}

void TDM_Login::ChangePassword(const QString& oldPassword, const QString& newPassword)
{
    TDBUser* u = Users->CurrentUser();
    // A current user alone is not enough: one can remain selected after its account lookup failed.
    if (!LoggedIn || !u)
        throw EDBUserNotFound(QString::fromUtf8(Konstanty::SUserNotDBUser));
    u->Load();
    u->ChangePassword(oldPassword, newPassword);
    Password = newPassword;
}
