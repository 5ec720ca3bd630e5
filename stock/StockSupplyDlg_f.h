/*
 * Declares the dialog that edits one supply together with its price grid, and the smaller dialog
 * that edits one price row. The price dialog gets its TDM_StockSupply through the constructor,
 * while the supply dialog receives a TDM_Main through SetDataModule and offers Supplies() for the
 * supply-specific members.
 */
#pragma once
// The supply dialog with its price grid, and the dialog of one price.
#include "framework/DataDialog_f.h"

class TDBCheckBox;
class TDBGrid;
class TDBText;
class TDM_StockSupply;
class tButtonEdit;

class TStockSupplyDlg : public TDataDlg {
    Q_OBJECT
public:
    explicit TStockSupplyDlg(QWidget* owner = nullptr);
    TDBEdit *dedtNazev, *dedtJednotka, *dedtDenZvdn, *dedtDenUknc, *dedtSazba;
    TDBCheckBox* chkSPDOddel;
    tButtonEdit* edtTyp;
    TDBGrid* grdPrices;
    QPushButton *btnPriceInsert, *btnPriceEdit, *btnPriceDelete;
    // Null until a price dialog is on screen, so test it before use.
    QDialog* PriceDialog = nullptr; // while shown

    void SetDataModule(TDM_Main* module) override;
    void SetKeyEnabled(bool enabled) override;
    void SetOKEnabled(bool enabled) override;
    TDM_StockSupply* Supplies() const;
    void btnTypClick();
    // Takes the supply type into the supply.
    void SetSupplyType(int id, int created);
    void btnPriceInsertClick();
    void btnPriceEditClick();
    void btnPriceDeleteClick();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void RunPriceDialog();
    void UpdateRate();
};

// "Vložení/Oprava ceny zásoby".
class TStockSupplyPrice : public TAk_dialog {
    Q_OBJECT
public:
    TStockSupplyPrice(QWidget* owner, TDM_StockSupply* module);
    tButtonEdit* edtTyp;
    TDBText* lblNazev;
    TDBEdit* dedtCenaJed;
    TDBCheckBox* chkHlavni;
    void btnTypClick();
    // Price type codes are one character long: Oznaceni in SkTypyCen, CenaOzn in SkZasCena.
    void SetPriceType(const QString& code);

protected:
    void DoValidate() override;
    void DoCommit() override;
    void DoCancel() override;

private:
    TDM_StockSupply* Module;
};
