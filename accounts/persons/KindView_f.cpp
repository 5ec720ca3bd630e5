/*
 * Extends the account window with a button that takes over an existing account through the
 * window's TDM_Kont module. The organisation window also hides the membership column and asks for
 * the key of a copied record.
 */
#include "accounts/persons/KindView_f.h"
#include "accounts/accounts/Konta_DM.h"
#include "framework/u_TFilterQuery.h"
#include <QFrame>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

TKindAccountView::TKindAccountView(QWidget* parent) : TKontoView(parent)
{
    btnTakeOver = new QPushButton(QStringLiteral("Převzít"), pnlMenu);
    btnTakeOver->setObjectName(QStringLiteral("btnTakeOver"));
    btnTakeOver->setAutoDefault(false);
    btnTakeOver->setMinimumWidth(96);
    MenuLayout->insertWidget(MenuLayout->indexOf(btnDelete) + 1, btnTakeOver);
    connect(btnTakeOver, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { btnTakeOverClick(); }); });
}

void TKindAccountView::SetEditable(bool editable)
{
    TKontoView::SetEditable(editable);
    btnTakeOver->setEnabled(editable);
}

void TKindAccountView::btnTakeOverClick()
{
    auto* m = qobject_cast<TDM_Kont*>(MainModule());
    if (!m) return;
    // The destructor rereads the list also when the takeover throws. It swallows its own errors
    // because an exception leaving a destructor would end the program.
    struct R { TDM_Read* m; ~R() { try { m->RefreshRead(); } catch (...) {} } } reread{m};
    m->AssignExistingAccount();
}

TOrganizaceView::TOrganizaceView(QWidget* parent) : TKindAccountView(parent) {}

void TOrganizaceView::SetDataModule(TDM_Read* module)
{
    // A module whose list has no such field is accepted as it is.
    if (TField* f = module->Q_Read->FindField(QStringLiteral("Clen"))) f->Visible = false;
    TKindAccountView::SetDataModule(module);
    if (TDM_Main* m = MainModule()) m->OnCopyKey = [this](QString& key) { AskKeyValue(key); };
}
