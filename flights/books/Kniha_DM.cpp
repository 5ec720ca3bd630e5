/*
 * Keeps one flight book as a data module; the Glider flag picks the table, the columns and the
 * direction of the tow link, so one class serves both books. The constructor builds fields and
 * datasets, DM_FinEvCreate then supplies the lookup modules, and OpenMaster opens those before the
 * flights. Change handlers on the fields fill dependent values or raise an error, BeforePost
 * repeats the checks, and PostDetails checks the shares of the payers. Rental, rate and price
 * steps read and write the current T_Master row, and a changed price redistributes the payers'
 * amounts. The functions at the end create the tables from the same fields and add their indexes,
 * links and checks.
 */
#include "flights/books/Kniha_DM.h"
#include "accounts/common/AccountsCommon.h"
#include "accounts/accounts/NabPilot_DM.h"
#include "accounts/persons/Organizace_DM.h"
#include "core/Konstanty.h"
#include "core/PomProc.h"
#include "core/Prompter.h"
#include "core/Settings.h"
#include "flights/pilotlogs/ActualFlights_DM.h"
#include "flights/common/AircraftCommon.h"
#include "flights/books/FlightTexts.h"
#include "flights/books/FlightTimes.h"
#include "flights/books/KnihaReport_DM.h"
#include "flights/books/NabLtd_DM.h"
#include "flights/books/Relation_DM.h"
#include "flights/books/u_FlightBasic.h"
#include "core/Singelton_DM.h"
#include "platform/data/DBTables.h"
#include "framework/export/Export_DM.h"
#include "framework/search/SearchConditions.h"
#include "framework/ModuleHooks.h"
#include "framework/u_TFilterQuery.h"
#include "framework/u_TPayments.h"
#include "platform/data/DataSource.h"
#include "platform/data/DbExceptions.h"
#include "platform/Exception.h"
#include "platform/engine/Engine.h"
#include "platform/registry/Registry.h"

namespace {
// The flight record: type letter (A text, D date, I integer, S short, N number, $ money,
// L logical, M memo, # decimal), size, book ('B' both, 'P' glider, 'M' motor), label.
struct TFlightField {
    const char* Name;
    // FieldOf picks the field constructor by this letter; a letter it does not list falls to its
    // default branch and gives a BCD field, which is how '#' is handled.
    char Type;
    // Only the text type passes the size on; the 30 in the memo rows has no effect in FieldOf.
    int Size;
    // AddFlightFields skips the rows that carry the letter of the other book.
    char Book;
    // Read as UTF-8 because of the accents, while Name is read as Latin-1 and has to stay plain
    // ASCII.
    const char* Label;
};
// AddFlightFields adds the fields in this order, and CreateFlightBookTables derives the tables
// from them. A row marked 'P' or 'M' has no field in the other book's module, so shared code has
// to reach it through FindField and test the result.
const TFlightField FlightFields[] = {
    {"CisDokl", 'A', 10, 'B', "Číslo dokladu"},
    {"Datum", 'D', 0, 'B', "Datum"},
    {"Imatrikulace", 'A', 5, 'B', "Imatrikulace"},
    {"Clen1", 'A', 5, 'B', "1. člen"},
    {"Clen2", 'A', 5, 'B', "2. člen"},
    {"Ukol", 'A', 20, 'B', "Úkol"},
    {"CasStartu", 'I', 0, 'B', "Čas startu"},
    {"CasPrist", 'I', 0, 'B', "Čas přistání"},
    {"CasLetu", 'I', 0, 'B', "Čas letu"},
    {"PocStartu", 'S', 0, 'B', "Počet startů"},
    {"TypLetu", 'A', 20, 'B', "Typ letu"},
    {"PocMHod", 'N', 0, 'B', "Počet motohodin"},
    {"MistVzletu", 'A', 4, 'B', "Místo vzletu"},
    {"ZpusVzlet", 'A', 1, 'P', "Způsob vzletu"},
    {"MistPrist", 'A', 4, 'B', "Místo přistání"},
    {"Trat", 'M', 30, 'B', "Trať"},
    {"AkrobLet", 'L', 0, 'B', "Akrobatický let"},
    {"AkrobDoba", 'I', 0, 'B', "Doba akrobacie"},
    {"Tisk", 'L', 0, 'B', "Tisk v knize"},
    {"NocniLet", 'L', 0, 'B', "Noční let"},
    {"Pristroje", 'L', 0, 'B', "Podle přístrojů"},
    {"PristrojeDoba", 'I', 0, 'B', "Doba podle přístrojů"},
    {"Pronajem", 'L', 0, 'B', "Pronájem"},
    {"Pronajim", 'A', 20, 'B', "Pronajímatel"},
    {"PronDruh", 'A', 20, 'B', "Druh pronájmu"},
    {"PronSaz", 'A', 20, 'B', "Sazba pronájmu"},
    {"PronHod", '$', 0, 'B', "Pronájem za hodinu"},
    {"PronStart", '$', 0, 'B', "Pronájem za start"},
    {"PronCena", '$', 0, 'B', "Cena pronájmu"},
    {"Fakturace", 'L', 0, 'B', "Fakturace"},
    {"CisFakt", 'A', 10, 'B', "Číslo faktury"},
    {"VDanDokl", 'L', 0, 'B', "Vnitřní daňový doklad"},
    {"Sazba", 'A', 1, 'B', "Sazba"},
    {"SazbaDPH", 'S', 0, 'B', "Sazba DPH"},
    {"SazLetH", '$', 0, 'B', "Za letovou hodinu"},
    {"SazStart", '$', 0, 'B', "Za start"},
    {"SazMotH", '$', 0, 'B', "Za motorovou hodinu"},
    {"Cena", '$', 0, 'B', "Cena"},
    {"Poznamka", 'M', 30, 'B', "Poznámka"},
    {"SazNavijak", '$', 0, 'P', "Za naviják"},
    {"DokladvMoKn", 'A', 10, 'P', "Doklad v motorové knize"},
    {"DoklSeKn", 'A', 10, 'M', "Doklad v seskokové knize"},
    {"IFR", 'L', 0, 'M', "IFR"},
    {"IFRDoba", 'I', 0, 'M', "Doba IFR"},
    {"Evidencni", 'L', 0, 'B', "V evidenci firmy"},
    {"TypLetu2", 'A', 20, 'B', "2. typ letu"},
    {"TypLetu3", 'A', 20, 'B', "3. typ letu"},
    {"TypLetu4", 'A', 20, 'B', "4. typ letu"},
    {"NocniDoba", 'I', 0, 'B', "Doba nočního letu"},
    {"PilotMod", 'S', 0, 'B', "Pilotní funkce"},
    {"IndxZaNavijak", 'A', 5, 'P', "Navijákář"},
    {"NavijakCena", '$', 0, 'P', "Cena navijáku"},
    {"SazInstrStart", '$', 0, 'B', "Instr. za start"},
    {"SazInstrHod", '$', 0, 'B', "Instr. za hodinu"},
    {"IndxZaInstr", 'A', 5, 'B', "Konto instruktora"},
    {"InstrCena", '$', 0, 'B', "Cena instruktora"},
    {"InstrPriSolo", 'L', 0, 'B', "Instr. i při sólo"},
    {"PocetKM", '#', 0, 'B', "Počet km"},
    {"VztahKLetadlu", 'S', 0, 'B', "Vztah k letadlu"},
    {"AktVlastniDokument", 'A', 1, 'B', "Aktualizace vlastní dokumentace"},
    {"ExtCisDokl", 'A', 10, 'B', "Číslo dokladu v organizaci"},
    {"Clen1Ozn", 'A', 20, 'B', "Jméno 1. člena"},
    {"Clen2Ozn", 'A', 20, 'B', "Jméno 2. člena"},
    {"SpCasStartu", 'I', 0, 'B', "Uložený čas startu"},
    {"SpCasPrist", 'I', 0, 'B', "Uložený čas přistání"},
    {"Vicepilotni", 'L', 0, 'M', "Vícepilotní"},
    {"SpCasLetu", 'I', 0, 'B', "Uložený čas letu"},
    {"PronDPHSport", 'A', 1, 'B', "DPH za sportovní činnost"},
    {"ProvedenoVOrg", 'A', 5, 'B', "Provedeno v organizaci"},
    {"VytvorenoVOrg", 'A', 5, 'B', "Vytvořeno v organizaci"},
    {"Souhrn", 'A', 1, 'B', "Souhrnný nálet"},
};

FieldSpec FieldOf(const TFlightField& f)
{
    const QString n = QString::fromLatin1(f.Name);
    // The flag reaches only the text and small integer constructors below. A name of another type
    // added here would not become required, because its constructor call does not pass the flag.
    const bool required = n == QLatin1String("Imatrikulace") || n == QLatin1String("Clen1Ozn") || n == QLatin1String("PilotMod");
    switch (f.Type) {
    case 'A': return StringField(n, f.Size, required);
    case 'D': return DateField(n);
    case 'I': return IntegerField(n);
    case 'S': return SmallIntField(n, required);
    case 'N': return FloatField(n);
    case '$': return CurrencyField(n);
    case 'L': return BooleanField(n);
    case 'M': return MemoField(n);
    default: return BCDField(n);
    }
}

// Stored as whole minutes and shown as time text by the handlers in AddFlightFields. IFRDoba is
// missing in the glider book, so the loop there tests for null.
const char* const MinuteFields[] = {"CasStartu", "CasPrist", "CasLetu", "AkrobDoba", "NocniDoba", "PristrojeDoba", "IFRDoba"};
// Handed to the master table as its NullFields. PronHod and PronStart are among them, and
// T_MasterAfterCopy fills these two again from the current lease of the aircraft.
const char* const CopyNullFields[] = {"Datum", "CasStartu", "CasPrist", "CasLetu", "PocStartu", "AkrobDoba",
                                      "PristrojeDoba", "NocniDoba", "IFRDoba", "Cena", "PronHod", "PronStart", "PronCena"};
// The list's columns (their names are also the elements of the book interchange), with
// the book they belong to ('B' both, 'P' glider, 'M' motor).
struct TReadColumn {
    // The letter before the dot is a placeholder. The constructor puts the real table name in its
    // place, and ReadAfterOpen cuts off "K." to find the flight field with the same name.
    const char* Expr;
    // A capital M at the end, after the alias of a time column, marks the same value shown as a
    // plain number of minutes.
    const char* Alias;
    // The constructor leaves the column out of the query when this is the letter of the other
    // book.
    char Book;
};
// A table column may stand here twice: Cas_letu is shown as time text, Cas_letuM as minutes.
// TimeColumns and ReadAfterOpen look columns up by alias, so a renamed alias has to be changed
// there too.
const TReadColumn ReadColumns[] = {
    {"K.CisDokl", "Cislo_dokladu", 'B'}, {"K.Datum", "Datum", 'B'}, {"K.Imatrikulace", "Imatrikulace", 'B'},
    {"T.Nazev", "Typ", 'B'}, {"K.Clen1", "Clen_1", 'B'}, {"K.Clen1Ozn", "Oznaceni_1", 'B'}, {"K.Clen2", "Clen_2", 'B'},
    {"K.Clen2Ozn", "Oznaceni_2", 'B'}, {"K.Souhrn", "SouhrnnyNalet", 'B'}, {"K.PilotMod", "Pilotni_funkce", 'B'},
    {"K.Ukol", "Ukol", 'B'}, {"K.CasStartu", "Cas_startu", 'B'}, {"K.CasPrist", "Cas_pristani", 'B'},
    {"K.CasLetu", "Cas_letu", 'B'}, {"K.CasLetu", "Cas_letuM", 'B'}, {"K.PocMHod", "Pocet_Motohodin", 'B'},
    {"K.PocStartu", "Pocet_startu", 'B'}, {"K.TypLetu", "Typ_letu", 'B'}, {"K.MistVzletu", "Misto_vzletu", 'B'},
    {"K.ZpusVzlet", "Zpusob_vzletu", 'P'}, {"K.MistPrist", "Misto_pristani", 'B'}, {"K.AkrobLet", "Akrobat_let", 'B'},
    {"K.AkrobDoba", "Doba_akrobacie", 'B'}, {"K.Tisk", "Tisk_v_knize", 'B'}, {"K.NocniLet", "Nocni_let", 'B'},
    {"K.NocniDoba", "Doba_noc_letu", 'B'}, {"K.NocniDoba", "Doba_noc_letuM", 'M'}, {"K.Evidencni", "V_evidenci", 'B'},
    {"K.Pristroje", "Podle_pristroju", 'B'}, {"K.PristrojeDoba", "Podle_prist_doba", 'B'},
    {"K.Vicepilotni", "Vicepilotni", 'M'}, {"K.IFR", "IFR", 'M'}, {"K.IFRDoba", "IFR_Doba", 'M'},
    {"K.IFRDoba", "IFR_dobaM", 'M'}, {"K.Pronajem", "Pronajem", 'B'}, {"K.Pronajim", "Pronajimatel", 'B'},
    {"K.PronDruh", "Druh_pronajmu", 'B'}, {"K.PronSaz", "Sazba_pronajmu", 'B'}, {"K.PronHod", "Pronajem_hod", 'B'},
    {"K.PronStart", "Pronajem_start", 'B'}, {"K.PronCena", "Cena_pronajmu", 'B'}, {"K.PronDPHSport", "DPH_za_sport_cin", 'B'},
    {"K.CisFakt", "Cis_faktury", 'B'}, {"K.VDanDokl", "Vn_dan_dok", 'B'}, {"K.Sazba", "Sazba", 'B'},
    {"K.SazLetH", "Za_let_h", 'B'}, {"K.SazStart", "Za_start", 'B'}, {"K.SazMotH", "Za_mot_h", 'B'},
    {"K.SazNavijak", "Za_navijak", 'P'}, {"K.IndxZaNavijak", "Navijak", 'P'}, {"K.SazbaDPH", "Sazba_DPH", 'B'},
    {"K.Cena", "Cena", 'B'}, {"K.PocetKM", "Pocet_Km", 'B'}, {"K.VztahKLetadlu", "VztahKLetadlu", 'B'},
    {"K.AktVlastniDokument", "AktVlastniDokument", 'B'}, {"K.Trat", "Trat", 'B'},
    {"K.ProvedenoVOrg", "ProvedenoVOrg", 'B'}, {"V.CisDoklMoKn", "Cis_dokl_vleku", 'P'},
    {"V.CisDoklPlKn", "Cis_dokl_kluzaku", 'M'},
};

// Two digits for the hours are enough for a flight within one day.
const QString TimeMask = QStringLiteral("!99:99;1;_");
// Five digits for the hours, since a summary record adds up many flights and is not held to the
// limit of one day.
const QString SummaryTimeMask = QStringLiteral("!99999:99;1;_");
// 24 * 60. The checks compare with "greater than", so exactly 1440 minutes still passes.
constexpr int DayMinutes = 1440;

// The outer joins keep an aircraft that has a lessor but no kind or rate: it gives one row with
// null prices, so an empty result means that the aircraft is not leased. Sorting by Hlavni
// descending brings the main rate to the first row, which ApplyDefaultRental takes.
const QString LeaseSQL = QStringLiteral(
    "SELECT L.Pronajim AS Pronajim, D.Nazev AS DruhNazev, S.Nazev AS Nazev, S.ZaHod AS ZaHod, S.ZaStart AS ZaStart, "
    "S.Hlavni AS Hlavni FROM Letadla L LEFT OUTER JOIN PronDruh D ON (D.Indx = L.PronDruh) "
    "LEFT OUTER JOIN PronSaz S ON (S.PronDruh = D.Indx) "
    "WHERE (L.Imatrikulace = :Imatrikulace) AND (L.Pronajim IS NOT NULL) AND (L.Pronajim <> '') "
    "ORDER BY S.Hlavni DESC, S.Nazev");

// The values of "Options\\Flights" (empty when missing), the key opened once.
QStringList ReadFlightsOptions(std::initializer_list<const char*> names)
{
    // The result has at least one entry for each requested name, in the same order, so callers may
    // index it by position without a check.
    QStringList out;
    // Settings that cannot be opened or read are not an error: the values read so far stay, and
    // the loop after the handler fills up the rest with empty strings.
    try {
        TMainSettings settings;
        std::unique_ptr<TRegistry> key = settings.OpenSettingsKey(QStringLiteral("Options\\Flights"), false);
        for (const char* name : names)
            out << (key && key->ValueExists(QString::fromLatin1(name)) ? key->ReadString(QString::fromLatin1(name)) : QString());
    } catch (const std::exception&) {
    }
    while (out.size() < int(names.size())) out << QString();
    return out;
}

void PadIndexText(TField& f)
{
    // Entered text is padded before it is stored, so that lookups by account index compare values
    // in one form.
    f.OnSetText = [](TField& field, const QString& text) { field.SetValue(PadAccountIndex(text)); };
}

// Null, an empty string and blanks count alike. A stored 0 in a number field is not empty, as its
// text is "0".
bool Empty(const TField& f) { return f.IsNull() || f.AsString().trimmed().isEmpty(); }
} // namespace

