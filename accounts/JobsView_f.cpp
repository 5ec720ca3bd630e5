/*
 * Window of the work records: the common record view with a label for the open term and a print
 * command. Showing the window refreshes the label and the right to edit from the data module.
 */
#include "accounts/JobsView_f.h"
#include "accounts/Jobs_DM.h"
#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>

TJobsView::TJobsView(QWidget* parent) : TRecordView(parent)
{
    lblTerm = new QLabel(pnlGridFunc);
    lblTerm->setObjectName(QStringLiteral("lblTerm"));
    // Index 2 makes the label the third item of the row.
    if (auto* l = qobject_cast<QHBoxLayout*>(pnlGridFunc->layout())) l->insertWidget(2, lblTerm);
    resize(900, 520);
    connect(mnuPrintList, &QAction::triggered, this, [this] { RunShowingErrors([this] { PrintDefault(true); }); });
}

void TJobsView::FormShow()
{
    TRecordView::FormShow();
    UpdateTermInfo();
}

void TJobsView::UpdateTermInfo()
{
    auto* m = qobject_cast<TDM_Jobs*>(DataModule());
    // The cast gives null without a module or with one of another class; label and editing then
    // stay as they were.
    if (!m) return;
    // A negative term is shown as 0, so -1 reads "Otevřené období: 0".
    lblTerm->setText(QStringLiteral("Otevřené období: %1").arg(m->ViewedTerm() < 0 ? 0 : m->ViewedTerm()));
    SetEditable(m->CanModify());
}
