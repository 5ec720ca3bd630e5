/*
 * Computes the VAT document from flights and jumps into a temporary work table and presents that
 * table as a list. Compute rebuilds the table for the period and rate type held in the module,
 * reading the books one after another and pricing each row through ComputeFlightVATPrice. Q_Read
 * then shows the rows joined with the account names, while T_LetyDPH only describes the fields to
 * the filter. Period and rate type are loaded from the stored settings when the module is created;
 * writing them back is left to the caller. The table has to exist before the list is opened, which
 * OpenDatasets sees to.
 */
#include "flights/vat/FlightVAT_DM.h"
#include "core/Konstanty.h"
#include "core/Settings.h"
#include "flights/common/AircraftCommon.h"
#include "framework/ModuleHooks.h"
#include "framework/u_TFilterQuery.h"
#include "platform/data/Fields.h"
#include "platform/engine/Engine.h"
#include "platform/registry/Registry.h"
#include <QColor>
#include <cmath>
#include "platform/Clock.h"

namespace {
const char* const VatTable = "LetyDPH";
const char* const VatKey = "Options\\VATReport";

// x / d rounded half up (d > 0), for any sign of x.
qint64 VatRoundHalfUp(__int128 x, __int128 d)
{
    // Computes floor(x/d + 1/2) in whole numbers. For 5/2 it is 12/4 = 3. For -7/4 it is -10/8,
    // which C++ truncates to -1, and the remainder then lowers it to -2.
    __int128 q = (2 * x + d) / (2 * d);
    if ((2 * x + d) % (2 * d) != 0 && (2 * x + d) < 0) --q; // floor for negatives
    return qint64(q);
}

// The VAT is taken out of a price that already contains it: 121 at 21 % gives 121 × 21 / 121 = 21.
// A rate of -100 would make the divisor zero, so it yields no VAT.
Currency VatOf(Currency price, int rate) { return rate == -100 ? Currency() : price.MulRatio(rate, 100 + rate); }

QDate VatYearDate(int month, int day)
{
    // A period description that is not a plain number converts to 0, and the current calendar year
    // is used instead.
    const int year = CurrentPeriodDescription().trimmed().toInt();
    return year > 0 ? QDate(year, month, day) : QDate(Today().year(), month, day);
}
} // namespace

TFlightVATPrice ComputeFlightVATPrice(const TFlightVATInput& in)
{
    TFlightVATPrice out;
    // The rate must be strictly higher than the charged one; an equal rate keeps the flight's own
    // price. A winch launch or a motor term whose rate is NULL also blocks the recomputation, so a
    // price is not built from an incomplete rate row.
    const bool recompute = in.HasRate && in.HasChargedRate && in.RateHour > in.ChargedRate && (!in.Winch || in.HasRateWinch) &&
                           (!in.MotorTerm || in.HasRateMotor);
    if (!recompute) {
        out.Price = in.OwnPrice;
        out.VatRate = in.OwnVatRate;
        out.Vat = VatOf(out.Price, out.VatRate);
        return out;
    }
    // sixtieths of a ten-thousandth: the hour rate per minute stays exact
    const long double perStart = (long double)in.RateStart.ToRaw() + (in.Winch ? (long double)in.RateWinch.ToRaw() : 0.0L);
    // Both terms are in the same unit, with the division by 60 left to the end. An hour rate of
    // 1000 for 45 minutes gives 10,000,000 × 45 = 450,000,000, and one start at 50 adds 60 ×
    // 500,000 = 30,000,000. Divided by d = 600,000 that is 800, or 750 + 50.
    __int128 n = __int128(in.RateHour.ToRaw()) * in.Minutes + __int128(std::llround(60.0L * perStart * in.Starts));
    if (in.MotorTerm) n += __int128(std::llround(60.0L * (long double)in.RateMotor.ToRaw() * in.MotorHours));
    __int128 d = 60 * __int128(Currency::Scale);
    // The coefficient is taken to three decimals and scales the whole sum, starts and motor hours
    // included. With 1.5 the 800 above becomes 1200. Multiplying both n and d keeps the arithmetic
    // in whole numbers up to the single rounding below.
    const qint64 koef = std::llround(in.Koef * 1000.0);
    if (koef != 1000) {
        n *= koef;
        d *= 1000;
    }
    out.Recomputed = true;
    // The price is rounded to whole units before the VAT is derived, so VAT and price in a row
    // agree.
    out.Price = Currency::FromInt(VatRoundHalfUp(n, d));
    out.VatRate = in.RateVat;
    out.Vat = VatOf(out.Price, out.VatRate);
    return out;
}

