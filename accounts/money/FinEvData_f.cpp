/*
 * Extends the money document dialog with a second grid of account rows, whose buttons run the
 * inherited share actions on Payees. The constructor builds the controls only; tables and data
 * sources come through SetDataModule.
 */
#include "accounts/money/FinEvData_f.h"
#include "accounts/money/FinEv_DM.h"
#include "accounts/accounts/Konta_DM.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include <QPushButton>

TFinEvData::TFinEvData(QWidget* owner) : TDataFin(owner)
{
    dchkEvidencni->setText(QStringLiteral("Evidenční pohyb mimo DPH"));
    dgrdPayees = AddShareGrid(QStringLiteral("Příjemci"), lblPayees, btnInsertPayees, btnEditPayees, btnDeletePayees,
                              QStringLiteral("Payees"));
    connect(btnInsertPayees, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { btnInsertPayeesClick(); }); });
    connect(btnEditPayees, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { btnEditPayeesClick(); }); });
    connect(btnDeletePayees, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { btnDeletePayeesClick(); }); });
    resize(580, 600);
}

// A module that is not a TDM_FinEv, or null, sets the tables, both grids' sources and the account
// module to null.
void TFinEvData::SetDataModule(TDM_Main* module)
{
    TDataFin::SetDataModule(module);
    auto* m = qobject_cast<TDM_FinEv*>(module);
    Payers = m ? m->T_Platci : nullptr;
    Payees = m ? m->T_Prijemci : nullptr;
    dgrdPayers->SetDataSource(m ? m->DS_Platci : nullptr);
    dgrdPayees->SetDataSource(m ? m->DS_Prijemci : nullptr);
    AccountModule = m ? m->AccountModule() : nullptr;
}

// Defined beside the dialog, so that FinEv_DM.cpp need not include it.
TDataDlgClass TDM_FinEv::GetDataDlgClass()
{
    return [](QWidget* owner) -> TDataDlg* { return new TFinEvData(owner); };
}
