/*
 * Shares data modules by reference count in a hash keyed by class name. The first acquire creates,
 * later ones only count up, and the release that finds the count at 1 deletes.
 */
#include "core/Singelton_DM.h"
#include "platform/Exception.h"
#include <QCoreApplication>
#include <QHash>

namespace {
using TSingeltonList = QHash<QString, TDM_Singelton*>;
TSingeltonList& List()
{
    static TSingeltonList list;
    return list;
}
} // namespace

TDM_Singelton* AcquireSingelton(const QMetaObject& cls, const TSingeltonFactory& create)
{
    const QString name = QString::fromLatin1(cls.className());
    if (TDM_Singelton* m = List().value(name)) {
        ++m->RefCount;
        return m;
    }
    // The application object is the owner, so Qt would delete a module still alive when it is
    // destroyed.
    TDM_Singelton* m = create(QCoreApplication::instance());
    m->RefCount = 1;
    m->ForcedFree = false;
    List().insert(name, m);
    return m;
}

void ReleaseSingelton(TDM_Singelton* module)
{
    if (!module)
        return;
    if (module->RefCount > 1 && !module->ForcedFree) {
        --module->RefCount;
        return;
    }
    const QString name = QString::fromLatin1(module->metaObject()->className());
    auto it = List().find(name);
    // Checks the pointer too, so a different instance of the same class can't unregister the
    // shared one.
    if (it == List().end() || it.value() != module)
        throw Exception(QStringLiteral("Objekt nebyl nalezen v seznamu objektů"));
    List().erase(it);
    delete module;
}

int SingeltonCount() { return int(List().size()); }

void FreeSingeltons()
{
    if (List().isEmpty())
        return;
    const TSingeltonList left = List();
    List().clear();
    for (TDM_Singelton* m : left) {
        m->ForcedFree = true;
        delete m;
    }
    throw Exception(QStringLiteral("Některé objekty nebyly uvolněny"));
}