TFlightVATSettings TFlightVATSettings::Load()
{
    // Declared outside the try block, so values read before an exception are still returned.
    TFlightVATSettings s;
    try {
        TMainSettings settings;
        std::unique_ptr<TRegistry> key = settings.OpenSettingsKey(QString::fromLatin1(VatKey), false);
        // No key means nothing has been saved yet, and the defaults apply.
        if (!key) return s;
        const auto date = [&](const char* name) {
            if (!key->ValueExists(QString::fromLatin1(name))) return QDate();
            const QDate d = key->ReadDateTime(QString::fromLatin1(name)).date();
            return d.year() > 1900 ? d : QDate(); // 0 days: no date
        };
        s.Start = date("StartDate");
        s.End = date("EndDate");
        if (key->ValueExists(QStringLiteral("TaxCharge"))) s.TaxCharge = key->ReadString(QStringLiteral("TaxCharge"));
    } catch (const std::exception&) {
        // unreadable settings: the whole year and no rate type
    }
    return s;
}

void TFlightVATSettings::Save() const
{
    // Exceptions are not caught here, unlike in Load, so a failed write reaches the caller.
    TMainSettings settings;
    std::unique_ptr<TRegistry> key = settings.OpenSettingsKey(QString::fromLatin1(VatKey), true);
    if (!key) return;
    // Day zero of the TDateTime count stands for an empty date. Load turns it back into no date
    // because its year is not above 1900.
    const QDateTime none(QDate(1899, 12, 30), QTime(0, 0));
    key->WriteDateTime(QStringLiteral("StartDate"), Start.isValid() ? QDateTime(Start, QTime(0, 0)) : none);
    key->WriteDateTime(QStringLiteral("EndDate"), End.isValid() ? QDateTime(End, QTime(0, 0)) : none);
    key->WriteString(QStringLiteral("TaxCharge"), TaxCharge);
}

