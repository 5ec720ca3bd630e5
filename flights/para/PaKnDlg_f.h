#pragma once
// The drop dialog "Vložení/Oprava výsadku", the jumper dialog "Vložení/Oprava parašutisty",
// the parachute book's filter and its list window (agenda 8).
#include "framework/DataDialog_f.h"
#include "framework/Filter_f.h"
#include "framework/ModuleHooks.h"
#include "framework/RecordView_f.h"
#include <QHash>
#include <functional>

class QLabel;
class QLineEdit;
class TDBCheckBox;
class TDBEdit;
class TDBGrid;
class TDBMemo;
class TDBText;
class TDM_Kniha;
class TDM_PaKn;
class TFlightBasic;
class tButtonDBEdit;
class tButtonEdit;

// Focus-in and focus-out rules of a dialog's edits; an error of a leave rule is shown and
// the focus goes back to the edit.
class TParaRules : public QObject {
    Q_OBJECT
public:
    explicit TParaRules(TAk_dialog* dialog) : QObject(dialog), Dialog(dialog) {}
    void OnLeave(QWidget* edit, std::function<void()> rule);
    void Leave(QWidget* edit);
    std::function<void()> AfterRule;
    bool Enabled = true;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    TAk_dialog* Dialog;
    QHash<QObject*, std::function<void()>> Rules;
    bool InLeave = false; // a rule runs or a refused edit takes the focus back
};

class TPaKnPara : public TAk_dialog {
    Q_OBJECT
public:
    // mode: 0 insert, 1 edit, 2 copy
    TPaKnPara(QWidget* owner, TDM_PaKn* module, int mode);

    tButtonDBEdit *bdedtIndx, *bdedtCenik, *bdedtSazba, *bdedtIndxZaSesk;
    TDBText *dtxtIndxOzn, *dtxtSazNazev, *dtxtIndxZaSeskOzn;
    TDBEdit *dedtUkol, *dedtVyska, *dedtSazLetH, *dedtSazStart, *dedtSazMotH, *dedtPocMinut, *dedtSazbaDPH, *dedtCena,
        *dedtZaSesk, *dedtCisFakt;
    TDBCheckBox *dchbVDanDokl, *dchbFakturace;
    TDBMemo* dmemPoznamka;
    QLineEdit *edtPodilPilot, *edtHradiPilot, *edtPlatcePilot, *edtPodilPara, *edtHradiPara, *edtPlatcePara;
    QLabel *lblPlatcePilotOzn, *lblPlatceParaOzn;
    // The pilot payer entered at OK.
    QString PilotPayer;
    void ShowShares();

protected:
    void showEvent(QShowEvent* e) override;
    void DoValidate() override;
    void DoCommit() override;
    void DoCancel() override;

private:
    void ChooseAccountInto(QWidget* edit, int kind);
    void ChoosePriceList();
    void ChooseRate();
    QString AccountName(const QString& index) const;
    TDM_PaKn* Module;
    int Mode;
    TParaRules* Rules;
    bool PercentChanged = false, AmountChanged = false, HeightChanged = false, ListChanged = false;
};

class TPaKnDlg : public TDataDlg {
    Q_OBJECT
public:
    explicit TPaKnDlg(QWidget* owner = nullptr);
    ~TPaKnDlg() override;

    tButtonDBEdit *bdedtDatum, *bdedtImatrikulace;
    QLabel* lblTyp;
    QLineEdit* edtCisDoklMoKn;
    TDBEdit *dedtCasStartu, *dedtCasPrist, *dedtCasLetu, *dedtPocStartu, *dedtPocMHod;
    TDBMemo* dmemPoznamka;
    TDBGrid* grdPara;
    QPushButton *btnVlozit, *btnOpravit, *btnKopirovat, *btnVyjmout;
    // The pilot payer last entered in a jumper dialog (proposed for the next new jumper).
    QString PilotPayer;
    // The jumper dialog as it is shown (tests answer it).
    static inline std::function<int(TPaKnPara& dialog)> RunJumperDialog;

    void SetDataModule(TDM_Main* module) override;
    void btnVlozitClick();
    void btnOpravitClick();
    void btnKopirovatClick();
    void btnVyjmoutClick();

protected:
    void showEvent(QShowEvent* e) override;
    void DoCommit() override;

private:
    TDM_PaKn* Drop() const;
    int ShowJumper(int mode);
    void UpdateType();
    TParaRules* Rules;
};

class TPaknFlt : public TFilter {
    Q_OBJECT
public:
    TPaknFlt(QWidget* owner, TSearchConditions* conditions, TDM_PaKn* module);
};

class TPaKnView : public TRecordView {
    Q_OBJECT
public:
    explicit TPaKnView(QWidget* parent = nullptr);
    QPushButton* btnVyuctovani;
    void SetDataModule(TDM_Read* module) override;
    TDM_PaKn* Drop() const;
    // The billing of the listed drops (the selected ones when any are selected).
    void btnVyuctovaniClick();
    static inline std::function<void(TPaKnView& view)> OpenBilling;

protected:
    void FormShow() override;
};

TDataDlgClass DropDialogClass();
TFilterClass DropFilterClass(TDM_PaKn* module);
// The drop of a motor flight in the drop dialog, on a connection of its own (the flight
// dialog's drop button); a new drop is linked to the flight on OK.
void OpenDropFromFlight(TDM_Kniha& book, const TFlightBasic& flight);
