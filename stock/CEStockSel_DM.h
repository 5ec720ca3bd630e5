#pragma once
// The stock units that a report covers: table CESkladyVyb of "Temp", filled from the rows of
// a stock-unit list.
#include "framework/Report_DM.h"

class TDM_StockUnit;
class TTable;

class TDM_CEStockSel : public TDM_Report {
    Q_OBJECT
public:
    explicit TDM_CEStockSel(QObject* owner = nullptr);
    ~TDM_CEStockSel() override;

    TTable* T_CESkladyVyb; // JedID, JedVytvoreno, Uroven

    // Empties the table (made anew when that fails) and opens it.
    void PrepareTable();
    // Keeps the list as a stock-unit module.
    void SetDataModule(TDM_Read* module) override;
    // Every row the job covers, first to last.
    void Execute(const QString& reportName, bool list) override;
    void ProcessRecord(const QString& argument) override { Q_UNUSED(argument); AddCurrentUnit(); }
    // The list's current unit; a row that fails is cancelled and the error passes on.
    void AddCurrentUnit();

private:
    TDM_StockUnit* Units = nullptr;
};
