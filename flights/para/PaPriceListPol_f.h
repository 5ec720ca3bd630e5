#pragma once
// The item dialog "Položka ceníku": the height and the price of a jump from it.
#include "core/Dialog_f.h"

class TDBEdit;
class TDM_PaPriceList;

class TPaPriceListPol : public TAk_dialog {
    Q_OBJECT
public:
    TPaPriceListPol(QWidget* owner, TDM_PaPriceList* module);
    TDBEdit *dedtVyska, *dedtCena;

protected:
    void showEvent(QShowEvent* e) override;
    void DoCommit() override;
    void DoCancel() override;

private:
    TDM_PaPriceList* Module;
};
