/*
 * Keeps the work records of a year and lets them be changed only while the period on view is the
 * open one. T_Master edits the stored BHCinnost rows and Q_Read lists them; both take account
 * names by lookup from FAccounts, which this module owns, while the periods come from FTerms, a
 * shared singleton. The constructor defines the stored fields, DM_FinEvCreate adds lookups and
 * handlers, and OpenDatasets then picks the current period. The free functions at the end create
 * the tables and add their keys, indexes and links.
 */
#include "accounts/workhours/Jobs_DM.h"
#include "accounts/activity/ActivityTexts.h"
#include "accounts/workhours/JobsTerms_DM.h"
#include "accounts/accounts/NabKont_DM.h"
#include "core/Konstanty.h"
#include "core/PomProc.h"
#include "framework/u_TFilterQuery.h"
#include "framework/u_TTableCopy.h"
#include "platform/engine/Engine.h"
#include <cmath>

namespace {
// Pairs of a field name in Q_Read and its caption. DM_FinEvCreate looks each name up with
// FieldByName, so a name here must match an alias of the SELECT or a lookup field already added.
const char* const ReadLabels[][2] = {{"Cislo_dokladu", "Číslo dokladu"},
                                     {"Konto_brigadnika", "Konto pracovníka"},
                                     {"KontoBrigOzn", "Konto pracovníka ozn."},
                                     {"Do_povinnosti_hodin", "Do povinnosti hodin"},
                                     {"K_proplaceni_hodin", "K proplacení hodin"},
                                     {"K_proplaceni_bodu", "K proplacení bodů"},
                                     {"K_propl_bodu_za_hod", "K propl. bodů za hod"},
                                     {"Cislo_obdobi", "Číslo období"},
                                     {"Konto_debetni", "Konto debetní"},
                                     {"KontoDebetOzn", "Konto debetní ozn."},
                                     {"Poznamka", "Poznámka"}};
// Account numbers are padded with zeros to three places, so a typed 7 becomes 007. Blank input
// becomes an empty string instead of 000.
void PadAccount(TField& f, const QString& text) { f.SetAsString(text.trimmed().isEmpty() ? QString() : PadLeftZeros(text.trimmed(), 3)); }
} // namespace

TDM_Jobs::TDM_Jobs(QObject* owner) : TDM_Main(owner)
{
    T_Master->SetTableName(QStringLiteral("BHCinnost.DB"));
    // CreateJobsTables builds BHCinnost from this list, so a change of a name, type or size here
    // also changes newly created tables. The lookup fields are added later, in DM_FinEvCreate, and
    // stay out of that definition.
    T_Master->AddFields({StringField("CisDokl", 10, true), DateField("Datum"), StringField("KontoBrig", 5),
                         StringField("Popis", 50), BCDField("PovinnostHod"), IntegerField("CisObdobi"),
                         BCDField("OdmenitHod"), IntegerField("OdmenitBod"), IntegerField("OdmenitBodZaHod"),
                         StringField("KontoDebet", 5), MemoField("Poznamka")});
    const char* labels[][2] = {{"CisDokl", "Číslo dokladu"},          {"Datum", "Datum"},
                               {"KontoBrig", "Konto pracovníka"},     {"PovinnostHod", "Odprac. z povinnosti"},
                               {"CisObdobi", "Číslo období"},         {"OdmenitHod", "K proplacení odprac."},
                               {"OdmenitBod", "K proplacení odprac."}, {"OdmenitBodZaHod", "Počet bodů za hod."},
                               {"KontoDebet", "Konto debetní"},       {"Poznamka", "Poznámka"}};
    for (const auto& l : labels) T_Master->FieldByName(l[0]).SetDisplayLabel(QString::fromUtf8(l[1]));
    T_Master->FieldByName("Datum").EditMask = QStringLiteral("!99/99/9999;1; ");
    T_Master->FieldByName("OdmenitBodZaHod").MinValue = 10;
    T_Master->FieldByName("OdmenitBodZaHod").MaxValue = 1000000000;
    T_Master->FieldByName("Datum").OnSetText = [this](TField& f, const QString& t) { DateFieldSetText(f, t); };
    for (const char* f : {"KontoBrig", "KontoDebet"}) T_Master->FieldByName(f).OnSetText = PadAccount;
    T_Master->SetIndexFieldNames(QStringLiteral("CisDokl"));
    // Defaults for a new record, set after the inherited ones. With no open period CisObdobi gets
    // no number here, and the check before posting then refuses the record.
    T_Master->OnNewRecord = [this](TDataSet& ds) {
        T_MasterNewRecord(ds);
        T_Master->FieldByName("OdmenitBod").SetAsInteger(0);
        T_Master->FieldByName("OdmenitBodZaHod").SetAsInteger(20);
        T_Master->FieldByName("OdmenitHod").SetAsFloat(0);
        T_Master->FieldByName("PovinnostHod").SetAsFloat(0);
        T_Master->FieldByName("Datum").SetAsDateTime(QDateTime(GetWorkingDate(), QTime()));
        if (const int open = FTerms ? FTerms->OpenTermNumber() : -1; open != -1)
            T_Master->FieldByName("CisObdobi").SetAsInteger(open);
    };

    Q_Read->SetSQL(QStringLiteral(
        "SELECT CisDokl AS Cislo_dokladu, Datum, KontoBrig AS Konto_brigadnika, Popis, PovinnostHod AS Do_povinnosti_hodin, "
        "OdmenitHod AS K_proplaceni_hodin, OdmenitBod AS K_proplaceni_bodu, OdmenitBodZaHod AS K_propl_bodu_za_hod, "
        "CisObdobi AS Cislo_obdobi, KontoDebet AS Konto_debetni, Poznamka FROM BHCinnost ORDER BY Datum"));
    BindOwnerTables(*ScSQLA_Read, this);
}

