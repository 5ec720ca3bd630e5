/*
 * Supplies the data behind the levy list and its two source lists, and keeps the values of the
 * last run in the registry. The lists read work tables in "Temp", so they show what a computation
 * left there and calculate only a few columns themselves. Each constructor sets the SQL first,
 * then adds fields named after the SQL aliases, and only then sets labels, formats and text
 * handlers, which find the fields by name. PrintLevyReport takes its parameters from the saved
 * settings, not from the list.
 */
#include "stock/StockConTax_DM.h"
#include "platform/report/ReportFormat.h"
#include "core/PomProc.h"
#include "core/Settings.h"
#include "core/u_Time.h"
#include "flights/books/FlightPrice.h"
#include "framework/u_TFilterQuery.h"
#include "platform/data/DBTables.h"
#include "platform/data/DataSource.h"
#include "platform/engine/Engine.h"
#include "platform/registry/Registry.h"
#include "stock/StockConTaxCalc_DM.h"
#include <QColor>
#include <cmath>

namespace {
const char* const ConTaxKey = "Options\\ConTaxReport";

engine::Database& TaxTemp(engine::Engine* e) { return (e ? *e : engine::Engine::Default()).GetDatabase(QStringLiteral("Temp")); }

// An invalid date gives an empty text, which ReportParameters tests for. 5 March 2024 gives
// "5.3.2024", without leading zeros.
QString TaxDateText(const QDate& d) { return d.isValid() ? d.toString(QStringLiteral("d.M.yyyy")) : QString(); }

// The fields must exist already, since each is looked up by name. The labels are read as UTF-8
// because they hold Czech letters.
void Labels(TDataSet& ds, std::initializer_list<std::pair<const char*, const char*>> labels)
{
    for (const auto& [field, label] : labels) ds.FieldByName(QString::fromLatin1(field)).SetDisplayLabel(QString::fromUtf8(label));
}

void Formats(TDataSet& ds, std::initializer_list<const char*> fields, const char* format)
{
    for (const char* f : fields) ds.FieldByName(QString::fromLatin1(f)).DisplayFormat = QString::fromLatin1(format);
}

void YesNoText(TField& f, const char* yes, const char* no)
{
    // The handler keeps the two pointers and not copies of the texts, so callers have to pass
    // strings that live as long as the field, such as literals. A null value shows as empty and
    // not as the "no" text.
    f.OnGetText = [yes, no](TField& field, QString& text, bool) {
        text = field.IsNull() ? QString() : field.AsBoolean() ? QString::fromUtf8(yes) : QString::fromUtf8(no);
    };
}
} // namespace

// Each value is read only when it exists, so a missing one keeps its default from the struct: 0,
// an invalid date or an empty text. If a read throws, the values read before it are kept and the
// rest stay at their defaults.
TConTaxSettings TConTaxSettings::Load()
{
    TConTaxSettings s;
    try {
        TMainSettings settings;
        std::unique_ptr<TRegistry> key = settings.OpenSettingsKey(QString::fromLatin1(ConTaxKey), false);
        if (!key) return s;
        const auto has = [&](const char* n) { return key->ValueExists(QString::fromLatin1(n)); };
        if (has("StartDate")) s.StartDate = key->ReadDateTime(QStringLiteral("StartDate")).date();
        if (has("EndDate")) s.EndDate = key->ReadDateTime(QStringLiteral("EndDate")).date();
        if (has("TotalApr")) s.TotalApr = key->ReadFloat(QStringLiteral("TotalApr"));
        if (has("Total")) s.Total = key->ReadInteger(QStringLiteral("Total"));
        if (has("Payment")) s.Payment = key->ReadFloat(QStringLiteral("Payment"));
        if (has("Charge")) s.Charge = key->ReadString(QStringLiteral("Charge"));
    } catch (const std::exception&) {
        // a fresh installation has no key yet: empty values
    }
    return s;
}

void TConTaxSettings::Save() const
{
    TMainSettings settings;
    std::unique_ptr<TRegistry> key = settings.OpenSettingsKey(QString::fromLatin1(ConTaxKey), true);
    if (StartDate.isValid()) key->WriteDateTime(QStringLiteral("StartDate"), QDateTime(StartDate, QTime(0, 0)));
    if (EndDate.isValid()) key->WriteDateTime(QStringLiteral("EndDate"), QDateTime(EndDate, QTime(0, 0)));
    key->WriteFloat(QStringLiteral("TotalApr"), TotalApr);
    key->WriteInteger(QStringLiteral("Total"), int(Total));
    key->WriteFloat(QStringLiteral("Payment"), Payment);
    key->WriteString(QStringLiteral("Charge"), Charge);
}

