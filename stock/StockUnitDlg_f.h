#pragma once
// Record dialogs of the stock units, the opening supply of a register place and the unit
// chooser "Nabídka skladových jednotek".
#include "framework/DataDialog_f.h"
#include "stock/StockUnit_DM.h"

class QGridLayout;
class QGroupBox;
class QRadioButton;
class TBtnEditLookUp;
class TDBCheckBox;
class TDM_NabKont;
class TDBGrid;
class TDBText;
class tButtonDBEdit;
class tButtonEdit;

class TStockUnitDlg : public TDataDlg {
    Q_OBJECT
public:
    explicit TStockUnitDlg(QWidget* owner = nullptr);

    TDBEdit *dedtNazev, *dedtDenZvdn, *dedtDenUknc;
    TDBCheckBox* chkHlavni;
    QLabel* lblChildren;
    TDBGrid* grdChildren;
    QGroupBox* rgSupply;
    QRadioButton *rbTotal, *rbCurrent, *rbPrevious;
    TDBGrid* grdSupply;
    QWidget* pnlSupplyButtons; // descendants put their buttons here

    void SetDataModule(TDM_Main* module) override;
    void SetKeyEnabled(bool enabled) override;
    TDM_StockUnit* Units() const;
    // The supply view of the radio group: "C", "B" or "P".
    QString SupplyKind() const;
    void SetSupplyKind(const QString& kind);
    void done(int r) override;

protected:
    void showEvent(QShowEvent* e) override;
    virtual void SupplyKindChanged();
    // Adds a labelled row to the form part (above the grids).
    void AddRow(const QString& label, QWidget* control);
    QGridLayout* Form() const;
    void TabChain(const QList<QWidget*>& widgets);
    int NextFormRow = 1;
};

class TStockDlg : public TStockUnitDlg {
    Q_OBJECT
public:
    explicit TStockDlg(QWidget* owner = nullptr);
};

// A place (or a register place): its parent unit, chosen by name or through the chooser.
class TStockPlaceDlg : public TStockUnitDlg {
    Q_OBJECT
public:
    explicit TStockPlaceDlg(QWidget* owner = nullptr);
    TStockHierarchy* Hierarchy;
    QLabel* lblParent;
    TBtnEditLookUp* edtParent;

    void SetDataModule(TDM_Main* module) override;
    void ValidateRecord() override;
    TDM_StockPlace* Places() const;
    // The typed parent name made the parent; "Pole %s nemá korektní hodnotu" when no unit
    // of the allowed ones has it (an empty name: with required, "Pole %s musí mít hodnotu").
    void ValidateParent(bool required);
    void btnParentClick();

protected:
    void showEvent(QShowEvent* e) override;
    // Points a lookup edit at the units of the filter.
    void PrepareLookUp(TBtnEditLookUp& edit, const QString& filter);
    // Locates the typed name among the allowed units; false when not found.
    static bool FindUnit(TBtnEditLookUp& edit, TStockUnitRef& unit);
    // The chooser over the units of the filter; true with the chosen unit.
    bool ChooseUnit(const QString& filter, TStockUnitRef& unit);
    // The check run when the edit is left; a refusal is shown once.
    void OnLeave(tButtonEdit* edit, std::function<void()> check);
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    QHash<QObject*, std::function<void()>> LeaveChecks;
    bool InExitCheck = false;
};

class TStockRegisterDlg : public TStockPlaceDlg {
    Q_OBJECT
public:
    explicit TStockRegisterDlg(QWidget* owner = nullptr);
    QLabel* lblStock;
    TBtnEditLookUp* edtStock;
    QGroupBox* grpDefaults;
    tButtonDBEdit *dedtKontoKredit, *dedtKontoDebet, *dedtKontoSpotr;
    TDBText *lblKontoKredit, *lblKontoDebet, *lblKontoSpotr;
    QPushButton *btnSupplyInsert, *btnSupplyEdit, *btnSupplyDelete;

    void SetDataModule(TDM_Main* module) override;
    void SetOKEnabled(bool enabled) override;
    void ValidateRecord() override;
    TDM_StockRegister* Registers() const;
    // The typed stock made the chosen stock; the place edit follows it.
    void ValidateStock();
    void btnStockClick();
    void ChooseAccount(tButtonDBEdit& edit);
    void btnSupplyInsertClick();
    void btnSupplyEditClick();
    void btnSupplyDeleteClick();
    // Whether the register place was created in the current period.
    bool IsCurrentPeriodUnit() const;
    QDialog* SupplyDialog = nullptr; // while shown

protected:
    void showEvent(QShowEvent* e) override;
    void DoCommit() override;
    void SupplyKindChanged() override;

private:
    void UpdateSupplyButtons();
    void SetStock(const TStockUnitRef& stock);
    void RunSupplyDialog();
    bool OKEnabled = true;
};

// "Zásoba na skladě": one opening supply row of a register place.
class TStockSupplyBalance : public TAk_dialog {
    Q_OBJECT
public:
    TStockSupplyBalance(QWidget* owner, TDM_StockRegister* module, bool editable);
    tButtonEdit* edtSupply;
    TDBEdit *dedtStavSeSPD, *dedtStavBezSPD;
    TDBCheckBox *chkHlavni, *chkEvidencni;
    void btnSupplyClick();
    // Takes the supply (its number and creation period) into the row.
    void SetSupply(int id, int created);

protected:
    void DoValidate() override;
    void DoCommit() override;
    void DoCancel() override;

private:
    void UpdateState();
    TDM_StockRegister* Module;
    bool Editable;
};

// "Nabídka skladových jednotek": the units of an engine filter.
class TSprStockUnit : public TAk_dialog {
    Q_OBJECT
public:
    TSprStockUnit(QWidget* owner, engine::Engine* engine, const QString& database, const QString& filter);
    TTable* T_Units;
    TDBGrid* grdUnits;
    TStockUnitRef Selected() const;
    bool Locate(const TStockUnitRef& unit);
};

// The unit chooser over the units of the filter, as a task of agenda 13; true with the unit.
bool ChooseStockUnit(QWidget* parent, engine::Engine* engine, const QString& database, const QString& filter,
                     TStockUnitRef& unit);
// The account chooser "Nabídka kont" over the account module; the chosen index, or empty.
QString ChooseStockAccount(QWidget* parent, TDM_NabKont* accounts);
// Chooses a supply in the supply list over a module of its own; true with the supply.
bool ChooseStockSupply(QWidget* parent, engine::Engine* engine, int& id, int& created);
