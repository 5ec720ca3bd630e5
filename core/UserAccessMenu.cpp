/*
 * Enables or disables menu items by an access level looked up from the number kept on each item,
 * going one menu up when the item has none.
 */
#include "core/UserAccessMenu.h"
#include <QAction>
#include <QMenu>

int MenuItemTag(const QAction* item) { return item ? item->property("Tag").toInt() : 0; }
void SetMenuItemTag(QAction* item, int tag) { item->setProperty("Tag", tag); }

QAction* MenuItemParent(const QAction* item)
{
    if (!item)
        return nullptr;
    // A submenu's own menuAction is passed over, so no item counts as its parent.
    for (QObject* o : item->associatedObjects())
        if (auto* m = qobject_cast<QMenu*>(o); m && m->menuAction() != item)
            return m->menuAction();
    return nullptr;
}

void EnableMenuItemByRights(QAction* item, const TAccessLevelFunc& level)
{
    if (!item || !level)
        return;
    int tag = MenuItemTag(item);
    if (tag == 0)
        tag = MenuItemTag(MenuItemParent(item));
    if (tag > 0)
        item->setEnabled(level(tag) != alNone);
    else if (tag < 0)
        item->setEnabled(level(-tag) == alFull);
}
