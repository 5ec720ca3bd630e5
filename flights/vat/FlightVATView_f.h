#pragma once
// Agenda 16: the list of the VAT document from flights and its computation dialog.
#include "core/Dialog_f.h"
#include "framework/DataView_f.h"
#include <functional>

class QPushButton;
class TBtnEditLookUp;
class TDM_FlightVAT;
class TEditDate;

// "Daňový doklad z nalétaných hodin": the period and the rate type of internal costs.
class TFlightVATInit : public TAk_dialog {
    Q_OBJECT
public:
    explicit TFlightVATInit(QWidget* parent = nullptr);
    TEditDate *edtStart, *edtEnd;
    TBtnEditLookUp* edtCharge; // a rate type code; its button opens "Správa letových sazeb"
    QPushButton* btnCompute;
    void SetModule(TDM_FlightVAT* module);
    // "Výpočet": the module computes, warns about aircraft without the rate, the list is
    // read again and the settings are written back.
    void Compute();

private:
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
