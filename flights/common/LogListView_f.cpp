/*
 * Adapts the general list window to logs by hiding its detail button and sending the print action
 * to a handler.
 */
#include "flights/common/LogListView_f.h"
#include "framework/ModuleHooks.h"
#include <QAction>
#include <QPushButton>

TLogListView::TLogListView(QWidget* parent, const QString& name) : TDataView(parent)
{
    setObjectName(name);
    btnDetail->hide();
    btnDetail->setEnabled(false);
    pmnuPrintItem->setVisible(false);
    mnuPrintList->setText(QStringLiteral("sestavy"));
    connect(mnuPrintList, &QAction::triggered, this, [this] {
        // PrintHandler is read at each click, so it may be set after construction.
        RunShowingErrors([this] { if (PrintHandler) PrintHandler(); });
    });
    resize(1000, 600);
}
