// The VAT document from flights: the price at the internal-cost rate, the VAT in it, the
// flights that keep their own price and the aircraft without the rate.
#include "accounts/accounts/AccountTables.h"
#include "flights/vat/FlightVATFlt_f.h"
#include "flights/vat/FlightVATView_f.h"
#include "flights/vat/FlightVAT_DM.h"
#include "framework/EditControls.h"
#include "framework/QueryPanels.h"
#include "framework/u_TFilterQuery.h"
#include "platform/data/Currency.h"
#include "tests/fixtures/FilterWalk.h"
#include "tests/fixtures/YearFixture.h"
#include <QCheckBox>
#include <QRadioButton>

namespace {
// Currency columns are filled with whole numbers of ten-thousandths, so 252.5 is stored as
// 2525000. Rounding, rather than cutting, keeps a product that lands a hair under a whole number
// from losing a unit.
qlonglong VatKc(double units) { return qlonglong(std::llround(units * 10000)); }

// Sets up three flight books and the rates they are priced by; the tests add the flights. MoKn and
// PlKn carry the member and the price in the flight row itself, while a PaKn row is just the drop,
// and its jumpers, with their prices and coefficients, are Para rows whose Doklad equals the
// drop's CisDokl.
class FlightVATTest : public YearFixture {
protected:
    void TearDown() override
    {
        SetCurrentPeriodHook({}); // the period is this fixture's alone
        YearFixture::TearDown();
    }
    void SetUp() override
    {
        YearFixture::SetUp();
        // Flights here are dated May 2004, so the current period has to be that year for a
        // computation without dates to find them.
        SetCurrentPeriodHook([] { return QStringLiteral("2004"); });
        // The computed document is the table LetyDPH in this database; the tests count and read it
        // as :Temp:LetyDPH.
        Eng.OpenDatabase("Temp", Storage.Dir("temp"));
        CreateAccountsTables(Db());
        // Account for member 001. Flight MO-2 of the first test names ZZZ, which gets no account
        // here, and is still expected in the document.
        Db().InsertRow("KontaOzn", {"Indx", "Oznaceni", "Typ_Konta", "Vytvoreno"}, {"001", "Pilot", "P", 2});
        using F = engine::FieldDef;
        using T = engine::FieldType;
        const QList<F> flight = {F("CisDokl", T::String, 10), F("Datum", T::Date), F("Imatrikulace", T::String, 5),
                                 F("Clen1", T::String, 5), F("CasLetu", T::Integer), F("Sazba", T::String, 1),
                                 F("SazLetH", T::Currency), F("Cena", T::Currency), F("SazbaDPH", T::SmallInt),
                                 F("PocStartu", T::SmallInt), F("PocMHod", T::Float), F("VDanDokl", T::Boolean),
                                 F("ZpusVzlet", T::String, 1)};
        Table("MoKn", flight);
        Table("PlKn", flight);
        Table("PaKn", {F("CisDokl", T::String, 10), F("Datum", T::Date), F("Imatrikulace", T::String, 5), F("CasLetu", T::Integer),
                       F("PocStartu", T::SmallInt), F("PocMHod", T::Float)});
        Table("Para", {F("Doklad", T::String, 10), F("RecID", T::Integer), F("Indx", T::String, 5), F("Sazba", T::String, 1),
                       F("SazLetH", T::Currency), F("Cena", T::Currency), F("SazbaDPH", T::SmallInt), F("VDanDokl", T::Boolean),
                       F("Koef", T::Float), F("Cenik", T::String, 15)});
        Table("Sazby", {F("Letadlo", T::String, 5), F("Typ sazby", T::String, 1), F("Letová hod", T::Currency),
                        F("Za start", T::Currency), F("Za naviják", T::Currency), F("Motorová hod", T::Currency)});
        Table("Typysaz", {F("Oznaceni", T::String, 1), F("Nazev", T::String, 15), F("SazbaDPH", T::SmallInt)});
        // A recomputed flight takes its VAT from this row: MO-1 is stored with 21 and expected
        // with 19.
        Db().InsertRow("Typysaz", {"Oznaceni", "Nazev", "SazbaDPH"}, {"I", "Interní", 19});
        const QStringList rate = {"Letadlo", "Typ sazby", "Letová hod", "Za start", "Za naviják", "Motorová hod"};
        // An empty price is not the same as a zero one. Motor hours flown on an aircraft whose
        // motor-hour price is empty cannot be priced, so the flight keeps its own price.
        Db().InsertRow("Sazby", rate, {"MOT", "I", VatKc(1500), VatKc(100), QVariant(), QVariant()});
        Db().InsertRow("Sazby", rate, {"ULL", "I", VatKc(1010), VatKc(0), QVariant(), QVariant()});
        // The winch price of 80 is added to the start price of 50 when the launch is "N", giving
        // 130 for one start.
        Db().InsertRow("Sazby", rate, {"GLD", "I", VatKc(900), VatKc(50), VatKc(80), QVariant()});
        Db().InsertRow("Sazby", rate, {"DRP", "I", VatKc(1800), VatKc(200), QVariant(), VatKc(500)});
    }
    void Table(const QString& name, const QList<engine::FieldDef>& fields)
    {
        engine::TableDef t;
        t.Name = name;
        t.Fields = fields;
        Db().CreateTable(t);
    }
    // Mind the units: charged arrives already in ten-thousandths, or null for a flight without a
    // charged rate, while price is in whole units and is converted here. The charged rate type is
    // fixed to "A", so it differs from the type "I" the document is computed with.
    void Flight(const char* book, const QString& doc, const char* aircraft, const QVariant& member, int minutes,
                const QVariant& charged, double price, int vat, int starts, const QVariant& motorHours = {},
                const char* launch = "A", bool taxDocument = true)
    {
        Db().InsertRow(book, {"CisDokl", "Datum", "Imatrikulace", "Clen1", "CasLetu", "Sazba", "SazLetH", "Cena", "SazbaDPH",
                              "PocStartu", "PocMHod", "VDanDokl", "ZpusVzlet"},
                       {doc, QDate(2004, 5, 1), aircraft, member, minutes, "A", charged, VatKc(price), vat, starts, motorHours,
                        taxDocument ? "T" : "F", launch});
    }
    // document -> "price/VAT raw/missing" as listed
    QMap<QString, QString> Rows(TDM_FlightVAT& m)
    {
        // Keyed by document number, so two rows of one document would show as one, the later. The
        // price is cut to whole units by the integer division, while VAT stays in ten-thousandths:
        // an unrounded 252.5 would read 252 and fail against the expected 253.
        QMap<QString, QString> out;
        for (m.Q_Read->First(); !m.Q_Read->Eof(); m.Q_Read->Next())
            out[m.Q_Read->FieldByName("Cislo_dokladu").AsString()] =
                QString("%1/%2/%3")
                    .arg(m.Q_Read->FieldByName("Cena_s_DPH").AsCurrency().ToRaw() / 10000)
                    .arg(m.Q_Read->FieldByName("DPH").AsCurrency().ToRaw())
                    .arg(m.Q_Read->FieldByName("Sazba_chybi").AsBoolean() ? "red" : "ok");
        return out;
    }
};
} // namespace

