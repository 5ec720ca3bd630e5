/*
 * Turns dialog events into writes on the book's master record and into calls that recompute price,
 * rental and payments. The methods that write act only while the record is in edit or insert and
 * the dialog is not closing. Show must come first: it hooks PrePostCheck to the module's posts and
 * stores the entry values, and Close takes the hooks off again. Registration and member 2 are
 * remembered on entry and compared on leaving, so an unchanged field does not restart its rules.
 * Refusals travel as exceptions, with the field to focus handed back by reference.
 */
#include "flights/books/ActivityCtl.h"
#include "core/Konstanty.h"
#include "core/PomProc.h"
#include "core/u_Time.h"
#include "flights/books/FlightPrice.h"
#include "flights/books/MoKn_DM.h"
#include "flights/books/PlKn_DM.h"
#include "framework/u_TPayments.h"
#include "platform/data/DBTables.h"
#include "platform/data/DbExceptions.h"
#include "platform/engine/Engine.h"

namespace {
// Spaces count as blank, a zero does not: "  " is blank, "0" is a value. So the required checks in
// Validate accept a price of 0.
bool BlankField(const TField& f) { return f.IsNull() || f.AsString().trimmed().isEmpty(); }
}

TActivityCtl::TActivityCtl(TDM_Kniha& module) : Book(module) {}

bool TActivityCtl::Glider() const { return Book.IsGliderBook(); }
// The cast gives null when the book is of the other kind, so callers test the pointer instead of
// asking Glider() first.
TDM_PlKn* TActivityCtl::GliderBook() const { return qobject_cast<TDM_PlKn*>(&Book); }
TDM_Mokn* TActivityCtl::MotorBook() const { return qobject_cast<TDM_Mokn*>(&Book); }
TField& TActivityCtl::F(const char* name) const { return Book.T_Master->FieldByName(QString::fromLatin1(name)); }

// Closing overrides the dataset state: the record may still be in edit while the dialog goes away,
// and rules must not write into it then.
bool TActivityCtl::Editing() const
{
    const TDataSetState s = Book.T_Master->State();
    return !Closing && (s == dsEdit || s == dsInsert);
}

void TActivityCtl::ProposeLaunch()
{
    if (TDM_PlKn* g = GliderBook(); g && Editing()) g->ProposeLaunch();
}

void TActivityCtl::Show()
{
    // Cleared first, because ProposeLaunch asks Editing(), which stays false as long as Closing is
    // set.
    Closing = false;
    ProposeLaunch();
    // The hook captures this object, so Close has to remove it before the controller dies. The
    // focus name is dropped here; the dialog obtains it by running PrePostCheck itself.
    Book.SetBeforePostEvent([this](TDataSet&) {
        QString focus;
        PrePostCheck(focus);
    });
    RegistrationAtEntry = F("Imatrikulace").AsString();
    Member2Entered();
}

// The after-post hook is set by the dialog but cleared here as well, so one call cuts both links
// from the module back to the form.
void TActivityCtl::Close()
{
    Closing = true;
    Book.SetBeforePostEvent({});
    Book.SetAfterPostEvent({});
}

void TActivityCtl::TimesLeft(const QString& start, const QString& landing, const QString& duration)
{
    if (!Editing()) return;
    QString s = start, l = landing, d = duration;
    int sm = 0, lm = 0, dm = 0;
    // Works on copies, so start and landing still tell what was typed: the order test below
    // applies when both were given, not when one of them was computed.
    CompleteTimes(s, l, d, sm, lm, dm);
    // a landing before the take-off gives no (negative) flight time: refused before any write
    if (!NormalizeEmptyTime(start).trimmed().isEmpty() && !NormalizeEmptyTime(landing).trimmed().isEmpty() && lm < sm)
        DatabaseError(QString::fromUtf8(SStartBeforeLanding));
    // each field as typed; the change rules refuse what does not fit
    const auto put = [this](const char* name, const QString& text) {
        TField& f = F(name);
        // The field holds minutes and is compared by its text form, a null one as an empty text.
        // An equal text is not written, so its change rules stay quiet.
        const QString shown = f.IsNull() ? QString() : MinutesToTimeText(f.AsInteger());
        if (text.trimmed() == shown) return;
        f.SetText(text.trimmed().isEmpty() ? QStringLiteral("  :  ") : text.trimmed());
    };
    put("CasStartu", s);
    put("CasPrist", l);
    put("CasLetu", d);
    Book.ComputePrice();
    Book.ComputeRentalPrice();
    Book.EnsureDefaultPayment(); // posts the new flight: last, a refusal leaves the values computed
}

