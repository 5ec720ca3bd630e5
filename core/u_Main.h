#pragma once
// The application controller: settings, engine starter and central data modules for the
// whole run, the global exception handler, the command line and the data directory.
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <exception>
#include <functional>
#include <memory>

class TBDERun;
class TDM_Term;
class TMainSettings;
class TUserSettings;

class TMain : public QObject {
    Q_OBJECT
public:
    explicit TMain(QObject* owner = nullptr);
    // Frees the modules last created first, then the periods module, the working date,
    // the user settings, the engine starter and the machine settings.
    ~TMain() override;

    void SetProgramDir(const QString& dir);
    QString GetProgramDir() const { return ProgramDir; }

    // Installs the exception handler, creates the machine settings, reads the command line
    // (the arguments without the program name).
    void Init(const QStringList& arguments);
    void Init();
    void Startup();
    // The given directory, else the command line's, else "RootDataDir"; on failure the
    // previous directory is reopened and the error passed on.
    void OpenDataDir(const QString& directory = QString());
    void RestorePreviousDataDir();
    // Logs in on another directory and stores it as "RootDataDir".
    void ChangeDataDir(const QString& directory, const QString& password);
    void CheckDataVersion();
    QString GetDataDir() const { return CurrentDir; }
    QString GetPreviousDataDir() const { return PreviousDir; }
    QString GetCommandLineDataDir() const { return CommandLineDir; }
    void ClearDataDir();
    bool IsDataDirOpen() const { return Opened; }
    bool IsBdeShare() const { return BdeShare; }
    void ChoosePrivateDir();
    void HandleException(std::exception_ptr e);
    void ParseCommandLine(const QStringList& arguments);

    TMainSettings* GetMainSettings() const { return MainSettingsObj; }
    TUserSettings* GetUserSettings() const { return UserSettingsObj; }
    TBDERun* GetBDERun() const { return BDERunObj; }
    TDM_Term* GetTerm() const { return Term; }

    std::function<void()> OnBeforeDataDirChange;
    std::function<void()> OnAfterDataDirChange;
    // Called with a data directory once its central tables are open, before the period is
    // loaded (what a killed year closing left goes here). What it gives back is held until the
    // period's year is open (a database on that year, whose connection the year takes over).
    std::function<std::shared_ptr<void>(const QString& directory)> OnSupportOpened;

    // Seams for the modules of login and rights: each makes its module with the owner given.
    std::function<QObject*(QObject* owner)> CreateUserAccess;
    std::function<QObject*(QObject* owner)> CreateLogin;
    // Opens the directory and logs in on it with the password (the login module).
    std::function<void(const QString& directory, const QString& password)> LoginOnDataDir;

private:
    void OpenDirectory(const QString& dir, bool checkVersion);
    void SetCurrent(const QString& dir);

    QString ProgramDir;
    QString CurrentDir;
    QString PreviousDir;
    QString CommandLineDir;
    bool Opened = false;
    bool BdeShare = false;

    TMainSettings* MainSettingsObj = nullptr;
    TUserSettings* UserSettingsObj = nullptr;
    TBDERun* BDERunObj = nullptr;
    TDM_Term* Term = nullptr;
    QList<QPointer<QObject>> Modules; // in order of creation
};

// The process-wide instances, set while they live.
extern TMain* Main;
extern TMainSettings* MainSettings;
extern TUserSettings* UserSettings;
extern TBDERun* BDERun;