TDM_FlightVAT::TDM_FlightVAT(QObject* owner) : TDM_Read(owner)
{
    // members without an account are listed too: no VAT is lost from the report
    Q_Read->SetSQL(QStringLiteral(
        "SELECT v.Cislo_dokladu AS Cislo_dokladu, v.Datum AS Datum, v.Imatrikulace AS Imatrikulace, v.Typ AS Typ, "
        "v.Clen_1 AS Clen_1, k.Oznaceni AS Clen_1_oznaceni, v.Cas_letu AS Cas_letu, v.Sazba AS Sazba, v.Za_let_h AS Za_let_h, "
        "v.Sazba_pro_DPH AS Sazba_pro_DPH, v.Naz_sazby_pro_DPH AS Naz_sazby_pro_DPH, v.Za_let_h_pro_DPH AS Za_let_h_pro_DPH, "
        "v.Cena_s_DPH AS Cena_s_DPH, v.Cena_s_DPH - v.DPH AS Cena_bez_DPH, v.Sazba_DPH AS Sazba_DPH, v.DPH AS DPH, "
        "v.DPH AS DPH_pres, v.Sazba_chybi AS Sazba_chybi, v.Letova_kniha AS Letova_kniha, "
        "COALESCE(v.Clen_1, '') || ' ' || COALESCE(k.Oznaceni, '') AS Clen_1_titulek "
        "FROM :Temp:LetyDPH v LEFT JOIN KontaOzn k ON k.Indx = v.Clen_1 ORDER BY v.Datum, v.Imatrikulace"));
    // The names must match the column aliases of the SELECT above. Clen_1_titulek has 26
    // characters: 5 for the account, 1 for the space and 20 for its name.
    Q_Read->AddFields({StringField("Cislo_dokladu", 10), DateField("Datum"), StringField("Imatrikulace", 5), StringField("Typ", 9),
                       StringField("Clen_1", 5), StringField("Clen_1_oznaceni", 20), IntegerField("Cas_letu"),
                       StringField("Sazba", 1), CurrencyField("Za_let_h"), StringField("Sazba_pro_DPH", 1),
                       StringField("Naz_sazby_pro_DPH", 15), CurrencyField("Za_let_h_pro_DPH"), CurrencyField("Cena_s_DPH"),
                       CurrencyField("Cena_bez_DPH"), SmallIntField("Sazba_DPH"), CurrencyField("DPH"), CurrencyField("DPH_pres"),
                       BooleanField("Sazba_chybi"), StringField("Letova_kniha", 1), StringField("Clen_1_titulek", 26)});
    const char* labels[][2] = {
        {"Cislo_dokladu", "Číslo dokladu"}, {"Datum", "Datum"}, {"Imatrikulace", "Imatrikulace"}, {"Typ", "Typ"},
        {"Clen_1", "1. člen"}, {"Clen_1_oznaceni", "1.člen označení"}, {"Cas_letu", "Čas letu"}, {"Sazba", "Sazba"},
        {"Za_let_h", "Za let. hod."}, {"Sazba_pro_DPH", "Sazba pro DPH"}, {"Naz_sazby_pro_DPH", "Náz. sazby pro DPH"},
        {"Za_let_h_pro_DPH", "Za let h. pro DPH"}, {"Cena_s_DPH", "Cena vč. DPH"}, {"Cena_bez_DPH", "Cena bez DPH"},
        {"Sazba_DPH", "Sazba DPH %"}, {"DPH", "DPH"}, {"DPH_pres", "DPH přesné č."}, {"Sazba_chybi", "Sazba chybí"},
        {"Letova_kniha", "Letová kniha"}, {"Clen_1_titulek", "1. člen"}};
    for (const auto& l : labels) Q_Read->FieldByName(l[0]).SetDisplayLabel(QString::fromUtf8(l[1]));
    SetMinutesDisplay(Q_Read->FieldByName("Cas_letu"));
    for (const char* f : {"Za_let_h", "Za_let_h_pro_DPH", "Cena_s_DPH", "Cena_bez_DPH", "DPH"})
        Q_Read->FieldByName(f).DisplayFormat = QStringLiteral("#,##0.00");
    // DPH_pres is the same value as DPH, shown with all four stored decimals instead of two.
    Q_Read->FieldByName("DPH_pres").DisplayFormat = QStringLiteral("#,##0.0000");
    Q_Read->FieldByName("Clen_1_titulek").Visible = false;
    // Changes only the displayed text; the stored code stays. An unknown code is shown as it is.
    Q_Read->FieldByName("Letova_kniha").OnGetText = [](TField& f, QString& text, bool) {
        const QString v = f.AsString();
        text = v == QLatin1String("M") ? QStringLiteral("Motorová")
               : v == QLatin1String("P") ? QString::fromUtf8("Plachtařská")
               : v == QLatin1String("A") ? QStringLiteral("Para")
                                         : v;
    };
    Q_Read->FieldByName("Sazba_chybi").OnGetText = [](TField& f, QString& text, bool) {
        text = f.IsNull() ? QString() : f.AsBoolean() ? QStringLiteral("Ano") : QStringLiteral("Ne");
    };
    // The alias v is the one Q_Read's SELECT gives to the work table, so the two must be changed
    // together. Cas_letuM and the rate name are left out and cannot be filtered by.
    T_LetyDPH = NewConditionTable(*this, QStringLiteral("T_LetyDPH"), QStringLiteral("LetyDPH.DB"), QStringLiteral("Temp"),
                                  QStringLiteral("v"),
                                  {StringField("Cislo_dokladu", 10), DateField("Datum"), StringField("Imatrikulace", 5),
                                   StringField("Typ", 9), StringField("Clen_1", 5), IntegerField("Cas_letu"), StringField("Sazba", 1),
                                   CurrencyField("Za_let_h"), StringField("Sazba_pro_DPH", 1), CurrencyField("Za_let_h_pro_DPH"),
                                   CurrencyField("Cena_s_DPH"), SmallIntField("Sazba_DPH"), CurrencyField("DPH"),
                                   BooleanField("Sazba_chybi"), StringField("Letova_kniha", 1)},
                                  {});
    // Takes the labels over from Q_Read, so each field listed above must exist there under the
    // same name.
    for (int i = 0; i < T_LetyDPH->FieldCount(); ++i)
        T_LetyDPH->Fields(i)->SetDisplayLabel(Q_Read->FieldByName(T_LetyDPH->Fields(i)->FieldName()).DisplayLabel());
    // These two labels differ from the list's on purpose of the filter and must follow the loop,
    // which would otherwise overwrite them.
    T_LetyDPH->FieldByName("Imatrikulace").SetDisplayLabel(QStringLiteral("Letadlo"));
    T_LetyDPH->FieldByName("Clen_1").SetDisplayLabel(QString::fromUtf8("Člen"));
    const TFlightVATSettings s = TFlightVATSettings::Load();
    DateFrom = s.Start;
    DateTo = s.End;
    ChargeRate = s.TaxCharge;
}

