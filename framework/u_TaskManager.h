#pragma once
// The task manager: creates the program's windows and gives each back the layout it had
// when it was last closed, per user, agenda and task.
#include "core/SingeltonForm_f.h"
#include "framework/u_HashList.h"
#include "platform/Exception.h"
#include <QObject>
#include <functional>

class ITaskManagerClient;
class QWidget;
class TDM_TaskManager;

class ETaskAlreadyExists : public Exception { public: using Exception::Exception; };
class EResNotFound : public Exception { public: using Exception::Exception; };
class EAgendaNotFound : public Exception { public: using Exception::Exception; };
class ETaskNotExist : public Exception { public: using Exception::Exception; };

// Makes a window (without parent: the application owns it).
using TTaskWindowFactory = std::function<QWidget*()>;

class TTaskManagerAbstr : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void SetActive(bool active) = 0;
    virtual void setAgenda(int agenda) = 0;
    virtual int GetAgenda() const = 0;
    virtual void SetTempAgenda(int agenda) = 0;
    virtual void RestoreAgenda() = 0;
    // Mode 1: the agenda's first task; 2: the current task.
    virtual void CreateTask(const TTaskWindowFactory& create, QWidget*& window, int mode) = 0;
    virtual void FinishTask(QWidget*& window) = 0;
};

// The process's task manager (set by the main window; not owned).
extern TTaskManagerAbstr* TaskManager;

// One open window class.
struct TRegFormInfo {
    QString ClassName;
    int Mode = 1;
    // The open windows of the class (two for the bank and cash books open together).
    QList<ITaskManagerClient*> Clients;
    int Agenda = 0; // the agenda whose tasks the window was created in
};

class TTaskManager : public TTaskManagerAbstr, public ISingeltonFormTasks {
    Q_OBJECT
public:
    explicit TTaskManager(QObject* owner = nullptr);
    ~TTaskManager() override;

    void SetActive(bool active) override;
    void setAgenda(int agenda) override;
    int GetAgenda() const override { return Agenda; }
    void SetTempAgenda(int agenda) override;
    void RestoreAgenda() override;
    void CreateTask(const TTaskWindowFactory& create, QWidget*& window, int mode) override;
    void FinishTask(QWidget*& window) override;
    virtual void SaveTask(ITaskManagerClient& client);

    // The shared single-instance windows.
    TSingeltonForm* CreateTask(const TSingeltonFormFactory& create, int mode) override;
    void FinishTask(TSingeltonForm* form) override;

    void SetDatabase(const QString& databaseName);
    void SetUserName(const QString& name) { UserName = name; }
    QString GetUserName() const { return UserName; }
    bool IsOpen() const;
    void SaveAllTasks();
    // The agenda whose tasks are shown now (the current one, or a temporary one).
    int GetShownAgenda() const { return ShownAgenda; }
    int RegisteredCount() const { return Registry.Count(); }

    // setAgenda and CreateTask of the window registered for the agenda (see below).
    QWidget* OpenAgendaWindow(int agenda, int mode, const QString& className = QString());
    // The agenda a registered window (or the window it belongs to) was created in; 0 if none.
    int AgendaOfWindow(const QWidget* window) const;

private:
    int FirstTaskId(int agenda) const;
    int AppendDefaultTask(int agenda);
    void LoadTask(int task, ITaskManagerClient& client);
    static QString ClassNameOf(const QObject* object);

    TDM_TaskManager* DM = nullptr;
    THashList<TRegFormInfo> Registry;
    int Agenda = 0;
    int ShownAgenda = 0;
    QString UserName;
    bool Destroying = false;
};

// Readies a window after the task manager restored its layout (gives it its module).
using TTaskWindowPrepare = std::function<void(QWidget& window)>;

// Windows of the agendas, registered by the agenda modules: agenda number -> factory, and
// what readies the window once it has its layout.
void RegisterAgendaWindow(int agenda, const QString& className, TTaskWindowFactory create,
                          TTaskWindowPrepare prepare = {});
// The factory of the agenda's window (of that class, or the first registered); empty if none.
TTaskWindowFactory AgendaWindowFactory(int agenda, const QString& className = QString());

// Opens the window registered for the agenda as a task of that agenda and shows it (not
// modal); while a window of that registration is open it is brought forward instead.
// Closing the window (a QDialog) finishes the task: the layout is saved and the window
// freed with its module. Without a task manager the window is made and freed directly.
QWidget* ShowAgendaWindow(int agenda, int mode, const QString& className = QString());
// The open window of that registration, or nullptr.
QWidget* OpenAgendaWindowOf(int agenda, const QString& className = QString());
// Finishes the tasks of the agenda windows still open (the program's end).
void FinishAgendaWindows();
// Makes every open agenda window anew in its place (its layout saved and restored through
// its task), so that the window and its module read the period now current. A window
// that cannot be opened is named in an error box and stays closed.
void RenewAgendaWindows();

// Runs a window as a task of a temporary agenda (a code list or a chooser opened from
// within another agenda, mode 1): created through the task manager, handed to run, then
// finished (layout saved, window freed) and the agenda restored, also on failure.
void RunTempAgendaTask(int agenda, const TTaskWindowFactory& create, const std::function<void(QWidget&)>& run);

// Dialogs of the list windows (filters, record dialogs) as tasks of their window's agenda.
// nullptr removes the hooks.
void InstallTaskDialogs(TTaskManager* tasks);
