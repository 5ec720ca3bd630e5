#pragma once
// "Filtr skladových dokladů": number, type, date, stock, stock place and register place,
// supply, quantity, price type and prices, sale document, the three accounts and the flags
// of a stock document.
#include "framework/Filter_f.h"
#include "stock/StockUnit_DM.h"

class TDM_StockChange;
class TQueryPanel_listtable;
class TQueryPanel_RadioGroup;

class TStockChangeFlt : public TFilter {
    Q_OBJECT
public:
    TStockChangeFlt(QWidget* owner, TSearchConditions* conditions, TDM_StockChange* module);
    TQueryPanel_RadioGroup* QueryPanel_Typ;
    TQueryPanel_listtable *QueryPanel_Sklad = nullptr, *QueryPanel_SkladMisto = nullptr;
    TQueryPanel_listtable *QueryPanel_EvidMisto = nullptr, *QueryPanel_Zasoba = nullptr, *QueryPanel_CenaOzn = nullptr;
    TQueryPanel_listtable *QueryPanel_KontoKredit, *QueryPanel_KontoDebet, *QueryPanel_KontoSpotr;

    // The stock place panel is open only with a stock chosen; the choosers of the place and
    // the register place offer the units under the chosen parent.
    void HierarchyRule();
    // The unit of a level with the panel's name: under the parent when one is given, else
    // the one chosen last when it has that name.
    TStockUnitRef UnitOfPanel(TQueryPanel_listtable& panel, int level, const TStockUnitRef& chosen,
                              const TStockUnitRef& parent = {}) const;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void ChooseInto(TQueryPanel_listtable& panel, int level);
    TDM_StockChange* Module;
    TStockUnitRef ChosenStock, ChosenPlace, ChosenRegister;
};
