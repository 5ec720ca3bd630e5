#pragma once
// "Filtr skladových dokladů": number, type, date, register place, supply, quantity, price
// type and prices, sale document, the three accounts and the flags of a stock document.
#include "framework/Filter_f.h"

class TDM_StockChange;
class TQueryPanel_listtable;
class TQueryPanel_RadioGroup;

class TStockChangeFlt : public TFilter {
    Q_OBJECT
public:
    TStockChangeFlt(QWidget* owner, TSearchConditions* conditions, TDM_StockChange* module);
    TQueryPanel_RadioGroup* QueryPanel_Typ;
    TQueryPanel_listtable *QueryPanel_EvidMisto, *QueryPanel_Zasoba, *QueryPanel_CenaOzn;
    TQueryPanel_listtable *QueryPanel_KontoKredit, *QueryPanel_KontoDebet, *QueryPanel_KontoSpotr;

private:
    TDM_StockChange* Module;
};