TEST_F(FlightVATTest, PricesAtTheInternalRateAndTheirVat)
{
    // 1 500 an hour for 30 minutes and a start at 100: 850, VAT 850 × 19 / 119
    Flight("MoKn", "MO-1", "MOT", "001", 30, VatKc(1200), 700, 21, 1);
    // 15 minutes at 1 010 an hour: 252.5, half up to 253
    Flight("MoKn", "MO-2", "ULL", "ZZZ", 15, VatKc(500), 100, 21, 0);
    // charged above the internal rate: its own price and VAT rate
    Flight("MoKn", "MO-3", "MOT", "001", 30, VatKc(2000), 777, 15, 1);
    // no charged rate, and motor hours without a motor-hour rate: their own prices
    Flight("MoKn", "MO-4", "MOT", "001", 30, QVariant(), 500, 15, 1);
    Flight("MoKn", "MO-5", "ULL", "001", 30, VatKc(500), 400, 15, 1, 0.5);
    // not an internal tax document
    Flight("MoKn", "MO-6", "MOT", "001", 30, VatKc(500), 400, 15, 1, {}, "A", false);
    // a winch launch: 900 / 60 × 20 + (50 + 80) × 1 = 430
    Flight("PlKn", "PO-1", "GLD", "001", 20, VatKc(600), 300, 21, 1, {}, "N");
    // an aircraft without the rate type: its own price, in red
    Flight("PlKn", "PO-2", "XXX", "001", 20, VatKc(600), 300, 21, 1);
    // a jump at half the drop: (1 800 / 60 × 30 + 200 + 500 × 0.4) × 0.5 = 650
    Db().InsertRow("PaKn", {"CisDokl", "Datum", "Imatrikulace", "CasLetu", "PocStartu", "PocMHod"},
                   {"PA-1", QDate(2004, 5, 1), "DRP", 30, 1, 0.4});
    // Dated a day after the other flights, so that moving the period's start to 2 May leaves just
    // this drop.
    Db().InsertRow("PaKn", {"CisDokl", "Datum", "Imatrikulace", "CasLetu", "PocStartu", "PocMHod"},
                   {"PA-2", QDate(2004, 5, 2), "DRP", 0, 1, 0.0});
    const QStringList para = {"Doklad", "RecID", "Indx", "Sazba", "SazLetH", "Cena", "SazbaDPH", "VDanDokl", "Koef", "Cenik"};
    // The coefficient scales the whole price, start and motor hours included: 900 + 200 + 200 =
    // 1300, halved to 650. The charged 1000 is below the internal 1800, so the own price of 300 is
    // replaced.
    Db().InsertRow("Para", para, {"PA-1", 1, "001", "A", VatKc(1000), VatKc(300), 19, "T", 0.5, QVariant()});
    // a jump priced by a price list in a drop of no minutes: no per-hour price, its own price
    Db().InsertRow("Para", para, {"PA-2", 1, "001", "A", QVariant(), VatKc(250), 19, "T", 1.0, "Tandem"});

    TDM_FlightVAT m;
    // The order matters: the engine is set before the module is initialised, the rate type before
    // Compute uses it, and Q_Read is opened over the finished result.
    m.Engine = &Eng;
    m.DM_FinEvCreate();
    m.SetChargeRate("I");
    m.Compute();
    m.OpenDatasets(true);
    m.Q_Read->ReopenWithSQL(true);
    // VAT contained in a price that already includes it: price × rate / (100 + rate). The literal
    // 1357143 below checks this helper against a hand-worked value, since it shares its arithmetic
    // class with the tested code.
    const auto vat = [](double price, int rate) { return QString::number(Currency::FromDouble(price).MulRatio(rate, 100 + rate).ToRaw()); };
    // Whole maps are compared, so MO-6, absent here, must not be listed at all. Recomputed rows
    // show VAT at 19; rows with their own price show the rate stored with the flight or jump.
    const QMap<QString, QString> want = {
        {"MO-1", "850/" + vat(850, 19) + "/ok"}, {"MO-2", "253/" + vat(253, 19) + "/ok"},
        {"MO-3", "777/" + vat(777, 15) + "/ok"}, {"MO-4", "500/" + vat(500, 15) + "/ok"},
        {"MO-5", "400/" + vat(400, 15) + "/ok"}, {"PO-1", "430/" + vat(430, 19) + "/ok"},
        {"PO-2", "300/" + vat(300, 21) + "/red"}, {"PA-1", "650/" + vat(650, 19) + "/ok"},
        {"PA-2", "250/" + vat(250, 19) + "/ok"}};
    EXPECT_EQ(Rows(m), want);
    EXPECT_EQ(vat(850, 19), "1357143"); // 135.7143
    // Counts PO-2 alone. MO-5 also keeps its own price, but its aircraft has a rate row, so it is
    // not reported as missing.
    EXPECT_EQ(m.MissingRateRows, 1);
    // the jump's minutes: 30 × 0.5
    EXPECT_EQ(Count("SELECT Cas_letu FROM :Temp:LetyDPH WHERE Cislo_dokladu = 'PA-1'"), 15);
    // an empty period is the whole accounting year
    m.SetDateFrom(QDate(2004, 5, 2));
    // Computing again replaces the result: of the nine rows from the first run just PA-2 may
    // remain.
    m.Compute();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM :Temp:LetyDPH"), 1);
}

