#pragma once
// "Vložení letu kluzáku" / "Vložení letu letounu": the one entry dialog of a glider or
// motor flight. Its rules are TActivityCtl's; the widgets forward their events there.
#include "flights/books/ActivityCtl.h"
#include "framework/DataDialog_f.h"
#include "framework/ModuleHooks.h"
#include <functional>
#include <memory>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QPushButton;
class TAeroRelationFrame;
class TDBCheckBox;
class TDBEdit;
class TDBLookupComboBox;
class TDBMemo;
class TDBText;
class TDrawDBGrid;
class TFieldDataLink;
class tButtonDBEdit;

// Radio buttons bound to a field by the value each one stands for (not by position).
class TValueRadioGroup : public QWidget {
    Q_OBJECT
public:
    TValueRadioGroup(QWidget* parent, const QString& caption);
    ~TValueRadioGroup() override;
    void AddItem(const QString& text, const QVariant& value);
    void RemoveItem(const QVariant& value);
    bool HasItem(const QVariant& value) const;
    void SetDataSource(TDataSource* src);
    void SetDataField(const QString& name);
    QVariant Value() const;
    std::function<void(const QVariant& value)> OnClick;
    QGroupBox* Box;
private:
    void ShowValue();
    QList<std::pair<QRadioButton*, QVariant>> Items;
    std::unique_ptr<TFieldDataLink> Link;
    bool Showing = false;
};

class TActivityDlg : public TDataDlg {
    Q_OBJECT
public:
    explicit TActivityDlg(QWidget* owner = nullptr);
    ~TActivityDlg() override;

    void SetDataModule(TDM_Main* module) override;
    void ValidateRecord() override;
    TActivityCtl* Controller() const { return Ctl.get(); }
    // No link buttons (a dialog opened from a link button).
    void SetNested(bool nested);

    tButtonDBEdit *bdedtDatum, *bdedtImatrikulace, *bdedt1Clen, *bdedt2Clen, *bdedtUkol, *bdedtTypLetu, *bdedtTypLetu2,
        *bdedtTypLetu3, *bdedtTypLetu4, *bdedtSazba, *bdedtIndxZaInstr, *dedtNavijak, *bdedtKonto;
    QLabel* lblTyp;
    TDBText *dtxtClen1Ozn, *dtxtSazNazev, *dtxtNavijakOzn, *dtxtKontoOzn, *dtxtVytvoreno;
    TDBEdit *dedtClen2Ozn, *dedtCasStartu, *dedtCasPrist, *dedtCasLetu, *dedtPocStartu, *dedtMotohodin, *dedtMistVzletu,
        *dedtMistPrist, *dedtTrat, *dedtPocetKM, *dedtAkrobDoba, *dedtNocniDoba, *dedtPristrojeDoba, *dedtIFRDoba,
        *dedtSazLetH, *dedtSazStart, *dedtSazMotH, *dedtSazNavijak, *dedtSazInstrHod, *dedtSazInstrStart, *dedtCena,
        *dedtDPH, *dedtCenaBezDPH, *dedtCisFakt, *dedtPronHod, *dedtPronStart, *dedtPronCena, *dedtExtCisDokl;
    TValueRadioGroup *drgPilotFunction, *drgZpVzlt;
    TDBCheckBox *dchbVicepilotni, *dchbAkrobLet, *dchbNocniLet, *dchbPristroje, *dchbIFR, *dchbFakturace, *dchbVDanDokl,
        *dchbTisk, *dchbEvidencni, *dchbPronajem, *dchbPronDPHSport;
    QCheckBox* chSummaryFlight;
    TDBMemo* dmemPoznamka;
    TDrawDBGrid* dgrUhrady;
    QPushButton *btnInsertPmt, *btnEditPmt, *btnDeletePmt;
    QLineEdit* edtCisDoklVlek;
    QLineEdit* edtCisDoklVysadek;
    QPushButton *btnVlek, *btnVysadek;
    TDBText* dtxtPronajim;
    TDBText* dtxtPronDruh;
    TDBLookupComboBox* dlucmbPronSaz;
    TAeroRelationFrame* frmRelation;
    QGroupBox *grpRental, *grpRate;

    void btnInsertPmtClick();
    void btnEditPmtClick();
    void btnDeletePmtClick();
    // Opens the linked flight of the other book in a dialog of its own.
    void btnVlekClick();
    void btnVysadekClick();
    // Enabled and editable states after every rule.
    void UpdateStates();

protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    // Runs a rule of an edit that was left; a refused value keeps the focus there.
    void Leave(QWidget* edit, const std::function<void()>& rule);
    void SetCaption();
    void OnLeave(QWidget* edit, std::function<void()> rule);
    void OnEnter(QWidget* edit, std::function<void()> rule);
    void FocusField(const QString& field);
    void ChooseAccount(tButtonDBEdit* edit, int kind);
    template <class T> void ChooseCode(tButtonDBEdit* edit, const char* column);
    void PaymentDialog(bool edit);
    void ShowLinks();
    std::unique_ptr<TActivityCtl> Ctl;
    TDM_Kniha* Book = nullptr;
    QHash<QObject*, std::function<void()>> LeaveRules, EnterRules;
    bool Nested = false;
    bool InLeave = false;   // a field's leave rule (or its commit) runs
};

// The dialog class the flight books name.
TDataDlgClass FlightDialogClass();
