#pragma once
// The list window of the fuel levy: "Výpočet" asks for the conditions and computes, the two
// source lists show what the last computation read, the print item gives "SPDOdvod".
#include "framework/DataView_f.h"

class TStockConTaxView : public TDataView {
    Q_OBJECT
public:
    explicit TStockConTaxView(QWidget* parent = nullptr);
    QPushButton *btnSrcChanges, *btnSrcFlights;
    void SetEditable(bool editable) override;
    void btnDetailClick() override;
    void ShowSourceChanges();
    void ShowSourceFlights();
};

// A source list of the computation: list print only; "Filtr" where the list has one.
class TStockConTaxSrcView : public TDataView {
    Q_OBJECT
public:
    explicit TStockConTaxSrcView(QWidget* parent = nullptr);
    void SetDataModule(TDM_Read* module) override;
};
