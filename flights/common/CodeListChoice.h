#pragma once
// Code lists of the flights: a shared list shown as a chooser under the code-list agenda
// 13, and lists whose rows are entered in a dialog.
#include "core/SingeltonForm_f.h"
#include "platform/data/DBTables.h"
#include <functional>

class TSpravaDom;

// The list's grid only shows the rows: "Přidat" and "Opravit" run add and change (which
// insert or edit the row and show its dialog).
void EditRowsInDialog(TSpravaDom& list, std::function<void()> add, std::function<void()> change);

// Runs a row dialog; current points at it while it shows.
template <class D, class... A> int RunRowDialog(QDialog*& current, A&&... args)
{
    D dlg(std::forward<A>(args)...);
    current = &dlg;
    struct R { QDialog*& d; ~R() { d = nullptr; } } reset{current};
    return dlg.Execute();
}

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
