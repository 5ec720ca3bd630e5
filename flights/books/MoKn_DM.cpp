/*
 * Runs the motor flight book on top of the shared flight book, adding tows of gliders and links
 * between a flight and a parachute drop. A tow starts in FillFromLifterInfo, is split between
 * payers in InsertDefaultPayment, gets its glider link in PostDetails and leaves its values for
 * the next tow when the module is destroyed. For drops, EditRecord takes a snapshot of the flight,
 * and SyncDrop compares the edited flight with it and passes changes to the parachute book through
 * static callbacks. The snapshot must therefore live until SyncDrop has finished with it.
 */
#include "flights/books/MoKn_DM.h"
#include "core/Konstanty.h"
#include "core/PomProc.h"
#include "core/Singelton_DM.h"
#include "flights/books/FlightPrice.h"
#include "flights/books/FlightTexts.h"
#include "flights/books/LifterInfo_DM.h"
#include "flights/books/NabLtd_DM.h"
#include "flights/books/PlKn_DM.h"
#include "flights/para/ParaTexts.h"
#include "flights/books/Relation_DM.h"
#include "platform/data/DBTables.h"
#include "platform/data/DataSource.h"
#include "framework/u_TPayments.h"
#include "platform/data/DbExceptions.h"
#include "platform/engine/Engine.h"
#include <cstdlib>

TDM_Mokn::TDM_Mokn(QObject* owner) : TDM_Kniha(owner, false)
{
    T_Vysadek = new TTable(this, QStringLiteral("T_Vysadek"), QStringLiteral("Vysadek.DB"));
    T_Vysadek->SetDatabaseName(QStringLiteral("data"));
    T_Vysadek->AddFields({StringField("CisDoklMoKn", 10), StringField("CisDoklPaKn", 10)});
    T_Vysadek->SetIndexFieldNames(QStringLiteral("CisDoklMoKn;CisDoklPaKn"));
    // T_Vysadek is a detail of the flight table: CisDokl of the current flight selects the rows by
    // CisDoklMoKn, the first field of the index set above.
    T_Vysadek->SetMasterSource(DS_Master);
    T_Vysadek->SetMasterFields(QStringLiteral("CisDokl"));
    DS_Vysadek = new TDataSource(this, T_Vysadek);
    DS_Vysadek->setObjectName(QStringLiteral("DS_Vysadek"));
    DS_Vysadek->AutoEdit = false;
    T_Master->FieldByName("PilotMod").OnChange = [this](TField& f) { PilotModChange(f); };
    // The shared flight checks run before the motor ones, and an exception from CheckMotorFlight
    // stops the post.
    T_Master->BeforePost = [this](TDataSet& ds) {
        T_MasterBeforePostFlight(ds);
        CheckMotorFlight();
    };
}

TDM_Mokn::~TDM_Mokn()
{
    // An exception leaving a destructor would end the program, so a failed store is dropped.
    // Lifter is a plain pointer that is not owned here: the object it points to must outlive this
    // module.
    try {
        if (Lifter) StoreLifterInfo();
    } catch (...) {
    }
}

void TDM_Mokn::DM_FinEvCreate()
{
    // The base set-up goes first so that nothing it assigns can replace the values below.
    TDM_Kniha::DM_FinEvCreate();
    NumberWidth = 4;
    DocumentPrefix = QStringLiteral("MO");
    T_Master->FieldByName("IFRDoba").EditMask = QStringLiteral("!99:99;1;_");
    LinkedAgenda = 4;
    DropAgenda = 8;
    AccessObject = 5;
}

TDM_Kniha* TDM_Mokn::NewLinkedBook(engine::Engine* engine, const QString& database)
{
    // Engine and database name are assigned before DM_FinEvCreate so that the set-up already finds
    // them. No owner is passed, so the caller takes charge of the returned module.
    auto* m = new TDM_PlKn();
    m->Engine = engine;
    m->ModuleDatabaseName = database;
    m->DM_FinEvCreate();
    return m;
}

void TDM_Mokn::OpenDetails(bool enable)
{
    TDM_Kniha::OpenDetails(enable);
    // A database may lack the Vysadek table. T_Vysadek then stays closed, which is why the other
    // methods test Active() before using it.
    if (!T_Vysadek->Active() && ModuleDatabase().TableExists(QStringLiteral("Vysadek"))) OpenDataSet(*T_Vysadek);
}