// Calls the price function directly, with no tables, to pin down the rounding. The price is
// rounded to whole units after the coefficient is applied.
TEST_F(FlightVATTest, HalfUpUnitsAndExactVat)
{
    struct TCase { int minutes; qint64 hour, start; double starts, koef; qint64 price; };
    // In the fourth case 900 + 200 = 1100 is halved to 550, so the start is scaled too. The third
    // comes out at zero and must still count as recomputed.
    const TCase cases[] = {
        {15, 1010, 0, 0, 1, 253},   // 252.5 up
        {45, 1010, 0, 0, 1, 758},   // 757.5 up
        {1, 29, 0, 0, 1, 0},        // 0.4833 down
        {30, 1800, 200, 1, 0.5, 550},
        {7, 1000, 0, 0, 0.3, 35},   // 116.67 × 0.3 = 35.0
    };
    for (const TCase& c : cases) {
        TFlightVATInput in;
        in.Minutes = c.minutes;
        in.Starts = c.starts;
        in.Koef = c.koef;
        in.HasChargedRate = true;
        in.HasRate = true;
        in.RateHour = Currency::FromInt(c.hour);
        in.RateStart = Currency::FromInt(c.start);
        in.RateVat = 21;
        const TFlightVATPrice p = ComputeFlightVATPrice(in);
        EXPECT_TRUE(p.Recomputed);
        EXPECT_EQ(p.Price, Currency::FromInt(c.price)) << c.minutes << " " << c.hour;
        // VAT is taken from the rounded price: 253 × 21 / 121 = 43.9091, where 252.5 would give
        // 43.8223.
        EXPECT_EQ(p.Vat, Currency::FromInt(c.price).MulRatio(21, 121));
    }
}