TDM_Jobs::~TDM_Jobs()
{
    // FTerms may live on after this module, and its callback captures this. It is therefore
    // detached before the release, or a later change of period would call into a destroyed object.
    if (FTerms) {
        FTerms->OnTermChange = nullptr;
        ReleaseSingelton(FTerms);
    }
}

// Second stage of construction, run once Engine is set. The accounts module comes first because
// the lookups need its T_Master, and the fields of Q_Read and the handlers are in place before the
// inherited DM_FinEvCreate runs.
void TDM_Jobs::DM_FinEvCreate()
{
    FAccounts = new TDM_NabKont(this);
    FAccounts->setObjectName(QStringLiteral("DM_Konta"));
    FAccounts->Engine = Engine;
    FAccounts->DM_FinEvCreate();
    TDataSet* accounts = FAccounts->T_Master;
    T_Master->AddLookupField(TFieldType::String, QStringLiteral("KontoBrigOzn"), 20, accounts, QStringLiteral("KontoBrig"),
                             QStringLiteral("Indx"), QStringLiteral("Oznaceni"));
    T_Master->AddLookupField(TFieldType::String, QStringLiteral("KontoDebetOzn"), 20, accounts, QStringLiteral("KontoDebet"),
                             QStringLiteral("Indx"), QStringLiteral("Oznaceni"));
    // the list's columns in the grid's order, each name beside its account
    Q_Read->AddFields({StringField("Cislo_dokladu", 10), DateField("Datum"), StringField("Konto_brigadnika", 5)});
    Q_Read->AddLookupField(TFieldType::String, QStringLiteral("KontoBrigOzn"), 20, accounts,
                           QStringLiteral("Konto_brigadnika"), QStringLiteral("Indx"), QStringLiteral("Oznaceni"));
    Q_Read->AddFields({StringField("Popis", 50), BCDField("Do_povinnosti_hodin"), BCDField("K_proplaceni_hodin"),
                       IntegerField("K_proplaceni_bodu"), IntegerField("K_propl_bodu_za_hod"), IntegerField("Cislo_obdobi"),
                       StringField("Konto_debetni", 5)});
    Q_Read->AddLookupField(TFieldType::String, QStringLiteral("KontoDebetOzn"), 20, accounts, QStringLiteral("Konto_debetni"),
                           QStringLiteral("Indx"), QStringLiteral("Oznaceni"));
    Q_Read->AddFields({MemoField("Poznamka")});
    Q_Read->FieldByName("Poznamka").Visible = false;
    for (const auto& l : ReadLabels) Q_Read->FieldByName(l[0]).SetDisplayLabel(QString::fromUtf8(l[1]));
    for (const char* f : {"Do_povinnosti_hodin", "K_proplaceni_hodin"}) Q_Read->FieldByName(f).DisplayFormat = QStringLiteral("0.0");
    FTerms = AcquireSingelton<TDM_JobsTerms>();
    if (!FTerms->Engine) FTerms->Engine = Engine;
    FTerms->OnTermChange = [this](int term) { SetTerm(term); };
    // another workstation may have closed the period since the record was opened
    SetBeforePostEvent([this](TDataSet&) {
        // The open period is asked for at the moment of posting. With 6 open, a record of period 5
        // is refused with 5 in the message; a record without a period is refused too, as is any
        // record when none is open (-1).
        const int open = FTerms ? FTerms->OpenTermNumber() : -1;
        const TField& term = T_Master->FieldByName("CisObdobi");
        if (open == -1 || term.IsNull() || term.AsInteger() != open)
            throw Exception(Format(SWorkPeriodClosedMeanwhile, term.IsNull() ? QString() : term.AsString()));
    });
    TDM_Main::DM_FinEvCreate();
    AccessObject = 8;
    DocumentPrefix = QStringLiteral("BH");
    NumberWidth = 4;
}

