#pragma once
// The motor book (MoKn, MoUhr, series "MO"): the flight book with IFR time, multi-pilot
// flights, the tow that launches a glider and the drop a flight carries.
#include "flights/books/Kniha_DM.h"
#include "flights/books/u_FlightBasic.h"
#include <memory>

class TDM_LifterInfo;
class TDM_Vysadek;

class TDM_Mokn : public TDM_Kniha {
    Q_OBJECT
public:
    explicit TDM_Mokn(QObject* owner = nullptr);
    ~TDM_Mokn() override;

    // Set for a module that enters one tow: member 1 and rate type of the towed glider flight.
    QString TowGliderMember;
    QString TowGliderRate;
    // The glider flight this new tow is linked to when it is posted (in its transaction).
    QString TowGliderFlight;
    int DropAgenda = 8;
    TTable* T_Vysadek;   // the drop carried by the flight
    TDataSource* DS_Vysadek;
    // Asks whether a change of the flight goes into the drop (drop number, answer).
    std::function<void(const QString& drop, bool& confirm)> OnConfirmDropUpdate;
    // The carried drop's number was changed or removed and the drop was not updated.
    std::function<void(TDM_Mokn& module)> OnDropLinkChanged;
    // Writes the flight into its drop in the parachute book (set by the parachute book):
    // drop number, the flight, whether the times changed, the payer before the edit.
    static inline std::function<void(TDM_Mokn& motor, const QString& drop, const TFlightBasic& flight, bool timesChanged,
                                     const QString& oldPayer)>
        DropUpdater;
    // Deletes a drop in the parachute book (set by the parachute book).
    static inline std::function<void(TDM_Mokn& motor, const QString& drop)> DropDeleter;

    void DM_FinEvCreate() override;
    void OpenDetails(bool enable) override;
    void CloseDetails(bool disable) override;
    void RefreshLookups() override;
    void EditRecord() override;
    void InsertRecord() override;
    void CancelRecord() override;
    void PostDetails() override;
    void DeleteRecordAction(bool& stop) override;
    TDM_Kniha* NewLinkedBook(engine::Engine* engine, const QString& database) override;
    TFilterClass GetFilterClass() override;
    bool IsTow() const { return !TowGliderMember.isEmpty(); }
    // The tow's payers: the glider's member 1 with |100 - Koef| %, then the tow's default
    // payer with the rest when Koef > 0. Other flights: the book's default payer.
    void InsertDefaultPayment() override;
    void ApplyPilotRate() override;
    void UpdateDefaultPayment() override;

    // Prefills a new tow from the lifter info (pilot, aircraft, flight type of the last
    // tow; the glider's rate type, flags, date and take-off time; task "Aerovlek").
    void FillFromLifterInfo(TDM_LifterInfo& info);
    // This tow's member 1, aircraft and flight type into the lifter info.
    void StoreLifterInfo();

    // CisDoklPaKn of the drop this flight carries; empty when none.
    QString GetDropDocument();
    void LinkDrop(const QString& drop);
    // The drop number typed into the flight: it must exist and carry no other flight; an
    // empty one removes the link.
    void SetDropNumber(const QString& typed);
    void PostDropLink();
    void CheckDropLink();
    void DeleteDropDocument(const QString& drop);
    void SnapshotFlight();
    // Carries changes of the flight into its drop; false when the user declines.
    bool SyncDrop();
    void UpdateDrop();
    bool HasSnapshot() const { return Snapshot != nullptr; }

protected:
    void PilotModChange(TField& field);
    void CheckMotorFlight();
    void AfterEditMotor();

private:
    TDM_LifterInfo* Lifter = nullptr;
    std::unique_ptr<TFlightBasic> Snapshot;
    QString DropAtStart, DropAtEditStart;
    bool DropUpdated = false;
};
