#pragma once
// The login: the password identifies a database user, who is an application user or a member.
#include <QObject>
#include <functional>

class TDBUsers;

enum TLoginKind { lkApplicationUser = 0, lkMember = 1 };

class TDM_Login : public QObject {
    Q_OBJECT
public:
    explicit TDM_Login(QObject* owner = nullptr);
    ~TDM_Login() override;

    // Set by the application controller.
    // Opens the given data directory, else the command-line one, else "RootDataDir"; an
    // empty directory asks for that choice. Raises when it fails.
    std::function<void(const QString& dir)> OpenDataDir;
    // The directory open now; and forgetting it when no login ever succeeded.
    std::function<QString()> CurrentDataDir;
    std::function<void()> ForgetDataDir;
    // Switches the program to the newest period (a member works there only).
    std::function<void()> SwitchToNewestTerm;

    // Database names of T_Uzivatele and Q_Accounts.
    QString SupportDatabase = QStringLiteral("Support");
    QString DataDatabase = QStringLiteral("data");

    bool Login(const QString& password, const QString& directory = QString());
    void OpenDataDirAndFindUser(const QString& password, const QString& directory);
    void LoginApplicationUser();
    void LoginMember();
    bool IsLoggedIn() const { return LoggedIn; }
    // The logged-in user changes the password; the old one must verify.
    void ChangePassword(const QString& oldPassword, const QString& newPassword);

    QString UserName;
    int UserId = -1;
    int LoginKind = lkApplicationUser;
    QString LoginText;        // Login of DbUsers.DB
    QString MemberIndx;
    int MemberVytvoreno = -1;
    QString LastDataDir;

private:
    void Forget();

    TDBUsers* Users = nullptr;
    QString Password;
    bool LoggedIn = false;
};
