/*
 * Puts the desktop program together, runs its start-up and takes it down again. Start registers
 * the agenda modules, gives the controller callbacks that create the login and rights modules,
 * logs the user in and then builds the main window with its menus. Login and Access are set inside
 * those callbacks, so code using them counts on the controller's start-up having run. Later
 * changes of period or data directory come back through hooks that refresh the window. Small
 * adapters pass questions about rights, exports and options on to the modules that can answer
 * them.
 */
#include "apps/volarion/VolarionApp.h"
#include "stock/StockMenu.h"
#include "core/About_f.h"
#include "core/Databases.h"
#include "core/Dizizave_f.h"
#include "core/Konstanty.h"
#include "core/Login_DM.h"
#include "core/Login_f.h"
#include "core/PasswordChange_f.h"
#include "core/Prompter.h"
#include "core/SingeltonForm_f.h"
#include "core/Singelton_DM.h"
#include "core/Settings.h"
#include "core/SingeltonForm_f.h"
#include "core/Term_DM.h"
#include "core/DualCurrencySettings_f.h"
#include "core/UserAccess_DM.h"
#include "core/Volby_f.h"
#include "core/WorkingDate.h"
#include "core/WorkingDate_f.h"
#include "core/u_Main.h"
#include "platform/engine/PgStore.h"
#include <QInputDialog>
#include <QLineEdit>
#include "framework/ModuleHooks.h"
#include "framework/UserAccessDef_DM.h"
#include "framework/UserAccessDef_f.h"
#include "framework/Read_DM.h"
#include "framework/export/Export_DM.h"
#include "framework/print/Print_DM.h"
#include "framework/u_TaskManager.h"
#include "accounts/AccountMenu.h"
#include "flights/FlightMenu.h"
#include "maintenance/DamagedFiles.h"
#include "maintenance/MaintenanceMenu.h"
#include "accounts/AccountRegistration.h"
#include "flights/FlightRegistration.h"
#include "stock/StockRegistration.h"
#include "maintenance/u_DBOperations.h"
#include "platform/Exception.h"
#include "platform/engine/BDERun.h"
#include "platform/engine/Engine.h"
#include "platform/registry/Registry.h"
#include "platform/ui/Guard.h"
#include <QApplication>
#include <QScreen>
#include <QTimer>
#include <QDir>

namespace {

// Rights and the closed period of documents as the user's rights module answers them.
class TUserRights : public IAccessRights {
public:
    // Keeps a reference to the pointer, not a copy of it: the global UserRights is built while
    // CurrentAccess is still null and must see the module assigned later, and the null set again
    // at the end.
    explicit TUserRights(TDM_UserAccess*& access) : Access(access) {}
    int GetAccess(int object) const override { return Access ? Access->GetAccess(object) : 2; }
    bool IsDocumentDateOpen(const QDate& date) const override
    {
        // Only the answer 2 closes a date; with no rights module each date counts as open.
        return !Access || Access->CheckDocumentDate(date) != 2;
    }
    void ValidateDocumentDate(const QDate& date) const override
    {
        if (Access)
            Access->ValidateDocumentDate(date);
    }
private:
    TDM_UserAccess*& Access;
};

// Export of list rows into a dBASE table.
class TExportModule : public IExportModule {
public:
    void SetTarget(const QString& directory, const QString& fileName) override
    {
        // The directory takes the place of a database name and the file that of a table in it.
        Export.SetDatabaseName(directory);
        Export.SetTableName(fileName);
    }
    void SetSource(TDataSet* source) override { Export.SetSource(source); }
    void SetDetail(TDataSet* detail) override { Export.SetDetail(detail); }
    void CreateTarget() override { Export.Export(); }
    void CopyRecord(bool& stop) override
    {
        // The flag is left as it came, so the export does not end the copying early through it.
        Q_UNUSED(stop);
        Export.ExportRecord();
    }
private:
    TDM_Export Export;
};

// The options dialog works on the machine settings, the periods and the controller.
class TVolbyBackend : public IVolbyBackend {
public:
    explicit TVolbyBackend(TVolarionApp& app) : App(app) {}