void TDM_Mokn::CloseDetails(bool disable)
{
    if (T_Vysadek->State() == dsEdit || T_Vysadek->State() == dsInsert) {
        // A pending row is discarded, and an error while doing so must not keep the table and the
        // base details from closing.
        try { T_Vysadek->Cancel(); } catch (...) {}
    }
    T_Vysadek->Close();
    TDM_Kniha::CloseDetails(disable);
}

void TDM_Mokn::RefreshLookups()
{
    TDM_Kniha::RefreshLookups();
    // Only a table in browse state is refreshed, so a link row being entered is not disturbed.
    if (T_Vysadek->Active() && T_Vysadek->State() == dsBrowse) T_Vysadek->Refresh();
}

void TDM_Mokn::InsertRecord()
{
    TDM_Kniha::InsertRecord();
    // A new flight has no earlier state to compare with. Without a snapshot, SyncDrop treats a
    // linked drop as changed.
    DropAtStart.clear();
    DropAtEditStart.clear();
    Snapshot.reset();
}

void TDM_Mokn::EditRecord()
{
    TDM_Kniha::EditRecord();
    // SnapshotFlight keeps a snapshot that already exists, so the old one has to go first.
    // DropAtEditStart then holds the drop number for the whole edit, while DropAtStart is read
    // again on each later SnapshotFlight call.
    Snapshot.reset();
    SnapshotFlight();
    DropAtEditStart = DropAtStart;
}

void TDM_Mokn::CancelRecord()
{
    TDM_Kniha::CancelRecord();
    Snapshot.reset();
}

void TDM_Mokn::PostDetails()
{
    TDM_Kniha::PostDetails();
    if (TowGliderFlight.isEmpty()) return;
    // the tow and its link land together or not at all
    const QString own = T_Master->FieldByName("CisDokl").AsString();
    TDM_Relation& vlek = *DM_Vlek;
    engine::Database& db = ModuleDatabase();
    // Posting a tow again finds its own link already there and has nothing to write.
    if (vlek.LinksOfA(db, TowGliderFlight).contains(own)) return;
    try {
        // The tow's own link was ruled out above, so the first link found belongs to another tow
        // and ends the post: a glider flight takes one tow only.
        for (const QString& tow : vlek.LinksOfA(db, TowGliderFlight))
            throw Exception(Format(SGliderAlreadyTowed, TowGliderFlight, tow));
        vlek.AddLink(db, TowGliderFlight, own);
    } catch (const EAbort&) {
        // EAbort passes unchanged, while other errors are reported with both document numbers.
        throw;
    } catch (const std::exception& e) {
        throw Exception(Format(SLinkWriteFailed, TowGliderFlight, own, ErrorText(e)));
    }
    if (T_Vlek->Active()) T_Vlek->Refresh();
}

void TDM_Mokn::PilotModChange(TField& field)
{
    TField& multi = T_Master->FieldByName("Vicepilotni");
    // An empty mode clears the multi-pilot flag and pfMultiPilot sets it. Other modes leave the
    // flag as entered, and CheckMotorFlight tests the pair at post time.
    if (field.IsNull()) multi.SetAsBoolean(false);
    else if (field.AsInteger() == pfMultiPilot) multi.SetAsBoolean(true);
}

void TDM_Mokn::CheckMotorFlight()
{
    TField& mode = T_Master->FieldByName("PilotMod");
    TField& multi = T_Master->FieldByName("Vicepilotni");
    const bool flag = multi.AsBoolean();
    // Solo with the flag set and multi-pilot without it are refused. An empty mode or any other
    // mode goes with either value.
    if (!mode.IsNull() && ((mode.AsInteger() == pfSolo && flag) || (mode.AsInteger() == pfMultiPilot && !flag)))
        throw Exception(Format(SFieldInvalid, multi.DisplayLabel()));
    // The pilot of the towed glider cannot also fly the tow aircraft.
    if (IsTow() && T_Master->FieldByName("Clen1").AsString().trimmed() == TowGliderMember)
        throw Exception(QString::fromUtf8(SPilotIsTowPilot));
}

QString TDM_Mokn::GetDropDocument()
{
    const QString number = T_Master->FieldByName("CisDokl").AsString();
    if (number.isEmpty() || !ModuleDatabase().TableExists(QStringLiteral("Vysadek"))) return {};
    // The link is read from the database and not from T_Vysadek, so this also works with the
    // details closed and does not see a link row still being edited.
    engine::Cursor c = ModuleDatabase().Query(QStringLiteral("SELECT CisDoklPaKn FROM Vysadek WHERE CisDoklMoKn = :D"),
                                              {{QStringLiteral("D"), number}});
    return c.Next() && !c.IsNull(0) ? c.Text(0).trimmed() : QString();
}