// The order is fixed, because the report gets a plain list without names.
QStringList TConTaxSettings::ReportParameters() const
{
    const QString from = TaxDateText(StartDate), to = TaxDateText(EndDate);
    // With both dates the text reads "1.1.2024 - 31.1.2024". With one missing, from + to is just
    // the other date without a dash, and with both missing it is empty.
    const QString period = from.isEmpty() || to.isEmpty() ? from + to : from + QStringLiteral(" - ") + to;
    // Payment is rounded to a whole number before it is formatted, with halves going away from
    // zero: 1234.5 becomes 1235. The saved value keeps its decimals.
    return {period, Charge, QString::number(Total), FormatCzechNumber(TotalApr, 2),
            ConTaxMoneyText(std::round(Payment))};
}

TDM_StockConTax::TDM_StockConTax(QObject* owner) : TDM_Read(owner)
{
    T_ExFlightType = new TTable(this, QStringLiteral("T_ExFlightType"), QStringLiteral("SPDTypLetu"));
    T_ExFlightType->AddFields({StringField("Typ", 20)});
    T_ExFlightType->FieldByName("Typ").SetDisplayLabel(QStringLiteral("Typ letu"));
    DS_ExFlightType = new TDataSource(this, T_ExFlightType);

    // With 300 in Tankovano_do_let, 40 in Tank_mimo_LP_l and 10 in Tank_mimo_LP_s,
    // Tankovano_pro_LP is 250 and Tankovano_mimo_LP 50. The closing state subtracts the whole 300,
    // not the parts: 1000 at the start plus 500 bought, less 300 fuelled and 200 and 100 sold,
    // gives 900. A summary row whose supply is not in SkZasoba drops out through the inner join.
    Q_Read->SetSQL(QStringLiteral(
        "SELECT Z.Nazev AS Nazev, S.Pocatecni_stav AS Pocatecni_stav, S.Nakoupeno_bez_SPD AS Nakoupeno_bez_SPD, "
        "S.Tankovano_do_let AS Tankovano_do_letadel, "
        "S.Tankovano_do_let - S.Tank_mimo_LP_l - S.Tank_mimo_LP_s AS Tankovano_pro_LP, "
        "S.Tank_mimo_LP_l + S.Tank_mimo_LP_s AS Tankovano_mimo_LP, S.Prodano_bez_SPD AS Prodano_bez_SPD, "
        "S.Prodano_se_SPD AS Prodano_se_SPD, "
        "S.Pocatecni_stav + S.Nakoupeno_bez_SPD - S.Tankovano_do_let - S.Prodano_bez_SPD - S.Prodano_se_SPD AS Konecny_stav, "
        "S.SPDSazbaMena AS Sazba_SPD, S.Prepocet_mimo_LP AS Prepocet_mimo_LP, S.Dluzna_SPD AS Dluzna_SPD "
        "FROM :Temp:SPDSouhrn S INNER JOIN SkZasoba Z ON (Z.ZasID = S.ZasID AND Z.ZasVytvoreno = S.ZasVytvoreno)"));
    // The names repeat the aliases of the SELECT; a renamed alias has to be changed here, in the
    // labels and in the formats together.
    Q_Read->AddFields({StringField("Nazev", 25), FloatField("Pocatecni_stav"), FloatField("Nakoupeno_bez_SPD"),
                       FloatField("Tankovano_do_letadel"), FloatField("Tankovano_pro_LP"), FloatField("Tankovano_mimo_LP"),
                       FloatField("Prodano_bez_SPD"), FloatField("Prodano_se_SPD"), FloatField("Konecny_stav"),
                       CurrencyField("Sazba_SPD"), FloatField("Prepocet_mimo_LP"), CurrencyField("Dluzna_SPD")});
    Labels(*Q_Read, {{"Nazev", "Název"}, {"Pocatecni_stav", "Počáteční stav"}, {"Nakoupeno_bez_SPD", "Nakoupeno bez SpD"},
                     {"Tankovano_do_letadel", "Tankováno do letadel"}, {"Tankovano_pro_LP", "Tankováno pro LP"},
                     {"Tankovano_mimo_LP", "Tankováno mimo LP"}, {"Prodano_bez_SPD", "Prodáno bez SpD"},
                     {"Prodano_se_SPD", "Prodáno se SpD"}, {"Konecny_stav", "Konečný stav"}, {"Sazba_SPD", "Sazba SPD"},
                     {"Prepocet_mimo_LP", "Přepočet tankov. mimo LP"}, {"Dluzna_SPD", "Dlužná SPD"}});
    Formats(*Q_Read, {"Pocatecni_stav"}, "0.0");
    Formats(*Q_Read, {"Nakoupeno_bez_SPD", "Tankovano_do_letadel", "Tankovano_pro_LP", "Prodano_bez_SPD", "Prodano_se_SPD",
                      "Konecny_stav"},
            "0");
    Formats(*Q_Read, {"Tankovano_mimo_LP", "Prepocet_mimo_LP"}, "0.00");
}