// Builds fields, handlers and datasets but opens nothing. The lookup fields have no dataset until
// DM_FinEvCreate runs. CreateFlightBookTables relies on this and constructs a module just to read
// its field definitions.
TDM_Kniha::TDM_Kniha(QObject* owner, bool glider) : TDM_Main(owner), Glider(glider)
{
    T_Master->SetTableName(glider ? QStringLiteral("PlKn.DB") : QStringLiteral("MoKn.DB"));
    T_Master->SetIndexFieldNames(QStringLiteral("CisDokl"));
    AddFlightFields();
    T_Master->OnNewRecord = [this](TDataSet& ds) { T_MasterNewRecordFlight(ds); };
    T_Master->BeforePost = [this](TDataSet& ds) { T_MasterBeforePostFlight(ds); };
    T_Master->AfterCopy = [this](TDataSet& ds) { T_MasterAfterCopy(ds); };
    // The test lets the glider book pass over IFRDoba, which it does not have.
    for (const char* f : CopyNullFields)
        if (T_Master->FindField(QString::fromLatin1(f))) T_Master->NullFields().Add(QString::fromLatin1(f));

    T_Payments = new TPayments(this, QStringLiteral("T_Payments"), glider ? QStringLiteral("PlUhr.DB") : QStringLiteral("MoUhr.DB"));
    T_Payments->SetDatabaseName(QStringLiteral("data"));
    T_Payments->AddFields({StringField("Doklad", 10), StringField("Indx", 5, true)});
    // The dataset stays null here, because the accounts come from DM_NabPilot, which
    // DM_FinEvCreate creates later.
    T_Payments->AddLookupField(TFieldType::String, QStringLiteral("Oznaceni"), 20, nullptr, QStringLiteral("Indx"),
                               QStringLiteral("Indx"), QStringLiteral("Oznaceni"));
    T_Payments->AddFields({FloatField("Podil"), CurrencyField("Cena")});
    T_Payments->FieldByName("Doklad").Visible = false; // the flight's own number
    T_Payments->FieldByName("Indx").SetDisplayLabel(QStringLiteral("Konto"));
    T_Payments->FieldByName("Oznaceni").SetDisplayLabel(QStringLiteral("Označení"));
    T_Payments->FieldByName("Podil").SetDisplayLabel(QStringLiteral("Podíl"));
    T_Payments->FieldByName("Cena").SetDisplayLabel(QStringLiteral("Cena"));
    // The document number has to lead the index: the master link below matches it with CisDokl of
    // the current flight, so the table shows the payers of that flight only.
    T_Payments->SetIndexFieldNames(QStringLiteral("Doklad;Indx"));
    T_Payments->SetMasterSource(DS_Master);
    T_Payments->SetMasterFields(QStringLiteral("CisDokl"));
    T_Payments->MasterAmountField = QStringLiteral("Cena");
    // Tells which column is the entered one. It is false while a share is given in Podil, as in
    // InsertDefaultPayment, and true while InsertPaymentsFromQuery writes amounts into Cena; code
    // that sets it to true has to set it back.
    T_Payments->InputAmount = false;
    T_Payments->LogicalName = QStringLiteral("Plátci");
    T_Payments->NullFields().Add(QStringLiteral("Cena"));
    PadIndexText(T_Payments->FieldByName("Indx"));
    DS_Payments = new TDataSource(this, T_Payments);
    DS_Payments->setObjectName(QStringLiteral("DS_Payments"));
    DS_Payments->AutoEdit = false;

    Q_Pronajim = new TQuery(this, QStringLiteral("Q_Pronajim"));
    Q_Pronajim->SetDatabaseName(QStringLiteral("data"));
    Q_Pronajim->SetSQL(LeaseSQL);

    // The table name without extension, used in the SQL both as the source and as the prefix of
    // the columns.
    const QString book = glider ? QStringLiteral("PlKn") : QStringLiteral("MoKn");
    QStringList columns;
    // The glider book drops the rows marked 'M', the motor book those marked 'P'; rows marked 'B'
    // pass in both.
    for (const TReadColumn& c : ReadColumns)
        if (c.Book != (glider ? 'M' : 'P')) {
            // the filter's conditions name the tables, so the book and the link carry no alias
            QString expr = QString::fromLatin1(c.Expr);
            // mid(1) keeps the dot: "K.CisDokl" becomes "PlKn.CisDokl" in the glider book and
            // "MoKn.CisDokl" in the motor book, and "V.CisDoklMoKn" becomes "Vlek.CisDoklMoKn".
            if (expr.startsWith(QLatin1String("K."))) expr = book + expr.mid(1);
            else if (expr.startsWith(QLatin1String("V."))) expr = QStringLiteral("Vlek") + expr.mid(1);
            else if (expr.startsWith(QLatin1String("T."))) expr = QStringLiteral("TypyLtd") + expr.mid(1);
            columns << QStringLiteral("%1 AS %2").arg(expr, QString::fromLatin1(c.Alias));
        }
    // The inner joins leave out a flight whose aircraft or aircraft type has no row, while the
    // outer join keeps flights without a tow. A type is identified by the pair Index and
    // Vytvoreno, so both have to match. A flight with two link rows would appear twice.
    Q_Read->SetSQL(QStringLiteral("SELECT %1\n"
                                  "FROM %2 INNER JOIN Letadla ON (Letadla.Imatrikulace = %2.Imatrikulace) "
                                  "INNER JOIN TypyLtd ON (TypyLtd.\"Index\" = Letadla.Typ AND TypyLtd.Vytvoreno = Letadla.TypVytvoreno) "
                                  "LEFT OUTER JOIN Vlek ON (Vlek.%3 = %2.CisDokl)\n"
                                  "ORDER BY %2.CisDokl")
                       .arg(columns.join(QStringLiteral(", ")), book, TowOwnField()));

    T_Vlek = new TTable(this, QStringLiteral("T_Vlek"), QStringLiteral("Vlek.DB"));
    T_Vlek->SetDatabaseName(QStringLiteral("data"));
    T_Vlek->AddFields({StringField("CisDoklPlKn", 10), StringField("CisDoklMoKn", 10)});
    // The column of this book comes first, so that the master link on CisDokl works from either
    // side. The glider book gets "CisDoklPlKn;CisDoklMoKn", the motor book the reverse.
    T_Vlek->SetIndexFieldNames(TowOwnField() + QLatin1Char(';') + TowOtherField());
    T_Vlek->SetMasterSource(DS_Master);
    T_Vlek->SetMasterFields(QStringLiteral("CisDokl"));
    DS_Vlek = new TDataSource(this, T_Vlek);
    DS_Vlek->setObjectName(QStringLiteral("DS_Vlek"));
    DS_Vlek->AutoEdit = false;
    T_Letadla = new TTable(this, QStringLiteral("T_Letadla"), QStringLiteral("Letadla.DB"));
    T_Letadla->SetDatabaseName(QStringLiteral("data"));
    // Only follows the registration of the current flight for display; this module does not write
    // aircraft.
    T_Letadla->SetReadOnly(true);
    T_Letadla->SetIndexFieldNames(QStringLiteral("Imatrikulace"));
    T_Letadla->SetMasterSource(DS_Master);
    T_Letadla->SetMasterFields(QStringLiteral("Imatrikulace"));
    DS_Letadla = new TDataSource(this, T_Letadla);
    DS_Letadla->setObjectName(QStringLiteral("DS_Letadla"));
    DS_Letadla->AutoEdit = false;
    // The columns belong to the opened query, so their titles and display handlers are attached
    // after each opening.
    Q_Read->AfterOpen = [this](TDataSet& ds) { ReadAfterOpen(ds); };
}

