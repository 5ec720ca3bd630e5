#pragma once
// Database users: the rows of DbUsers.DB that a password identifies.
#include "core/Singelton_DM.h"
#include <QString>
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

    // Missing login: EDBUserNotFound "Uživatel není evidován jako databázový uživatel".
    void FindByLogin(const QString& login);
    std::unique_ptr<TDBUser> FindByPassword(const QString& password);
    void LoadUser(TDBUser& user);
    // Hashes a typed password; refuses an empty one and one that another user's row
    // verifies ("Nepodařilo se založit databázového uživatele. ...").
    void SaveUser(TDBUser& user);
    // Root: "Základního uživatele nelze smazat".
    void DeleteUser(const TDBUser& user);
    bool UserExists(const TDBUser& user);

private:
    engine::Database& Db() const;
    // The salt and iterations that new hashes of this data set use.
    void HashParams(QByteArray& salt, int& iterations);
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

// The process-wide instance, reference-counted.
TDBUsers& AcquireDBUsers();
void ReleaseDBUsers();