void TDM_StockConTax::DM_FinEvCreate()
{
    TDM_Read::DM_FinEvCreate();
    AccessObject = 18;
}

void TDM_StockConTax::OpenDatasets(bool enable)
{
    // the agenda opens on a machine that never computed the levy
    engine::Database& temp = TaxTemp(Engine);
    // Both tables are ensured before anything is opened, because Q_Read selects from SPDSouhrn and
    // T_ExFlightType opens SPDTypLetu.
    TDM_StockConTaxCalc::EnsureSummaryTable(temp);
    TDM_StockConTaxCalc::EnsureFlightTypeTable(temp);
    TDM_Read::OpenDatasets(enable);
    if (!T_ExFlightType->Active()) {
        T_ExFlightType->SetEngine(Engine);
        T_ExFlightType->SetDatabaseName(QStringLiteral("Temp"));
        T_ExFlightType->Open();
    }
}

void TDM_StockConTax::PrintLevyReport()
{
    // The settings are read again at each print, so the parameters are those last saved. The list
    // is passed by address and has to live until Print returns.
    const QStringList params = TConTaxSettings::Load().ReportParameters();
    Print(GetListReportName(), true, &params);
}

// SPDKniha is described twice: Q_Read lists it under readable aliases, while T_Flights keeps the
// stored column names that filter conditions refer to.
TDM_StockConTaxSrcFlights::TDM_StockConTaxSrcFlights(QObject* owner) : TDM_Read(owner)
{
    // CasLetu is selected twice: Cas_letu is shown as a time, and the hidden Cas_letuM carries the
    // same minutes as a plain number.
    Q_Read->SetSQL(QStringLiteral(
        "SELECT CisDokl AS Cislo_dokladu, Datum, Imatrikulace, Typ, Clen1 AS Clen_1, Clen1Ozn AS Clen_1_oznaceni, "
        "Clen2 AS Clen_2, Clen2Ozn AS Clen_2_oznaceni, PilotMod AS Pilotni_funkce, CasLetu AS Cas_letu, CasLetu AS Cas_letuM, "
        "PocMHod AS Pocet_Motohodin, PocStartu AS Pocet_startu, TypLetu AS Typ_letu, MistVzletu AS Misto_vzletu, "
        "MistPrist AS Misto_pristani, Sazba, SazbaDPH AS Sazba_DPH, Cena, PalNazev AS Druh_Paliva, "
        "PalSpotreba AS Prum_Spotr_paliva, PalSpotrebaLet AS Spotr_paliva_za_let FROM :Temp:SPDKniha K ORDER BY CisDokl"));
    T_Flights = new TTable(this, QStringLiteral("T_Flights"), QStringLiteral("SPDKniha.DB"));
    T_Flights->SetDatabaseName(QStringLiteral("Temp"));
    T_Flights->SetReadOnly(true);
    T_Flights->AddFields({StringField("CisDokl", 10), StringField("PalNazev", 25), BCDField("PalSpotrebaLet")});
    T_Flights->FieldByName("PalNazev").SetDisplayLabel(QStringLiteral("Palivo"));
    T_Flights->FieldByName("PalSpotrebaLet").SetDisplayLabel(QString::fromUtf8("Spotř. paliva za let"));
    Q_Read->SetConditionMaster(T_Flights);
    // This must stay equal to the alias after SPDKniha in the SQL above, or conditions would name
    // a table the query does not know.
    Q_Read->ConditionMasterAlias = QStringLiteral("K");
    BindOwnerTables(*ScSQLA_Read, this);
    Q_Read->AddFields({StringField("Cislo_dokladu", 10), DateField("Datum"), StringField("Imatrikulace", 5), StringField("Typ", 20),
                       StringField("Clen_1", 5), StringField("Clen_1_oznaceni", 20), StringField("Clen_2", 5),
                       StringField("Clen_2_oznaceni", 20), SmallIntField("Pilotni_funkce"), IntegerField("Cas_letu"),
                       IntegerField("Cas_letuM"), FloatField("Pocet_Motohodin"), SmallIntField("Pocet_startu"),
                       StringField("Typ_letu", 20), StringField("Misto_vzletu", 4), StringField("Misto_pristani", 4),
                       StringField("Sazba", 1), SmallIntField("Sazba_DPH"), CurrencyField("Cena"), StringField("Druh_Paliva", 25),
                       SmallIntField("Prum_Spotr_paliva"), BCDField("Spotr_paliva_za_let")});
    Labels(*Q_Read, {{"Cislo_dokladu", "Číslo dokladu"}, {"Clen_1", "1.člen"}, {"Clen_1_oznaceni", "1.člen - označení"},
                     {"Clen_2", "2.člen"}, {"Clen_2_oznaceni", "2.člen - označení"}, {"Pilotni_funkce", "Pilotní funkce"},
                     {"Cas_letu", "Čas letu"}, {"Pocet_Motohodin", "Počet Motohodin"}, {"Pocet_startu", "Počet startů"},
                     {"Typ_letu", "Typ letu"}, {"Misto_vzletu", "Místo vzletu"}, {"Misto_pristani", "Místo přistání"},
                     {"Sazba_DPH", "Sazba DPH"}, {"Druh_Paliva", "Druh paliva"}, {"Prum_Spotr_paliva", "Prům spotř. paliva"},
                     {"Spotr_paliva_za_let", "Spotř. paliva za let"}});
    Q_Read->FieldByName("Cas_letuM").Visible = false;
    Q_Read->FieldByName("Spotr_paliva_za_let").DisplayFormat = QStringLiteral("0.000");
    Q_Read->FieldByName("Cas_letu").OnGetText = [](TField& f, QString& text, bool) {
        text = f.IsNull() ? QString() : MinutesToTimeText(int(f.AsLargeInt()));
    };
    Q_Read->FieldByName("Pilotni_funkce").OnGetText = [](TField& f, QString& text, bool) {
        text = f.IsNull() ? QString() : PilotFunctionText(f.AsInteger());
    };
}

