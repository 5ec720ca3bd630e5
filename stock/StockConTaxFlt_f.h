#pragma once
// "Filtr letů, které neodpovídají LP": the counted flights of the last levy computation by
// fuel (the supply chooser on its button) and by the consumption per flight.
#include "framework/Filter_f.h"

class TDM_StockConTaxSrcFlights;
class TQueryPanel_interval;
class TQueryPanel_listtable;

class TStockConTaxFlightFlt : public TFilter {
    Q_OBJECT
public:
    TStockConTaxFlightFlt(QWidget* owner, TSearchConditions* conditions, TDM_StockConTaxSrcFlights* module);
    TQueryPanel_listtable* QueryPanel_Palivo;
    TQueryPanel_interval* QueryPanel_Spotreba;
};
