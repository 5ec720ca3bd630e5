/*
 * Opens the windows of the agendas, keeps track of them and stores their layout per user. A
 * factory is registered for an agenda and class name; ShowAgendaWindow looks it up, sets the
 * agenda, lets CreateTask build the window and load its saved state, then prepares and shows it.
 * FinishTask saves the state and deletes the window. OpenWindows lists the windows shown this way,
 * while the manager's Registry groups clients by class name. The agenda must be set before
 * CreateTask, which takes the task from ShownAgenda. Without a TaskManager, windows are created
 * and deleted directly.
 */
#include "framework/u_TaskManager.h"
#include "core/Prompter.h"
#include "core/iTaskManager.h"
#include "core/u_InstanceParams.h"
#include "core/AKGeneral_f.h"
#include "framework/DataView_f.h"
#include "framework/ModuleHooks.h"
#include "framework/TaskManager_DM.h"
#include "platform/engine/Engine.h"
#include "platform/ui/Guard.h"
#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QMap>
#include <QPointer>
#include <QTimer>
#include <QWidget>

using engine::Param;

TTaskManagerAbstr* TaskManager = nullptr;

namespace {
const char DefaultTaskName[] = "[Základní]";

struct TAgendaWindow {
    QString ClassName;
    TTaskWindowFactory Create;
    TTaskWindowPrepare Prepare;
};
// Built on the first call, so registrations made during static initialisation of other units find
// it ready.
QMap<int, QList<TAgendaWindow>>& AgendaWindows()
{
    static QMap<int, QList<TAgendaWindow>> map;
    return map;
}

// An empty class name takes the window registered first for the agenda, so the order of
// registration counts.
const TAgendaWindow* Registration(int agenda, const QString& className)
{
    const auto it = AgendaWindows().constFind(agenda);
    if (it == AgendaWindows().constEnd())
        return nullptr;
    for (const TAgendaWindow& w : *it)
        if (className.isEmpty() || w.ClassName == className)
            return &w;
    return nullptr;
}

// The agenda windows shown by ShowAgendaWindow and not yet finished.
struct TOpenWindow {
    int Agenda;
    QString ClassName;
    // Turns null by itself when the window is deleted elsewhere, so it is tested before use.
    QPointer<QWidget> Window;
    int Mode = 2;
};
QList<TOpenWindow>& OpenWindows()
{
    static QList<TOpenWindow> list;
    return list;
}

// A window without a saved layout: a list as wide as its columns, and each new window a
// step right of and below the one opened before it, so that none hides another.
void PlaceNewAgendaWindow(QWidget& w, int opened)
{
    if (auto* ak = qobject_cast<TAKGeneral*>(&w); !ak || ak->LayoutRestored()) return;
    const QScreen* screen = w.parentWidget() ? w.parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    // Fitted before placing, because the edge checks below use the final width.
    if (auto* view = qobject_cast<TDataView*>(&w)) view->FitToColumns(area.size() * 9 / 10);
    const int step = 28;
    const QPoint first = area.topLeft() + QPoint(40, 70);
    // The first window stands 40 right of and 70 below the corner of the free area, the fourth 84
    // further each way, and the ninth back at the first place. A window larger than the area is
    // put at its left or top edge.
    QPoint at = first + QPoint(step, step) * (opened % 8);
    if (at.x() + w.width() > area.right()) at.setX(std::max(area.left(), area.right() - w.width()));
    if (at.y() + w.height() > area.bottom()) at.setY(std::max(area.top(), area.bottom() - w.height()));
    w.move(at);
}

void FinishWindow(QWidget* window)
{
    // The entry is removed before the window is deleted. A null argument matches the first entry
    // whose window is already gone, which lets FinishAgendaWindows empty the list.
    QList<TOpenWindow>& open = OpenWindows();
    for (int i = 0; i < open.size(); ++i)
        if (open[i].Window == window) {
            open.removeAt(i);
            break;
        }
    if (!window)
        return;
    if (TaskManager) {
        QWidget* w = window;
        TaskManager->FinishTask(w);
    } else {
        delete window;
    }
}
} // namespace