void TActivityCtl::PriceFactorLeft()
{
    if (!Editing()) return;
    Book.ComputePrice();
    Book.ComputeRentalPrice();
}

// RateLeft(false) leaves the rate of a stored flight unloaded but still ensures a default payment,
// which UpdateDefaultPayment then brings in line with the new pilot.
void TActivityCtl::Member1Left()
{
    if (!Editing()) return;
    Book.LoadPilotInfo();
    Book.ApplyPilotRate();
    RateLeft(false);
    Book.UpdateDefaultPayment();
}

// Two copies with different lives: Member2AtEntry stays until the field is left, to name the
// instructor account being replaced; Member2Last follows the typing, to notice the first
// character.
void TActivityCtl::Member2Entered() { Member2AtEntry = Member2Last = F("Clen2").AsString().trimmed(); }

void TActivityCtl::Member2Changed(const QString& text)
{
    // Example: "" to "1" sets the instructor function, "1" to "12" changes nothing, so a function
    // picked by hand survives further typing, and back to "" sets solo.
    if (!Editing()) return;
    const bool filled = !text.trimmed().isEmpty();
    // the first character into an empty member 2 means an instructor; an emptied one solo
    if (filled && Member2Last.isEmpty()) SetPilotFunction(pfWithInstructor);
    else if (!filled) SetPilotFunction(pfSolo);
    Member2Last = text.trimmed();
}

void TActivityCtl::Member2NameChanged(const QString& text)
{
    if (!Editing() || !PerformedElsewhere()) return;
    Member2Changed(text);
}

void TActivityCtl::Member2Left()
{
    if (!Editing()) return;
    const QString now = F("Clen2").AsString().trimmed();
    // Reads the field, not the edit, so the typed text must be committed before this call. Old and
    // new value go along together because the account is swapped only on a real change.
    if (now != Member2AtEntry) Book.ReplaceInstructorAccount(Member2AtEntry, now);
    Member2AtEntry = Member2Last = now;
}

void TActivityCtl::SetPilotFunction(int value)
{
    if (!Editing()) return;
    // Null is tested first, so that an unset function is not mistaken for the number AsInteger
    // would return for it.
    if (!F("PilotMod").IsNull() && F("PilotMod").AsInteger() == value) return;
    F("PilotMod").SetAsInteger(value);
}

// Kept apart from SetPilotFunction, which also runs while member 2 is being typed: the price and
// the instructor account are not redone at each character.
void TActivityCtl::PilotFunctionLeft()
{
    if (!Editing()) return;
    Book.ComputePrice();
    if (!F("PilotMod").IsNull() && F("PilotMod").AsInteger() == pfWithInstructor)
        Book.SetInstructorAccount(1, F("Clen2").AsString());
}

void TActivityCtl::RegistrationEntered() { RegistrationAtEntry = F("Imatrikulace").AsString(); }

void TActivityCtl::RegistrationLeft()
{
    if (!Editing()) return;
    const QString registration = F("Imatrikulace").AsString().trimmed();
    if (registration.isEmpty()) return;
    Book.CheckAircraftOffered(registration);
    if (registration != RegistrationAtEntry.trimmed()) {
        Book.ApplyDefaultRental();
        // Each step depends on the one before: a rate is loaded after the check has passed, and
        // the price is computed after a rate was loaded.
        if (Book.CheckAircraftRate() && Book.LoadAircraftRate()) Book.ComputePrice();
        ProposeLaunch();
    }
    RegistrationAtEntry = registration;
}

void TActivityCtl::RateLeft(bool changed)
{
    if (!Editing()) return;
    // A stored flight whose rate was not touched keeps its figures, even when the rate list has
    // changed since. A new or copied flight takes them afresh.
    if (changed || Book.Operation == opInsert || Book.Operation == opCopy) {
        if (Book.CheckAircraftRate()) {
            Book.LoadAircraftRate();
            Book.ComputePrice();
        }
    }
    Book.EnsureDefaultPayment();
}

void TActivityCtl::LaunchClicked(const QString& launch)
{
    // A click on the launch already stored ends here, so it neither recomputes the price nor
    // touches the winch operator.
    if (!Editing() || F("ZpusVzlet").AsString() == launch) return;
    F("ZpusVzlet").SetAsString(launch);
    Book.ComputePrice();
    if (TDM_PlKn* g = GliderBook()) g->RestoreWinchOperator(launch == QLatin1String("N"));
}