    bool IsDataDirOpen() const override { return Main && Main->IsDataDirOpen(); }
    TVolbyValues Load() override
    {
        TVolbyValues v;
        auto flights = MainSettings->OpenSettingsKey(QStringLiteral("Options\\Flights"), true);
        v.ArrivalPlace = flights->ReadString(QStringLiteral("ArrivalPlace"));
        v.DepartPlace = flights->ReadString(QStringLiteral("DepartPlace"));
        v.Organization = MainSettings->GetOrganization();
        v.CompRegisterID = MainSettings->GetCompRegisterID();
        v.TaxRegisterID = MainSettings->GetTaxRegisterID();
        v.Street = MainSettings->GetStreet();
        v.City = MainSettings->GetCity();
        v.PostCode = MainSettings->GetPostCode();
        v.PicturePath = MainSettings->GetBorderPath();
        // The directory open now goes before the stored one, as the two can differ when another
        // was given for this run.
        v.RootDataDir = Main ? Main->GetDataDir() : QString();
        if (v.RootDataDir.isEmpty())
            v.RootDataDir = MainSettings->GetRootDataDir();
        v.Server = MainSettings->GetServerSettings();
        v.FirstOpenDate = MainSettings->GetFirstOpenDate().date();
        auto vat = MainSettings->OpenSettingsKey(QStringLiteral("Options\\VATReport"), true);
        // A rate is read only when it is stored. Otherwise the field stays unset, which
        // SaveSettings can tell from a real number.
        if (vat->ValueExists(QStringLiteral("VATRateSmall")))
            v.VatRateSmall = vat->ReadInteger(QStringLiteral("VATRateSmall"));
        if (vat->ValueExists(QStringLiteral("VATRateBasic")))
            v.VatRateBasic = vat->ReadInteger(QStringLiteral("VATRateBasic"));
        // Periods can be asked for only with a data directory open; before that the three fields
        // below keep their initial values.
        if (IsDataDirOpen() && DM_Term) {
            DM_Term->GetTermNames(v.TermNames);
            v.FirstOpenTerm = DM_Term->GetFirstOpenTerm();
            v.TermDesc = DM_Term->GetCurrentTerm().GetName();
        }
        return v;
    }
    bool SetPicture(const QString& path) override
    {
        // An empty path means no picture and counts as success; for other paths the window says
        // whether the picture could be used.
        if (path.isEmpty()) {
            App.Window()->ClearBackgroundPicture();
            return true;
        }
        return App.Window()->SetBackgroundPicture(path);
    }
    void SaveSettings(const TVolbyValues& v) override
    {
        auto options = MainSettings->OpenSettingsKey(QStringLiteral("Options"), true);
        options->WriteString(QStringLiteral("Organization"), v.Organization);
        MainSettings->SetStreet(v.Street);
        MainSettings->SetPostCode(v.PostCode);
        MainSettings->SetCity(v.City);
        MainSettings->SetCompRegisterID(v.CompRegisterID);
        MainSettings->SetTaxRegisterID(v.TaxRegisterID);
        MainSettings->OpenSettingsKey(QStringLiteral("Options\\Border"), true)
            ->WriteString(QStringLiteral("Path"), v.PicturePath);
        auto flights = MainSettings->OpenSettingsKey(QStringLiteral("Options\\Flights"), true);
        flights->WriteString(QStringLiteral("ArrivalPlace"), v.ArrivalPlace);
        flights->WriteString(QStringLiteral("DepartPlace"), v.DepartPlace);
        // An empty date leaves the stored one alone. A valid one is stored as midnight, 1.1.2026
        // as 1.1.2026 0:00, and Load takes just the date back.
        if (v.FirstOpenDate.isValid())
            MainSettings->SetFirstOpenDate(QDateTime(v.FirstOpenDate, QTime(0, 0)));
        if (v.RootDataDir.startsWith(QLatin1String("pg:"))) { // registered before the login reaches it
            TServerSettings server = v.Server;
            // The whole structure is written below, so the stored mode is carried over here;
            // otherwise saving the dialog would blank it.
            if (server.SslMode.isEmpty()) // the dialog does not show it
                server.SslMode = MainSettings->GetServerSettings().SslMode;
            MainSettings->SetServerSettings(server);
            MainSettings->RegisterServer();
        }
        auto vat = MainSettings->OpenSettingsKey(QStringLiteral("Options\\VATReport"), true);
        // Tests whether a rate is present, not its size: an entered 0 is written, an unset rate
        // leaves the stored value as it is.
        if (v.VatRateSmall)
            vat->WriteInteger(QStringLiteral("VATRateSmall"), *v.VatRateSmall);
        if (v.VatRateBasic)
            vat->WriteInteger(QStringLiteral("VATRateBasic"), *v.VatRateBasic);
    }
    void SetFirstOpenTerm(int number) override { DM_Term->SetFirstOpenTerm(number); }
    void SetTermName(const QString& name) override
    {
        TTerm& term = DM_Term->GetCurrentTerm();
        if (term.GetName() == name)
            return;
        // The term is a reference to the current period, so the new name holds in memory at once;
        // SaveTerm then stores it.
        term.SetName(name);
        DM_Term->SaveTerm(term);
    }
    void ChangeDataDir(const QString& dir, const QString& password) override
    {
        Main->ChangeDataDir(dir, password);
    }
    void SetOrganizationPanel(const QString& organization) override
    {
        App.Window()->SetOrganizationPanel(organization);
    }
    void OpenCurrencyParams() override
    {
        if (Currency)
            Currency->OpenParams();
    }
    // The page's values over the current period's DMParametry, then into the period itself.
    void ApplyCurrencyParams() override
    {
        // Currency is filled in by ShowOptions only when a data directory is open; without it
        // there is no currency page to apply.
        if (!Currency || !DM_Term)
            return;
        Currency->OpenParams();
        Currency->ApplyParams();
        DM_Term->GetCurrentTerm().LoadCurrencyParams();
    }
    TDM_DualCurrencyParams* Currency = nullptr; // owned by the dialog

private:
    TVolarionApp& App;
};

// Assigned by the CreateUserAccess callback and cleared in the destructor; UserRights follows both
// changes.
TDM_UserAccess* CurrentAccess = nullptr;
TUserRights UserRights(CurrentAccess);

} // namespace

