#pragma once
// Record dialogs of the stock documents: receipt, issue and transfer.
#include "framework/DataDialog_f.h"
#include "stock/StockUnit_DM.h"

class QGridLayout;
class QGroupBox;
class QRadioButton;
class QToolButton;
class TBtnEditLookUp;
class TDBCheckBox;
class TDBMemo;
class TDBText;
class TDM_StockChange;
class tButtonDBEdit;

// The chained edits "Sklad" -> "Skladové místo" -> "Evidenční místo" of one register place:
// each lower edit offers the units under the chosen parent and is enabled once it is found;
// changing a parent clears the levels below.
class TStockUnitPicker : public QObject {
    Q_OBJECT
public:
    TStockUnitPicker(QWidget* owner, QGridLayout* into, int row);
    TBtnEditLookUp* Edits[3];
    QLabel* Labels[3];
    TStockUnitRef Chosen[3]; // stock, place, register place
    engine::Engine* Engine = nullptr;
    QString Database = QStringLiteral("data");
    std::function<void(const TStockUnitRef&)> OnRegisterChosen;

    // Shows the register place with its parents (none: all empty).
    void Show(const TStockUnitRef& registerPlace);
    // Checks the typed name of a level; "Pole %s nemá korektní hodnotu" when it is none of the
    // allowed units; with required an empty name gives "Pole %s musí mít hodnotu".
    void Validate(int level, bool required);
    void ValidateAll();
    void ButtonClick(int level);
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void Prepare(int level);
    void Take(int level, const TStockUnitRef& unit);
    QString FilterOf(int level) const;
    QWidget* Owner;
    bool Checking = false;
};

class TStockChangeDlg : public TDataDlg {
    Q_OBJECT
public:
    explicit TStockChangeDlg(QWidget* owner = nullptr);
    QLabel* lblTyp;
    TDBEdit* dedtDatum;
    QToolButton* btnDatum;
    TStockUnitPicker* Place;
    TBtnEditLookUp* edtSupply;
    TDBEdit* dedtMnozstvi;
    TDBText* lblJednotka;
    TDBMemo* dmemPoznamka;
    QGroupBox* rgZasSPD;
    QRadioButton *rbZasBez, *rbZasSe;

    void SetDataModule(TDM_Main* module) override;
    void ValidateRecord() override;
    TDM_StockChange* Changes() const;
    // The typed or chosen supply into the document, then the supply step.
    void ValidateSupply();
    void btnSupplyClick();
    void btnDatumClick();
    void SetLevyGroupsEnabled(bool on);

protected:
    void showEvent(QShowEvent* e) override;
    void DoCommit() override;
    virtual void RegisterChosen();
    virtual void SupplyStep(bool changed);
    void RefreshShown();
    QGridLayout* Form() const;
    bool eventFilter(QObject* o, QEvent* e) override;
    int NextRow = 0;
    bool Checking = false; // a check of a left edit is showing its refusal
    QGroupBox* LevyGroup(const QString& title, const char* field, QRadioButton*& without, QRadioButton*& with);

private:
    QString SupplyKeyText() const;
};

class TStockIngoingDlg : public TStockChangeDlg {
    Q_OBJECT
public:
    explicit TStockIngoingDlg(QWidget* owner = nullptr);
    TDBCheckBox* chkEvidencni;
};

class TStockOutgoingDlg : public TStockChangeDlg {
    Q_OBJECT
public:
    explicit TStockOutgoingDlg(QWidget* owner = nullptr);
    tButtonDBEdit* dedtCenaOzn;
    TDBText* lblCenaNazev;
    TDBEdit *dedtCenaJedn, *dedtCena, *dedtCenaBezDPH, *dedtDPH;
    tButtonDBEdit *dedtKontoSpotr, *dedtKontoKredit, *dedtKontoDebet;
    TDBCheckBox *chkProdej, *chkEvidencni, *chkMimoFakt;
    TDBEdit* dedtProdejDokl;
    QGroupBox* rgProdejSPD;
    QRadioButton *rbProdejBez, *rbProdejSe;

    void SetDataModule(TDM_Main* module) override;
    void ValidateRecord() override;
    void btnCenaOznClick();
    void ChooseAccount(tButtonDBEdit& edit);
    // A typed account must exist: "Pole %s nemá korektní hodnotu" with the label.
    void ValidateAccount(tButtonDBEdit& edit, const QString& caption);
    // The price-type step: VAT rate and unit price from the type, then the price.
    void PriceTypeStep(bool typeChanged);

protected:
    void showEvent(QShowEvent* e) override;
    void RegisterChosen() override;
    void SupplyStep(bool changed) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void UpdateSale();
    QHash<QObject*, std::function<void()>> LeaveChecks;
};

class TStockTransferDlg : public TStockChangeDlg {
    Q_OBJECT
public:
    explicit TStockTransferDlg(QWidget* owner = nullptr);
    QGroupBox* grpTarget;
    TStockUnitPicker* Target;
    void SetDataModule(TDM_Main* module) override;
    void ValidateRecord() override;

protected:
    void showEvent(QShowEvent* e) override;
};
