#include "accounts/persons/OrganizaceDlg_f.h"
#include "accounts/persons/Organizace_DM.h"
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
    dedtICO->SetDataSource(m ? m->DS_Organizace : nullptr);
}
