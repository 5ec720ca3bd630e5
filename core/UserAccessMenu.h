#pragma once
#include <functional>

class QAction;

// Access level of the logged-in user for an access object: 0 full, 1 read only, 2 none.
using TAccessLevelFunc = std::function<int(int object)>;
enum TAccessLevel { alFull = 0, alReadOnly = 1, alNone = 2 };

// The access object of a menu item is its "Tag" property (negative = full access needed).
int MenuItemTag(const QAction* item);
void SetMenuItemTag(QAction* item, int tag);
// The item of the menu that holds this item (nullptr for a top-level item).
QAction* MenuItemParent(const QAction* item);

// Enables the item by the level of its tag (or its parent's tag when its own is 0):
// positive n: enabled unless no access; negative -n: only with full access; 0 and 0: untouched.
void EnableMenuItemByRights(QAction* item, const TAccessLevelFunc& level);
