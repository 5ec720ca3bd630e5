#pragma once
// The start-up of the main program: controller, engine, login, task manager, main window.
#include <QObject>
#include <memory>

class THlavni;
class TMain;
class TDM_Login;
class TDM_UserAccess;
class TTaskManager;

class TVolarionApp : public QObject {
    Q_OBJECT
public:
    TVolarionApp();
    ~TVolarionApp() override;

    // Runs the start-up; false when the program is to end (no login).
    bool Start(const QStringList& arguments);
    // The main window, made on first use: the login window does not wait for it.
    THlavni* Window();

    // Shows the status bar and gates the menu for the user and period now open.
    void RefreshShell();
    void ShowOptions();

private:
    bool LoginDialog();
    // Logs in on the directory (empty: the one of the settings); a data file that cannot be
    // opened is named and its repair offered, then the login is tried again.
    void LoginOrRepair(const QString& password, const QString& dir);
    void ShowShell();
    void CreateTaskManager();

    std::unique_ptr<THlavni> Hlavni;
    TMain* Controller = nullptr;
    TDM_Login* Login = nullptr;
    TDM_UserAccess* Access = nullptr;
    TTaskManager* Tasks = nullptr;
};
