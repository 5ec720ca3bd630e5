#pragma once
// The motor book (MoKn, MoUhr, series "MO"): the flight book with IFR time, multi-pilot
// flights, the tow that launches a glider and the drop a flight carries.
#include "flights/Kniha_DM.h"

class TDM_Mokn : public TDM_Kniha {
    Q_OBJECT
public:
    explicit TDM_Mokn(QObject* owner = nullptr);

    // Set for a module that enters one tow: member 1 and rate type of the towed glider flight.
    QString TowGliderMember;
    QString TowGliderRate;
    int DropAgenda = 8;

    void DM_FinEvCreate() override;
    bool IsTow() const { return !TowGliderMember.isEmpty(); }
    // The tow's payers: the glider's member 1 with |100 - Koef| %, then the tow's default
    // payer with the rest when Koef > 0. Other flights: the book's default payer.
    void InsertDefaultPayment() override;
    void ApplyPilotRate() override;
    void UpdateDefaultPayment() override;
    // CisDoklPaKn of the drop this flight carries; empty when none.
    QString GetDropDocument();

protected:
    void PilotModChange(TField& field);
    void CheckMotorFlight();
};