// Aliases of the list that hold minutes but are shown and exported as time text. The names must
// match ReadColumns. IFR_Doba exists in the motor book only, and the aliases with a trailing M are
// left out so that they stay numbers.
QStringList TDM_Kniha::TimeColumns() const
{
    QStringList c = {QStringLiteral("Cas_startu"), QStringLiteral("Cas_pristani"), QStringLiteral("Cas_letu"),
                     QStringLiteral("Doba_akrobacie"), QStringLiteral("Doba_noc_letu"), QStringLiteral("Podle_prist_doba")};
    if (!Glider) c << QStringLiteral("IFR_Doba");
    return c;
}

void TDM_Kniha::ReadAfterOpen(TDataSet& ds)
{
    // the list's columns are titled as the flight's own fields
    for (const TReadColumn& c : ReadColumns) {
        TField* f = ds.FindField(QString::fromLatin1(c.Alias));
        // Columns of the other book are not in the query.
        if (!f) continue;
        const QString expr = QString::fromLatin1(c.Expr);
        QString label;
        // "K.Datum" without its first two characters is "Datum", the name of the flight field
        // whose title is taken over.
        if (expr.startsWith(QLatin1String("K.")))
            if (TField* own = T_Master->FindField(expr.mid(2))) label = own->DisplayLabel();
        if (expr == QLatin1String("T.Nazev")) label = QStringLiteral("Typ");
        // The link column always shows the number from the other book, so its title depends on
        // which book this is.
        if (expr.startsWith(QLatin1String("V."))) label = Glider ? QStringLiteral("Doklad vleku") : QStringLiteral("Doklad kluzáku");
        // For Cas_letuM the name without the last letter is Cas_letu, a time column, so " (min)"
        // is added. The comparison ignores case because IFR_dobaM is written differently from
        // IFR_Doba. Pocet_Km ends with a small m and does not match.
        if (QString::fromLatin1(c.Alias).endsWith(u'M') && TimeColumns().contains(QString::fromLatin1(c.Alias).chopped(1), Qt::CaseInsensitive))
            label += QStringLiteral(" (min)");
        if (!label.isEmpty()) f->SetDisplayLabel(label);
    }
    for (const QString& name : TimeColumns())
        if (TField* f = ds.FindField(name))
            f->OnGetText = [](TField& field, QString& text, bool) {
                // A null stays blank, so an unknown time can be told from zero minutes.
                text = field.IsNull() ? QString() : MinutesToTimeText(int(field.AsLargeInt()));
            };
    for (const char* name : {"SouhrnnyNalet", "DPH_za_sport_cin", "AktVlastniDokument"})
        if (TField* f = ds.FindField(QString::fromLatin1(name)))
            f->OnGetText = [](TField& field, QString& text, bool) { text = TFToAnoNe(field.AsString()); };
    if (TField* f = ds.FindField(QStringLiteral("VztahKLetadlu")))
        f->OnGetText = [](TField& field, QString& text, bool) {
            // A number outside the list of texts gives an empty text through value().
            text = field.IsNull() ? QString() : AircraftRelationTexts().value(field.AsInteger());
        };
    if (TField* f = ds.FindField(QStringLiteral("Pilotni_funkce")))
        f->OnGetText = [](TField& field, QString& text, bool) {
            text = field.IsNull() ? QString() : PilotFunctionText(field.AsInteger());
        };
}

void TDM_Kniha::DM_ExportOnCreateExportField(TField& field, bool& asText)
{
    // Sets the flag only to true and otherwise leaves it as it came, so the caller has to
    // initialise it.
    if (TimeColumns().contains(field.FieldName(), Qt::CaseInsensitive)) asText = true;
}

// Both events use one rule on purpose of consistency: a column created as text must also receive
// its values as text.
void TDM_Kniha::DM_ExportOnExportField(TField& field, bool& asText) { DM_ExportOnCreateExportField(field, asText); }

void TDM_Kniha::Export(const QString& directory, const QString& fileName, int)
{
    TDM_Export ex;
    ex.SetDatabaseName(directory);
    ex.SetTableName(fileName);
    ex.SetSource(Q_Read);
    // Runs while the target columns are defined. Time columns change from integer to string here,
    // since OnExportField later delivers them as text.
    ex.OnCreateExportField = [this](TDM_Export&, TField& field, TFieldType& type) {
        bool asText = false;
        DM_ExportOnCreateExportField(field, asText);
        if (asText) type = TFieldType::String;
    };
    ex.OnExportField = [this](TDM_Export&, TField& field, bool& asText) { DM_ExportOnExportField(field, asText); };
    ex.Export();
    // Writes one record for each row that ForEachSelected visits; stop stays false so that the
    // walk is not cut short.
    ForEachSelected([&](bool& stop) {
        ex.ExportRecord();
        stop = false;
    });
}

void TDM_Kniha::PrintBook()
{
    const QStringList params = BookPrintParameters(GetCaption());
    Print(GetListReportName(), true, &params);
}

// Returns false, with both arguments unchanged, when no filter is active or the filter has no date
// panel. With a panel it returns true even if one or both limits are missing; a missing limit
// comes back as an empty string.
bool TDM_Kniha::GetFilterDateRange(QString& from, QString& to)
{
    if (!Sc_Read->GetActive()) return false;
    Sc_Read->SetAutoCreate(false);
    // Switches automatic creation on again on every way out, also when the search throws.
    struct R { TSearchConditions* s; ~R() { s->SetAutoCreate(true); } } restore{Sc_Read};
    auto* panel = dynamic_cast<TSearchElementList*>(Sc_Read->RootList().Find(QStringLiteral("querypanel_date1")));
    if (!panel) return false;
    const auto text = [panel](const char* name) {
        auto* c = dynamic_cast<TSearchCondition*>(panel->Find(QString::fromLatin1(name)));
        return c ? c->Value : QString();
    };
    from = text("FROM");
    to = text("TO");
    return true;
}

void TDM_Kniha::DeleteMotorFlightPayments()
{
    ModuleDatabase().Exec(QStringLiteral("DELETE FROM MoUhr WHERE Doklad = :Doklad"),
                          {{QStringLiteral("Doklad"), T_Master->FieldByName("CisDokl").AsString()}});
    // The statement goes past T_Payments, so its rows have to be read again. In the glider book
    // that dataset shows PlUhr, which the statement does not change.
    if (!Glider && T_Payments->Active()) T_Payments->Refresh();
}

TDM_Kniha::~TDM_Kniha()
{
    // The calls name their class because a destructor does not dispatch to a derived one. Errors
    // are swallowed, as an exception leaving a destructor ends the program.
    try {
        TDM_Read::CloseRead(false);
        TDM_Kniha::CloseMaster(false);
    } catch (...) {
    }
    // Pairs with the acquire in DM_FinEvCreate. The pointer is null in a module that was only
    // constructed, such as those in CreateFlightBookTables.
    if (DM_Vlek) ReleaseSingelton(DM_Vlek);
}

// A link row holds one number from each book. "Own" is the column with the number of this book and
// "other" the column of the counterpart, so the tow code below needs no branches for reading and
// writing the row.
QString TDM_Kniha::TowOwnField() const { return Glider ? QStringLiteral("CisDoklPlKn") : QStringLiteral("CisDoklMoKn"); }
QString TDM_Kniha::TowOtherField() const { return Glider ? QStringLiteral("CisDoklMoKn") : QStringLiteral("CisDoklPlKn"); }

void TDM_Kniha::OpenDetails(bool enable)
{
    TDM_Main::OpenDetails(enable);
    // A table that does not exist in the database is left closed without an error. Code that uses
    // T_Vlek therefore tests Active() first.
    for (TTable* t : {T_Letadla, T_Vlek})
        if (!t->Active() && ModuleDatabase().TableExists(engine::PlainTableName(t->TableName()))) OpenDataSet(*t);
}

void TDM_Kniha::CloseDetails(bool disable)
{
    // A row being edited or inserted is cancelled before closing, so an unfinished link is dropped
    // and not written. A failing Cancel does not keep the table open.
    for (TTable* t : {T_Vlek, T_Letadla}) {
        if (t->State() == dsEdit || t->State() == dsInsert) {
            try { t->Cancel(); } catch (...) {}
        }
        t->Close();
    }
    TDM_Main::CloseDetails(disable);
}

void TDM_Kniha::CancelRecord()
{
    // a link typed and not yet posted goes with the flight (the rollback's refresh would post it)
    if (T_Vlek->State() == dsEdit || T_Vlek->State() == dsInsert) {
        try { T_Vlek->Cancel(); } catch (...) {}
    }
    TDM_Main::CancelRecord();
    // what the rollback took back must not stay in the link rows
    RefreshLookups();
}

void TDM_Kniha::RefreshLookups()
{
    // Limited to the browse state, so that a link the user is just entering is left alone.
    if (T_Vlek->Active() && T_Vlek->State() == dsBrowse) T_Vlek->Refresh();
}

// Reads the stored links, so a number typed but not yet posted is not found. The glider book is
// side A of the link module and the motor book side B. Returns an empty string without a link and
// the first number if there are several.
QString TDM_Kniha::GetLinkedDocument()
{
    const QString number = T_Master->FieldByName("CisDokl").AsString();
    const QStringList linked = Glider ? DM_Vlek->LinksOfA(ModuleDatabase(), number) : DM_Vlek->LinksOfB(ModuleDatabase(), number);
    return linked.isEmpty() ? QString() : linked.first();
}

