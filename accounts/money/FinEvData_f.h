#pragma once
// The record dialog of an internal movement: the document with its payers and payees.
#include "accounts/money/DataFin_f.h"

class TFinEvData : public TDataFin {
    Q_OBJECT
public:
    explicit TFinEvData(QWidget* owner = nullptr);

    QLabel* lblPayees;
    TDBGrid* dgrdPayees;
    QPushButton *btnInsertPayees, *btnEditPayees, *btnDeletePayees;
    TPayments* Payees = nullptr;

    void SetDataModule(TDM_Main* module) override;

    void btnInsertPayeesClick() { RunShares(Payees, true); }
    void btnEditPayeesClick() { RunShares(Payees, false); }
    void btnDeletePayeesClick() { DeleteShare(Payees); }
};
