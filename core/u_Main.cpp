/*
 * Brings the program up, moves it from one data directory to another and shows errors that nobody
 * caught. Init must come before Startup, which uses the machine settings unchecked, and Startup
 * before OpenDataDir, which needs the engine starter and the modules. A change of directory goes
 * through OpenDirectory, which restarts the engine and then opens the central tables and the
 * period; if that fails, the directory before it is opened again. CurrentDir and the process-wide
 * data directory change together in SetCurrent.
 */
#include "core/u_Main.h"
#include "core/Databases.h"
#include "core/Exceptions.h"
#include "core/Konstanty.h"
#include "core/Prompter.h"
#include "core/Settings.h"
#include "core/Term_DM.h"
#include "core/WorkingDate.h"
#include "platform/data/DbExceptions.h"
#include "platform/engine/BDERun.h"
#include "platform/engine/EngineError.h"
#include "platform/engine/PgStore.h"
#include "platform/ui/Guard.h"
#include <QCoreApplication>
#include "platform/Clock.h"

TMain* Main = nullptr;
TMainSettings* MainSettings = nullptr;
TUserSettings* UserSettings = nullptr;
TBDERun* BDERun = nullptr;

TMain::TMain(QObject* owner) : QObject(owner)
{
    setObjectName(QStringLiteral("Main"));
    Main = this;
}

TMain::~TMain()
{
    // The handler captures this object, so it goes before anything it could reach is torn down.
    SetApplicationExceptionHandler(nullptr);
    // A module already destroyed elsewhere has left a null QPointer, and deleting null does
    // nothing.
    for (int i = Modules.size() - 1; i >= 0; --i)
        delete Modules[i].data();
    Modules.clear();
    delete Term;
    delete WorkingDate;
    WorkingDate = nullptr;
    delete UserSettingsObj;
    UserSettings = nullptr;
    delete BDERunObj;
    BDERun = nullptr;
    delete MainSettingsObj;
    MainSettings = nullptr;
    SetCurrentDataDir(QString());
    // A later TMain may have taken over the global, which then has to stay.
    if (Main == this)
        Main = nullptr;
}

void TMain::SetProgramDir(const QString& dir)
{
    ProgramDir = dir;
    TMainSettings::SetProgramDir(dir);
}

void TMain::Init() { Init(QCoreApplication::arguments().mid(1)); }

void TMain::Init(const QStringList& arguments)
{
    SetApplicationExceptionHandler([this](std::exception_ptr e) { HandleException(e); });
    if (!MainSettingsObj) {
        MainSettingsObj = new TMainSettings;
        MainSettings = MainSettingsObj;
    }
    // Before the first file is made: who may read the files of this installation.
    MainSettingsObj->ApplyFileSharing();
    MainSettingsObj->Init();
    Opened = false;
    SetCurrent(QString());
    CommandLineDir.clear();
    ParseCommandLine(arguments);
}

// Switches are matched in any letter case, but the directory is cut from the untouched argument:
// DATA=D:\Klub gives D:\Klub, 5 being the length of "data=". The last such argument wins, and
// unknown ones are ignored.
void TMain::ParseCommandLine(const QStringList& arguments)
{
    for (const QString& arg : arguments) {
        const QString lower = arg.toLower();
        if (lower == QLatin1String("bdeshare"))
            BdeShare = true;
        else if (lower.startsWith(QLatin1String("data=")))
            CommandLineDir = arg.mid(5);
    }
}

void TMain::ChoosePrivateDir()
{
    const QString dir = TBDERun::ChoosePrivateDir(GetPrivateDirRoot());
    SetCurrentPrivateDir(dir);
    BDERunObj->SetPrivateDir(dir);
    BDERunObj->SetShared(BdeShare);
}

static QString NetDirOf(const QString& dataDir)
{
    // No data directory yet (first start), or one on a database server (whose sessions are
    // told apart by the server): the engine's own network folder.
    return dataDir.isEmpty() || engine::IsServerPath(dataDir) ? QString() : JoinPath(dataDir, QStringLiteral("Net"));
}

void TMain::Startup()
{
    MainSettingsObj->RegisterServer();
    BDERunObj = new TBDERun(GetWorkstationDir());
    BDERun = BDERunObj;
    ChoosePrivateDir();
    BDERunObj->SetNetDir(NetDirOf(MainSettingsObj->GetRootDataDir()));
    BDERunObj->Start();
    UserSettingsObj = new TUserSettings;
    UserSettings = UserSettingsObj;
    UserSettingsObj->Init();

    QObject* app = QCoreApplication::instance();
    Modules << new TDM_Support(app);
    Term = new TDM_Term(this, UserSettingsObj);
    Modules << new TDM_Data(app) << new TDM_ClientSettings(app) << new TDM_Temp(app) << new TDM_Multimedia(app);
    if (CreateUserAccess)
        Modules << CreateUserAccess(app);
    if (CreateLogin)
        Modules << CreateLogin(app);
    WorkingDate = new TWorkingDate(Today());
}

