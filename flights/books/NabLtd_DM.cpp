/*
 * Offers the aircraft list of the flight books and looks up rates for an aircraft and rate type.
 * Registration checks place the list query on the aircraft's row and then read its fields; the
 * list opens itself on first use. Rate lookups work the same way on T_Sazby: LocateRate finds the
 * row, and GetTowCoefficient and GetDropPilotShare read whichever row is current, so they belong
 * after a successful lookup.
 */
#include "flights/books/NabLtd_DM.h"
#include "core/Konstanty.h"
#include "flights/common/AircraftCommon.h"
#include "framework/u_TFilterQuery.h"
#include "platform/Exception.h"
#include "platform/data/DBTables.h"

namespace {
// Types and kinds are joined on both halves of their year-bound keys.
const QString NabLtdListSQL = QStringLiteral(
    "SELECT KontaOzn.Indx AS Indx, KontaOzn.Oznaceni AS Oznaceni, KontaOzn.Den_Zvdn AS Den_Zvdn, "
    "KontaOzn.Den_Uknc AS Den_Uknc, KontaOzn.Stav_Akt AS Stav_Akt, KontaOzn.Stav_Poc AS Stav_Poc, KontaOzn.Clen AS Clen, "
    "Letadla.VztahKLetadlu AS VztahKLetadlu, Letadla.AktVlastniDokument AS AktVlastniDokument, D.Kniha AS Kniha "
    "FROM KontaOzn INNER JOIN Letadla ON (Letadla.Imatrikulace = KontaOzn.Indx) "
    "INNER JOIN TypyLtd ON (TypyLtd.\"Index\" = Letadla.Typ AND TypyLtd.Vytvoreno = Letadla.TypVytvoreno) "
    "INNER JOIN DruhyLtd D ON (D.\"Index\" = TypyLtd.Druh AND D.Vytvoreno = TypyLtd.DruhVytvoreno) "
    "WHERE (D.Kniha like :Kniha) ORDER BY KontaOzn.Indx");
} // namespace

TDM_NabLtd::TDM_NabLtd(QObject* owner) : TDM_NabKont(owner)
{
    Q_Read->SetSQL(NabLtdListSQL);
    // These columns serve the aircraft checks below and are hidden from the displayed list.
    Q_Read->AddFields({SmallIntField("VztahKLetadlu"), StringField("AktVlastniDokument", 1), StringField("Kniha", 1)});
    for (const char* f : {"VztahKLetadlu", "AktVlastniDokument", "Kniha"}) Q_Read->FieldByName(f).Visible = false;
    Q_Read->FieldByName("Oznaceni").SetDisplayLabel(QStringLiteral("Typ"));
    Q_Read->FieldByName("Indx").SetDisplayLabel(QStringLiteral("Imatrikulace"));

    T_Sazby = new TTable(this, QStringLiteral("T_Sazby"), QStringLiteral("Sazby.DB"));
    T_Sazby->SetDatabaseName(QStringLiteral("data"));
    // FindKey in LocateRate passes its values in this field order, aircraft first and rate type
    // second, so the two must change together.
    T_Sazby->SetIndexFieldNames(QStringLiteral("Letadlo;Typ sazby"));
    T_Sazby->SetReadOnly(true);
    T_TypySaz = new TTable(this, QStringLiteral("T_TypySaz"), QStringLiteral("TYPYSAZ.DB"));
    T_TypySaz->SetDatabaseName(QStringLiteral("data"));
    T_TypySaz->SetIndexFieldNames(QStringLiteral("Oznaceni"));
    T_TypySaz->SetReadOnly(true);
}

void TDM_NabLtd::DM_FinEvCreate()
{
    TDM_NabKont::DM_FinEvCreate();
    // The pattern % lets aircraft of every book letter through until a book narrows the list, for
    // example to M.
    SetBook(QStringLiteral("%"));
}

void TDM_NabLtd::OpenDetails(bool enable)
{
    TDM_NabKont::OpenDetails(enable);
    for (TTable* t : {T_Sazby, T_TypySaz})
        if (!t->Active()) OpenDataSet(*t);
}

void TDM_NabLtd::CloseDetails(bool disable)
{
    TDM_NabKont::CloseDetails(disable);
    T_Sazby->Close();
    T_TypySaz->Close();
}

QString TDM_NabLtd::Book() const { return Q_Read->ParamByName(QStringLiteral("Kniha")).AsString(); }

