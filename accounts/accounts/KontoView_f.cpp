/*
 * Adds two buttons and a print action to the list window and runs each click through
 * RunShowingErrors on the module the window shows. Computing balances does not refresh the list
 * directly: the window listens to TBalanceNotice, and RefreshBalances re-reads the list whichever
 * window did the computing. TOthersView builds on this with another print caption, a hidden column
 * and its own answer to the module's OnCopyKey.
 */
#include "accounts/accounts/KontoView_f.h"
#include "core/Konstanty.h"
#include "core/Prompter.h"
#include "accounts/activity/Activity_f.h"
#include "accounts/accounts/Konta_DM.h"
#include "accounts/common/BalanceNotice.h"
#include "framework/ModuleHooks.h"
#include "framework/Main_DM.h"
#include "framework/u_TFilterQuery.h"
#include <QFrame>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

TKontoView::TKontoView(QWidget* parent) : TRecordView(parent)
{
    btnActFin = new QPushButton(QStringLiteral("Aktualizace financí"), pnlMenu);
    btnActFin->setObjectName(QStringLiteral("btnActFin"));
    btnActivity = new QPushButton(QStringLiteral("Aktivita"), pnlMenu);
    btnActivity->setObjectName(QStringLiteral("btnActivity"));
    for (QPushButton* b : {btnActFin, btnActivity}) {
        b->setAutoDefault(false);
        b->setMinimumWidth(96);
        // Each insert raises the count by one, so the same three items stay last and the buttons
        // keep their order: with 5 items the first goes to position 2, then with 6 the second goes
        // to 3.
        MenuLayout->insertWidget(MenuLayout->count() - 3, b);
    }
    mnuPrintActivity = pmnuPrint->addAction(QStringLiteral("aktivity kont"));
    mnuPrintActivity->setObjectName(QStringLiteral("mnuPrintActivity"));
    connect(btnActivity, &QPushButton::clicked, this, [this] {
        RunShowingErrors([this] { if (TDM_Read* m = DataModule()) ShowAccountActivity(*m, false); });
    });
    connect(mnuPrintActivity, &QAction::triggered, this, [this] {
        RunShowingErrors([this] { if (TDM_Read* m = DataModule()) ShowAccountActivity(*m, true); });
    });
    connect(btnActFin, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { btnActFinClick(); }); });
    connect(mnuPrintList, &QAction::triggered, this, [this] { RunShowingErrors([this] { PrintDefault(true); }); });
    connect(pmnuPrintItem, &QAction::triggered, this, [this] { RunShowingErrors([this] { PrintDefault(false); }); });
    // balances computed elsewhere (another account window, a dialog, a year operation)
    connect(&TBalanceNotice::Instance(), &TBalanceNotice::Changed, this, [this] { RefreshBalances(); });
}

void TKontoView::RefreshBalances()
{
    TDM_Read* module = DataModule();
    // A notice can arrive while no module is set or its list is closed; it must not open the list
    // then.
    if (!module || !module->Q_Read->Active()) return;
    try {
        module->RefreshRead();
    } catch (const std::exception&) {
        // the list keeps what it shows; its own refresh reports the fault
    }
}

void TKontoView::btnActFinClick()
{
    // The cast gives null for a module that is not a TDM_Kont, and the click then does nothing.
    auto* module = qobject_cast<TDM_Kont*>(MainModule());
    if (!module) return;
    // the open account lists re-read the new balances (TBalanceNotice)
    if (!module->ActualAccounts()) return;
    ShowInfo(module->HasDateLimit
                 ? QString::fromUtf8(SAccountStatesUpdatedTo).arg(module->DateLimit.toString(QStringLiteral("d.M.yyyy")))
                 : QString::fromUtf8(SAccountStatesUpdated));
}

TOthersView::TOthersView(QWidget* parent) : TKontoView(parent)
{
    pmnuPrintItem->setText(QStringLiteral("karty"));
}

void TOthersView::SetDataModule(TDM_Read* module)
{
    // Hidden before the base class takes the module over; a list without Clen is left as it is.
    if (TField* f = module->Q_Read->FindField(QStringLiteral("Clen"))) f->Visible = false;
    TKontoView::SetDataModule(module);
    if (TDM_Main* m = MainModule()) m->OnCopyKey = [this](QString& key) { AskKeyValue(key); };
}