void TMain::SetCurrent(const QString& dir)
{
    CurrentDir = dir;
    SetCurrentDataDir(dir);
}

void TMain::OpenDirectory(const QString& dir, bool checkVersion)
{
    // The engine is stopped first so that the private and network folders for this directory are
    // in place when it starts again.
    BDERunObj->Stop();
    ChoosePrivateDir();
    BDERunObj->SetNetDir(NetDirOf(dir));
    BDERunObj->Start();
    DM_Support->OpenDatabase(GetSupportDir(dir));
    DM_Temp->OpenOnDemand();
    DM_ClientSettings->OpenOnDemand();
    if (checkVersion)
        CheckDataVersion();
    // Kept in a local on purpose: a temporary would be freed at the end of this line, before the
    // period is activated.
    const std::shared_ptr<void> held = OnSupportOpened ? OnSupportOpened(dir) : nullptr;
    Term->ReloadCurrentTerm();
    Term->GetCurrentTerm().Activate();
    // new documents default to the working date: it starts in the open period's year
    MoveWorkingDateInto(Term->GetCurrentTerm().GetYear());
}

void TMain::OpenDataDir(const QString& directory)
{
    QString target = directory;
    if (target.isEmpty())
        target = CommandLineDir;
    if (target.isEmpty())
        target = MainSettingsObj->GetRootDataDir();
    // Without this, the same directory written with and without a final backslash would count as a
    // change.
    target = StripTrailingBackslash(target);
    if (target.isEmpty())
        throw Exception(SNoDataDir);
    if (target == CurrentDir) {
        Opened = true;
        return;
    }
    if (OnBeforeDataDirChange)
        OnBeforeDataDirChange();
    PreviousDir = CurrentDir;
    SetCurrent(target);
    try {
        OpenDirectory(target, true);
    } catch (...) {
        // The restore below may throw an error of its own, so the first one is kept here to be
        // passed on.
        const std::exception_ptr failure = std::current_exception();
        try {
            RestorePreviousDataDir();
        } catch (...) {
            // the caller learns of the first failure
        }
        // Fires after a failure too, so listeners told of the coming change also hear that it is
        // over.
        if (OnAfterDataDirChange)
            OnAfterDataDirChange();
        std::rethrow_exception(failure);
    }
    Opened = true;
    if (OnAfterDataDirChange)
        OnAfterDataDirChange();
}

void TMain::RestorePreviousDataDir()
{
    Opened = false;
    if (PreviousDir.isEmpty()) {
        SetCurrent(QString()); // the failed directory is not current
        return;
    }
    SetCurrent(PreviousDir);
    OpenDirectory(PreviousDir, false);
    Opened = true;
}

void TMain::ChangeDataDir(const QString& directory, const QString& password)
{
    const QString dir = StripTrailingBackslash(directory);
    if (dir == CurrentDir)
        return;
    if (!LoginOnDataDir)
        throw ESystemError(QString::fromUtf8(SInternalError) + QStringLiteral("- chybí modul přihlášení."));
    LoginOnDataDir(dir, password);
    // Reached only when the login did not throw. CurrentDir is stored rather than dir, so the
    // setting names the directory that is current afterwards.
    MainSettingsObj->SetRootDataDir(CurrentDir);
}

void TMain::CheckDataVersion()
{
    TDM_Version version;
    version.SetDatabase(QStringLiteral("Support"));
    version.CheckVersion();
}

void TMain::ClearDataDir()
{
    // Only the record of the directory is dropped; the modules and the engine are left as they
    // are.
    Opened = false;
    SetCurrent(QString());
}

// Rethrowing lets the catch clauses sort the error by type; the first that fits wins, so the
// general types have to stay at the end. EAbort, and database errors that begin with the empty
// data set text, pass without a message.
void TMain::HandleException(std::exception_ptr e)
{
    if (!e)
        return;
    try {
        std::rethrow_exception(e);
    } catch (const EAbort&) {
    } catch (const engine::EEngineError& x) {
        ShowError(ExceptionMessage(x));
    } catch (const EDatabaseError& x) {
        if (!x.Message().startsWith(QString::fromUtf8(DbText::EmptyDataSet)))
            ShowError(x.Message());
    } catch (const Exception& x) {
        ShowError(x.Message());
    } catch (const std::exception& x) {
        // the run time's own errors (memory, ranges) come in English
        ShowError(QStringLiteral("Neočekávaná chyba programu: %1").arg(QString::fromUtf8(x.what())));
    } catch (...) {
        ShowError(QStringLiteral("Neočekávaná chyba programu."));
    }
}