// RunConTaxSource calls this by hand, after the engine is set and before the datasets are opened.
void TDM_StockConTaxSrcFlights::DM_FinEvCreate()
{
    TDM_Read::DM_FinEvCreate();
    AccessObject = 18;
}

// Judges the row the query stands on; a closed or empty query gives false. A fuel name of spaces
// only counts as missing, and a consumption of 0 is invalid just like a null. It tests
// Prum_Spotr_paliva, not Spotr_paliva_za_let.
bool TDM_StockConTaxSrcFlights::IsInvalidRow()
{
    if (!Q_Read->Active() || Q_Read->IsEmpty()) return false;
    const TField& fuel = Q_Read->FieldByName("Druh_Paliva");
    const TField& consumption = Q_Read->FieldByName("Prum_Spotr_paliva");
    return fuel.IsNull() || fuel.AsString().trimmed().isEmpty() || consumption.IsNull() || consumption.AsFloat() <= 0;
}

// The field argument is ignored, so the colour depends on the row alone. The test looks at the
// query's current record, which has to be the row being drawn. The handler holds this module's
// pointer and must not be called after the module is gone.
TDrawFieldCellEvent TDM_StockConTaxSrcFlights::GetDrawFieldCellEvent()
{
    return [this](TField*, QFont&, QColor& color, QColor&) {
        if (IsInvalidRow()) color = QColor(Qt::red);
    };
}

