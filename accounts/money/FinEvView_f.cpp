/*
 * Sizes the list window and sends both print actions to PrintDefault, with true for the list and
 * false for the document.
 */
#include "accounts/money/FinEvView_f.h"
#include "framework/ModuleHooks.h"
#include <QAction>

TFinEvView::TFinEvView(QWidget* parent) : TRecordView(parent)
{
    resize(900, 520);
    connect(mnuPrintList, &QAction::triggered, this, [this] { RunShowingErrors([this] { PrintDefault(true); }); });
    connect(pmnuPrintItem, &QAction::triggered, this, [this] { RunShowingErrors([this] { PrintDefault(false); }); });
}
