/*
 * Shows the interest rows and adds a button that has the data module compute them anew; computing
 * and printing run through RunShowingErrors.
 */
#include "accounts/activity/InterestsView_f.h"
#include "accounts/activity/Interests_DM.h"
#include <QAction>
#include <QFrame>
#include <QPushButton>
#include <QVBoxLayout>

TInterestsView::TInterestsView(QWidget* parent) : TDataView(parent)
{
    btnCompute = new QPushButton(QString::fromUtf8("Výpočet"), pnlMenu);
    btnCompute->setObjectName(QStringLiteral("btnCompute"));
    btnCompute->setAutoDefault(false);
    btnCompute->setMinimumWidth(96);
    MenuLayout->insertWidget(0, btnCompute);
    btnSelect->setEnabled(false);
    pmnuPrintItem->setVisible(false);
    connect(btnCompute, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { btnComputeClick(); }); });
    connect(mnuPrintList, &QAction::triggered, this, [this] { RunShowingErrors([this] { PrintDefault(true); }); });
}

// Just the compute button depends on this; printing stays available.
void TInterestsView::SetEditable(bool editable) { btnCompute->setEnabled(editable); }

void TInterestsView::btnComputeClick()
{
    // Without a module of this type the cast gives null and the click does nothing.
    if (auto* m = qobject_cast<TDM_Interests*>(DataModule())) m->Run(this);
}