void TActivityCtl::WinchOperatorLeft()
{
    if (!Glider() || !Editing()) return;
    TField& op = F("IndxZaNavijak");
    // The last flag is true for an operator account that is filled in while its looked-up name is
    // blank; an empty account does not raise it.
    CheckFieldValue(op, false, !BlankField(op) && BlankField(F("IndxZaNavijakOzn")));
}

void TActivityCtl::DurationBoxClicked(const char* flagField, bool checked)
{
    if (!Editing()) return;
    const QString flag = QString::fromLatin1(flagField);
    const char* duration = flag == QLatin1String("NocniLet")    ? "NocniDoba"
                           : flag == QLatin1String("AkrobLet")  ? "AkrobDoba"
                           : flag == QLatin1String("Pristroje") ? "PristrojeDoba"
                                                                : "IFRDoba";
    // FindField returns null for a field the book does not have, and the click is then ignored.
    // Any flag name other than the first three leads to IFRDoba.
    TField* d = Book.T_Master->FindField(QString::fromLatin1(duration));
    TField* f = Book.T_Master->FindField(flag);
    if (!d || !f) return;
    if (f->AsBoolean() != checked) f->SetAsBoolean(checked);
    if (checked) {
        // The whole flight time is the starting value only for an empty duration; one already
        // entered is kept. Unchecking erases it.
        if (d->IsNull()) d->SetValue(F("CasLetu").Value());
    } else {
        d->Clear();
    }
}

void TActivityCtl::InvoicingClicked(bool checked)
{
    if (!Editing()) return;
    if (F("Fakturace").AsBoolean() != checked) F("Fakturace").SetAsBoolean(checked);
    if (!checked) F("CisFakt").Clear();
}

void TActivityCtl::SummaryClicked(bool checked)
{
    if (!Editing()) return;
    F("Souhrn").SetAsString(QString::fromLatin1(checked ? TrueText : FalseText));
}

void TActivityCtl::RentalClicked(bool checked)
{
    if (!Editing()) return;
    if (checked) {
        // The box ends up as the result of ApplyDefaultRental, so a click can come back unchecked
        // when no default rental was applied.
        F("Pronajem").SetAsBoolean(Book.ApplyDefaultRental());
    } else {
        F("Pronajem").SetAsBoolean(false);
        Book.ClearRental();
    }
}

void TActivityCtl::LeaseRateChosen()
{
    if (Editing()) Book.RefreshLeasePrices();
}

void TActivityCtl::FlightTypeLeft()
{
    if (!Editing() || !F("Pronajem").AsBoolean() || BlankField(F("TypLetu"))) return;
    engine::Cursor c = Book.ModuleDatabase().Query(QStringLiteral("SELECT PronDPHSport FROM TypyLetu WHERE Typ = :T"),
                                                   {{QStringLiteral("T"), F("TypLetu").AsString()}});
    // A flight type that is not found, or has no setting, leaves the flight's present tax flag
    // alone.
    if (c.Next() && !c.IsNull(0) && !c.Text(0).trimmed().isEmpty()) F("PronDPHSport").SetAsString(c.Text(0).trimmed());
}

void TActivityCtl::TowNumberEntered()
{
    if (Editing()) Book.PostInsertedMaster();
}

void TActivityCtl::TowNumberChanged(const QString& text)
{
    if (Editing()) Book.SetTowNumber(text);
}

void TActivityCtl::DropNumberLeft()
{
    if (TDM_Mokn* m = MotorBook(); m && Editing()) {
        // The typed number is posted first, because CarriesDrop reads the drop document back from
        // the module. Taking the drop away later restores none of the values changed below.
        m->PostDropLink();
        if (CarriesDrop()) {
            // the rate block is disabled for a drop carrier: no rate of its own
            for (const char* f : {"Sazba", "SazLetH", "SazStart", "SazMotH", "SazInstrHod", "SazInstrStart"})
                if (!F(f).IsNull()) F(f).Clear();
            F("Fakturace").SetAsBoolean(true);
            F("VDanDokl").SetAsBoolean(false);
            F("CisFakt").SetAsString(QStringLiteral("PARA kniha"));
        }
    }
}

void TActivityCtl::DropNumberTyped(const QString& text)
{
    if (TDM_Mokn* m = MotorBook(); m && Editing()) m->SetDropNumber(text);
}

bool TActivityCtl::PerformedElsewhere() const { return !BlankField(F("ProvedenoVOrg")); }

bool TActivityCtl::CarriesDrop() const
{
    TDM_Mokn* m = MotorBook();
    return m && !m->GetDropDocument().isEmpty();
}

bool TActivityCtl::PilotFunctionEnabled() const
{
    return PerformedElsewhere() ? !BlankField(F("Clen2Ozn")) : !BlankField(F("Clen2"));
}

