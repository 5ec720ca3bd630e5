#pragma once
// Access rights of the logged-in user, and the data operations of the rights editor.
#include "core/UserAccessMenu.h"
#include <QDate>
#include <QDateTime>
#include <QObject>
#include <functional>

class TDM_Login;
namespace engine { class Database; }

class TDM_UserAccess : public QObject {
    Q_OBJECT
public:
    explicit TDM_UserAccess(TDM_Login* login, QObject* owner = nullptr);
    ~TDM_UserAccess() override;
    // The rights module is made before the login module it asks.
    void SetLogin(TDM_Login* login) { Login = login; }

    // Set by the periods module: whether the current period is open, and whether it is
    // the newest one. Without them the current period counts as open and newest.
    std::function<bool()> IsCurrentTermOpen;
    std::function<bool()> IsNewestTermCurrent;
    // "FirstOpenDate" of the machine settings (invalid: none).
    QDateTime FirstOpenDate;

    QString DatabaseName = QStringLiteral("Support");
    static constexpr char T_Pristupy[] = "Pristupy";

    // Levels: 0 full, 1 read only, 2 none.
    int GetAccess(int object) const;
    int GetUserAccess(int object) const;
    static int AccessFromCode(int code);
    // Objects the closed period does not cap.
    static bool IsClosedPeriodException(int object);

    int CheckDocumentDate(const QDate& date) const;
    // "Datum platnosti dokladu %s spadá do uzavřeného období před datem %s".
    void ValidateDocumentDate(const QDate& date) const;

    void GetMemberAccount(QString& indx, int& vytvoreno) const;
    bool IsMemberLogin() const;

    void SetTableActive(bool active);
    bool IsTableActive() const { return TableHandle != 0; }

    // GetAccess as a function for the menu and the windows.
    TAccessLevelFunc LevelFunc() const;

private:
    TDM_Login* Login;
    int TableHandle = 0;
};

// --- data operations of the rights editor, each in one transaction of the database ---

struct TApplicationUser {
    QString Jmeno;
    QString Konfig;
    QString Poznamka;
};

// A new user with its database user (the given password) and a Pristupy row of code 0
// for every access object of PristupObj; returns its UzivId.
int InsertApplicationUser(engine::Database& support, const TApplicationUser& user, const QString& password);
// Deletes the database user first ("Základního uživatele nelze smazat", "Uživatel není
// evidován jako databázový uživatel" stop it), then the user's rights and the user.
void DeleteApplicationUser(engine::Database& support, int uzivId);
// The code to post for a Pristupy row: the basic user keeps full access on the rights
// editor; the attempt shows "Základnímu uživateli není možno odebrat plný přístup na %s".
int GuardAccessCode(engine::Database& support, int uzivId, int objektId, int code);
// Writes (inserts or edits) one Pristupy row through the guard.
void SetUserAccess(engine::Database& support, int uzivId, int objektId, int code);