// The window computes through "Výpočet" with the rate type typed in its code field, warns
// about the aircraft without that rate, and its "Filtr" lists them by "Sazba chybí", by the
// book or by the rate type used for the tax.
TEST_F(FlightVATTest, TheWindowsFilterFindsTheRowsWithoutTheRate)
{
    Flight("MoKn", "MO-1", "MOT", "001", 30, VatKc(1200), 700, 21, 1);
    Flight("MoKn", "MO-2", "XXX", "001", 30, VatKc(1200), 700, 21, 1);
    Flight("PlKn", "PO-1", "GLD", "001", 20, VatKc(600), 300, 21, 1);
    Flight("PlKn", "PO-2", "YYY", "001", 20, VatKc(600), 300, 21, 1);

    TVATFlightView view;
    auto* m = new TDM_FlightVAT(&view);
    m->Engine = &Eng;
    m->DM_FinEvCreate();
    // Opened before anything is computed; the rows come later, from the computation started in the
    // dialog.
    m->OpenDatasets(true);
    view.SetDataModule(m);
    EXPECT_FALSE(view.btnSelect->isHidden());
    // ShowInit is static and so shared by all views; it is kept here and put back after the click,
    // or later tests would get this replacement. The replacement acts as the user would and
    // returns without waiting for input.
    const auto saved = TVATFlightView::ShowInit;
    TVATFlightView::ShowInit = [](TFlightVATInit& d) {
        d.edtCharge->SetText("I");
        EXPECT_TRUE(d.edtCharge->IsValid()); // a code of the rate types
        d.btnCompute->click();
        return int(QDialog::Accepted);
    };
    view.btnDetail->click();
    TVATFlightView::ShowInit = saved;
    // Two aircraft lack the rate, yet one message is expected, naming the rate type.
    EXPECT_EQ(Prompts.Messages,
              QStringList({"Některá letadla nemají nastavenu sazbu I. Prosím použijte filtr pro výběr ovlivněných záznamů"}));
    const auto columns = {"Cislo_dokladu", "Sazba_chybi"};
    EXPECT_EQ(ListedRows(view, columns), QStringList({"MO-1/Ne", "MO-2/Ano", "PO-1/Ne", "PO-2/Ano"}));

    struct TCase { const char* Name; std::function<void(TFlightVATFlt&)> Set; QStringList Rows; };
    const QList<TCase> cases = {
        {"rate missing", [](TFlightVATFlt& f) { f.QueryPanel_Sazba_chybi->ActiveCondition->setChecked(true); },
         {"MO-2/Ano", "PO-2/Ano"}},
        {"glider book, rate missing", [](TFlightVATFlt& f) {
             // Both conditions must hold together. The book's button is found by its caption; if
             // the caption changed, no book would be chosen, MO-2 would stay listed and the case
             // would fail.
             f.QueryPanel_Sazba_chybi->ActiveCondition->setChecked(true);
             for (QRadioButton* b : f.QueryPanel_Letova_kniha->findChildren<QRadioButton*>())
                 if (b->text() == QString::fromUtf8("Plachtařská")) b->click();
         }, {"PO-2/Ano"}},
        {"taxed at rate I", [](TFlightVATFlt& f) { f.QueryPanel_Sazba_pro_DPH->SetValueText("I"); }, {"MO-1/Ne", "PO-1/Ne"}},
    };
    for (const TCase& c : cases) {
        m->Sc_Read->Clear();
        FilterWith<TFlightVATFlt>(view, c.Set);
        EXPECT_EQ(ListedRows(view, columns), c.Rows) << c.Name;
    }
}