void RegisterAgendaWindow(int agenda, const QString& className, TTaskWindowFactory create, TTaskWindowPrepare prepare)
{
    QList<TAgendaWindow>& list = AgendaWindows()[agenda];
    for (TAgendaWindow& w : list)
        if (w.ClassName == className) {
            // registered again (a new main window): the newer registration serves
            w.Create = std::move(create);
            w.Prepare = std::move(prepare);
            return;
        }
    list.append({className, std::move(create), std::move(prepare)});
}

TTaskWindowFactory AgendaWindowFactory(int agenda, const QString& className)
{
    for (const TAgendaWindow& w : AgendaWindows().value(agenda))
        if (className.isEmpty() || w.ClassName == className)
            return w.Create;
    return {};
}

TTaskManager::TTaskManager(QObject* owner) : TTaskManagerAbstr(owner), DM(new TDM_TaskManager(this)) {}

TTaskManager::~TTaskManager()
{
    // Makes FinishTask do nothing from here on. The registry records are freed, while windows and
    // layouts are left alone.
    Destroying = true;
    while (Registry.Count() > 0) {
        TRegFormInfo* info = Registry.Items(0);
        Registry.Delete(info);
        delete info;
    }
}

QString TTaskManager::ClassNameOf(const QObject* object)
{
    // Qt reports the nearest class with Q_OBJECT, so a window class without that macro shares its
    // base's name and registry record.
    return object ? QString::fromLatin1(object->metaObject()->className()) : QString();
}

void TTaskManager::SetDatabase(const QString& databaseName) { DM->SetDatabaseName(databaseName); }
void TTaskManager::SetActive(bool active) { DM->SetActive(active); }
bool TTaskManager::IsOpen() const { return DM->IsActive(); }

void TTaskManager::setAgenda(int agenda)
{
    if (DM->Db().FindRow(QString::fromLatin1(TDM_TaskManager::tblAgends), {agenda}) < 0)
        throw EAgendaNotFound(QStringLiteral("TTaskManager.setAgenda"));
    // States are saved when the agenda really changes; setting the same one again just resets
    // ShownAgenda after a temporary one.
    if (agenda != Agenda)
        SaveAllTasks();
    ShownAgenda = agenda;
    Agenda = agenda;
}

void TTaskManager::SetTempAgenda(int agenda)
{
    if (DM->Db().FindRow(QString::fromLatin1(TDM_TaskManager::tblAgends), {agenda}) < 0)
        throw EAgendaNotFound(QStringLiteral("TTaskManager.setAgenda"));
    // Agenda itself stays, so tasks created now belong to the temporary agenda and RestoreAgenda
    // can return without saving.
    ShownAgenda = agenda;
}

void TTaskManager::RestoreAgenda()
{
    if (Agenda != 0)
        setAgenda(Agenda);
}

int TTaskManager::FirstTaskId(int agenda) const
{
    // Ascending order puts a task with IS_DEFAULT 0 before the one that AppendDefaultTask writes
    // with 1. The answer is -1 if the user has no task for the agenda.
    engine::Cursor c = DM->Db().Query(
        QStringLiteral("SELECT ID FROM TTASKS WHERE AGENDA_ID = :Agenda AND USERNAME = :UserName "
                       "ORDER BY IS_DEFAULT, NAME, AGENDA_ID"),
        {Param{"Agenda", agenda}, Param{"UserName", UserName}});
    return c.Next() ? int(c.Int(0)) : -1;
}

int TTaskManager::AppendDefaultTask(int agenda)
{
    try {
        const auto ins = DM->Db().InsertRow(QString::fromLatin1(TDM_TaskManager::tblTasks),
                                            {"NAME", "AGENDA_ID", "IS_DEFAULT", "USERNAME"},
                                            {QString::fromUtf8(DefaultTaskName), agenda, 1, UserName});
        return int(ins.AutoInc);
    } catch (const engine::EEngineError& e) {
        if (e.HasCode(engine::Code::KeyViolation))
            throw ETaskAlreadyExists(QStringLiteral("DBIERR_KEYVIOL"));
        throw;
    }
}