void TDM_FlightVAT::DM_FinEvCreate()
{
    TDM_Read::DM_FinEvCreate();
    AccessObject = 16;
}

void TDM_FlightVAT::DrawFieldCell(TField* field, QFont& font, QColor& fontColor, QColor& background)
{
    // The base class draws first, so that the red set below wins over its font colour.
    TDM_Read::DrawFieldCell(field, font, fontColor, background);
    if (!Q_Read->Active() || Q_Read->IsEmpty()) return;
    // The test looks at the current row and not at the field being drawn, so the whole row turns
    // red.
    if (Q_Read->FieldByName("Sazba_chybi").AsBoolean()) fontColor = QColor(Qt::red);
}

void TDM_FlightVAT::EnsureTable()
{
    engine::Database& temp = (Engine ? *Engine : engine::Engine::Default()).GetDatabase(QStringLiteral("Temp"));
    // An existing table is kept with its rows and structure. Compute therefore deletes it before
    // calling here.
    if (temp.TableExists(QString::fromLatin1(VatTable))) return;
    using engine::FieldDef;
    using engine::FieldType;
    const auto S = [](const char* n, int size) { return FieldDef(QString::fromLatin1(n), FieldType::String, size); };
    const auto T = [](const char* n, FieldType t) { return FieldDef(QString::fromLatin1(n), t); };
    engine::TableDef def;
    def.Name = QString::fromLatin1(VatTable);
    // the prices as money (ten-thousandths), so sums of the VAT are exact
    def.Fields = {S("Cislo_dokladu", 10), T("Datum", FieldType::Date), S("Imatrikulace", 5), S("Typ", 9), S("Clen_1", 5),
                  T("Cas_letu", FieldType::Integer), T("Cas_letuM", FieldType::Integer), S("Sazba", 1),
                  T("Za_let_h", FieldType::Currency), S("Sazba_pro_DPH", 1), S("Naz_sazby_pro_DPH", 15),
                  T("Za_let_h_pro_DPH", FieldType::Currency), T("Cena_s_DPH", FieldType::Currency),
                  T("Sazba_DPH", FieldType::SmallInt), T("DPH", FieldType::Currency), T("Sazba_chybi", FieldType::Boolean),
                  S("Letova_kniha", 1)};
    // Column names have to agree with the column list in Compute and with the SELECT of Q_Read.
    temp.CreateTable(def);
}

void TDM_FlightVAT::OpenDatasets(bool enable)
{
    // Before the first computation this gives the list an empty table to read instead of a missing
    // one.
    EnsureTable();
    TDM_Read::OpenDatasets(enable);
}

