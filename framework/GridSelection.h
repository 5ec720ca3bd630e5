#pragma once
// A list window's grid selection lent to its data module.
#include "framework/Read_DM.h"
#include "platform/ui/DBGrid.h"

// Points the module's Selection at the grid's selection until the grid goes: a module handed
// in from elsewhere outlives the window.
inline void LendSelection(TDM_Read& module, TDBGrid& grid)
{
    TBookmarkList* selection = &grid.SelectedRows();
    if (module.Selection == selection) return;
    module.Selection = selection;
    QObject::connect(&grid, &QObject::destroyed, &module, [m = &module, selection] {
        if (m->Selection == selection) m->Selection = nullptr;
    });
}
