#pragma once
// "Odvod spotřební daně": the conditions of a levy computation (period, record-only
// movements, supply) and the flight types counted outside aerial work; OK computes and keeps
// the period and the totals in the machine settings.
#include "core/Dialog_f.h"
#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;
class TDBGrid;
class TDM_StockConTax;
class TDM_StockConTaxCalc;
class TEditDate;

class TStockConTaxInit : public TAk_dialog {
    Q_OBJECT
public:
    TStockConTaxInit(QWidget* parent, TDM_StockConTax* module);
    ~TStockConTaxInit() override;

    TEditDate *edtStartDate, *edtEndDate;
    QCheckBox* chkEvidence;   // "Zahrnout i evidenční pohyby"
    QCheckBox* chkSupply;     // the supply condition is in force
    QLineEdit* edtSupply;
    QPushButton *btnSupply, *btnInsert, *btnEdit, *btnDelete;
    TDBGrid* grdFlightTypes;
    TDM_StockConTaxCalc* Calc;

    void LoadSettings();
    void SaveSettings();
    void Compute();
    // The flight-type chooser; replaceable for tests. Returns false when nothing was chosen.
    static std::function<bool(QWidget* parent, QString& code)> ChooseFlightType;
    static std::function<bool(QWidget* parent, QString& name)> ChooseSupply;
    // Shown when flights lack consumption; replaceable for tests.
    int InvalidFlights = 0;

    void FlightTypeInsert();
    void FlightTypeEdit();
    void FlightTypeDelete();

protected:
    void showEvent(QShowEvent* e) override;
    void DoValidate() override;
    void DoCommit() override;

private:
    void PutFlightType(bool insert);
    TDM_StockConTax* Module;
};