TVolarionApp::TVolarionApp() = default;

namespace {
// Program end: what a shared registry still holds is freed, and said.
void FreeLeftovers(void (*free)())
{
    // Called from the destructor, where an escaping exception would end the program at once. It is
    // shown instead, and the rest of the clean-up goes on.
    try {
        free();
    } catch (const std::exception& e) {
        ShowError(ExceptionMessage(e));
    }
}
} // namespace

TVolarionApp::~TVolarionApp()
{
    // The task manager is made in ShowShell, so after a start that ended earlier there is nothing
    // to save. SaveAllTasks comes after the windows are finished, to include what they leave
    // behind.
    if (Tasks) {
        FinishAgendaWindows(); // their layouts are saved, the windows freed with their modules
        Tasks->SaveAllTasks();
    }
    FreeLeftovers(&FreeSingeltonForms); // before the task manager that made them goes
    if (Tasks) {
        // The hooks and the global pointer are cleared before the delete, in the reverse order of
        // CreateTaskManager, so that nothing reaches a freed manager.
        InstallTaskDialogs(nullptr);
        SetSingeltonFormTaskManager(nullptr);
        TaskManager = nullptr;
        delete Tasks;
    }
    // The rights are detached before the controller goes, because the module behind them was
    // created for an owner the controller supplied.
    SetAccessRights(nullptr);
    CurrentAccess = nullptr;
    // The window's menu handlers use Login, Access and the other modules, so the window goes
    // before them.
    Hlavni.reset();
    delete Controller; // frees the modules last created first, then stops the engine
    FreeLeftovers(&FreeSingeltons); // after their last users, the controller's modules
}