bool TActivityCtl::MultiPilotEnabled() const
{
    const TField& f = F("PilotMod");
    // The extra flag makes sense beside a function such as flying with an instructor; solo
    // excludes it and the multi-pilot function already says it.
    return !Glider() && !f.IsNull() && f.AsInteger() != pfSolo && f.AsInteger() != pfMultiPilot;
}

bool TActivityCtl::MotorHoursEditable() const { return !Glider() || F("ZpusVzlet").AsString() == QLatin1String("M"); }

bool TActivityCtl::WinchOperatorEnabled() const
{
    return Glider() && !PerformedElsewhere() && F("ZpusVzlet").AsString() == QLatin1String("N");
}

bool TActivityCtl::RateBlockEnabled() const { return !PerformedElsewhere() && !CarriesDrop(); }

bool TActivityCtl::RentalPanelEnabled() const { return F("Pronajem").AsBoolean(); }

bool TActivityCtl::InvoiceNumberEnabled() const { return F("Fakturace").AsBoolean() && !PerformedElsewhere(); }

QString TActivityCtl::TowNumber() const { return Book.TowNumber(); }

QString TActivityCtl::DropNumber() const
{
    TDM_Mokn* m = MotorBook();
    return m ? m->GetDropDocument() : QString();
}

bool TActivityCtl::TowButtonEnabled() const { return !Nested && !TowNumber().isEmpty(); }
// a flight without a drop gets a new one from the button
bool TActivityCtl::DropButtonEnabled() const
{
    return !Nested && !Glider() && !PerformedElsewhere() && Book.ModuleDatabase().TableExists(QStringLiteral("Vysadek"));
}

QString TActivityCtl::PilotFunctionText() const
{
    return F("PilotMod").IsNull() ? QString() : ::PilotFunctionText(F("PilotMod").AsInteger());
}

// Throws at the first failure, with focusField set before the exception leaves, so the caller can
// read it in its handler. A flight time of null or 0 is refused first.
void TActivityCtl::PrePostCheck(QString& focusField)
{
    TField& duration = F("CasLetu");
    if (duration.IsNull() || duration.AsInteger() <= 0) {
        focusField = QStringLiteral("CasLetu");
        throw Exception(Format(SFieldRequired, QStringLiteral("Čas letu")));
    }
    // Catches only to note the field; the bare throw passes on the same exception, its type and
    // message intact.
    const auto step = [&](const char* field, auto check) {
        try {
            check();
        } catch (...) {
            focusField = QString::fromLatin1(field);
            throw;
        }
    };
    if (!PerformedElsewhere()) step("Sazba", [&] { Book.CheckAircraftRate(); });
    step("AkrobDoba", [&] { Book.CheckAerobaticDuration(); });
    step("NocniDoba", [&] { Book.CheckNightDuration(); });
    step("PristrojeDoba", [&] { Book.CheckInstrumentDuration(); });
    if (!Glider()) step("IFRDoba", [&] { Book.CheckIFRDuration(); });
}

bool TActivityCtl::Validate(QString& focusField)
{
    const auto required = [&](const char* field, const char* caption) {
        TField& f = F(field);
        if (BlankField(f)) {
            focusField = QString::fromLatin1(field);
            throw Exception(Format(SFieldRequired, QString::fromUtf8(caption)));
        }
    };
    // Both links are checked before PostTowLink writes one, so a bad number stops the OK with
    // nothing linked. A flight performed elsewhere needs just its starts and returns before any
    // link, payer or rate step.
    Book.CheckTowLink();
    TDM_Mokn* m = MotorBook();
    if (m) m->CheckDropLink();
    if (PerformedElsewhere()) {
        required("PocStartu", "P.startů");
        return true;
    }
    Book.PostTowLink();
    // the default payer of a flight whose early post was refused (a number taken meanwhile)
    Book.EnsureDefaultPayment();
    if (Glider()) {
        required("Sazba", "Sazba ");
    } else {
        if (!CarriesDrop()) required("Sazba", "Sazba ");
        // m is used without a test: this branch relies on a book that is not a glider book being a
        // TDM_Mokn.
        if (!m->SyncDrop()) {
            focusField = QStringLiteral("CisDoklPaKn");
            return false;
        }
        required("Clen1", "1.člen posádky");
    }
    if (!Book.CheckInstructorAccount()) {
        focusField = QStringLiteral("IndxZaInstr");
        throw Exception(Format(SFieldRequired, QStringLiteral("Konto instruktora")));
    }
    required("PocStartu", "P.startů");
    required("Cena", "Cena letu");
    return true;
}
