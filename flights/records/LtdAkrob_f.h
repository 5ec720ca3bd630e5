#pragma once
// "Vložení/oprava koeficientu akrobacie": one dated aerobatic coefficient of the engine or
// the propeller in the aircraft dialog.
#include "core/Dialog_f.h"

class QCheckBox;
class QLabel;
class TDBEdit;
class TDM_Ltd;
class TTableCopy;

class TLtdAkrob : public TAk_dialog {
    Q_OBJECT
public:
    // part 2 the engine's coefficients, 3 the propeller's
    TLtdAkrob(QWidget* owner, TDM_Ltd* module, int part);
    TDBEdit *dedtStartDat, *dedtEndDat, *dedtKoef;
    QLabel *lblStartDat, *lblEndDat, *lblKoef;
    QCheckBox* chkMetdNavys;

protected:
    void DoValidate() override;
    void DoCommit() override;
    void DoCancel() override;

private:
    TTableCopy* Table;
};