// Returns true only with a user logged in and the main window shown. False covers a failed start,
// a login given up and a finished smoke run alike. The callbacks must be in place before Startup,
// which needs them to create the modules.
bool TVolarionApp::Start(const QStringList& arguments)
{
    // the agendas' year tables, carry-over and templates, in the layers' order
    RegisterAccountModules();
    RegisterFlightModules();
    RegisterStockModules();
    Controller = new TMain;
    Controller->SetProgramDir(QCoreApplication::applicationDirPath());
    Controller->Init(arguments);
    // The directory can also change before the window exists or while the login is still under
    // way; ShowShell then does the first refresh itself.
    Controller->OnAfterDataDirChange = [this] {
        if (Hlavni && Login && Login->IsLoggedIn())
            RefreshShell();
    };
    // The login module reaches the data directory and the periods only through these functions,
    // which leaves the controller in charge of opening and closing.
    Controller->CreateLogin = [this](QObject* owner) {
        Login = new TDM_Login(owner);
        Login->OpenDataDir = [this](const QString& dir) { Controller->OpenDataDir(dir); };
        Login->CurrentDataDir = [this] { return Controller->GetDataDir(); };
        Login->ForgetDataDir = [this] { Controller->ClearDataDir(); };
        Login->SwitchToNewestTerm = [] { DM_Term->SwitchTerm(DM_Term->GetLastTermNumber()); };
        return Login;
    };
    Controller->CreateUserAccess = [this](QObject* owner) {
        // The login module is made after the rights module: the rights ask it lazily.
        Access = new TDM_UserAccess(nullptr, owner);
        // Asked anew at each call, because the current period can change during the run; with no
        // period module the answer is no.
        Access->IsCurrentTermOpen = [] { return DM_Term && DM_Term->GetCurrentTerm().IsOpen(); };
        Access->IsNewestTermCurrent = [] { return DM_Term && DM_Term->GetCurrentTerm().IsLast(); };
        CurrentAccess = Access;
        return Access;
    };
    // The arguments change places here: the callback gets the directory first, LoginOrRepair the
    // password. Both are strings, so the compiler would not notice a mix-up.
    Controller->LoginOnDataDir = [this](const QString& dir, const QString& password) {
        LoginOrRepair(password, dir);
    };
    Controller->OnSupportOpened = [](const QString&) { return TDBOperations::RemoveInterruptedWork(); };

    std::unique_ptr<TSplash> splash;
    if (!qEnvironmentVariableIsSet("VOLARION_SMOKE") || qgetenv("VOLARION_SMOKE") == "login") {
        splash = std::make_unique<TSplash>();
        splash->ShowAndPaint();
    }
    // A server that wants a password (none in .pgpass): asked once, kept for this run only.
    engine::SetServerPasswordPrompt([](const QString&, const engine::ServerSettings& s, QString& password) {
        bool ok = false;
        password = QInputDialog::getText(nullptr, QStringLiteral("Databázový server"),
                                         QStringLiteral("Heslo uživatele %1 na serveru %2:").arg(s.User, s.Host),
                                         QLineEdit::Password, QString(), &ok);
        // False means the question was cancelled, which differs from an empty password confirmed
        // with OK.
        return ok;
    });
    try {
        Controller->Startup();
        // The rights module was constructed with a null login; both modules exist by now and can
        // be joined.
        Access->SetLogin(Login);
        Access->FirstOpenDate = MainSettings->GetFirstOpenDate();
    } catch (...) {
        splash.reset();
        Controller->HandleException(std::current_exception());
        return false;
    }
    // Settings files found damaged while starting: the user learns which, and where the copy is.
    for (const registry::DamagedHive& hive : registry::TakeDamagedHives()) {
        // Closed only when there is something to report, so that the splash is out of the way of
        // the warning. For further files the reset does nothing.
        splash.reset();
        ShowWarning(registry::DamagedHiveMessage(hive));
    }
    SetAccessRights(&UserRights);
    SetCurrentPeriodHook([] { return DM_Term ? DM_Term->GetCurrentTerm().GetName() : QString(); });
    // Reads the member at each call and falls back to 2, as TUserRights::GetAccess does, so
    // printing and the agendas agree.
    PrintAccessLevel() = [this](int object) { return Access ? Access->GetAccess(object) : 2; };
    SetExportModuleFactory([](TDM_Read&) { return std::make_unique<TExportModule>(); });

    // A smoke run checks the start-up; "login" goes as far as showing the login window.
    const QByteArray smoke = qgetenv("VOLARION_SMOKE");
    // False is no failure here: the start-up went through and the run ends before any login.
    if (!smoke.isNull() && smoke != "login")
        return false;

    // A directory from the command line or the settings is enough to go to the login. With
    // neither, the options dialog comes first, so that one can be chosen there.
    const bool haveDir = !Controller->GetCommandLineDataDir().isEmpty() || !MainSettings->GetRootDataDir().isEmpty();
    splash.reset();
    if (haveDir) {
        if (!LoginDialog())
            return false;
    } else {
        ShowOptions();
        if (!Login->IsLoggedIn()) {
            ShowError(Format(SNoDataDir));
            return false;
        }
    }
    // After the login nothing may end the program uncontrolled: a failure is shown and the
    // program ends, its objects releasing their locks.
    try {
        ShowShell();
    } catch (...) {
        Controller->HandleException(std::current_exception());
        return false;
    }
    return true;
}