// Creates the module of the opposite book without an owner, so the caller has to delete it. Engine
// and database name are set before DM_FinEvCreate, because that method copies them into the lookup
// modules.
TDM_Kniha* TDM_Kniha::NewLinkedBook(engine::Engine* engine, const QString& database)
{
    auto* m = new TDM_Kniha(nullptr, !Glider);
    m->Engine = engine;
    m->ModuleDatabaseName = database;
    m->DM_FinEvCreate();
    return m;
}

void TDM_Kniha::DeleteLinkedDocument(const QString& number)
{
    // on this module's connection: the delete joins the transaction of the list's delete
    const std::unique_ptr<TDM_Kniha> other(NewLinkedBook(Engine, ModuleDatabaseName));
    other->UseTransactions = false;
    other->OpenMaster(false);
    other->DeleteByKey(number);
}

QString TDM_Kniha::TowNumber() const
{
    // a link still being inserted shows its number too
    if (!T_Vlek->Active() || (T_Vlek->IsEmpty() && T_Vlek->State() != dsInsert)) return {};
    return T_Vlek->FieldByName(TowOtherField()).AsString().trimmed();
}

// Puts the typed number into the link row but does not post it; PostTowLink does that later. A
// number that fails the checks raises an error before the row is touched, so the earlier link
// stays as it was.
void TDM_Kniha::SetTowNumber(const QString& typed)
{
    const QString number = typed.trimmed().toUpper();
    if (!T_Vlek->Active()) OpenDataSet(*T_Vlek);
    // An unchanged number needs no work. The exception is an empty number on a row being inserted:
    // it goes on, so that the row gets its own number below.
    if (number == TowNumber() && !(number.isEmpty() && T_Vlek->State() == dsInsert)) return;
    if (!number.isEmpty()) {
        // the other book's flight must exist and be towed by / tow no other flight
        engine::Database& db = ModuleDatabase();
        const QString table = Glider ? QStringLiteral("MoKn") : QStringLiteral("PlKn");
        engine::Cursor c = db.Query(QStringLiteral("SELECT CisDokl FROM %1 WHERE CisDokl = :N").arg(table),
                                    {{QStringLiteral("N"), number}});
        if (!c.Next()) DatabaseError(Format(Glider ? STowNotFound : SGliderFlightNotFound, number));
        const QString own = T_Master->FieldByName("CisDokl").AsString();
        // Looks from the other side. If glider flight P1 enters tow M7, the links of M7 are read:
        // P1 itself may be among them, but any other flight there raises the error.
        const QStringList others = Glider ? DM_Vlek->LinksOfB(db, number) : DM_Vlek->LinksOfA(db, number);
        for (const QString& o : others)
            if (o != own) DatabaseError(Format(Glider ? STowAlreadyLinked : SGliderAlreadyTowed, number, o));
    }
    // A row already in edit or insert is reused. In browse state a missing row has to be inserted,
    // unless the number is empty, in which case there is nothing to store.
    if (T_Vlek->State() == dsBrowse) {
        if (T_Vlek->IsEmpty()) {
            if (number.isEmpty()) return;
            T_Vlek->Insert();
        } else {
            T_Vlek->Edit();
        }
    }
    // Written each time, since the number of the flight may have changed after the link row was
    // begun.
    T_Vlek->FieldByName(TowOwnField()).SetAsString(T_Master->FieldByName("CisDokl").AsString());
    if (number.isEmpty()) T_Vlek->FieldByName(TowOtherField()).Clear();
    else T_Vlek->FieldByName(TowOtherField()).SetAsString(number);
}

// Removes a link whose counterpart number is empty: one still being inserted is cancelled, a
// stored one is deleted. A filled link, pending or not, is left for PostTowLink.
void TDM_Kniha::CheckTowLink()
{
    if (!T_Vlek->Active()) return;
    // Taken before anything is cancelled, because Cancel changes the state.
    const bool pending = T_Vlek->State() == dsEdit || T_Vlek->State() == dsInsert;
    const bool empty = T_Vlek->FieldByName(TowOtherField()).AsString().trimmed().isEmpty();
    if (!empty) return;
    // Returns right after Cancel: the table may then stand on a stored link, which the Delete
    // below must not reach.
    if (T_Vlek->State() == dsInsert) {
        T_Vlek->Cancel();
        return;
    }
    // Ends the edit that emptied the number and brings back the stored row, which is then deleted.
    if (pending) T_Vlek->Cancel();
    if (!T_Vlek->IsEmpty()) T_Vlek->Delete();
}

void TDM_Kniha::PostTowLink()
{
    // The flight goes first, because the link row carries its number, which is read only after
    // this call.
    PostInsertedMaster();
    if (!T_Vlek->Active() || !(T_Vlek->State() == dsEdit || T_Vlek->State() == dsInsert)) return;
    const QString own = T_Master->FieldByName("CisDokl").AsString();
    const QString other = T_Vlek->FieldByName(TowOtherField()).AsString();
    try {
        T_Vlek->FieldByName(TowOwnField()).SetAsString(own);
        // EAbort passes on unchanged, as it is a silent stop and not a failure to report. Other
        // errors are wrapped in a message with both document numbers.
        T_Vlek->Post();
    } catch (const EAbort&) {
        throw;
    } catch (const std::exception& e) {
        // If the failed Post has left the table in browse state, the row goes back to edit, so
        // that a further call passes the state test at the top.
        if (T_Vlek->State() == dsBrowse && !T_Vlek->IsEmpty()) {
            try { T_Vlek->Edit(); } catch (...) {}
        }
        throw Exception(Format(SLinkWriteFailed, own, other, ErrorText(e)));
    }
}

// Goes from the aircraft to its type and from the type to its kind, each matched by two key
// columns. Gives an empty string when the registration is unknown, when a row on the way is
// missing or when the text is null.
QString TDM_Kniha::AircraftKind()
{
    engine::Cursor c = ModuleDatabase().Query(
        QStringLiteral("SELECT D.Druh FROM Letadla L INNER JOIN TypyLtd T ON (T.\"Index\" = L.Typ AND T.Vytvoreno = L.TypVytvoreno) "
                       "INNER JOIN DruhyLtd D ON (D.\"Index\" = T.Druh AND D.Vytvoreno = T.DruhVytvoreno) "
                       "WHERE L.Imatrikulace = :I"),
        {{QStringLiteral("I"), T_Master->FieldByName("Imatrikulace").AsString()}});
    return c.Next() && !c.IsNull(0) ? c.Text(0).trimmed() : QString();
}

// Works like AircraftKind but stops at the type, so it also finds the name when the type has no
// kind.
QString TDM_Kniha::AircraftTypeName()
{
    engine::Cursor c = ModuleDatabase().Query(
        QStringLiteral("SELECT T.Nazev FROM Letadla L INNER JOIN TypyLtd T ON (T.\"Index\" = L.Typ AND T.Vytvoreno = L.TypVytvoreno) "
                       "WHERE L.Imatrikulace = :I"),
        {{QStringLiteral("I"), T_Master->FieldByName("Imatrikulace").AsString()}});
    return c.Next() && !c.IsNull(0) ? c.Text(0).trimmed() : QString();
}

void TDM_Kniha::PassFlightToDropBook()
{
    TFlightBasic flight;
    flight.Source = T_Master;
    flight.ReadFromDataSet();
    // Refreshes FDefaultPayer for the current member 1 before the next line uses it; without it
    // the payer of an earlier member could be passed on.
    LoadPilotInfo();
    flight.Payer = FDefaultPayer.isEmpty() ? T_Master->FieldByName("Clen1").AsString() : FDefaultPayer;
    // The receiver is a hook set from outside this module, so it may be empty, and calling an
    // empty one has to be avoided.
    if (!DropBookReceiver) throw Exception(Format(SDropBookMissing, QString()));
    DropBookReceiver(*this, flight);
}

// Raises an error for the first rule that is broken. It goes through TimeChange for the flight
// time too, so posting also fills partial times that are flagged but still empty or zero.
void TDM_Kniha::CheckFlightRules()
{
    // what the change handlers refused while typing may still stand in the row
    for (const char* name : {"CasStartu", "CasPrist", "CasLetu"}) TimeChange(T_Master->FieldByName(name));
    for (const auto& [member, label] : {std::pair{"Clen1", "Clen1Ozn"}, std::pair{"Clen2", "Clen2Ozn"}}) {
        TField& f = T_Master->FieldByName(member);
        // The account is looked up only if the flight was not performed in another organisation,
        // whose members may have no account here.
        const QString index = f.AsString().trimmed();
        QString text;
        if (!index.isEmpty() && !IsPerformedElsewhere() && !DM_NabPilot->FindAccountName(index, text))
            DatabaseError(Format(SFieldInvalid, f.DisplayLabel()));
        Q_UNUSED(label);
    }
    const QString registration = T_Master->FieldByName("Imatrikulace").AsString().trimmed();
    if (!registration.isEmpty()) DM_NabLtd->CheckAircraft(registration);
}

