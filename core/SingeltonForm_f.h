#pragma once
#include "core/AKGeneral_f.h"
#include <functional>

// A window that exists at most once; shared through the registry below.
class TSingeltonForm : public TAKGeneral {
    Q_OBJECT
public:
    explicit TSingeltonForm(QWidget* parent = nullptr) : TAKGeneral(parent) {}
    int RefCount = 0;
    bool ForcedFree = false;
    bool CreatedByTaskManager = false;
};

using TSingeltonFormFactory = std::function<TSingeltonForm*(QWidget* parent)>;

// What the form registry needs from the task manager.
class ISingeltonFormTasks {
public:
    virtual ~ISingeltonFormTasks() = default;
    virtual void SetTempAgenda(int agenda) = 0;
    // Creates the form as a task of the current agenda and restores its layout.
    virtual TSingeltonForm* CreateTask(const TSingeltonFormFactory& create, int mode) = 0;
    // Saves the layout and frees the form.
    virtual void FinishTask(TSingeltonForm* form) = 0;
    virtual void RestoreAgenda() = 0;
};

// Set once by the main window when it creates the task manager (not owned).
void SetSingeltonFormTaskManager(ISingeltonFormTasks* tasks);

TSingeltonForm* AcquireSingeltonForm(const QMetaObject& cls, const TSingeltonFormFactory& create,
                                     int agenda);
template <class T> T* AcquireSingeltonForm(QWidget* /*owner*/, int agenda)
{
    return static_cast<T*>(AcquireSingeltonForm(
        T::staticMetaObject, [](QWidget* parent) { return new T(parent); }, agenda));
}
void ReleaseSingeltonForm(TSingeltonForm* form);
int SingeltonFormCount();
// Program end: frees what is still registered and raises when anything was.
void FreeSingeltonForms();