// Made on first use, because the options dialog may set a picture before ShowShell has run. Code
// that must not create the window tests Hlavni directly.
THlavni* TVolarionApp::Window()
{
    if (!Hlavni)
        Hlavni = std::make_unique<THlavni>();
    return Hlavni.get();
}

void TVolarionApp::ShowShell()
{
    Window();
    // Done before any agenda can be opened from the menu; the hook below repeats it for each
    // period switched to.
    ConvertCurrentYearTables();
    DM_Term->OnTermChange = [this] {
        // Conversion goes first, so that the renewed windows open tables that are already
        // converted.
        ConvertCurrentYearTables();
        RefreshShell();
        // open windows and their modules read the period they were opened in: made anew
        // (not halfway through a closing, whose last switch comes after the new year is whole)
        if (!DM_Term->IsCreatingNewYear())
            RenewAgendaWindows();
    };
    CreateTaskManager();

    Hlavni->IsNewestTerm = [] { return DM_Term->GetCurrentTerm().IsLast(); };
    RegisterAccountAgendas(*Hlavni);
    RegisterFlightCodeLists(*Hlavni);
    RegisterStockAgendas(*Hlavni);
    RegisterMaintenanceMenu(*Hlavni);
    RegisterYearMenu(*Hlavni, [this] { return Access && Access->IsMemberLogin(); });
    RegisterFlightAgendas(*Hlavni);
    Hlavni->SetMenuHandler(QStringLiteral("mnuVolby"), [this] { ShowOptions(); });
    RegisterUserAccessDefMenu(*Hlavni);
    Hlavni->SetMenuHandler(QStringLiteral("mnuZmenaHesla"), [this] {
        TPasswordChange dlg([this](const QString& oldPassword, const QString& newPassword) {
            Login->ChangePassword(oldPassword, newPassword);
        }, Hlavni.get());
        dlg.Execute();
    });
    Hlavni->SetMenuHandler(QStringLiteral("mnuZmenaData"), [this] {
        TWorkingDateForm dlg(WorkingDate->GetDate(), Hlavni.get());
        if (dlg.exec() == QDialog::Accepted) {
            // CompleteDate gets the present working date along with the typed text, and its result
            // must read as day, month and full year, such as 5.3.2026. If it does not, the date is
            // invalid and the working date stays.
            const QDate d = QDate::fromString(CompleteDate(dlg.GetText(), WorkingDate->GetDate()), QStringLiteral("d.M.yyyy"));
            if (d.isValid())
                WorkingDate->SetDate(d);
        }
    });
    // The menu handler above only sets the date; the window learns of it through this hook.
    WorkingDate->SetOnChange([this](const QDate& d) { Hlavni->WorkingDateChanged(d); });
    TAboutInfo about;
    about.LocalVersion = MainSettings->GetVersion();
    about.ProgramVersion = QCoreApplication::applicationVersion();
    if (BDERun) {
        about.EngineVersion = QStringLiteral("%1 (SQLite %2)").arg(BDERun->EngineVersion(), engine::Engine::StorageVersion());
        about.ClientVersion = BDERun->ClientLevel();
    }
    Hlavni->AboutInfo = about;
    RefreshShell();
    // Without a window manager a maximised window keeps its size: give it the screen.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        Hlavni->setGeometry(screen->availableGeometry());
    Hlavni->showMaximized();
    Hlavni->activateWindow(); // the keyboard goes to the menu once the login dialog is gone
    // A login into an older period leads straight to the change of year.
    if (!DM_Term->GetCurrentTerm().IsLast())
        Guarded([this] { Hlavni->ChangeYear(); }); // a failed change of year leaves the shell open
}