void TTaskManager::LoadTask(int task, ITaskManagerClient& client)
{
    engine::Database& db = DM->Db();
    const QString name = client.GetStateName();
    engine::Cursor c = db.Query(QStringLiteral("SELECT RESDATA FROM TTASKSTATES WHERE TASK_ID = :Task AND RES_TYPE = :Name"),
                                {Param{"Task", task}, Param{"Name", name}});
    if (!c.Next())
        throw EResNotFound(name);
    const QByteArray bytes = c.Blob(0);
    c.Close();
    try {
        TInstanceParams node;
        node.LoadFromBytes(bytes);
        client.LoadState(node);
    } catch (...) {
        // A broken state opens with the design layout next time.
        db.Exec(QStringLiteral("DELETE FROM TTASKSTATES WHERE TASK_ID = :Task AND RES_TYPE = :Name"),
                {Param{"Task", task}, Param{"Name", name}});
        throw;
    }
}

void TTaskManager::CreateTask(const TTaskWindowFactory& create, QWidget*& window, int mode)
{
    const int task = FirstTaskId(ShownAgenda);
    QWidget* w = create();
    window = w;
    try {
        const QString cls = ClassNameOf(w);
        auto* client = dynamic_cast<ITaskManagerClient*>(w);
        // The row is sought here by class name and in LoadTask by GetStateName, so the two must be
        // equal for a layout to load. A window without the client interface gives a null client
        // and opens unchanged.
        if (task >= 0 && client
            && DM->Db().FindRow(QString::fromLatin1(TDM_TaskManager::tblTaskStates), {task, cls}) >= 0)
            LoadTask(task, *client);
        // One record serves the windows of a class; mode and agenda stay those of the first
        // window.
        if (TRegFormInfo* info = Registry.Find(cls))
            info->Clients << client;
        else
            Registry.Add(new TRegFormInfo{cls, mode, {client}, ShownAgenda}, cls);
    } catch (...) {
        delete w;
        window = nullptr;
        throw;
    }
}

void TTaskManager::FinishTask(QWidget*& window)
{
    if (Destroying || !window)
        return;
    const QString cls = ClassNameOf(window);
    if (auto* client = dynamic_cast<ITaskManagerClient*>(window)) {
        // Saving needs the registry record, so it comes before the client is removed. A window
        // without a record is not saved, and another failure is shown but does not keep the window
        // open.
        try {
            SaveTask(*client);
        } catch (const ETaskNotExist&) {
        } catch (const std::exception& e) {
            ShowError(ExceptionMessage(e));
        }
    }
    if (TRegFormInfo* info = Registry.Find(cls)) {
        info->Clients.removeOne(dynamic_cast<ITaskManagerClient*>(window));
        if (info->Clients.isEmpty()) {
            Registry.Remove(cls);
            delete info;
        }
    }
    delete window;
    window = nullptr;
}

void TTaskManager::SaveTask(ITaskManagerClient& client)
{
    const TRegFormInfo* info = Registry.Find(ClassNameOf(dynamic_cast<QObject*>(&client)));
    if (!info)
        throw ETaskNotExist(client.GetStateName());
    // The agenda comes from the record and not from the current setting, so a window opened
    // earlier saves where it belongs. A user without a task gets the default one here.
    int task = FirstTaskId(info->Agenda);
    if (task < 0)
        task = AppendDefaultTask(info->Agenda);
    TInstanceParams node;
    // Collected before the transaction starts, so a failure in the client leaves none open.
    client.SaveState(node);
    const QByteArray bytes = node.SaveToBytes();
    const QString table = QString::fromLatin1(TDM_TaskManager::tblTaskStates);
    const QString name = client.GetStateName();
    engine::Database& db = DM->Db();
    db.StartTransaction();
    try {
        const engine::RowId row = db.FindRow(table, {task, name});
        if (row >= 0)
            db.UpdateRow(table, row, {"RESDATA"}, {bytes});
        else
            db.InsertRow(table, {"TASK_ID", "RES_TYPE", "RESDATA"}, {task, name, bytes});
        db.Commit();
    } catch (...) {
        db.Rollback();
        throw;
    }
}