void TDM_Mokn::InsertDefaultPayment()
{
    // Payers already entered are kept; defaults go only into an empty list.
    if (!T_Payments->IsEmpty()) return;
    if (!IsTow()) {
        TDM_Kniha::InsertDefaultPayment();
        return;
    }
    // The flight has to be stored before payer rows can refer to it.
    PostInsertedMaster();
    // Koef of the tow aircraft's rate for the glider's rate type
    int coefficient = 0;
    // LocateRate leaves the rate table on the row that GetTowCoefficient reads, so the order
    // matters. If no rate is found the coefficient stays 0 and the glider's member pays
    // everything.
    if (AircraftChooser()->LocateRate(T_Master->FieldByName("Imatrikulace").AsString(),
                                      T_Master->FieldByName("Sazba").AsString().trimmed()))
        coefficient = AircraftChooser()->GetTowCoefficient();
    // A row with a share gets a percentage in Podil; a null share posts the row in InputAmount
    // mode instead. A failed row is cancelled, and InputAmount is switched off on both ways out so
    // that later rows are not affected.
    const auto add = [this](const QString& account, const double* share) {
        T_Payments->Append();
        try {
            T_Payments->InputAmount = share == nullptr;
            T_Payments->FieldByName("Indx").SetAsString(account);
            if (share) T_Payments->FieldByName("Podil").SetAsFloat(*share);
            T_Payments->Post();
        } catch (...) {
            try { T_Payments->Cancel(); } catch (...) {}
            T_Payments->InputAmount = false;
            throw;
        }
        T_Payments->InputAmount = false;
    };
    // a row of 0 % (Koef 100) would hold no amount, which the payer table refuses
    const double gliderShare = std::abs(100 - coefficient);
    // With Koef 30 the glider's member gets |100 - 30| = 70 % and the row added last takes the
    // rest. Koef 0 gives 100 % and ends below; Koef 100 gives 0 and leaves the tow's payer alone.
    if (gliderShare > 0) add(TowGliderMember, &gliderShare);
    if (coefficient <= 0) return;
    // DefaultPayer() relies on the pilot data loaded here. When it is empty, member 1 of the tow
    // pays.
    LoadPilotInfo();
    add(DefaultPayer().isEmpty() ? T_Master->FieldByName("Clen1").AsString() : DefaultPayer(), nullptr);
}

