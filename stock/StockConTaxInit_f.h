#pragma once
// "Odvod spotřební daně": the conditions of a levy computation (period, record-only
// movements, supply) and the flight types counted outside aerial work; OK computes and keeps
// the period and the totals in the machine settings.
#include "core/Dialog_f.h"
#include <functional>

namespace engine { class Engine; }
class QPushButton;
class TDBGrid;
class TDM_StockConTax;
class TDM_StockConTaxCalc;
class TPanelsMother;
class TQueryPanel_boolean;
class TQueryPanel_date;
class TQueryPanel_listtable;

class TStockConTaxInit : public TAk_dialog {
    Q_OBJECT
public:
    TStockConTaxInit(QWidget* parent, TDM_StockConTax* module);
    ~TStockConTaxInit() override;

    // "Filtr pro výpočet": the conditions of the calculation's movements.
    TPanelsMother* objMainPanel;
    TQueryPanel_date* QueryPanel_Obdobi;
    // Ticked: record-only movements count too; its condition ("F") holds while not ticked.
    TQueryPanel_boolean* QueryPanel_Evidencni;
    TQueryPanel_listtable* QueryPanel_Zasoba;
    QPushButton *btnInsert, *btnEdit, *btnDelete;
    TDBGrid* grdFlightTypes;
    TDM_StockConTaxCalc* Calc;

    void LoadSettings();
    void SaveSettings();
    void Compute();
    // The flight-type chooser; replaceable for tests. Returns false when nothing was chosen.
    static std::function<bool(QWidget* parent, QString& code)> ChooseFlightType;
    // The supply window as a chooser over the engine's year (the process's when none).
    static std::function<bool(QWidget* parent, engine::Engine* engine, QString& name)> ChooseSupply;
    // The chosen supply's name into a supply panel.
    static void ChooseSupplyInto(QWidget* parent, engine::Engine* engine, TQueryPanel_listtable& panel);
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