// Lists SPDSKPohyb as it was stored, in order of document number and without any calculation.
// Datum, Sklad, Jednotka, Cena and Prodej get no label here.
TDM_StockConTaxSrcChngs::TDM_StockConTaxSrcChngs(QObject* owner) : TDM_Read(owner)
{
    Q_Read->SetSQL(QStringLiteral(
        "SELECT CisDokl AS Cislo_dokladu, Typ AS Typ_dokladu, Datum, Sklad, SkladMisto AS Sklad_misto, EvidMisto AS Evid_misto, "
        "Zasoba, Mnozstvi, Jednotka, ZasSPD AS Zasoba_bez_SPD, CenaOzn AS Typ_ceny, OznaceniCeny AS Oznaceni_ceny, "
        "CenaJedn AS Jednot_cena, Cena, KontoSpotr AS Konto_spotreby, KontoSpotrOzn AS Konto_spotreby_ozn, "
        "KontoKredit AS Konto_kreditni, KontoKreditOzn AS Konto_kreditni_ozn, KontoDebet AS Konto_debetni, "
        "KontoDebetOzn AS Konto_debetni_ozn, ProdejSPD AS Vydej_bez_SPD, Prodej, Evidencni AS Evid_poh_mimo_SPD "
        "FROM :Temp:SPDSKPohyb ORDER BY CisDokl"));
    Q_Read->AddFields({StringField("Cislo_dokladu", 10), StringField("Typ_dokladu", 2), DateField("Datum"), StringField("Sklad", 25),
                       StringField("Sklad_misto", 25), StringField("Evid_misto", 25), StringField("Zasoba", 25),
                       BCDField("Mnozstvi"), StringField("Jednotka", 5), BooleanField("Zasoba_bez_SPD"),
                       StringField("Typ_ceny", 1), StringField("Oznaceni_ceny", 15), CurrencyField("Jednot_cena"),
                       CurrencyField("Cena"), StringField("Konto_spotreby", 5), StringField("Konto_spotreby_ozn", 20),
                       StringField("Konto_kreditni", 5), StringField("Konto_kreditni_ozn", 20), StringField("Konto_debetni", 5),
                       StringField("Konto_debetni_ozn", 20), BooleanField("Vydej_bez_SPD"), BooleanField("Prodej"),
                       StringField("Evid_poh_mimo_SPD", 1)});
    Labels(*Q_Read, {{"Cislo_dokladu", "Číslo dokladu"}, {"Typ_dokladu", "Typ dokladu"}, {"Sklad_misto", "Skladové místo"},
                     {"Evid_misto", "Evidenční místo"}, {"Zasoba", "Zásoba"}, {"Mnozstvi", "Množství"},
                     {"Zasoba_bez_SPD", "Zásoba - SPD"}, {"Typ_ceny", "Cena - typ"}, {"Oznaceni_ceny", "Cena - označení"},
                     {"Jednot_cena", "Jednotková cena"}, {"Konto_spotreby", "Konto spotřeby"},
                     {"Konto_spotreby_ozn", "Konto spotřeby - ozn."}, {"Konto_kreditni", "Konto kreditní"},
                     {"Konto_kreditni_ozn", "Konto kreditní - ozn."}, {"Konto_debetni", "Konto debetní"},
                     {"Konto_debetni_ozn", "Konto debetní - ozn."}, {"Vydej_bez_SPD", "Výdej - SPD"},
                     {"Evid_poh_mimo_SPD", "Evid. poh. - mimo SPD"}});
    Formats(*Q_Read, {"Mnozstvi"}, "0.00");
    // True means without the levy, so "bez SPD" has to be the first text; swapping the two would
    // turn the meaning round.
    YesNoText(Q_Read->FieldByName("Zasoba_bez_SPD"), "bez SPD", "se SPD");
    YesNoText(Q_Read->FieldByName("Vydej_bez_SPD"), "bez SPD", "se SPD");
    YesNoText(Q_Read->FieldByName("Prodej"), "Ano", "Ne");
    // This flag is a one-character text and not a boolean like the three above, so it does not go
    // through YesNoText, which asks for AsBoolean.
    Q_Read->FieldByName("Evid_poh_mimo_SPD").OnGetText = [](TField& f, QString& text, bool) { text = TFToAnoNe(f.AsString()); };
}

void TDM_StockConTaxSrcChngs::DM_FinEvCreate()
{
    TDM_Read::DM_FinEvCreate();
    AccessObject = 18;
}