void TTaskManager::SaveAllTasks()
{
    for (int i = 0; i < Registry.Count(); ++i)
        for (ITaskManagerClient* client : Registry.Items(i)->Clients)
            if (client)
                SaveTask(*client);
}

TSingeltonForm* TTaskManager::CreateTask(const TSingeltonFormFactory& create, int mode)
{
    QWidget* w = nullptr;
    CreateTask([&create]() -> QWidget* { return create(nullptr); }, w, mode);
    return static_cast<TSingeltonForm*>(w);
}

void TTaskManager::FinishTask(TSingeltonForm* form)
{
    QWidget* w = form;
    FinishTask(w);
}

QWidget* TTaskManager::OpenAgendaWindow(int agenda, int mode, const QString& className)
{
    const TAgendaWindow* reg = Registration(agenda, className);
    if (!reg)
        throw EAgendaNotFound(QStringLiteral("TTaskManager.setAgenda"));
    // The window is neither shown nor put in OpenWindows: that is left to the caller, who ends it
    // through FinishTask.
    setAgenda(agenda);
    QWidget* w = nullptr;
    CreateTask(reg->Create, w, mode);
    if (reg->Prepare) {
        try {
            reg->Prepare(*w);
        } catch (...) {
            FinishTask(w);
            throw;
        }
    }
    return w;
}

int TTaskManager::AgendaOfWindow(const QWidget* window) const
{
    // Walks up the parents, so a control inside a registered window gives that window's agenda; 0
    // means none was found.
    for (const QWidget* w = window; w; w = w->parentWidget())
        if (const TRegFormInfo* info = Registry.Find(ClassNameOf(w)))
            return info->Agenda;
    return 0;
}

QWidget* OpenAgendaWindowOf(int agenda, const QString& className)
{
    const TAgendaWindow* reg = Registration(agenda, className);
    if (!reg)
        return nullptr;
    for (const TOpenWindow& o : OpenWindows())
        if (o.Agenda == agenda && o.ClassName == reg->ClassName && o.Window)
            return o.Window;
    return nullptr;
}

QWidget* ShowAgendaWindow(int agenda, int mode, const QString& className)
{
    const TAgendaWindow* reg = Registration(agenda, className);
    if (!reg)
        throw EAgendaNotFound(QStringLiteral("TTaskManager.setAgenda"));
    if (QWidget* open = OpenAgendaWindowOf(agenda, className)) {
        if (TaskManager)
            TaskManager->setAgenda(agenda);
        if (open->isMinimized())
            open->showNormal();
        open->show();
        open->raise();
        open->activateWindow();
        return open;
    }
    QWidget* w = nullptr;
    if (TaskManager) {
        TaskManager->setAgenda(agenda);
        TaskManager->CreateTask(reg->Create, w, mode);
    } else {
        w = reg->Create();
    }
    // Listed before Prepare, so that FinishWindow finds the entry after a failure, and so that the
    // size less one is the number of windows listed before it.
    OpenWindows().append({agenda, reg->ClassName, w, mode});
    try {
        if (reg->Prepare)
            reg->Prepare(*w);
        PlaceNewAgendaWindow(*w, int(OpenWindows().size()) - 1);
    } catch (...) {
        FinishWindow(w);
        throw;
    }
    if (auto* dlg = qobject_cast<QDialog*>(w)) {
        // Finished once the close has run to its end.
        QObject::connect(dlg, &QDialog::finished, dlg, [dlg] {
            // Deleting the dialog inside its own signal would pull it from under running code.
            // With the dialog as context the timer lapses if it is deleted earlier.
            QTimer::singleShot(0, dlg, [dlg] { FinishWindow(dlg); });
        });
    }
    try {
        w->show();
    } catch (...) {
        FinishWindow(w);
        throw;
    }
    return w;
}

