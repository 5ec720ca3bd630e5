#pragma once
// The aircraft list the flight books choose from and check registrations against, and the
// rate of an aircraft for a rate type.
#include "accounts/accounts/NabKont_DM.h"
#include "platform/data/Currency.h"

class TTable;

// The values of one rate row (money as fixed-point amounts with four decimals).
struct TAircraftRate {
    Currency FlightHour;      // "Letová hod"
    Currency Start;           // "Za start"
    Currency EngineHour;      // "Motorová hod"
    Currency Winch;           // "Za naviják"
    Currency Jump;            // ZaSesk
    int VatRate = 0;          // SazbaDPH of the rate type
    Currency InstructorHour;  // ZaInstrHod
    Currency InstructorStart; // ZaInstrStart
    bool InstructorOnSolo = false;
};

class TDM_NabLtd : public TDM_NabKont {
    Q_OBJECT
public:
    explicit TDM_NabLtd(QObject* owner = nullptr);

    TTable* T_Sazby;   // rates of all aircraft, by aircraft and rate type
    TTable* T_TypySaz; // rate types

    void DM_FinEvCreate() override;
    void OpenDetails(bool enable) override;
    void CloseDetails(bool disable) override;

    // Lists and admits only the aircraft whose kind belongs to the book ("M", "P"; "%" all).
    void SetBook(const QString& letter);
    QString Book() const;
    // "Imatrikulace %s není přípustná" for a registration outside the list.
    void CheckAircraft(const QString& registration);
    bool IsAircraftValid(const QString& registration);
    // Relation (0-3) and own documentation of a listed aircraft; raises like CheckAircraft.
    void GetAircraftRelation(const QString& registration, int& relation, bool& ownDocumentation);
    // The book of a listed aircraft: "M" 0, "P" 1; false for a missing aircraft or another letter.
    bool GetAircraftBook(const QString& registration, int& book);

    // The rate row of the aircraft and rate type; false (nothing searched) when either is
    // empty, false when there is none. Does not depend on the book of the list.
    bool LocateRate(const QString& registration, const QString& rateType);
    // The row's values; the module stays on the row found (GetDropPilotShare).
    bool GetRate(const QString& registration, const QString& rateType, TAircraftRate& rate);
    // SazbaDPH of the rate type; "Vnitrni chyba Sazba nanalezena" for a type that does not exist.
    int GetVatRate(const QString& rateType);
    // PodPilPara of the rate row found last.
    int GetDropPilotShare() const;
    // Koef (0-100) of the rate row found last: the tow pilot's side's share of a tow.
    int GetTowCoefficient() const;

private:
    bool LocateAircraft(const QString& registration);
    void OpenList();
};