bool TDM_Jobs::CanModify() { return TDM_Main::CanModify() && FTerms && FTerms->IsCurrentOpen(); }

QString TDM_Jobs::GetCaption() { return QStringLiteral("Evidence pracovních činností"); }

void TDM_Jobs::CreateTables() { CreateJobsTables(ModuleDatabase()); }

// A record counts as changeable when its own period is the viewed one and the current period is
// open. With period 6 viewed, a record of period 5 or without a period fails.
bool TDM_Jobs::InViewedOpenTerm(TField* term) const
{
    return FTerms && !term->IsNull() && term->AsInteger() == FViewedTerm && FTerms->IsCurrentOpen();
}

bool TDM_Jobs::IsRecordAccessible()
{
    return TDM_Main::IsRecordAccessible() && InViewedOpenTerm(&T_Master->FieldByName("CisObdobi"));
}

bool TDM_Jobs::IsReadRecordAccessible()
{
    // Without a current row there is no period to compare, so the inherited answer decides alone.
    if (!Q_Read->Active() || Q_Read->IsEmpty()) return TDM_Main::IsReadRecordAccessible();
    return TDM_Main::IsReadRecordAccessible() && InViewedOpenTerm(&Q_Read->FieldByName("Cislo_obdobi"));
}

void TDM_Jobs::OpenDatasets(bool enable)
{
    TDM_Main::OpenDatasets(enable);
    FAccounts->OpenDatasets(enable);
    FAccounts->OpenMaster(false);
    // The terms must be open before CurrentTerm is read. Without a current period -1 goes to
    // SetTerm.
    FTerms->EnsureOpen();
    SetTerm(FTerms->CurrentTerm() ? FTerms->CurrentTerm()->Number : -1);
}

void TDM_Jobs::CloseDatasets(bool disable)
{
    TDM_Main::CloseDatasets(disable);
    if (FAccounts) {
        FAccounts->CloseDatasets(disable);
        FAccounts->CloseMaster(disable);
    }
}

void TDM_Jobs::SetTerm(int number)
{
    RefreshRead();
    FViewedTerm = number;
}

// Points are the hours to be paid times the points per hour. At 20 points and 1.5 hours, tenths is
// 15 and 20 * 15 / 10 gives 30. The integer division drops a fraction: 25 points and 0.3 hours
// give 75 / 10 = 7. A missing or zero factor gives 0 points.
void TDM_Jobs::ComputePoints()
{
    TField& perHour = T_Master->FieldByName("OdmenitBodZaHod");
    TField& hours = T_Master->FieldByName("OdmenitHod");
    if (perHour.IsNull() || perHour.AsInteger() == 0 || hours.IsNull() || hours.AsFloat() == 0) {
        T_Master->FieldByName("OdmenitBod").SetAsInteger(0);
        return;
    }
    // hours carry one decimal: the product in tenths is exact
    const qint64 tenths = std::llround(hours.AsFloat() * 10);
    T_Master->FieldByName("OdmenitBod").SetValue(qint64(perHour.AsLargeInt() * tenths / 10));
}

