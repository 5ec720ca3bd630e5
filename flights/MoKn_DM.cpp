/*
 * Adds the rules of the motor book to the general flight book module: the multi-pilot flag, the
 * checks before a flight is stored, and the payers of a tow. Two special cases run through the
 * overrides. A tow splits its price between the glider and the pilot's side, and a flight linked
 * to a parachute drop is left without automatic rates and payer updates. What is neither goes to
 * TDM_Kniha.
 */
#include "flights/MoKn_DM.h"
#include "core/Konstanty.h"
#include "core/PomProc.h"
#include "flights/FlightPrice.h"
#include "flights/NabLtd_DM.h"
#include "framework/u_TPayments.h"
#include "platform/data/DbExceptions.h"
#include "platform/engine/Engine.h"
#include <cstdlib>

TDM_Mokn::TDM_Mokn(QObject* owner) : TDM_Kniha(owner, false)
{
    T_Master->FieldByName("PilotMod").OnChange = [this](TField& f) { PilotModChange(f); };
    // Assigning the handler replaces an earlier one, so the general flight checks are called
    // explicitly, and before the motor checks.
    T_Master->BeforePost = [this](TDataSet& ds) {
        T_MasterBeforePostFlight(ds);
        CheckMotorFlight();
    };
}

void TDM_Mokn::DM_FinEvCreate()
{
    TDM_Kniha::DM_FinEvCreate();
    T_Master->FieldByName("IFRDoba").EditMask = QStringLiteral("!99:99;1;_");
    // The same number as AgendaParaBook in FlightMenu.cpp.
    DropAgenda = 8;
}

// Clearing the mode clears the flag and multi-pilot sets it. Other modes leave the flag alone, so
// a change from multi-pilot to solo keeps it set until the user clears it, and CheckMotorFlight
// refuses the flight until then.
void TDM_Mokn::PilotModChange(TField& field)
{
    TField& multi = T_Master->FieldByName("Vicepilotni");
    if (field.IsNull()) multi.SetAsBoolean(false);
    else if (field.AsInteger() == pfMultiPilot) multi.SetAsBoolean(true);
}

void TDM_Mokn::CheckMotorFlight()
{
    TField& mode = T_Master->FieldByName("PilotMod");
    TField& multi = T_Master->FieldByName("Vicepilotni");
    const bool flag = multi.AsBoolean();
    if (!mode.IsNull() && ((mode.AsInteger() == pfSolo && flag) || (mode.AsInteger() == pfMultiPilot && !flag)))
        throw Exception(Format(SFieldInvalid, multi.DisplayLabel()));
    // TowGliderMember is the account that InsertDefaultPayment charges with the glider's share, so
    // it cannot also stand as the pilot.
    if (IsTow() && T_Master->FieldByName("Clen1").AsString().trimmed() == TowGliderMember)
        throw Exception(QString::fromUtf8(SPilotIsTowPilot));
}

// Gives the number of the linked drop document, or an empty string when the flight has no number,
// the database has no Vysadek table, or no link is found. The callers below treat a non-empty
// result as a drop flight.
QString TDM_Mokn::GetDropDocument()
{
    const QString number = T_Master->FieldByName("CisDokl").AsString();
    if (number.isEmpty() || !ModuleDatabase().TableExists(QStringLiteral("Vysadek"))) return {};
    engine::Cursor c = ModuleDatabase().Query(QStringLiteral("SELECT CisDoklPaKn FROM Vysadek WHERE CisDoklMoKn = :D"),
                                              {{QStringLiteral("D"), number}});
    return c.Next() && !c.IsNull(0) ? c.Text(0).trimmed() : QString();
}

void TDM_Mokn::InsertDefaultPayment()
{
    if (!T_Payments->IsEmpty()) return;
    if (!IsTow()) {
        TDM_Kniha::InsertDefaultPayment();
        return;
    }
    PostInsertedMaster();
    // Koef of the tow aircraft's rate for the glider's rate type
    int coefficient = 0;
    // A rate that is not found leaves 0. With 60 the glider gets a row of 40 % and the pilot's
    // side a second row; with 0 the glider gets 100 % and there is no second row.
    if (AircraftChooser()->LocateRate(T_Master->FieldByName("Imatrikulace").AsString(),
                                      T_Master->FieldByName("Sazba").AsString().trimmed()))
        coefficient = AircraftChooser()->GetTowCoefficient();
    const auto add = [this](const QString& account, const double* share) {
        T_Payments->Append();
        try {
            // A null share means a row without a percentage. The switch applies to this one row
            // and is reset on success and on failure alike.
            T_Payments->InputAmount = share == nullptr;
            T_Payments->FieldByName("Indx").SetAsString(account);
            if (share) T_Payments->FieldByName("Podil").SetAsFloat(*share);
            T_Payments->Post();
        } catch (...) {
            // An error from Cancel is swallowed so that the throw below passes on the original
            // one.
            try { T_Payments->Cancel(); } catch (...) {}
            T_Payments->InputAmount = false;
            throw;
        }
        T_Payments->InputAmount = false;
    };
    // a row of 0 % (Koef 100) would hold no amount, which the payer table refuses
    const double gliderShare = std::abs(100 - coefficient);
    if (gliderShare > 0) add(TowGliderMember, &gliderShare);
    if (coefficient <= 0) return;
    LoadPilotInfo();
    add(DefaultPayer().isEmpty() ? T_Master->FieldByName("Clen1").AsString() : DefaultPayer(), nullptr);
}

void TDM_Mokn::ApplyPilotRate()
{
    if (!GetDropDocument().isEmpty()) return;
    // A tow that already has its rate, with a glider rate known, keeps both; just the two payment
    // flags are set, always opposite to each other.
    if (!T_Master->FieldByName("Sazba").AsString().trimmed().isEmpty() && IsTow() && !TowGliderRate.isEmpty()) {
        LoadPilotInfo();
        T_Master->FieldByName("VDanDokl").SetAsBoolean(AdvancePayer());
        T_Master->FieldByName("Fakturace").SetAsBoolean(!AdvancePayer());
        return;
    }
    TDM_Kniha::ApplyPilotRate();
}

void TDM_Mokn::UpdateDefaultPayment()
{
    if (GetDropDocument().isEmpty()) TDM_Kniha::UpdateDefaultPayment();
}