bool TVolarionApp::LoginDialog()
{
    TfrmLogin dlg([this](const QString& password) { LoginOrRepair(password, QString()); });
    if (qgetenv("VOLARION_SMOKE") == "login")
        QTimer::singleShot(0, &dlg, &QDialog::reject); // shown, then closed as by Esc
    // The dialog's result is not used: the login module knows whether a password was accepted, and
    // closing by Esc simply leaves the user logged out.
    dlg.exec();
    return Login->IsLoggedIn();
}

// Any failed login lands in the catch, a wrong password too; only when OfferRepairOfDamagedFiles
// answers true is it tried again, otherwise the original exception goes on. The directory to
// examine is the argument, else the one from the command line, else the stored one.
void TVolarionApp::LoginOrRepair(const QString& password, const QString& dir)
{
    try {
        Login->Login(password, dir);
    } catch (const std::exception&) {
        // A file that cannot be opened at all is named and its repair offered; then again.
        QString target = dir;
        if (target.isEmpty())
            target = Controller->GetCommandLineDataDir();
        if (target.isEmpty())
            target = MainSettings->GetRootDataDir();
        if (target.isEmpty() || !OfferRepairOfDamagedFiles(StripTrailingBackslash(target)))
            throw;
        // One more try only, and a second failure goes to the caller. The directory is passed as
        // it came, even when empty; the target served just for the repair.
        Login->Login(password, dir);
    }
}

// Needs a logged-in user, whose id names the owner of the tasks. The manager is set up and
// activated before the global pointer and the hooks get it, so they do not meet a half-prepared
// one.
void TVolarionApp::CreateTaskManager()
{
    Tasks = new TTaskManager(this);
    Tasks->SetDatabase(QStringLiteral("ClientSettings"));
    Tasks->SetUserName(QString::number(Login->UserId));
    Tasks->SetActive(true);
    TaskManager = Tasks;
    SetSingeltonFormTaskManager(Tasks);
    InstallTaskDialogs(Tasks);
}

// Reads everything afresh instead of taking what changed, so it can be called after a change of
// period, directory or options. It needs a login, as it shows the user's name and applies his
// rights.
void TVolarionApp::RefreshShell()
{
    Window();
    TStatusValues status;
    status.Organization = MainSettings->GetOrganization();
    status.TermName = DM_Term->GetCurrentTerm().GetName();
    status.WorkingDate = WorkingDate->GetDate();
    status.UserName = Login->UserName;
    Hlavni->ShowStatus(status);
    const QString picture = MainSettings->GetBorderPath();
    // An empty path changes nothing here; removing a picture is done at once by SetPicture in the
    // options backend.
    if (!picture.isEmpty())
        Hlavni->SetBackgroundPicture(picture);
    // The rights module keeps its own copy of this date, which the options dialog may have just
    // changed in the settings.
    Access->FirstOpenDate = MainSettings->GetFirstOpenDate();
    Hlavni->ApplyRights(Access->LevelFunc());
}

void TVolarionApp::ShowOptions()
{
    // Declared before the dialog that calls it, so it is destroyed after it.
    TVolbyBackend backend(*this);
    TVolby dlg(backend, Access->LevelFunc(), Hlavni.get());
    // Without an open directory, as on a first start, there is no period whose currency could be
    // set, and the dialog goes without that page.
    if (Main->IsDataDirOpen() && DM_Term) {
        auto* params = new TDM_DualCurrencyParams(&dlg);
        backend.Currency = params;
        auto* frame = new TDualCurrencySettings;
        frame->Setup(params, DM_Term->GetCurrentTerm().GetName(), QString(), SystemCurrencyString());
        dlg.SetCurrencyFrame(frame);
    }
    dlg.Execute();
    // When the dialog was left without a login there is no user or period to show yet.
    if (Login->IsLoggedIn())
        RefreshShell();
}
