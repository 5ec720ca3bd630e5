#pragma once
// "Parametry předávacího protokolu letadla": the header of the protocol, its serial numbers
// and readings, the further dated limits and what goes with the aircraft; OK stores it,
// "Tisk" stores and prints it.
#include "core/Dialog_f.h"

class QPushButton;
class QTableWidget;
class QToolButton;
class TDBEdit;
class TDBGrid;
class TDBMemo;
class TDM_LtdProt;

class TLtdProtDlg : public TAk_dialog {
    Q_OBJECT
public:
    TLtdProtDlg(QWidget* owner, TDM_LtdProt* module);

    TDBEdit *dedtImatrikulace, *dedtPredavajici, *dedtPrejimajici, *dedtDatum, *dedtCas, *dedtMnozPaliva, *dedtPredal,
        *dedtPrevzal, *dedtTyp;
    TDBMemo* memTechStav;
    QToolButton* btnTyp;
    // rows: Drak (hours), Drak (starts), Motor, Vrtule, Motor - pravý, Vrtule - pravá; columns:
    // serial number, since production, since overhaul, remaining, name of the limit
    QTableWidget* grdReadings;
    TDBGrid *grdOmezeni, *grdDodano;
    QPushButton *btnOmezeniVlozit, *btnOmezeniOpravit, *btnOmezeniVyjmout;
    QPushButton *btnDodanoVlozit, *btnDodanoOpravit, *btnDodanoVyjmout, *btnDodano;
    QPushButton* btnTisk;

    // The right engine's and propeller's rows editable only for more than one engine.
    void UpdateRightWing();
    // The readings grid into the readings row (typed h:mm for hours); raises on a bad text.
    void StoreReadings();
    void btnTypClick();
    void EditLimit(bool insert);
    void EditChecklist(bool insert);
    void DeleteCurrent(bool limit);
    void btnTiskClick();

protected:
    void DoCommit() override;
    void DoCancel() override;

private:
    TDM_LtdProt* Module;
    void LoadReadings();
    void StoreEdits();
};
