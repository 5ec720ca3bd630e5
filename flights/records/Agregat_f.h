#pragma once
// "Vložení/Oprava agregátu": one component, service or document of the aircraft with its
// date, starts and hours limits and their reserves.
#include "core/Dialog_f.h"

class QComboBox;
class TDBCheckBox;
class TDBEdit;
class TDBLookupComboBox;
class TDBMemo;
class TDM_Ltd;

class TAgregat : public TAk_dialog {
    Q_OBJECT
public:
    TAgregat(QWidget* owner, TDM_Ltd* module);
    TDBEdit *dedtNazev, *dedtDatum, *dedtDnuPredem, *dedtPStartu, *dedtStartuPredem, *dedtPHodin, *dedtHodinPredem,
        *dedtDatZadani, *dedtDatProvedeni;
    TDBLookupComboBox* cmbZarazeni;
    QComboBox *cmbPocStartu, *cmbPocHodin; // the counters with an initial starts / hours value
    TDBCheckBox *chkProvedeno, *chkTisknout;
    TDBMemo* memPoznamka;

protected:
    void DoCommit() override;
    void DoCancel() override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    TDM_Ltd* Module;
    void FillCounters(QComboBox* combo, bool starts);
    void ClearLimit(bool starts);
};