void TDM_Kniha::AddFlightFields()
{
    // The letter of the rows to be skipped, that is the opposite of this book.
    const char other = Glider ? 'M' : 'P';
    for (const TFlightField& f : FlightFields) {
        if (f.Book == other) continue;
        T_Master->AddFields({FieldOf(f)});
        T_Master->FieldByName(QString::fromLatin1(f.Name)).SetDisplayLabel(QString::fromUtf8(f.Label));
    }
    // These lookup fields get their dataset in DM_FinEvCreate. IndxZaNavijakOzn is added for the
    // glider book alone, because its key field exists only there.
    T_Master->AddLookupField(TFieldType::String, QStringLiteral("IndxZaInstrOzn"), 20, nullptr, QStringLiteral("IndxZaInstr"),
                             QStringLiteral("Indx"), QStringLiteral("Oznaceni"));
    T_Master->AddLookupField(TFieldType::String, QStringLiteral("ProvedenoVOrgOzn"), 20, nullptr,
                             QStringLiteral("ProvedenoVOrg"), QStringLiteral("Indx"), QStringLiteral("Oznaceni"));
    T_Master->AddLookupField(TFieldType::String, QStringLiteral("VytvorenoVOrgOzn"), 20, nullptr,
                             QStringLiteral("VytvorenoVOrg"), QStringLiteral("Indx"), QStringLiteral("Oznaceni"));
    T_Master->AddLookupField(TFieldType::String, QStringLiteral("SazNazev"), 15, nullptr, QStringLiteral("Sazba"),
                             QStringLiteral("Oznaceni"), QStringLiteral("Nazev"));
    if (Glider)
        T_Master->AddLookupField(TFieldType::String, QStringLiteral("IndxZaNavijakOzn"), 20, nullptr,
                                 QStringLiteral("IndxZaNavijak"), QStringLiteral("Indx"), QStringLiteral("Oznaceni"));
    // Not stored in the table: PricesCalcFields works both out from Cena and SazbaDPH.
    T_Master->AddCalcField(TFieldType::Currency, QStringLiteral("DPH"));
    T_Master->AddCalcField(TFieldType::Currency, QStringLiteral("CenabezDPH"));
    T_Master->FieldByName("DPH").SetDisplayLabel(QStringLiteral("DPH"));
    T_Master->FieldByName("CenabezDPH").SetDisplayLabel(QStringLiteral("Cena bez DPH"));
    T_Master->OnCalcFields = [this](TDataSet& ds) { PricesCalcFields(ds); };

    for (const char* name : MinuteFields) {
        TField* f = T_Master->FindField(QString::fromLatin1(name));
        if (!f) continue;
        f->OnGetText = [](TField& field, QString& text, bool) {
            text = field.IsNull() ? QString() : MinutesToTimeText(int(field.AsLargeInt()));
        };
        // Blank text or an untouched mask clears the field to null and does not store 0 minutes.
        // The difference matters, because the time checks skip a null.
        f->OnSetText = [](TField& field, const QString& text) {
            if (text.trimmed().isEmpty() || text == QLatin1String("  :  ")) field.Clear();
            else field.SetAsInteger(TimeTextToMinutes(text));
        };
    }
    // Start, landing and duration limit each other, so a change of any one of them runs the same
    // check.
    for (const char* name : {"CasStartu", "CasPrist", "CasLetu"})
        T_Master->FieldByName(QString::fromLatin1(name)).OnChange = [this](TField& f) { TimeChange(f); };
    TField& clen1 = T_Master->FieldByName("Clen1");
    TField& clen2 = T_Master->FieldByName("Clen2");
    PadIndexText(clen1);
    PadIndexText(clen2);
    clen1.OnChange = [this](TField& f) { MemberChange(f, "Clen1Ozn"); };
    clen2.OnChange = [this](TField& f) { MemberChange(f, "Clen2Ozn"); };
    // IndxZaNavijak is missing in the motor book, hence the lookup that may give null.
    for (const char* name : {"IndxZaInstr", "ProvedenoVOrg", "VytvorenoVOrg", "IndxZaNavijak"})
        if (TField* f = T_Master->FindField(QString::fromLatin1(name))) PadIndexText(*f);
    T_Master->FieldByName("Imatrikulace").OnChange = [this](TField& f) { ImatrikulaceChange(f); };
    // A relation that needs own documentation switches the flag on. Another relation leaves the
    // flag as it is and does not switch it off.
    T_Master->FieldByName("VztahKLetadlu").OnChange = [this](TField& f) {
        if (!f.IsNull() && RelationNeedsOwnDocumentation(f.AsInteger()))
            T_Master->FieldByName("AktVlastniDokument").SetAsString(QString::fromLatin1(TrueText));
    };
    T_Master->FieldByName("Souhrn").OnChange = [this](TField& f) { SouhrnChange(f); };
    // Validation can refuse the new value, while the change handler adjusts masks and times to an
    // accepted one.
    T_Master->FieldByName("Souhrn").OnValidate = [this](TField& f) { SouhrnValidate(f); };
    T_Master->FieldByName("Cena").OnChange = [this](TField& f) { CenaChange(f); };
    // While no creating organisation is entered, the external number follows the flight's own
    // number. A flight that came from elsewhere keeps the number it has there.
    T_Master->FieldByName("CisDokl").OnChange = [this](TField& f) {
        if (Empty(T_Master->FieldByName("VytvorenoVOrg"))) T_Master->FieldByName("ExtCisDokl").SetValue(f.Value());
    };
    T_Master->FieldByName("Datum").OnSetText = [this](TField& field, const QString& text) {
        if (text.trimmed().isEmpty()) field.Clear();
        else DateFieldSetText(field, text);
    };
    for (const char* name : {"Cena", "PronHod", "PronStart", "PronCena", "SazLetH", "SazStart", "SazMotH", "SazInstrStart",
                             "SazInstrHod", "InstrCena", "SazNavijak", "NavijakCena", "DPH", "CenabezDPH"})
        if (TField* f = T_Master->FindField(QString::fromLatin1(name))) f->DisplayFormat = QStringLiteral("#,##0.00");
}

// Must run after Engine and ModuleDatabaseName are set and before the module is opened, since the
// lookup modules and their datasets are connected here.
void TDM_Kniha::DM_FinEvCreate()
{
    DM_NabLtd = new TDM_NabLtd(this);
    DM_NabLtd->setObjectName(QStringLiteral("DM_NabLtd"));
    DM_NabPilot = new TDM_NabPilot(this);
    DM_NabPilot->setObjectName(QStringLiteral("DM_NabPilot"));
    DM_NabOrganizace = new TDM_NabOrganizace(this);
    DM_NabOrganizace->setObjectName(QStringLiteral("DM_NabOrganizace"));
    // The lookup modules work on the same engine and database as the book. Both values are
    // assigned before their DM_FinEvCreate, as this method itself expects from its creator.
    for (TDM_NabKont* m : std::initializer_list<TDM_NabKont*>{DM_NabLtd, DM_NabPilot, DM_NabOrganizace}) {
        m->Engine = Engine;
        m->ModuleDatabaseName = ModuleDatabaseName;
        m->DM_FinEvCreate();
    }
    DM_NabLtd->SetBook(QString::fromLatin1(Glider ? KindBookGlider : KindBookMotor));
    // The link module is shared. The test keeps a repeated call from acquiring it twice, since the
    // destructor releases it once.
    if (!DM_Vlek) DM_Vlek = AcquireSingelton<TDM_Vlek>();
    TDataSet* accounts = DM_NabPilot->T_Master;
    for (const char* name : {"IndxZaInstrOzn", "ProvedenoVOrgOzn", "VytvorenoVOrgOzn", "IndxZaNavijakOzn"})
        if (TField* f = T_Master->FindField(QString::fromLatin1(name))) f->LookupDataSet = accounts;
    // The rate names come from the rate types of DM_NabLtd, not from the accounts as the lookups
    // above.
    T_Master->FieldByName("SazNazev").LookupDataSet = DM_NabLtd->T_TypySaz;
    T_Payments->FieldByName("Oznaceni").LookupDataSet = accounts;
    TDM_Main::DM_FinEvCreate();
    BindOwnerTables(*ScSQLA_Read, this);
    T_Payments->SetSynchronize(true);
    // The masks start at two hour digits; SouhrnChange switches the durations among them when the
    // summary flag changes.
    for (const char* name : {"CasLetu", "CasStartu", "CasPrist", "PristrojeDoba", "AkrobDoba", "NocniDoba"})
        T_Master->FieldByName(QString::fromLatin1(name)).EditMask = TimeMask;
    ResetPilotInfo();
    NumberWidth = 4;
    DocumentPrefix = Glider ? QStringLiteral("PO") : QStringLiteral("MO");
    AccessObject = 5;
    // The agenda of the opposite book, 5 seen from the glider book and 4 from the motor book.
    // DeleteRecordAction passes it to the question about the linked flight.
    LinkedAgenda = Glider ? 5 : 4;
}

QString TDM_Kniha::GetCaption()
{
    return Glider ? QStringLiteral("Plachtařská kniha") : QStringLiteral("Motorová kniha");
}

void TDM_Kniha::OpenDatasets(bool enable)
{
    // Opened before the book and closed after it, because the lookup field SazNazev reads the rate
    // types from this module.
    DM_NabLtd->OpenDatasets(false);
    TDM_Main::OpenDatasets(enable);
}

void TDM_Kniha::CloseDatasets(bool disable)
{
    TDM_Main::CloseDatasets(disable);
    DM_NabLtd->CloseDatasets(false);
}

void TDM_Kniha::OpenMaster(bool enable)
{
    // The lookup modules open first, so that the account and rate names can be resolved as soon as
    // the flights are read.
    DM_NabLtd->OpenMaster(false);
    DM_NabPilot->OpenMaster(false);
    DM_NabOrganizace->OpenMaster(false);
    TDM_Main::OpenMaster(enable);
}

void TDM_Kniha::CloseMaster(bool disable)
{
    // With the flights already closed the inherited method is skipped, but the details and the
    // lease query may still be open and are closed here.
    if (!T_Master->Active()) {
        CloseDetails(disable);
        Q_Pronajim->Close();
        return;
    }
    TDM_Main::CloseMaster(disable);
    Q_Pronajim->Close();
}

// Makes the next LoadPilotInfo query the database even if member 1 is the same. The remembered
// payers are not touched.
void TDM_Kniha::ResetPilotInfo()
{
    FLastMember.clear();
    FLastMemberRead = false;
}

void TDM_Kniha::BeforeInsert()
{
    // A new flight has no payer yet, so UpdateDefaultPayment must not find the one left over from
    // the flight handled before.
    FDefaultPayer.clear();
    FPreviousDefaultPayer.clear();
    ResetPilotInfo();
}

void TDM_Kniha::BeforeEdit()
{
    OpenMaster(false);
    // Remembers who pays by default before the edit. When member 1 changes, LoadPilotInfo moves
    // this value to FPreviousDefaultPayer, and UpdateDefaultPayment can find the row to be
    // changed.
    FDefaultPayer = T_Master->IsEmpty() ? QString() : GetPilotPayer(T_Master->FieldByName("Clen1").AsString());
    FPreviousDefaultPayer.clear();
    ResetPilotInfo();
}

void TDM_Kniha::BeforeCopy() { BeforeInsert(); }

void TDM_Kniha::T_MasterBeforeDelete(TDataSet& ds)
{
    TDM_Main::T_MasterBeforeDelete(ds);
    const QString number = T_Master->FieldByName("CisDokl").AsString();
    // A link still being entered is dropped first, so that the refresh at the end has nothing
    // unfinished to deal with.
    if (T_Vlek->Active() && (T_Vlek->State() == dsEdit || T_Vlek->State() == dsInsert)) T_Vlek->Cancel();
    // The links go together with the flight, whichever book it is in. They are deleted past
    // T_Vlek, which is why it is refreshed afterwards.
    if (Glider) DM_Vlek->DeleteLinksOfA(ModuleDatabase(), number);
    else DM_Vlek->DeleteLinksOfB(ModuleDatabase(), number);
    if (T_Vlek->Active()) T_Vlek->Refresh();
}

// ---------------------------------------------------------------------------------------
// New row, copy, post

void TDM_Kniha::T_MasterNewRecordFlight(TDataSet& ds)
{
    TDM_Main::T_MasterNewRecord(ds);
    T_Master->FieldByName("Datum").SetAsDateTime(QDateTime(GetWorkingDate(), QTime()));
    // Only a new flight gets the defaults; a copied one takes these values from its original.
    if (Operation == opInsert) {
        // The defaults of the table come first, so that the assignments below can override them.
        ApplyTableDefaults(*T_Master);
        T_Master->FieldByName("PilotMod").SetAsInteger(pfSolo);
        const QStringList places = ReadFlightsOptions({"ArrivalPlace", "DepartPlace"});
        T_Master->FieldByName("MistVzletu").SetAsString(places[0].left(4));
        T_Master->FieldByName("MistPrist").SetAsString(places[1].left(4));
        T_Master->FieldByName("PronDPHSport").SetAsString(QString::fromLatin1(FalseText));
        T_Master->FieldByName("Souhrn").SetAsString(QString::fromLatin1(FalseText));
        if (Glider) T_Master->FieldByName("ZpusVzlet").SetAsString(QStringLiteral("A"));
        else T_Master->FieldByName("Vicepilotni").SetAsBoolean(false);
    }
    T_Master->FieldByName("ExtCisDokl").SetValue(T_Master->FieldByName("CisDokl").Value());
}