void TDM_FlightVAT::Compute()
{
    const QString text = QString::fromUtf8(SFlightVATReportProgress);
    // The scale has 12 steps: 1 for the new table, then 8, 10 and 12 as the three books are
    // finished. Progress is an optional second receiver beside DoProgress.
    DoProgress(0, 12, text);
    if (Progress) Progress(0, 12, text);
    const auto step = [&](int n) {
        DoProgress(1, n, text);
        if (Progress) Progress(1, n, text);
    };
    engine::Database& db = ModuleDatabase();
    engine::Database& temp = (Engine ? *Engine : engine::Engine::Default()).GetDatabase(QStringLiteral("Temp"));
    const bool readOpen = Q_Read->Active();
    // The query reads the table that is about to be deleted, so it is closed first and its state
    // is remembered for the end.
    if (readOpen) Q_Read->Close();
    // Dropping the table removes the rows of the previous run and gives it the current structure.
    if (temp.TableExists(QString::fromLatin1(VatTable))) temp.DeleteTable(QString::fromLatin1(VatTable));
    EnsureTable();
    step(1);
    MissingRateRows = 0;
    // Each end is filled in separately: with no start and an end of 30 June, the period runs from
    // 1 January to 30 June.
    const QDate from = DateFrom.isValid() ? DateFrom : VatYearDate(1, 1);
    const QDate to = DateTo.isValid() ? DateTo : VatYearDate(12, 31);
    // These tables may be absent. Their columns are then selected as NULL, which keeps the column
    // numbers 12 to 19 unchanged. Without Sazby every row counts as one with a missing rate.
    const bool fleet = db.TableExists(QStringLiteral("Letadla")) && db.TableExists(QStringLiteral("TypyLtd"));
    const bool rates = db.TableExists(QStringLiteral("Sazby"));
    const bool types = db.TableExists(QStringLiteral("Typysaz"));
    // Left joins keep a flight whose aircraft, type or rate is not found. Typysaz is joined on the
    // chosen code alone, so all rows share one rate name and VAT rate.
    const QString joins =
        QString(fleet ? QStringLiteral(" LEFT JOIN Letadla l ON l.Imatrikulace = f.Imatrikulace LEFT JOIN TypyLtd t ON "
                                       "t.\"Index\" = l.Typ AND t.Vytvoreno = l.TypVytvoreno")
                      : QString()) +
        (rates ? QStringLiteral(" LEFT JOIN Sazby r ON r.Letadlo = f.Imatrikulace AND r.\"Typ sazby\" = :Charge") : QString()) +
        (types ? QStringLiteral(" LEFT JOIN Typysaz s ON s.Oznaceni = :Charge") : QString());
    // columns 12..18: the rate row and its type
    const QString rateColumns =
        (fleet ? QStringLiteral("t.Nazev") : QStringLiteral("NULL")) +
        (rates ? QStringLiteral(", r.Letadlo, r.\"Letová hod\", r.\"Za start\", r.\"Za naviják\", r.\"Motorová hod\"")
               : QStringLiteral(", NULL, NULL, NULL, NULL, NULL")) +
        (types ? QStringLiteral(", s.Nazev, s.SazbaDPH") : QStringLiteral(", NULL, NULL"));
    // Placeholders: %1 document, %2 member, %3 alias of the table holding price and tax mark, %4
    // launch or price list, %5 rate columns, %6 coefficient, %7 source and %8 joins. Both ends of
    // the period are included. The loop reads columns by number, so a change in their order has to
    // be repeated there.
    const QString QSL = QStringLiteral(
        // 0 doc, 1 date, 2 aircraft, 3 member, 4 minutes, 5 rate type, 6 per hour, 7 price, 8 VAT rate, 9 starts,
        // 10 motor hours, 11 launch / price list, 12 type name, 13 rate row, 14 hour, 15 start, 16 winch, 17 motor,
        // 18 rate name, 19 rate VAT, 20 jump coefficient
        "SELECT %1, f.Datum, f.Imatrikulace, %2, f.CasLetu, %3.Sazba, %3.SazLetH, %3.Cena, %3.SazbaDPH, f.PocStartu, f.PocMHod, "
        "%4, %5, %6 FROM %7%8 WHERE %3.VDanDokl = 'T' AND f.Datum >= :DateFrom AND f.Datum <= :DateTo");
    const engine::ParamList params = {{QStringLiteral("Charge"), ChargeRate},
                                      {QStringLiteral("DateFrom"), from.toString(QStringLiteral("yyyy-MM-dd"))},
                                      {QStringLiteral("DateTo"), to.toString(QStringLiteral("yyyy-MM-dd"))}};
    // Same order as the values put into row below: nine common ones, then eight that depend on
    // whether a rate was found.
    const QStringList columns = {"Cislo_dokladu", "Datum", "Imatrikulace", "Typ", "Clen_1", "Cas_letu", "Cas_letuM", "Sazba",
                                 "Za_let_h", "Sazba_pro_DPH", "Naz_sazby_pro_DPH", "Za_let_h_pro_DPH", "Cena_s_DPH",
                                 "Sazba_DPH", "DPH", "Sazba_chybi", "Letova_kniha"};
    // NULL becomes zero here, so the Has flags are set from IsNull separately.
    const auto money = [](engine::Cursor& c, int i) { return Currency::FromRaw(c.IsNull(i) ? 0 : c.Int(i)); };
    struct TBook { const char* table; const char* book; int step; };
    const TBook books[] = {{"PlKn", "P", 8}, {"MoKn", "M", 10}, {"PaKn", "A", 12}};
    for (const TBook& b : books) {
        const bool jumps = QLatin1String(b.book) == QLatin1String("A");
        // Jumps need both Para and PaKn. A skipped book still moves the progress on.
        if (!db.TableExists(QString::fromLatin1(b.table)) || (jumps && !db.TableExists(QStringLiteral("Para")))) {
            step(b.step);
            continue;
        }
        // For jumps each row is one record of Para with its own price and rates, while date,
        // aircraft, minutes, starts and motor hours come from the flight it belongs to.
        const QString sql =
            jumps ? QSL.arg(QStringLiteral("j.Doklad"), QStringLiteral("j.Indx"), QStringLiteral("j"), QStringLiteral("j.Cenik"),
                            rateColumns, QStringLiteral("j.Koef"), QStringLiteral("Para j JOIN PaKn f ON f.CisDokl = j.Doklad"), joins)
                  : QSL.arg(QStringLiteral("f.CisDokl"), QStringLiteral("f.Clen1"), QStringLiteral("f"),
                            QLatin1String(b.book) == QLatin1String("P") ? QStringLiteral("f.ZpusVzlet") : QStringLiteral("NULL"),
                            rateColumns, QStringLiteral("1.0"), QString::fromLatin1(b.table) + QStringLiteral(" f"), joins);
        engine::ParamList used;
        const QStringList names = db.ParamNames(sql);
        // Charge does not occur in the SQL when both Sazby and Typysaz are absent, so only the
        // parameters really named are passed.
        for (const engine::Param& p : params)
            if (names.contains(p.Name, Qt::CaseInsensitive)) used << p;
        for (engine::Cursor c = db.Query(sql, used); c.Next();) {
            TFlightVATInput in;
            const int minutes = c.IsNull(4) ? 0 : int(c.Int(4));
            // A jump with no coefficient counts as 0, which also makes its shown minutes 0.
            in.Koef = jumps ? (c.IsNull(20) ? 0.0 : c.Double(20)) : 1.0;
            // jump minutes: flight minutes times the coefficient, half up
            const int shown = jumps ? int(std::floor(minutes * in.Koef + 0.5)) : minutes;
            // The unscaled minutes go into the pricing, which applies the coefficient itself;
            // passing the shown ones would apply it twice.
            in.Minutes = minutes;
            in.Starts = c.IsNull(9) ? 0 : c.Double(9);
            in.MotorHours = c.IsNull(10) ? 0 : c.Double(10);
            in.OwnPrice = money(c, 7);
            in.OwnVatRate = c.IsNull(8) ? 0 : int(c.Int(8));
            in.HasChargedRate = !c.IsNull(6);
            in.ChargedRate = money(c, 6);
            // Letadlo is part of the join condition, so it is NULL only when no rate row was
            // found. A row with an empty hour rate still counts as found: the flight keeps its own
            // price but is not marked as missing.
            const bool hasRow = !c.IsNull(13);
            in.HasRate = hasRow && !c.IsNull(14);
            in.RateHour = money(c, 14);
            in.RateStart = money(c, 15);
            in.HasRateWinch = !c.IsNull(16);
            in.RateWinch = money(c, 16);
            in.HasRateMotor = !c.IsNull(17);
            in.RateMotor = money(c, 17);
            in.RateVat = c.IsNull(19) ? 0 : int(c.Int(19));
            // Column 11 has two meanings: the price list for jumps and the kind of launch for
            // gliders. For the motor book it is NULL.
            const QString launch = c.Text(11);
            bool priceList = false;
            if (jumps) {
                in.MotorTerm = in.MotorHours > 0;
                priceList = !launch.trimmed().isEmpty();
            } else if (QLatin1String(b.book) == QLatin1String("P")) {
                // Only a launch of kind N adds the winch rate, and only kind M with motor hours
                // adds the motor term.
                in.Winch = launch == QLatin1String("N");
                in.MotorTerm = launch == QLatin1String("M") && in.MotorHours > 0;
            } else {
                in.MotorTerm = in.MotorHours > 0;
            }
            QString chargedType = c.Text(5);
            if (priceList) {
                // the effective per-hour price of a priced jump; none for a jump without minutes
                const double scaled = minutes * in.Koef;
                // A price of 300 for 20 minutes with a coefficient of 0.5 is 300 / 10 × 60 = 1800
                // per hour, and the chosen rate has to exceed that. With no scaled minutes there
                // is nothing to compare, so the jump keeps its price.
                in.HasChargedRate = scaled > 0;
                in.ChargedRate = in.HasChargedRate ? Currency::FromDouble(in.OwnPrice.ToDouble() / scaled * 60.0) : Currency();
                chargedType.clear();
            }
            QVariantList row = {c.Text(0), c.Date(1), c.Text(2), c.Text(12), c.Text(3), shown, shown, chargedType,
                                in.HasChargedRate ? QVariant(qlonglong(in.ChargedRate.ToRaw())) : QVariant()};
            if (!hasRow) {
                // no rate of the chosen type: the flight's own price, in red
                ++MissingRateRows;
                // A fresh input leaves HasRate false, so the pricing can only return the flight's
                // own price with its VAT.
                TFlightVATInput own;
                own.OwnPrice = in.OwnPrice;
                own.OwnVatRate = in.OwnVatRate;
                const TFlightVATPrice p = ComputeFlightVATPrice(own);
                // The document columns repeat the charged type and rate, and the rate name stays
                // NULL.
                row << chargedType << QVariant() << (in.HasChargedRate ? QVariant(qlonglong(in.ChargedRate.ToRaw())) : QVariant())
                    << qlonglong(p.Price.ToRaw()) << p.VatRate << qlonglong(p.Vat.ToRaw()) << QStringLiteral("T") << QString::fromLatin1(b.book);
            } else {
                const TFlightVATPrice p = ComputeFlightVATPrice(in);
                // A priced jump that kept its price owes nothing to the chosen rate, so type and
                // name stay blank and its effective hour price is shown. Other rows show the
                // chosen rate even when their own price was higher and was kept.
                const bool empty = priceList && !p.Recomputed;
                row << (empty ? QString() : QString::fromLatin1(ChargeRate.toLatin1().left(1))) << (empty ? QString() : c.Text(18))
                    << (empty ? (in.HasChargedRate ? QVariant(qlonglong(in.ChargedRate.ToRaw())) : QVariant())
                              : (c.IsNull(14) ? QVariant() : QVariant(qlonglong(c.Int(14)))))
                    << qlonglong(p.Price.ToRaw()) << p.VatRate << qlonglong(p.Vat.ToRaw()) << QStringLiteral("F") << QString::fromLatin1(b.book);
            }
            temp.InsertRow(QString::fromLatin1(VatTable), columns, row);
        }
        step(b.step);
    }
    // Reopened only if it was open at the start, so a caller working without the list does not get
    // it opened.
    if (readOpen) Q_Read->ReopenWithSQL(true);
}
