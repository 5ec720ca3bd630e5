#pragma once
// "Sazba letadla": one rate row of the aircraft in the aircraft dialog.
#include "core/Dialog_f.h"

class QCheckBox;
class TDBCheckBox;
class TDBEdit;
class TDM_Ltd;
class tButtonDBEdit;

class TSazby : public TAk_dialog {
    Q_OBJECT
public:
    TSazby(QWidget* owner, TDM_Ltd* module);
    tButtonDBEdit* edtTypSazby;
    TDBEdit *dedtNazevSazby, *dedtLetHod, *dedtZaStart, *dedtMotorHod, *dedtZaNavijak, *dedtKoef, *dedtPodPilPara,
        *dedtZaSesk, *dedtZaInstrHod, *dedtZaInstrStart;
    TDBCheckBox* chkInstrPriSolo;
    void btnTypSazbyClick();

protected:
    void DoCommit() override;
    void DoCancel() override;

private:
    TDM_Ltd* Module;
};
