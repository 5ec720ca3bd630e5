#pragma once
// Agenda 16: the list of the VAT document from flights and its computation dialog.
#include "core/Dialog_f.h"
#include "framework/DataView_f.h"
#include <functional>

class QComboBox;
class QPushButton;
class TDM_FlightVAT;
class TEditDate;

// "Daňový doklad z nalétaných hodin": the period and the rate type of internal costs.
class TFlightVATInit : public TAk_dialog {
    Q_OBJECT
public:
    explicit TFlightVATInit(QWidget* parent = nullptr);
    TEditDate *edtStart, *edtEnd;
    QComboBox* cmbCharge;
    QPushButton *btnCompute, *btnRates;
    void SetModule(TDM_FlightVAT* module);
    // "Výpočet": the module computes, warns about aircraft without the rate, the list is
    // read again and the settings are written back.
    void Compute();

private:
    void FillRateTypes();
    TDM_FlightVAT* Module = nullptr;
};

class TVATFlightView : public TDataView {
    Q_OBJECT
public:
    explicit TVATFlightView(QWidget* parent = nullptr);
    TFlightVATInit* Init;
    void SetDataModule(TDM_Read* module) override;
    void SetEditable(bool editable) override;
    void btnDetailClick() override;
    // Shows the dialog (tests answer it here).
    static std::function<int(TFlightVATInit&)> ShowInit;
};
