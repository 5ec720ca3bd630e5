#pragma once
// "Filtr letadel": the account conditions, the type, payment account, rates, counters,
// components, kind, lessor and lease kind, serial numbers, this year's totals, owner and
// service organisation.
#include "accounts/accounts/KontoFlt_f.h"

class TDM_Ltd;
class TDM_Pronajim;

class TLtdFlt : public TKontoFlt {
    Q_OBJECT
public:
    TLtdFlt(QWidget* owner, TSearchConditions* conditions, TDM_Ltd* module);
    ~TLtdFlt() override;

    TQueryPanel_listtable* QueryPanel_Typ;
    TAccountIndexPanel* QueryPanel_Prevod;
    TQueryPanel_listtable* QueryPanel_TypSazby;
    QList<TQueryPanel_interval*> RatePanels; // the amounts and shares of a rate
    TQueryPanel_boolean* QueryPanel_InstrPriSolo;
    TQueryPanel_text* QueryPanel_PocNazev;
    TQueryPanel_interval *QueryPanel_PStartu, *QueryPanel_PStartuKor;
    TQueryPanel_intervaltime *QueryPanel_PHodin, *QueryPanel_PHodinKor;
    TQueryPanel_boolean *QueryPanel_PocitatAkrob, *QueryPanel_VDeniku;
    TQueryPanel_listtable* QueryPanel_Zarazeni;
    TQueryPanel_date* QueryPanel_StartDat;
    TQueryPanel_text* QueryPanel_AgrNazev;
    TQueryPanel_date* QueryPanel_AgrDatum;
    TQueryPanel_interval *QueryPanel_DnuPredem, *QueryPanel_AgrPStartu, *QueryPanel_StartuPredem, *QueryPanel_PStartuNal;
    TQueryPanel_intervaltime *QueryPanel_HodinPredem, *QueryPanel_AgrPHodin, *QueryPanel_PHodinNal;
    TQueryPanel_boolean* QueryPanel_Prosly;
    TQueryPanel_listtable *QueryPanel_Druh, *QueryPanel_Pronajim, *QueryPanel_PronDruh;
    TQueryPanel_text *QueryPanel_VCDrak, *QueryPanel_VCMotor, *QueryPanel_VCVrtule, *QueryPanel_VCMotorPr, *QueryPanel_VCVrtulePr;
    TQueryPanel_interval* QueryPanel_LetosPStartu;
    TQueryPanel_intervaltime *QueryPanel_LetosPHodin, *QueryPanel_LetosAkrobPHodin;
    TAccountIndexPanel *QueryPanel_Majitel, *QueryPanel_Servis;

    void BindFields(TTable& accounts) override;
    // The lease kinds offered are those of the typed lessor.
    void FilterLeaseKinds();
    void UpdateLeaseKindPanel();

private:
    TDM_Ltd* Module;
    std::unique_ptr<TDM_Pronajim> Lessors; // made on first use, freed with the filter
};
