#pragma once
// "Filtr sestavy daňového dokladu": the rows of the VAT document from flights by aircraft,
// type, member, rates, prices, the missing rate and the book.
#include "framework/Filter_f.h"

class TDM_FlightVAT;
class TQueryPanel_boolean;
class TQueryPanel_listtable;
class TQueryPanel_RadioGroup;

class TFlightVATFlt : public TFilter {
    Q_OBJECT
public:
    TFlightVATFlt(QWidget* owner, TSearchConditions* conditions, TDM_FlightVAT* module);
    TQueryPanel_listtable *QueryPanel_Imatrikulace, *QueryPanel_Typ, *QueryPanel_Clen_1, *QueryPanel_Sazba,
        *QueryPanel_Sazba_pro_DPH;
    TQueryPanel_boolean* QueryPanel_Sazba_chybi;
    TQueryPanel_RadioGroup* QueryPanel_Letova_kniha;
};
