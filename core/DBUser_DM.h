#pragma once
// Database users: the rows of DbUsers.DB that a password identifies.
#include "core/Singelton_DM.h"
#include <QString>
#include <functional>
#include <memory>

namespace engine { class Database; }

// One database user. The password is the stored form when HashPswd is set, otherwise the
// text as typed (a new password, or a row of older data); saving always stores it hashed.
class TDBUser {
public:
    void Load();
    void Save();
    // The old password must verify against the stored one ("Staré heslo je chybné").
    void ChangePassword(const QString& oldPassword, const QString& newPassword);
    // True when the typed text is this user's password.
    bool VerifyPassword(const QString& typed) const;

    void SetLogin(const QString& login) { Login = login; Loaded = false; }
    QString GetLogin() const { return Login; }
    // A new password as typed.
    void SetPassword(const QString& password) { Password = password; HashPswd = false; }
    QString GetPassword() const { return Password; }

    bool Root = false;
    bool HashPswd = false;
    bool Loaded = false;
    // The row has a salt of its own and a login index under the data set's key; rows of
    // older data are stored anew at their next login.
    bool Indexed = false;

private:
    friend class TDM_DBUser;
    QString Login;
    QString Password;
};

class TDM_DBUser : public TDM_Singelton {
    Q_OBJECT
public:
    explicit TDM_DBUser(QObject* owner = nullptr);

    // Database of T_DbUsers.
    QString DatabaseName = QStringLiteral("Support");
    static constexpr char T_DbUsers[] = "DbUsers";
    static constexpr char T_LoginIndex[] = "HeslaIdx";
    static constexpr char T_LoginFailures[] = "PrihlChyby";

    // Missing login: EDBUserNotFound "Uživatel není evidován jako databázový uživatel".
    void FindByLogin(const QString& login);
    std::unique_ptr<TDBUser> FindByPassword(const QString& password);
    void LoadUser(TDBUser& user);
    // Hashes a typed password with a salt of its own and indexes it; refuses an empty one and
    // one that another user's row verifies ("Nepodařilo se založit databázového uživatele.
    // ..."). Such a refusal counts as a failed attempt and the next one waits.
    void SaveUser(TDBUser& user);
    // Stores the typed password of a row of older form (shared salt, typed text, no index).
    void UpgradeStoredPassword(TDBUser& user, const QString& typed);

    // Failed logins and refused passwords, kept in the data set so that a restart does not
    // reset them; the wait before the next attempt grows with them.
    int FailedAttempts();
    void CountFailedAttempt();
    void ClearFailedAttempts();
    void WaitAfterFailedAttempts();
    static int DelayAfterFailures(int n);

    // The data set's key of the login index: a file beside the central tables, readable by
    // the owner (or the sharing group) only, never inside the data file.
    QString LoginKeyFile() const;
    // Root: "Základního uživatele nelze smazat".
    void DeleteUser(const TDBUser& user);
    bool UserExists(const TDBUser& user);

private:
    engine::Database& Db() const;
    template <class F> auto WithCounter(F work) const;
    // Empty when there is none (and create is false).
    QByteArray LoginKey(bool create);
    // guarded: a refusal waits and counts as a failed attempt.
    void Store(TDBUser& user, bool guarded);
};

// The current database user over the shared TDM_DBUser.
class TDBUsers {
public:
    TDBUsers();
    ~TDBUsers() noexcept(false);
    TDBUsers(const TDBUsers&) = delete;
    TDBUsers& operator=(const TDBUsers&) = delete;

    void SelectByPassword(const QString& password);
    void DeleteUser(const QString& login);
    bool UserExists(const QString& login);
    TDBUser* CurrentUser() const { return Current.get(); }
    TDM_DBUser& Module() const { return *DM; }

private:
    TDM_DBUser* DM = nullptr;
    std::unique_ptr<TDBUser> Current;
};

// Waits before an attempt that follows failed ones (tests replace it); by default
// WaitWithoutBlocking.
std::function<void(int ms)>& FailedAttemptDelay();
// Waits ms; in the thread of the windows their events go on meanwhile (they move and repaint).
void WaitWithoutBlocking(int ms);

// The process-wide instance, reference-counted.
TDBUsers& AcquireDBUsers();
void ReleaseDBUsers();
