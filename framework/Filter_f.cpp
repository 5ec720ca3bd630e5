/*
 * Shows a condition set in panels under an on/off switch and stores it back on OK. The set must be
 * given through fSetSearchConditions before the dialog is shown, because each showing reads the
 * panels from it.
 */
#include "framework/Filter_f.h"
#include "framework/QueryPanels.h"
#include "framework/search/SearchConditions.h"

#include "platform/ui/Guard.h"

#include <QCheckBox>
#include <QScrollBar>
#include <QVBoxLayout>

TFilter::TFilter(QWidget* parent) : TAk_dialog(parent)
{
    setWindowTitle(QStringLiteral("Filtr"));
    auto* lay = new QVBoxLayout(ClientArea());
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    FilterCommandPanel = new TFilterCommandPanel(ClientArea());
    FilterCommandPanel->setObjectName(QStringLiteral("FilterCommandPanel"));
    objMainPanel = new TPanelsMother(ClientArea());
    objMainPanel->setObjectName(QStringLiteral("objMainPanel"));
    lay->addWidget(FilterCommandPanel);
    lay->addWidget(objMainPanel, 1);
    FilterCommandPanel->OnActiveClick = [this](TFilterCommandPanel&) { FilterCommandPanelActiveClick(); };
    resize(660, 380);
}

void TFilter::fSetSearchConditions(TSearchConditions* sc) { objMainPanel->SearchConditions = sc; }

void TFilter::FormShow()
{
    objMainPanel->ReadConditions();
    // Setting the switch may call the click handler, which would write to the panels while they
    // are being loaded. Muted holds it off, and the call at the end then applies the state once.
    Muted = true;
    FilterCommandPanel->SetActive(objMainPanel->FilterActive());
    Muted = false;
    objMainPanel->verticalScrollBar()->setValue(0);
    FilterCommandPanelActiveClick();
}

void TFilter::FilterCommandPanelActiveClick()
{
    if (!Muted)
        objMainPanel->SetFilterActive(FilterCommandPanel->GetActive());
}

void TFilter::showEvent(QShowEvent* e)
{
    TAk_dialog::showEvent(e);
    Guarded([this] { FormShow(); });
}

void TFilter::DoCommit()
{
    // Cleared first, so that an exception while storing does not leave the result of an earlier
    // OK.
    Stored = false;
    Stored = objMainPanel->StoreConditions();
}
