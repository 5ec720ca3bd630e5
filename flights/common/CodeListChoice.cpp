/*
 * Makes a list window's grid display-only and lets the caller's two handlers take over its Button1
 * and Button5.
 */
#include "flights/common/CodeListChoice.h"
#include "framework/ModuleHooks.h"
#include "framework/SPRAVA_f.h"
#include "platform/ui/DBGrid.h"
#include <QFrame>
#include <QPushButton>

void EditRowsInDialog(TSpravaDom& list, std::function<void()> add, std::function<void()> change)
{
    list.pnlEdit->hide();
    list.DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Old connections to the list go first, otherwise one click would run both them and the new
    // handler.
    for (QPushButton* b : {list.Button1, list.Button5}) b->disconnect(&list);
    QObject::connect(list.Button1, &QPushButton::clicked, &list, [add = std::move(add)] { RunShowingErrors(add); });
    QObject::connect(list.Button5, &QPushButton::clicked, &list, [change = std::move(change)] { RunShowingErrors(change); });
}
