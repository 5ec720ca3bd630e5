#pragma once
// "Vložení/Oprava pracovní činnosti": one work record.
#include "framework/DataDialog_f.h"

class TDBMemo;
class TDBText;
class TDM_Jobs;
class tButtonDBEdit;

class TJobsDlg : public TDataDlg {
    Q_OBJECT
public:
    explicit TJobsDlg(QWidget* owner = nullptr);
    tButtonDBEdit *dedtDatum, *dedtKontoBrig, *dedtKontoDebet;
    TDBText *lblKontoBrigOzn, *lblKontoDebetOzn;
    TDBEdit *dedtPopis, *dedtPovinnostHod, *dedtCisObdobi, *dedtOdmenitHod, *dedtOdmenitBodZaHod, *dedtOdmenitBod;
    TDBMemo* dmemPoznamka;

    void ValidateRecord() override;
    void DateButtonClick();
    void AccountButtonClick(tButtonDBEdit& edit);
    // Leaving an account edit: an index without an account keeps the focus there.
    void AccountExit(tButtonDBEdit& edit);

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    TDM_Jobs* Jobs() const;
    QString CaptionOf(const tButtonDBEdit& edit) const;
    void StoreEdits();
};