void TDM_Jobs::CheckHours()
{
    const double sum = T_Master->FieldByName("PovinnostHod").AsFloat() + T_Master->FieldByName("OdmenitHod").AsFloat();
    if (!(std::llround(sum * 10) > 0)) throw Exception(QString::fromUtf8(SWorkHoursTotalPositive));
}

// ---------------------------------------------------------------- tables

void CreateJobsTables(engine::Database& year)
{
    {
        // The module serves only as the carrier of the field list and is given no engine.
        TDM_Jobs m;
        year.CreateTable(m.T_Master->TableDefFromFields({"CisDokl"}));
    }
    {
        TDM_JobsTerms terms;
        terms.CreateTables(year);
    }
    TTableCopy accounts(nullptr, QStringLiteral("T_BHObdobiKonta"), QStringLiteral("BHObdobiKonta.DB"));
    accounts.AddFields({StringField("KontoBrig", 5, true), IntegerField("CisObdobi", true), BCDField("OdpracHod"),
                        BCDField("PovinSplnenHod"), IntegerField("OdmenaBod"), BCDField("OdmenaHod"),
                        CurrencyField("OdmenaPen"), BCDField("PozOdmenaHod"), IntegerField("PozOdmenaBod"),
                        BCDField("PovinnostHod"), StringField("HranOdmenJedn", 1), BCDField("HranOdmenHod"),
                        BCDField("PovinCelHod"), BCDField("PovinSplnenCelHod"), IntegerField("BodZaHodPrum"),
                        StringField("ProplatSDluh", 1), BCDField("PovinZusProplatHod"), BCDField("PovinSplnenPoCelHod"),
                        BCDField("OdpracPovinHod")});
    year.CreateTable(accounts.TableDefFromFields({"KontoBrig", "CisObdobi"}));
    // Last, because the rules read back the definitions of the tables created above.
    AddJobsTableRules(year);
}

// Links are cleared or assigned afresh instead of being added to the old ones, so a repeated call
// leaves no duplicates. The links to persons and accounts are set only when Lide and KontaOzn
// exist; a call made earlier leaves them out.
void AddJobsTableRules(engine::Database& year)
{
    using engine::IndexDef;
    using engine::LinkDef;
    const bool persons = year.TableExists(QStringLiteral("Lide"));
    const bool accounts = year.TableExists(QStringLiteral("KontaOzn"));
    {
        engine::TableDef d = year.GetTableDef(QStringLiteral("BHCinnost"));
        d.PrimaryKey = {QStringLiteral("CisDokl")};
        d.Indexes = {IndexDef{"CisObdobi", {"CisObdobi"}}, IndexDef{"KontoBrig", {"KontoBrig"}},
                     IndexDef{"KontoDebet", {"KontoDebet"}}};
        d.Links.clear();
        if (accounts) d.Links << LinkDef{"Na_vrub", {"KontoDebet"}, "KontaOzn", true};
        if (persons) d.Links << LinkDef{"Odpracoval", {"KontoBrig"}, "Lide", true};
        for (engine::FieldDef& f : d.Fields)
            if (f.Name == QLatin1String("OdmenitBodZaHod")) {
                // The same range as on the field in the TDM_Jobs constructor; the two have to be
                // changed together.
                f.MinValue = 10;
                f.MaxValue = 1000000000;
            }
        year.Restructure(d);
    }
    {
        engine::TableDef d = year.GetTableDef(QStringLiteral("BHObdobiKonta"));
        d.PrimaryKey = {QStringLiteral("KontoBrig"), QStringLiteral("CisObdobi")};
        d.Indexes = {IndexDef{"CisObdobi", {"CisObdobi"}}};
        // This link is not conditional, so BHObdobi is expected to exist by now; CreateJobsTables
        // creates the terms tables before it calls here.
        d.Links = {LinkDef{"Za_Obdobi", {"CisObdobi"}, "BHObdobi", true}};
        if (persons) d.Links << LinkDef{"Patri", {"KontoBrig"}, "Lide", true};
        year.Restructure(d);
    }
}
