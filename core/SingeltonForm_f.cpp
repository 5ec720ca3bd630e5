/*
 * Keeps one shared instance of each form class, keyed by class name, with a count of its users.
 * Acquire and release calls must be paired; the last release frees the form, through the task
 * manager if that created it. FreeSingeltonForms deals with leftovers at program end.
 */
#include "core/SingeltonForm_f.h"
#include "platform/Exception.h"
#include <QHash>

namespace {
using TFormList = QHash<QString, TSingeltonForm*>;
TFormList& FormList()
{
    static TFormList list;
    return list;
}
ISingeltonFormTasks* Tasks = nullptr;
} // namespace

void SetSingeltonFormTaskManager(ISingeltonFormTasks* tasks) { Tasks = tasks; }

TSingeltonForm* AcquireSingeltonForm(const QMetaObject& cls, const TSingeltonFormFactory& create,
                                     int agenda)
{
    const QString name = QString::fromLatin1(cls.className());
    if (TSingeltonForm* f = FormList().value(name)) {
        ++f->RefCount;
        return f;
    }
    TSingeltonForm* f = nullptr;
    if (Tasks) {
        // Set before creation and, on success, left in force until ReleaseSingeltonForm ends the
        // task and restores the agenda.
        Tasks->SetTempAgenda(agenda);
        try {
            f = Tasks->CreateTask(create, 1);
        } catch (...) {
            Tasks->RestoreAgenda();   // the temporary agenda must not outlive the failure
            throw;
        }
        f->CreatedByTaskManager = true;
    } else {
        f = create(nullptr);
    }
    f->RefCount = 1;
    f->ForcedFree = false;
    FormList().insert(name, f);
    return f;
}

void ReleaseSingeltonForm(TSingeltonForm* form)
{
    if (!form)
        return;
    if (form->RefCount > 1 && !form->ForcedFree) {
        --form->RefCount;
        return;
    }
    // metaObject() is virtual and gives the real class, so a form class needs its own Q_OBJECT to
    // match the key used when acquiring.
    const QString name = QString::fromLatin1(form->metaObject()->className());
    auto it = FormList().find(name);
    if (it == FormList().end() || it.value() != form)
        throw Exception(QStringLiteral("Objekt nebyl nalezen v seznamu objektů"));
    FormList().erase(it);
    if (form->CreatedByTaskManager && Tasks) {
        Tasks->FinishTask(form);
        Tasks->RestoreAgenda();
    } else {
        delete form;
    }
}

int SingeltonFormCount() { return int(FormList().size()); }

void FreeSingeltonForms()
{
    if (FormList().isEmpty())
        return;
    // A copy, so the loop is unaffected by the clearing.
    const TFormList left = FormList();
    FormList().clear();
    for (TSingeltonForm* f : left) {
        f->ForcedFree = true;
        delete f;
    }
    throw Exception(QStringLiteral("Některé objekty nebyly uvolněny"));
}