void TDM_NabLtd::SetBook(const QString& letter)
{
    Q_Read->ParamByName(QStringLiteral("Kniha")).SetAsString(letter);
    // An open list is read again at once, while a closed one picks up the letter when OpenList
    // runs.
    if (Q_Read->Active()) Q_Read->ReopenWithSQL(true);
}

void TDM_NabLtd::OpenList()
{
    if (Q_Read->Active()) return;
    PrepareRead(false);
    Q_Read->ReopenWithSQL(true);
}

bool TDM_NabLtd::LocateAircraft(const QString& registration)
{
    // A successful search leaves Q_Read on the aircraft, and the callers read their fields from
    // that row. An empty registration is never found, and the book letter limits what can be.
    OpenList();
    return !registration.isEmpty() && Q_Read->Locate(QStringLiteral("Indx"), registration);
}

void TDM_NabLtd::CheckAircraft(const QString& registration)
{
    if (!LocateAircraft(registration)) throw Exception(Format(SRegistrationNotAllowed, registration));
}

bool TDM_NabLtd::IsAircraftValid(const QString& registration) { return LocateAircraft(registration); }

void TDM_NabLtd::GetAircraftRelation(const QString& registration, int& relation, bool& ownDocumentation)
{
    // Throws before either output is written, so both keep their old values for an aircraft
    // outside the list.
    CheckAircraft(registration);
    relation = Q_Read->FieldByName("VztahKLetadlu").AsInteger();
    ownDocumentation = Q_Read->FieldByName("AktVlastniDokument").AsString() == QLatin1String(TrueText);
}

bool TDM_NabLtd::GetAircraftBook(const QString& registration, int& book)
{
    if (!LocateAircraft(registration)) return false;
    const QString k = Q_Read->FieldByName("Kniha").AsString();
    if (k == QLatin1String(KindBookMotor)) book = abMotor;
    else if (k == QLatin1String(KindBookGlider)) book = abGlider;
    else return false;
    return true;
}

bool TDM_NabLtd::LocateRate(const QString& registration, const QString& rateType)
{
    // Both parts of the key are needed; with either one empty no table is opened or searched.
    if (registration.isEmpty() || rateType.isEmpty()) return false;
    OpenMaster(false);
    return !T_Sazby->IsEmpty() && T_Sazby->FindKey({registration, rateType});
}

bool TDM_NabLtd::GetRate(const QString& registration, const QString& rateType, TAircraftRate& rate)
{
    if (!LocateRate(registration, rateType)) return false;
    const auto money = [this](const char* f) { return T_Sazby->FieldByName(QString::fromUtf8(f)).AsCurrency(); };
    // The values are gathered in a local copy because GetVatRate can throw. The caller's rate is
    // then replaced completely or not at all.
    TAircraftRate r;
    r.FlightHour = money("Letová hod");
    r.Start = money("Za start");
    r.EngineHour = money("Motorová hod");
    r.Winch = money("Za naviják");
    r.Jump = money("ZaSesk");
    // The VAT rate belongs to the rate type and not to the aircraft, so it comes from T_TypySaz,
    // using the type of the row just found.
    r.VatRate = GetVatRate(T_Sazby->FieldByName(QStringLiteral("Typ sazby")).AsString());
    r.InstructorHour = money("ZaInstrHod");
    r.InstructorStart = money("ZaInstrStart");
    r.InstructorOnSolo = T_Sazby->FieldByName(QStringLiteral("InstrPriSolo")).AsBoolean();
    rate = r;
    return true;
}

int TDM_NabLtd::GetVatRate(const QString& rateType)
{
    OpenMaster(false);
    // A missing type raises an error, since a returned 0 could not be told from a real rate of 0.
    if (T_TypySaz->IsEmpty() || !T_TypySaz->FindKey({rateType}))
        throw Exception(QString::fromUtf8(SInternalError) + QString::fromUtf8(SRateNotFound));
    return T_TypySaz->FieldByName(QStringLiteral("SazbaDPH")).AsInteger();
}

int TDM_NabLtd::GetDropPilotShare() const
{
    return T_Sazby->Active() && !T_Sazby->IsEmpty() ? T_Sazby->FieldByName(QStringLiteral("PodPilPara")).AsInteger() : 0;
}

int TDM_NabLtd::GetTowCoefficient() const
{
    // A closed or empty table gives 0, the same as a stored 0. In the tow split that means the
    // glider's member pays 100 %.
    return T_Sazby->Active() && !T_Sazby->IsEmpty() ? T_Sazby->FieldByName(QStringLiteral("Koef")).AsInteger() : 0;
}
