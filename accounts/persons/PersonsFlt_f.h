#pragma once
// The persons filter: the account conditions, the personal data, the code-list values of
// the details (specialities, qualifications, licences, memberships), licences, checks,
// work obligations and the person's age.
#include "accounts/accounts/KontoFlt_f.h"

class TDM_Persons;

class TPersonsFlt : public TKontoFlt {
    Q_OBJECT
public:
    explicit TPersonsFlt(QWidget* owner = nullptr);
    TPersonsFlt(QWidget* owner, TSearchConditions* conditions, TDM_Persons* module);

    TAccountIndexPanel* QueryPanel_LetyPlati;
    QList<TQueryPanel_text*> TextPanels;  // personal data of Lide, in field order
    TQueryPanel_date* QueryPanel_Dat_Nar;
    TQueryPanel_IntPeriod* QueryPanel_Vek;
    TQueryPanel_boolean *QueryPanel_Clen, *QueryPanel_Zal_Plat;
    TQueryPanel_listtable *QueryPanel_Odbor, *QueryPanel_Kval, *QueryPanel_PrukNazev, *QueryPanel_Clenstvi;
    TQueryPanel_text* QueryPanel_PrukCislo;
    TQueryPanel_boolean* QueryPanel_PrukKval;
    TQueryPanel_date *QueryPanel_PrukPlatdo, *QueryPanel_PrukPrezk;
    QList<TParentPanel*> CheckPanels;     // done, valid until, grade of each check
    TQueryPanel_interval *QueryPanel_Brig_hod, *QueryPanel_PovinSplnen;
    TQueryPanel_listtable *QueryPanel_LetSaz, *QueryPanel_ClenSaz;
    // Flight totals per aircraft kind (ScNal) and per type (DtNal): which totals, the kind
    // or type, then the minutes, starts and last start of each.
    TQueryPanel_RadioGroup *QueryPanel_ScNalObdobi, *QueryPanel_DtNalObdobi;
    TQueryPanel_listtable *QueryPanel_ScNalDruh, *QueryPanel_DtNalTyp;
    QList<TParentPanel*> KindTotalPanels, TypeTotalPanels; // in the order of their fields

    void BindPersonFields(TDM_Persons& module);
    TQueryPanel_text* TextPanel(const QString& field) const;
};