void FinishAgendaWindows()
{
    // FinishWindow removes one entry per call even if its window is gone, so the loop ends.
    while (!OpenWindows().isEmpty())
        FinishWindow(OpenWindows().first().Window);
}

void RenewAgendaWindows()
{
    struct TReopen {
        TOpenWindow Open;
        QRect Geometry;
        bool Minimized, Active;
    };
    // Copied first, because closing empties the list. Agenda, mode and class name are enough to
    // open a window again through the current registration; its geometry is put back afterwards.
    QList<TReopen> reopen;
    for (const TOpenWindow& o : OpenWindows())
        if (o.Window)
            reopen.append({o, o.Window->geometry(), o.Window->isMinimized(), o.Window->isActiveWindow()});
    if (reopen.isEmpty())
        return;
    // ShowAgendaWindow changes the agenda for each window, so the present one is kept and set
    // again at the end.
    const int agenda = TaskManager ? TaskManager->GetAgenda() : 0;
    FinishAgendaWindows();
    QWidget* active = nullptr;
    for (const TReopen& r : reopen) {
        try {
            QWidget* w = ShowAgendaWindow(r.Open.Agenda, r.Open.Mode, r.Open.ClassName);
            w->setGeometry(r.Geometry);
            if (r.Minimized) w->showMinimized();
            if (r.Active) active = w;
        } catch (const std::exception& e) {
            ShowError(ExceptionMessage(e)); // that window stays closed; the others open
        }
    }
    if (active) {
        active->raise();
        active->activateWindow();
    }
    if (TaskManager && agenda > 0) TaskManager->setAgenda(agenda);
}

void RunTempAgendaTask(int agenda, const TTaskWindowFactory& create, const std::function<void(QWidget&)>& run)
{
    if (!TaskManager) {
        const std::unique_ptr<QWidget> w(create());
        run(*w);
        return;
    }
    TaskManager->SetTempAgenda(agenda);
    QWidget* w = nullptr;
    // Bound to w by reference before the window exists, so it ends the window and restores the
    // agenda even when creation or run throws. Errors are shown here because a destructor must not
    // throw.
    struct TFinish {
        QWidget*& Window;
        ~TFinish()
        {
            try {
                if (Window)
                    TaskManager->FinishTask(Window);
                TaskManager->RestoreAgenda();
            } catch (const std::exception& e) {
                ShowError(ExceptionMessage(e));
            }
        }
    } finish{w};
    TaskManager->CreateTask(create, w, 1);
    run(*w);
}

void InstallTaskDialogs(TTaskManager* tasks)
{
    // Null removes the hooks. They keep the bare pointer, so this has to be called with null
    // before the manager is destroyed.
    if (!tasks) {
        SetDialogTasks({});
        return;
    }
    TDialogTasks hooks;
    hooks.Create = [tasks](const std::function<QDialog*(QWidget*)>& create, QWidget* owner, int mode) -> QDialog* {
        // A dialog is created under the agenda of the window that owns it, so its layout is stored
        // there. If the owner belongs to none, the shown agenda stays.
        const int agenda = tasks->AgendaOfWindow(owner);
        if (agenda != 0)
            tasks->SetTempAgenda(agenda);
        QWidget* w = nullptr;
        try {
            tasks->CreateTask([&]() -> QWidget* { return create(owner); }, w, mode);
        } catch (...) {
            if (agenda != 0)
                tasks->RestoreAgenda();
            throw;
        }
        if (agenda != 0)
            tasks->RestoreAgenda();
        return static_cast<QDialog*>(w);
    };
    hooks.Release = [tasks](QDialog* dialog) {
        QWidget* w = dialog;
        tasks->FinishTask(w);
    };
    SetDialogTasks(std::move(hooks));
}