void TDM_Kniha::T_MasterAfterCopy(TDataSet&)
{
    // The copy does not take over the rental prices of its original. They come from the lease
    // valid now, and an aircraft that is no longer leased loses the rental data and the flag.
    if (T_Master->FieldByName("Pronajem").AsBoolean()) {
        ReopenLease();
        if (!Q_Pronajim->IsEmpty()) {
            T_Master->FieldByName("PronHod").SetValue(Q_Pronajim->FieldByName("ZaHod").Value());
            T_Master->FieldByName("PronStart").SetValue(Q_Pronajim->FieldByName("ZaStart").Value());
        } else {
            ClearRental();
            T_Master->FieldByName("Pronajem").SetAsBoolean(false);
        }
    }
    // the copy's payer follows its member 1 as a new flight's does
    FDefaultPayer = GetPilotPayer(T_Master->FieldByName("Clen1").AsString().trimmed());
    FPreviousDefaultPayer.clear();
    // Marks member 1 as already read, so that LoadPilotInfo keeps the payer set above until the
    // member changes.
    FLastMember = T_Master->FieldByName("Clen1").AsString().trimmed();
    FLastMemberRead = true;
    TField& from = T_Master->FieldByName("MistVzletu");
    TField& to = T_Master->FieldByName("MistPrist");
    // The copy flies the other way: a flight from A to B is offered as B to A. The first value has
    // to be saved before it is overwritten.
    const QVariant takeOff = from.Value();
    from.SetValue(to.Value());
    to.SetValue(takeOff);
}

void TDM_Kniha::T_MasterBeforePostFlight(TDataSet& ds)
{
    TDM_Main::T_MasterBeforePost(ds);
    CheckFlightRules();
    // Without the rental flag the rental fields are emptied, so that no leftover price is stored
    // with the flight.
    if (!T_Master->FieldByName("Pronajem").AsBoolean()) ClearRental();
    if (Empty(T_Master->FieldByName("VytvorenoVOrg")))
        T_Master->FieldByName("ExtCisDokl").SetValue(T_Master->FieldByName("CisDokl").Value());
    // Keeps a second set of the three times as they were at the last post.
    T_Master->FieldByName("SpCasStartu").SetValue(T_Master->FieldByName("CasStartu").Value());
    T_Master->FieldByName("SpCasPrist").SetValue(T_Master->FieldByName("CasPrist").Value());
    T_Master->FieldByName("SpCasLetu").SetValue(T_Master->FieldByName("CasLetu").Value());
}

// Checks that the flight has a duration, that the documentation flag is filled, and that it is set
// when the relation to the aircraft demands it. The shares of the payers have to be complete,
// except for a flight performed in another organisation.
void TDM_Kniha::PostDetails()
{
    TField& duration = T_Master->FieldByName("CasLetu");
    CheckFieldValue(duration, duration.IsNull(), false);
    TField& own = T_Master->FieldByName("AktVlastniDokument");
    TField& relation = T_Master->FieldByName("VztahKLetadlu");
    CheckFieldValue(own, Empty(own),
                    !relation.IsNull() && RelationNeedsOwnDocumentation(relation.AsInteger()) && own.AsString() != QLatin1String(TrueText));
    if (!IsPerformedElsewhere()) T_Payments->CheckFullyDistributed();
}

void TDM_Kniha::DeleteRecordAction(bool& stop)
{
    SyncMasterToRead();
    // Has to be read before the delete, because T_MasterBeforeDelete removes the link rows and the
    // number could not be found afterwards.
    const QString linked = GetLinkedDocument();
    DeleteRecord();
    stop = false;
    // Without a link or without a handler to ask, the flight in the other book stays.
    if (linked.isEmpty() || !OnDeleteLinked) return;
    // Starts as false, so the linked flight is deleted only if the handler sets it.
    bool confirm = false;
    OnDeleteLinked(LinkedAgenda, linked, confirm);
    if (confirm) DeleteLinkedDocument(linked);
}

// ---------------------------------------------------------------------------------------
// Field rules

void CheckFlightTimes(TField& field, TField& start, TField& landing, TField& duration, bool summary)
{
    // The limit of one day applies to the field being changed, and a summary record is exempt from
    // it.
    if (!summary && !field.IsNull() && field.AsLargeInt() > DayMinutes)
        DatabaseError(Format(SFieldInvalid, field.DisplayLabel()));
    // Nothing can be compared until both start and landing are known; nulls pass without an error.
    if (!start.IsNull() && !landing.IsNull()) {
        const int s = start.AsInteger(), l = landing.AsInteger();
        if (l < s) DatabaseError(QString::fromUtf8(SStartBeforeLanding));
        if (!duration.IsNull()) {
            // The duration may be shorter than the time between start and landing but not longer.
            // With landing 660 and duration 60, a start of 610 is refused because 660 - 60 = 600
            // is the latest one. The changed field is recognised by its address and decides which
            // limit the message names, so callers must pass the very same field objects.
            const int d = duration.AsInteger();
            if (&field == &start && l - d < s) DatabaseError(Format(SStartTimeMax, MinutesToTimeText(l - d)));
            if (&field == &landing && l < s + d) DatabaseError(Format(SLandingTimeMin, MinutesToTimeText(s + d)));
            if (&field == &duration && l - s < d) DatabaseError(Format(SFlightTimeMax, MinutesToTimeText(l - s)));
        }
    }
}

void TDM_Kniha::TimeChange(TField& field)
{
    const bool summary = T_Master->FieldByName("Souhrn").AsString() == QLatin1String(TrueText);
    TField& duration = T_Master->FieldByName("CasLetu");
    CheckFlightTimes(field, T_Master->FieldByName("CasStartu"), T_Master->FieldByName("CasPrist"), duration, summary);
    // Only a change of the duration itself fills the partial times; start and landing do not
    // affect them.
    if (&field == &duration) FillPartialTimes();
}

// A part of the flight that is flagged but has no time takes the whole duration. With NocniLet
// set, NocniDoba 0 and a duration of 45 it becomes 45. A time other than zero is kept, so a later
// change of the duration to 50 leaves the 45.
void TDM_Kniha::FillPartialTimes()
{
    TField& duration = T_Master->FieldByName("CasLetu");
    QList<std::pair<const char*, const char*>> pairs = {
        {"NocniLet", "NocniDoba"}, {"AkrobLet", "AkrobDoba"}, {"Pristroje", "PristrojeDoba"}};
    if (!IsGliderBook()) pairs.append(std::pair<const char*, const char*>("IFR", "IFRDoba"));
    for (const auto& [flag, time] : pairs) {
        TField* f = T_Master->FindField(QString::fromLatin1(flag));
        TField* t = T_Master->FindField(QString::fromLatin1(time));
        if (f && t && f->AsBoolean() && (t->IsNull() || t->AsLargeInt() == 0)) t->SetValue(duration.Value());
    }
}

void TDM_Kniha::SouhrnChange(TField& field)
{
    const bool summary = field.AsString() == QLatin1String(TrueText);
    // A summary record needs room for more hours, so the durations switch to the wider mask, and
    // back when the flag is taken off.
    for (const char* name : {"CasLetu", "PristrojeDoba", "AkrobDoba", "NocniDoba"})
        T_Master->FieldByName(QString::fromLatin1(name)).EditMask = summary ? SummaryTimeMask : TimeMask;
    // A total of several flights has no single start and landing. The cleared nulls pass the time
    // checks.
    if (summary) {
        T_Master->FieldByName("CasStartu").Clear();
        T_Master->FieldByName("CasPrist").Clear();
    }
}

void TDM_Kniha::SouhrnValidate(TField& field)
{
    TField& duration = T_Master->FieldByName("CasLetu");
    // A summary of 3000 minutes cannot become an ordinary flight, since that one is limited to
    // 1440; the flag is refused until the duration is shortened.
    if (field.AsString() == QLatin1String(FalseText) && !duration.IsNull() && duration.AsLargeInt() > DayMinutes)
        throw Exception(QString::fromUtf8(SSummaryFlightTooLong));
}

void TDM_Kniha::MemberChange(TField& field, const char* nameField)
{
    TField& name = T_Master->FieldByName(QString::fromLatin1(nameField));
    const QString index = field.AsString().trimmed();
    // An emptied member also loses the name, so no name of the former member remains in the row.
    if (index.isEmpty()) {
        name.Clear();
        return;
    }
    QString text;
    if (!DM_NabPilot->FindAccountName(index, text)) DatabaseError(Format(SFieldInvalid, field.DisplayLabel()));
    // Cut to the 20 characters of Clen1Ozn and Clen2Ozn.
    name.SetAsString(text.left(20));
}

void TDM_Kniha::ImatrikulaceChange(TField& field)
{
    const QString registration = field.AsString().trimmed();
    if (registration.isEmpty()) return;
    int relation = arNoRelation;
    bool own = false;
    DM_NabLtd->GetAircraftRelation(registration, relation, own);
    // Setting the relation runs its own change handler, which may switch the documentation flag
    // on. The flag is assigned after it, so the value found for the aircraft is the final one.
    T_Master->FieldByName("VztahKLetadlu").SetAsInteger(relation);
    T_Master->FieldByName("AktVlastniDokument").SetAsString(QString::fromLatin1(own ? TrueText : FalseText));
}

void TDM_Kniha::CenaChange(TField&)
{
    // With no payers there is nothing to share out; EnsureDefaultPayment creates the first one.
    if (T_Payments->Active() && !T_Payments->IsEmpty()) T_Payments->RecalculateAmounts();
}

void TDM_Kniha::CheckAircraftOffered(const QString& registration) { DM_NabLtd->CheckAircraft(registration); }

bool TDM_Kniha::IsPerformedElsewhere() { return !Empty(T_Master->FieldByName("ProvedenoVOrg")); }

// A null duration or part passes, and a part equal to the whole flight is allowed. In the glider
// book the field IFRDoba does not exist, so CheckIFRDuration passes there.
void TDM_Kniha::CheckPartialDuration(const char* field, const char* what)
{
    TField& duration = T_Master->FieldByName("CasLetu");
    TField* part = T_Master->FindField(QString::fromLatin1(field));
    if (part && !duration.IsNull() && !part->IsNull() && part->AsLargeInt() > duration.AsLargeInt())
        throw Exception(Format(SPartTimeTooLong, QString::fromUtf8(what)));
}

void TDM_Kniha::CheckNightDuration() { CheckPartialDuration("NocniDoba", "nočního letu"); }
void TDM_Kniha::CheckAerobaticDuration() { CheckPartialDuration("AkrobDoba", "akrobacie"); }
void TDM_Kniha::CheckInstrumentDuration() { CheckPartialDuration("PristrojeDoba", "podle přístrojů"); }
void TDM_Kniha::CheckIFRDuration() { CheckPartialDuration("IFRDoba", "IFR"); }

bool TDM_Kniha::CheckInstructorAccount()
{
    // False only when there is an instructor's price other than zero and no account to credit it
    // to.
    return !(Empty(T_Master->FieldByName("IndxZaInstr")) && !T_Master->FieldByName("InstrCena").AsCurrency().IsZero());
}

void TDM_Kniha::ReplaceInstructorAccount(const QString& oldAccount, const QString& newAccount)
{
    TField& f = T_Master->FieldByName("IndxZaInstr");
    // Changes the account only if it is still the old one, so a different account chosen in the
    // meantime is kept.
    if (f.AsString() == oldAccount) f.SetAsString(newAccount);
}

void TDM_Kniha::SetInstructorAccount(int mode, const QString& account)
{
    // Modes other than 1 leave the account unchanged.
    if (mode == 1) T_Master->FieldByName("IndxZaInstr").SetAsString(account);
}

