#pragma once
// A shared code list shown as a chooser under the code-list agenda 13.
#include "core/SingeltonForm_f.h"
#include "platform/data/DBTables.h"
#include <functional>

// Shows the list over the engine's databases; on OK hands it to take. False on cancel.
template <class T> bool RunCodeListChooser(engine::Engine* engine, const std::function<void(T&)>& take)
{
    T* w = AcquireSingeltonForm<T>(nullptr, 13);
    struct R { TSingeltonForm* f; ~R() { ReleaseSingeltonForm(f); } } release{w};
    if (engine && !w->Table1->Active()) w->Table1->SetEngine(engine);
    if (w->exec() != QDialog::Accepted) return false;
    take(*w);
    return true;
}