void TDM_Mokn::ApplyPilotRate()
{
    // A flight that carries a drop keeps its rate and flags as they are.
    if (!GetDropDocument().isEmpty()) return;
    // A tow that already has a rate keeps it, because it came from the glider flight. Only the two
    // document flags follow the pilot, and exactly one of them is set.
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

// ---------------------------------------------------------------------------------------
// Tow from a glider flight

void TDM_Mokn::FillFromLifterInfo(TDM_LifterInfo& info)
{
    // Lifter is kept for the destructor, which stores this tow's values there. The glider's member
    // and rate are set before any field is written, so IsTow() already answers correctly for
    // whatever those writes trigger.
    Lifter = &info;
    TowGliderMember = info.GliderMember;
    TowGliderRate = info.GliderRate;
    if (!info.Pilot().isEmpty()) {
        try {
            T_Master->FieldByName("Clen1").SetAsString(info.Pilot());
        } catch (const std::exception&) {
            T_Master->FieldByName("Clen1").Clear(); // the last tow pilot's account is gone
        }
    }
    // An aircraft no longer admitted by the list is left out, and the field keeps its value.
    if (!info.Imat().isEmpty() && AircraftChooser()->IsAircraftValid(info.Imat()))
        T_Master->FieldByName("Imatrikulace").SetAsString(info.Imat());
    if (!info.FlightType().isEmpty()) T_Master->FieldByName("TypLetu").SetAsString(info.FlightType());
    if (!TowGliderRate.isEmpty()) T_Master->FieldByName("Sazba").SetAsString(TowGliderRate);
    T_Master->FieldByName("Fakturace").SetAsBoolean(info.GliderInvoiced);
    T_Master->FieldByName("VDanDokl").SetAsBoolean(info.GliderTaxDocument);
    // An invalid QTime together with a valid date gives midnight in QDateTime.
    if (info.GliderDate.isValid()) T_Master->FieldByName("Datum").SetAsDateTime(QDateTime(info.GliderDate, QTime()));
    T_Master->FieldByName("CasStartu").SetValue(info.GliderTakeOff);
    T_Master->FieldByName("Ukol").SetAsString(QString::fromUtf8(FlightKindAerotow));
    // The default rental depends on the aircraft, so it comes last and only when one is set.
    if (!T_Master->FieldByName("Imatrikulace").AsString().isEmpty()) ApplyDefaultRental();
}

void TDM_Mokn::StoreLifterInfo()
{
    // Without a current flight the values of the earlier tow stay in place.
    if (!Lifter || !T_Master->Active() || T_Master->IsEmpty()) return;
    Lifter->SetPilot(T_Master->FieldByName("Clen1").AsString());
    Lifter->SetImat(T_Master->FieldByName("Imatrikulace").AsString());
    Lifter->SetFlightType(T_Master->FieldByName("TypLetu").AsString());
}

// ---------------------------------------------------------------------------------------
// Drop link

void TDM_Mokn::LinkDrop(const QString& drop)
{
    TDM_Vysadek* v = AcquireSingelton<TDM_Vysadek>();
    // The local struct gives the shared module back on every way out, including an exception from
    // AddLink.
    struct R { TDM_Vysadek* v; ~R() { ReleaseSingelton(v); } } release{v};
    v->AddLink(ModuleDatabase(), T_Master->FieldByName("CisDokl").AsString(), drop);
    if (T_Vysadek->Active()) T_Vysadek->Refresh();
}

void TDM_Mokn::SetDropNumber(const QString& typed)
{
    engine::Database& db = ModuleDatabase();
    if (!db.TableExists(QStringLiteral("Vysadek"))) return;
    const QString number = typed.trimmed();
    // The link holds the flight's number, so a new flight is posted first.
    PostInsertedMaster();
    const QString own = T_Master->FieldByName("CisDokl").AsString();
    TDM_Vysadek* v = AcquireSingelton<TDM_Vysadek>();
    struct R { TDM_Vysadek* v; ~R() { ReleaseSingelton(v); } } release{v};
    // The link is written directly below, so a pending row in the detail table is dropped first.
    if (T_Vysadek->Active() && (T_Vysadek->State() == dsEdit || T_Vysadek->State() == dsInsert)) T_Vysadek->Cancel();
    if (!number.isEmpty()) {
        // Both checks run before anything is deleted, so a refused number leaves the old link in
        // place. The drop must exist in PaKn and must not be linked to another flight; a link to
        // this flight is fine.
        engine::Cursor c = db.Query(QStringLiteral("SELECT COUNT(*) FROM PaKn WHERE CisDokl = :D"), {{QStringLiteral("D"), number}});
        if (!c.Next() || c.Int(0) == 0) throw Exception(Format(SDocumentNumberNotFound, number));
        for (const QString& other : v->LinksOfB(db, number))
            if (other != own) throw Exception(Format(SParaDropLinked, number, other));
    }
    // Compares the whole list of links: 12 typed over a single link to 12 writes nothing, and
    // neither does an empty entry on a flight without links. Otherwise the old links go before the
    // new one is added.
    if (v->LinksOfA(db, own) == (number.isEmpty() ? QStringList() : QStringList{number})) return;
    v->DeleteLinksOfA(db, own);
    if (!number.isEmpty()) v->AddLink(db, own, number);
    if (T_Vysadek->Active()) T_Vysadek->Refresh();
}

void TDM_Mokn::PostDropLink()
{
    if (!T_Vysadek->Active()) return;
    PostInsertedMaster();
    if (!(T_Vysadek->State() == dsEdit || T_Vysadek->State() == dsInsert)) return;
    try {
        // The flight number is filled in only now, after a new flight has been posted above.
        T_Vysadek->FieldByName("CisDoklMoKn").SetAsString(T_Master->FieldByName("CisDokl").AsString());
        T_Vysadek->Post();
    } catch (...) {
        // If the failed post left the table in browse state, the row is opened for editing again
        // so the entry can be corrected. The original error is still the one passed on.
        if (T_Vysadek->State() == dsBrowse && !T_Vysadek->IsEmpty()) {
            try { T_Vysadek->Edit(); } catch (...) {}
        }
        throw;
    }
}

void TDM_Mokn::CheckDropLink()
{
    if (!T_Vysadek->Active()) return;
    if (!T_Vysadek->FieldByName("CisDoklPaKn").AsString().trimmed().isEmpty()) return;
    if (T_Vysadek->State() == dsInsert) {
        T_Vysadek->Cancel();
        return;
    }
    // Cancelling brings back the stored number, so the test below looks at the saved row. If 12
    // was erased during the edit, 12 returns and the row stays; only a row saved without a number
    // is deleted.
    if (T_Vysadek->State() == dsEdit) T_Vysadek->Cancel();
    if (!T_Vysadek->IsEmpty() && T_Vysadek->FieldByName("CisDoklPaKn").AsString().trimmed().isEmpty()) T_Vysadek->Delete();
}

void TDM_Mokn::DeleteDropDocument(const QString& drop)
{
    // DropDeleter is shared by all motor modules and stays empty until the parachute book sets it.
    if (!DropDeleter) throw Exception(Format(SDropBookMissing, drop));
    DropDeleter(*this, drop);
}

void TDM_Mokn::SnapshotFlight()
{
    // Repeated calls keep the first snapshot, so changes are measured from the start of the edit,
    // but the drop number is read again each time.
    if (!Snapshot) {
        Snapshot = std::make_unique<TFlightBasic>();
        Snapshot->Source = T_Master;
        Snapshot->ReadFromDataSet();
        Snapshot->Payer = GetPilotPayer(T_Master->FieldByName("Clen1").AsString().trimmed());
    }
    DropAtStart = GetDropDocument();
}

bool TDM_Mokn::SyncDrop()
{
    DropUpdated = false;
    const QString drop = GetDropDocument();
    if (!drop.isEmpty()) {
        LoadPilotInfo();
        // Another drop, a missing snapshot, changed flight data or a changed default payer each
        // count as a change. The pilot data is loaded above because the payer test needs it.
        const bool changed = drop != DropAtStart || !Snapshot || !Snapshot->SameFlight(1) ||
                             (Snapshot && DefaultPayer() != Snapshot->Payer);
        if (changed) {
            // Without a handler the drop is updated unasked.
            bool confirm = true;
            if (OnConfirmDropUpdate) OnConfirmDropUpdate(drop, confirm);
            if (!confirm) return false; // the snapshot stays for the next OK
            UpdateDrop();
            DropUpdated = true;
        }
    }
    // Reports a drop number changed or removed during an edit, unless the drop was just updated.
    // DropAtEditStart is used because DropAtStart may have been read again since.
    if (Operation == opEdit && drop != DropAtEditStart && !DropUpdated && OnDropLinkChanged) OnDropLinkChanged(*this);
    Snapshot.reset();
    return true;
}

void TDM_Mokn::UpdateDrop()
{
    const QString drop = GetDropDocument();
    if (drop.isEmpty()) return;
    if (!DropUpdater) throw Exception(Format(SDropBookMissing, drop));
    TFlightBasic flight;
    flight.Source = T_Master;
    flight.ReadFromDataSet();
    LoadPilotInfo();
    flight.Payer = DefaultPayer();
    // A different drop has never received these times, and without a snapshot there is nothing to
    // compare, so both count as changed times.
    const bool timesChanged = drop != DropAtStart || !Snapshot || !Snapshot->SameTimes(1);
    DropUpdater(*this, drop, flight, timesChanged, Snapshot ? Snapshot->Payer : QString());
}

// ---------------------------------------------------------------------------------------
// Delete

void TDM_Mokn::DeleteRecordAction(bool& stop)
{
    SyncMasterToRead();
    // The numbers are read now because they cannot be taken from the flight once it is deleted.
    const QString number = T_Master->FieldByName("CisDokl").AsString();
    const QString glider = GetLinkedDocument();
    const QString drop = GetDropDocument();
    // the drop's link refers to the flight: it goes first
    if (!drop.isEmpty()) {
        TDM_Vysadek* v = AcquireSingelton<TDM_Vysadek>();
        struct R { TDM_Vysadek* v; ~R() { ReleaseSingelton(v); } } release{v};
        v->DeleteLinksOfA(ModuleDatabase(), number);
    }
    DeleteRecord();
    stop = false;
    if (!glider.isEmpty() && OnDeleteLinked) {
        // The answer starts as no: linked documents survive unless a handler confirms, and without
        // a handler nobody is asked. The drop's link is already gone by then, even if the drop
        // itself is kept.
        bool confirm = false;
        OnDeleteLinked(LinkedAgenda, glider, confirm);
        if (confirm) DeleteLinkedDocument(glider);
    }
    if (!drop.isEmpty() && OnDeleteLinked) {
        bool confirm = false;
        OnDeleteLinked(DropAgenda, drop, confirm);
        if (confirm) DeleteDropDocument(drop);
    }
}
