/*
 * Extends the money document dialog with the direction combo and the account grid of a TDM_VnejPoh
 * module. A direction chosen by the user goes to the module's TypeChange, which swaps the document
 * number; the combo can be changed only while the key can.
 */
#include "accounts/money/VnPohData_f.h"
#include "accounts/money/FinDoc_DM.h"
#include "accounts/accounts/Konta_DM.h"
#include "accounts/money/VnejPoh_DM.h"
#include "framework/DBEditControls.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include <QGridLayout>
#include <QLabel>

TVnPohData::TVnPohData(QWidget* owner) : TDataFin(owner)
{
    lblPayers->setText(QStringLiteral("Konta"));
    dcmbType = new TDBComboBox(ClientArea());
    dcmbType->setObjectName(QStringLiteral("dcmbType"));
    dcmbType->setEditable(false);
    // The order is fixed: index 0 is the text for false and index 1 for true, and dcmbTypeChange
    // takes index 1 as an expense.
    dcmbType->addItems({DirectionText(false), DirectionText(true)});
    dcmbType->SetDataSource(DS_Master);
    dcmbType->SetDataField(QStringLiteral("Vyber"));
    dcmbType->setMinimumWidth(110);
    auto* label = new QLabel(QStringLiteral("Typ"), ClientArea());
    label->setBuddy(dcmbType);
    Fields->addWidget(label, 2, 0);
    Fields->addWidget(dcmbType, 2, 1, Qt::AlignLeft);
    // Qt emits activated only for the user's choice, so loading a record into the combo does not
    // change its number.
    connect(dcmbType, qOverload<int>(&QComboBox::activated), this, [this] { RunShowingErrors([this] { dcmbTypeChange(); }); });
    setTabOrder(dedtKey, bdedtDatum->Edit());
    setTabOrder(bdedtDatum->Edit(), dcmbType);
    setTabOrder(dcmbType, dedtPopis);
}

void TVnPohData::SetDataModule(TDM_Main* module)
{
    TDataFin::SetDataModule(module);
    // With a module of another class the cast gives null, and the grid and account module are
    // cleared instead of keeping old ones.
    auto* m = qobject_cast<TDM_VnejPoh*>(module);
    Payers = m ? m->T_Payments : nullptr;
    dgrdPayers->SetDataSource(m ? m->DS_Payments : nullptr);
    AccountModule = m ? m->AccountModule() : nullptr;
}

void TVnPohData::SetKeyEnabled(bool enabled)
{
    TDataFin::SetKeyEnabled(enabled);
    // the direction belongs to the number: it is chosen with a new document only
    SetControlEditable(dcmbType, enabled);
}

void TVnPohData::dcmbTypeChange()
{
    if (auto* m = qobject_cast<TDM_VnejPoh*>(DataModule())) m->TypeChange(dcmbType->currentIndex() == 1);
}

QWidget* TVnPohData::FirstControl() const
{
    // A disabled combo cannot take the focus, so an existing document starts at the date.
    return dcmbType->isEnabled() ? static_cast<QWidget*>(dcmbType) : bdedtDatum->Edit();
}

TDataDlgClass TDM_VnejPoh::GetDataDlgClass()
{
    return [](QWidget* owner) -> TDataDlg* { return new TVnPohData(owner); };
}