// ---------------------------------------------------------------------------------------
// Member 1 and the payers

void TDM_Kniha::LoadPilotInfo()
{
    const QString member = T_Master->FieldByName("Clen1").AsString().trimmed();
    // Several steps of one edit call this method, so the query runs only when member 1 has changed
    // since the last reading or after ResetPilotInfo.
    if (FLastMemberRead && member == FLastMember) return;
    QString payer, rate;
    bool advance = false;
    // The outer join keeps an account without a row in Lide: its payer is still found, while the
    // rate stays empty and the advance flag false.
    engine::Cursor c = ModuleDatabase().Query(
        QStringLiteral("SELECT Lide.Let_Saz, Lide.Zal_Plat, KontaOzn.LetyPlati FROM KontaOzn "
                       "LEFT OUTER JOIN Lide ON (Lide.Indx = KontaOzn.Indx) WHERE KontaOzn.Indx = :Clen"),
        {{QStringLiteral("Clen"), member}});
    if (c.Next()) {
        if (!c.IsNull(0)) rate = c.Text(0).trimmed();
        if (!c.IsNull(1)) advance = c.Bool(1);
        if (!c.IsNull(2)) payer = c.Text(2).trimmed();
    }
    // The old payer is saved before the new one is set. If A paid for himself and member 1 changes
    // to B, for whom C pays, the previous payer is A and the default C, and UpdateDefaultPayment
    // can move the payment from A to C.
    FPreviousDefaultPayer = FDefaultPayer;
    // With no payer entered for the account, the member pays for himself.
    FDefaultPayer = payer.isEmpty() ? member : payer;
    FProposedRate = rate;
    FAdvancePayer = advance;
    FLastMember = member;
    FLastMemberRead = true;
}

QString TDM_Kniha::GetPilotPayer(const QString& account)
{
    engine::Cursor c = ModuleDatabase().Query(QStringLiteral("SELECT LetyPlati FROM KontaOzn WHERE Indx = :Clen"),
                                              {{QStringLiteral("Clen"), account}});
    // An unknown account and one without a payer both give the account itself, so the result is
    // empty only for an empty argument.
    if (c.Next() && !c.IsNull(0) && !c.Text(0).trimmed().isEmpty()) return c.Text(0).trimmed();
    return account;
}

void TDM_Kniha::InsertDefaultPayment()
{
    LoadPilotInfo();
    // The flight has to be stored before its first payer, because the payer row refers to its
    // number.
    PostInsertedMaster();
    const QString payer = FDefaultPayer.isEmpty() ? T_Master->FieldByName("Clen1").AsString() : FDefaultPayer;
    T_Payments->Append();
    try {
        T_Payments->InputAmount = false;
        T_Payments->FieldByName("Indx").SetAsString(payer);
        // A single payer carries the whole price; the amount is not entered, only the share of 100
        // percent.
        T_Payments->FieldByName("Podil").SetAsFloat(100.0);
        T_Payments->Post();
    } catch (...) {
        // Removes the unfinished row. An error from Cancel itself is swallowed so that the
        // original one reaches the caller.
        try { T_Payments->Cancel(); } catch (...) {}
        throw;
    }
}

void TDM_Kniha::EnsureDefaultPayment()
{
    // Without a price there is nothing to share, and without member 1 nobody to charge.
    if (T_Master->FieldByName("Cena").IsNull() || Empty(T_Master->FieldByName("Clen1"))) return;
    if (T_Payments->IsEmpty()) InsertDefaultPayment();
}

bool TDM_Kniha::LocatePayment(const QString& account)
{
    // Moves the table to the row it finds, which UpdateDefaultPayment uses for its edit.
    return !account.isEmpty() && !T_Payments->IsEmpty() && T_Payments->Locate(QStringLiteral("Indx"), account);
}

void TDM_Kniha::UpdateDefaultPayment()
{
    LoadPilotInfo();
    if (T_Payments->IsEmpty()) {
        EnsureDefaultPayment();
        return;
    }
    // Nothing is changed if the new payer is already listed, if the payer is the same, or if the
    // former one is not in the list. The order matters: the last Locate leaves the table on the
    // row of the former payer, which is edited next.
    if (LocatePayment(FDefaultPayer) || FPreviousDefaultPayer == FDefaultPayer || !LocatePayment(FPreviousDefaultPayer))
        return;
    T_Payments->Edit();
    try {
        T_Payments->InputAmount = false;
        // Only the account changes; the share of the row stays.
        T_Payments->FieldByName("Indx").SetAsString(FDefaultPayer);
        T_Payments->Post();
    } catch (...) {
        try { T_Payments->Cancel(); } catch (...) {}
        throw;
    }
}

void TDM_Kniha::ApplyPilotRate()
{
    LoadPilotInfo();
    TField& rate = T_Master->FieldByName("Sazba");
    if (!FProposedRate.isEmpty()) {
        const QString current = rate.AsString().trimmed();
        // An empty rate is filled without asking, a different one only after a question, and an
        // equal one needs nothing.
        if (current.isEmpty() || (current != FProposedRate && AskYesNo(QString::fromUtf8(SPilotRateReplaceQuestion))))
            rate.SetAsString(FProposedRate);
    }
    // The two flags exclude each other: one who pays in advance gets the internal tax document,
    // others an invoice. When an existing flight is edited, the flags stay as they are.
    if (Operation == opInsert) {
        T_Master->FieldByName("VDanDokl").SetAsBoolean(FAdvancePayer);
        T_Master->FieldByName("Fakturace").SetAsBoolean(!FAdvancePayer);
    }
}

// Copies payers with their amounts from the given query. The first row that cannot be saved ends
// the copying with an error; rows posted before it are not taken back here.
void TDM_Kniha::InsertPaymentsFromQuery(TDataSet& query)
{
    PostInsertedMaster();
    // Closes the query on every way out and ignores an error from closing, since a destructor must
    // not throw.
    struct TClose { TDataSet& q; ~TClose() { try { q.Close(); } catch (...) {} } } close{query};
    query.Open();
    for (query.First(); !query.Eof(); query.Next()) {
        const QString account = query.FieldByName("Indx").AsString();
        const Currency amount = query.FieldByName("Cena").AsCurrency();
        T_Payments->Append();
        try {
            // The amounts are given here, not the shares. The flag is set for each row and
            // returned to false on both ways out of the loop.
            T_Payments->InputAmount = true;
            T_Payments->FieldByName("Indx").SetAsString(account);
            T_Payments->FieldByName("Cena").SetAsCurrency(amount);
            T_Payments->Post();
        } catch (...) {
            try { T_Payments->Cancel(); } catch (...) {}
            T_Payments->InputAmount = false;
            // The message names the amount with a decimal comma, so 12.50 is shown as "12,50".
            throw Exception(Format(SPaymentSaveFailed, amount.ToString(2).replace(QLatin1Char('.'), QLatin1Char(',')), account));
        }
    }
    T_Payments->InputAmount = false;
}

// ---------------------------------------------------------------------------------------
// Rental

void TDM_Kniha::ReopenLease()
{
    // The parameter takes effect at opening, so the query has to be closed and opened again after
    // each change of the aircraft.
    Q_Pronajim->Close();
    Q_Pronajim->ParamByName(QStringLiteral("Imatrikulace")).SetAsString(T_Master->FieldByName("Imatrikulace").AsString());
    OpenDataSet(*Q_Pronajim);
}

// Does not touch the flag Pronajem, which is up to the caller. PronDPHSport is a text flag and
// goes back to false, not to null.
void TDM_Kniha::ClearRental()
{
    for (const char* name : {"Pronajim", "PronSaz", "PronDruh", "PronHod", "PronStart", "PronCena"})
        T_Master->FieldByName(QString::fromLatin1(name)).Clear();
    T_Master->FieldByName("PronDPHSport").SetAsString(QString::fromLatin1(FalseText));
}

// Takes the first rate of the lease, which is the main one if there is one. For an aircraft
// without a lease it clears the rental, leaves the flag Pronajem alone and returns false.
bool TDM_Kniha::ApplyDefaultRental()
{
    ReopenLease();
    if (Q_Pronajim->IsEmpty()) {
        ClearRental();
        return false;
    }
    Q_Pronajim->First();
    T_Master->FieldByName("Pronajim").SetValue(Q_Pronajim->FieldByName("Pronajim").Value());
    T_Master->FieldByName("PronSaz").SetValue(Q_Pronajim->FieldByName("Nazev").Value());
    T_Master->FieldByName("PronDruh").SetValue(Q_Pronajim->FieldByName("DruhNazev").Value());
    T_Master->FieldByName("PronHod").SetValue(Q_Pronajim->FieldByName("ZaHod").Value());
    T_Master->FieldByName("PronStart").SetValue(Q_Pronajim->FieldByName("ZaStart").Value());
    T_Master->FieldByName("Pronajem").SetAsBoolean(true);
    // Last, because the price is worked out from the lessor and the rates written above.
    ComputeRentalPrice();
    return true;
}

void TDM_Kniha::RefreshLeasePrices()
{
    // Uses the row on which the lease query stands, so a rate chosen there is respected; the query
    // is not opened again. Without rows both prices become null.
    const bool rows = Q_Pronajim->Active() && !Q_Pronajim->IsEmpty();
    T_Master->FieldByName("PronHod").SetValue(rows ? Q_Pronajim->FieldByName("ZaHod").Value() : QVariant());
    T_Master->FieldByName("PronStart").SetValue(rows ? Q_Pronajim->FieldByName("ZaStart").Value() : QVariant());
    ComputeRentalPrice();
}

void TDM_Kniha::ComputeRentalPrice()
{
    TField& duration = T_Master->FieldByName("CasLetu");
    TField& starts = T_Master->FieldByName("PocStartu");
    // Leaves the rental price as it is while the duration, the number of starts or the lessor is
    // missing.
    if (duration.IsNull() || starts.IsNull() || Empty(T_Master->FieldByName("Pronajim"))) return;
    T_Master->FieldByName("PronCena").SetAsCurrency(RentalPrice(duration.AsInteger(), starts.AsInteger(),
                                                                T_Master->FieldByName("PronHod").AsCurrency(),
                                                                T_Master->FieldByName("PronStart").AsCurrency()));
}

// ---------------------------------------------------------------------------------------
// Pricing

bool TDM_Kniha::CheckAircraftRate()
{
    // Has three outcomes: false when the flight has no rate, true when the aircraft has this rate,
    // and an exception when the rate is entered but the aircraft lacks it.
    const QString rate = T_Master->FieldByName("Sazba").AsString().trimmed();
    if (rate.isEmpty()) return false;
    const QString registration = T_Master->FieldByName("Imatrikulace").AsString();
    if (DM_NabLtd->LocateRate(registration, rate)) return true;
    throw Exception(Format(SAircraftRateMissing, registration, rate));
}

