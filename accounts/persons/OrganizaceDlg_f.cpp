/*
 * Adds the company number to the account dialog, bound to the organisation row and not to the
 * account. The module's functions that hand out its dialog and filter classes are here too.
 */
#include "accounts/persons/OrganizaceDlg_f.h"
#include "accounts/persons/Organizace_DM.h"
#include "accounts/accounts/KontoFlt_f.h"
#include "platform/ui/DBControls.h"
#include <QFormLayout>
#include <QScrollArea>

TOrganizaceDlg::TOrganizaceDlg(QWidget* owner) : TKontoDlg(owner)
{
    dedtICO = new TDBEdit(ScrollBox->widget());
    dedtICO->setObjectName(QStringLiteral("dedtICO"));
    dedtICO->SetDataField(QStringLiteral("ICO"));
    ScrollLayout->addRow(QStringLiteral("IČO"), dedtICO);
}

void TOrganizaceDlg::SetDataModule(TDM_Main* module)
{
    TKontoDlg::SetDataModule(module);
    auto* m = qobject_cast<TDM_Organizace*>(module);
    // A module of another class, or none, detaches the edit.
    dedtICO->SetDataSource(m ? m->DS_Organizace : nullptr);
}

TDataDlgClass TDM_Organizace::GetDataDlgClass()
{
    return [](QWidget* owner) -> TDataDlg* { return new TOrganizaceDlg(owner); };
}

TFilterClass TDM_Organizace::GetFilterClass()
{
    // The function captures the module, which therefore has to outlive it.
    return [this](QWidget* owner, TSearchConditions* conditions) -> QDialog* {
        return new TKontoFlt(owner, conditions, this, *T_Master);
    };
}