bool TDM_Kniha::LoadAircraftRate()
{
    const QString rateType = T_Master->FieldByName("Sazba").AsString().trimmed();
    TAircraftRate r;
    const bool found = !rateType.isEmpty() && DM_NabLtd->GetRate(T_Master->FieldByName("Imatrikulace").AsString(), rateType, r);
    // SazNavijak is not listed because this array serves only the clearing in the motor book,
    // which has no such field.
    const char* const names[] = {"SazLetH", "SazStart", "SazMotH", "SazbaDPH", "SazInstrHod", "SazInstrStart", "InstrPriSolo"};
    if (!found) {
        // the glider book keeps the values it holds
        if (!IsGliderBook())
            for (const char* n : names) T_Master->FieldByName(QString::fromLatin1(n)).Clear();
        return false;
    }
    T_Master->FieldByName("SazLetH").SetAsCurrency(r.FlightHour);
    T_Master->FieldByName("SazStart").SetAsCurrency(r.Start);
    T_Master->FieldByName("SazMotH").SetAsCurrency(r.EngineHour);
    T_Master->FieldByName("SazbaDPH").SetAsInteger(r.VatRate);
    T_Master->FieldByName("SazInstrHod").SetAsCurrency(r.InstructorHour);
    T_Master->FieldByName("SazInstrStart").SetAsCurrency(r.InstructorStart);
    T_Master->FieldByName("InstrPriSolo").SetAsBoolean(r.InstructorOnSolo);
    if (IsGliderBook()) T_Master->FieldByName("SazNavijak").SetAsCurrency(r.Winch);
    return true;
}

bool TDM_Kniha::NoPriceBase()
{
    TField& duration = T_Master->FieldByName("CasLetu");
    // A flight without a rate or with a duration of zero is not priced, and ComputePrice then
    // leaves the old price in place.
    return Empty(T_Master->FieldByName("Sazba")) || duration.IsNull() || duration.AsLargeInt() == 0;
}

TFlightRates TDM_Kniha::Rates() const
{
    // A field missing in this book counts as zero; in the motor book this applies to SazNavijak.
    const auto money = [this](const char* n) {
        const TField* f = T_Master->FindField(QString::fromLatin1(n));
        return f ? f->AsCurrency() : Currency();
    };
    TFlightRates r;
    r.PerHour = money("SazLetH");
    r.PerStart = money("SazStart");
    r.PerMotorHour = money("SazMotH");
    r.PerWinch = money("SazNavijak");
    r.InstructorHour = money("SazInstrHod");
    r.InstructorStart = money("SazInstrStart");
    r.InstructorOnSolo = T_Master->FieldByName("InstrPriSolo").AsBoolean();
    return r;
}

TFlightQuantities TDM_Kniha::Quantities() const
{
    TFlightQuantities q;
    q.Minutes = T_Master->FieldByName("CasLetu").AsInteger();
    q.Starts = T_Master->FieldByName("PocStartu").AsInteger();
    q.MotorHours = T_Master->FieldByName("PocMHod").AsFloat();
    // A missing function becomes -1, because 0 is itself a value that the column can hold.
    q.PilotFunction = T_Master->FieldByName("PilotMod").IsNull() ? -1 : T_Master->FieldByName("PilotMod").AsInteger();
    // In the motor book there is no such field and the launch stays empty.
    if (const TField* f = T_Master->FindField(QStringLiteral("ZpusVzlet"))) q.Launch = f->AsString();
    return q;
}

// Recomputes the instructor's part alone; Cena is not updated with it.
void TDM_Kniha::ComputeInstructorPrice()
{
    T_Master->FieldByName("InstrCena").SetAsCurrency(InstructorPrice(Rates(), Quantities(), FlightRoundingMode()));
}

void TDM_Kniha::ComputePrice()
{
    // Brings values still being entered into the record before they are read for the computation.
    const auto pending = [this] {
        if (T_Master->State() == dsEdit || T_Master->State() == dsInsert) UpdateMasterRecord();
    };
    pending();
    if (NoPriceBase()) return;
    if (!IsGliderBook()) {
        // In the motor book a rate that the aircraft does not have stops the pricing with an
        // exception. The glider book computes with the values the flight holds.
        CheckAircraftRate();
        pending();
    }
    const int mode = FlightRoundingMode();
    const TFlightQuantities q = Quantities();
    const TFlightPrice p = IsGliderBook() ? GliderPrice(Rates(), q, mode) : MotorPrice(Rates(), q, mode);
    T_Master->FieldByName("InstrCena").SetAsCurrency(p.Instructor);
    // The winch price is written only for launch "N"; for other launches the field keeps its
    // value.
    if (IsGliderBook() && q.Launch == QLatin1String("N")) T_Master->FieldByName("NavijakCena").SetAsCurrency(p.Winch);
    // Written last: its change handler shares the new price among the payers.
    T_Master->FieldByName("Cena").SetAsCurrency(p.Total);
}

void TDM_Kniha::PricesCalcFields(TDataSet& ds)
{
    TField& price = ds.FieldByName("Cena");
    TField& rate = ds.FieldByName("SazbaDPH");
    // Both fields stay empty unless the price and the tax rate are known.
    if (price.IsNull() || rate.IsNull()) return;
    // shown only: without a rounding mode the split stays empty
    int mode = 0;
    try {
        mode = FlightRoundingMode();
    } catch (const std::exception&) {
        // An exception here would disturb each display of the row, so a missing setting ends the
        // calculation silently.
        return;
    }
    Currency vat, net;
    SplitVAT(rate.AsInteger(), mode, price.AsCurrency(), vat, net);
    ds.FieldByName("DPH").SetAsCurrency(vat);
    ds.FieldByName("CenabezDPH").SetAsCurrency(net);
}

// ---------------------------------------------------------------------------------------
// Tables

namespace {
using engine::IndexDef;
using engine::LinkDef;

// Sets all three properties at once, so a default or minimum that is not given is removed, and two
// calls for one field do not add up. The name is compared without regard to case, and an unknown
// name is ignored without an error.
void SetCheck(engine::TableDef& d, const char* name, bool required, const QVariant& def = {}, const QVariant& min = {})
{
    for (engine::FieldDef& f : d.Fields)
        if (f.Name.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) {
            f.Required = required;
            f.DefaultValue = def;
            f.MinValue = min;
        }
}
// Splits a list such as "Doklad;Indx" into its field names.
QStringList Names(const char* s) { return SplitFieldNames(QString::fromLatin1(s)); }

// The checks both flight tables have.
void FlightChecks(engine::TableDef& d)
{
    // At least one start, which is also the default.
    SetCheck(d, "PocStartu", false, qlonglong(1), qlonglong(1));
    // The first false means not required, the second is the default value; in the next line the
    // default is true.
    for (const char* f : {"AkrobLet", "NocniLet", "Pristroje", "Pronajem", "Fakturace", "VDanDokl"}) SetCheck(d, f, false, false);
    for (const char* f : {"Tisk", "Evidencni"}) SetCheck(d, f, false, true);
    SetCheck(d, "AkrobDoba", false, qlonglong(0));
    // Required but with default 0, so a row that does not name the function can still be stored.
    SetCheck(d, "PilotMod", true, qlonglong(0));
    SetCheck(d, "Imatrikulace", true);
    SetCheck(d, "Clen1Ozn", true);
}
} // namespace

// Creates the tables of both books in the year database. The rules come last, because their links
// refer to tables that have to exist by then.
void CreateFlightBookTables(engine::Database& year)
{
    for (bool glider : {true, false}) {
        // Serves only as a source of field definitions: it is neither connected nor opened, and is
        // gone at the end of the turn.
        TDM_Kniha m(nullptr, glider);
        year.CreateTable(m.T_Master->TableDefFromFields({QStringLiteral("CisDokl")}));
        year.CreateTable(m.T_Payments->TableDefFromFields(Names("Doklad;Indx")));
    }
    CreateTowLinkTable(year);
    // the members' flight totals, recomputed from both books
    CreateFlightTotalsTables(year);
    AddFlightTotalsTableRules(year);
    AddFlightBookTableRules(year);
}

void AddFlightBookTableRules(engine::Database& year)
{
    // Gives the links back only if the table Organizace exists in this database, as a link cannot
    // refer to a missing table.
    const auto organisations = [&](QList<LinkDef> links) {
        if (!year.TableExists(QStringLiteral("Organizace"))) links.clear();
        return links;
    };
    // the organisation links of MoKn only where the organisations' table exists
    {
        engine::TableDef d = year.GetTableDef(QStringLiteral("MoKn"));
        d.PrimaryKey = Names("CisDokl");
        // The assignments to Indexes and Links replace what the definition held, so each list has
        // to be complete.
        d.Indexes = {IndexDef{"MoKnExtCisDokl", Names("VytvorenoVOrg;ExtCisDokl"), true, true},
                     IndexDef{"Dat", Names("Datum"), false, true}, IndexDef{"Clen1", Names("Clen1")},
                     IndexDef{"Imatrikulace", Names("Imatrikulace")}, IndexDef{"Clen2", Names("Clen2")},
                     IndexDef{"ProvedenoVOrg", Names("ProvedenoVOrg")}, IndexDef{"VytvorenoVOrg", Names("VytvorenoVOrg")}};
        d.Links = {LinkDef{"Imatrikulace", Names("Imatrikulace"), "Letadla", true},
                   LinkDef{"Konto1", Names("Clen1"), "KontaOzn", false}, LinkDef{"Konto2", Names("Clen2"), "KontaOzn", false}};
        d.Links += organisations({LinkDef{"ProvedenoVOrg", Names("ProvedenoVOrg"), "Organizace", true},
                                  LinkDef{"VytvorenoVOrg", Names("VytvorenoVOrg"), "Organizace", true}});
        FlightChecks(d);
        SetCheck(d, "IFR", false, false);
        // Changes of the definition are made on a copy and take effect only with this call.
        year.Restructure(d);
    }
    {
        engine::TableDef d = year.GetTableDef(QStringLiteral("PlKn"));
        d.PrimaryKey = Names("CisDokl");
        d.Indexes = {IndexDef{"DokladvMoKn", Names("DokladvMoKn")}, IndexDef{"SazMotH", Names("SazMotH")},
                     IndexDef{"Cena", Names("Cena")}, IndexDef{"Clen2", Names("Clen2")}, IndexDef{"Clen1", Names("Clen1")},
                     IndexDef{"Imatrikulace", Names("Imatrikulace")},
                     IndexDef{"PlKnExtCisDokl", Names("VytvorenoVOrg;ExtCisDokl"), true, true}};
        d.Links = {LinkDef{"Konto2", Names("Clen2"), "KontaOzn", false}, LinkDef{"Konto1", Names("Clen1"), "KontaOzn", false},
                   LinkDef{"Imatrikulace", Names("Imatrikulace"), "Letadla", true}};
        FlightChecks(d);
        // Extra check of the glider book: the engine hours default to zero.
        SetCheck(d, "PocMHod", false, 0.0);
        year.Restructure(d);
    }
    // The payer tables of the two books have the same structure and differ only in the book to
    // which Doklad refers.
    for (const auto& [table, book] : {std::pair{"Mouhr", "MoKn"}, std::pair{"Pluhr", "PlKn"}}) {
        engine::TableDef d = year.GetTableDef(QString::fromLatin1(table));
        // With the account in the key, one payer can stand only once at a flight.
        d.PrimaryKey = Names("Doklad;Indx");
        d.Indexes = {IndexDef{"Doklad", Names("Doklad")}, IndexDef{"Indx", Names("Indx")}};
        d.Links = {LinkDef{"VseKonta", Names("Indx"), "KontaOzn", false},
                   LinkDef{"Doklad", Names("Doklad"), QString::fromLatin1(book), true}};
        SetCheck(d, "Indx", true);
        // An amount may be missing, but it must not be below zero.
        SetCheck(d, "Cena", false, {}, 0.0);
        year.Restructure(d);
    }
}
