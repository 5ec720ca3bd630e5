/*
 * Drives the quarterly levy computation on stocked fuels from end to end and checks its figures at
 * each stage. The fixture fills a club database with stock documents and flights. The calculator
 * reads them, leaves its working rows in the "Temp" database and returns sums per supply, and the
 * result list, the flight and movement sources and the printed report are opened after such a
 * computation. Later tests reach the same computation through its dialog, so figures proved in the
 * direct runs come back there as displayed text. Settings go through the registry location that
 * SetUp redirects into the test's own folder.
 */
#include "flights/books/Kniha_DM.h"
#include "framework/u_TFilterQuery.h"
#include "platform/engine/Engine.h"
#include "platform/registry/Registry.h"
#include "stock/StockConTaxCalc_DM.h"
#include "stock/StockConTax_DM.h"
#include "stock/StockConTaxFlt_f.h"
#include "stock/StockConTaxInit_f.h"
#include "stock/StockConTaxView_f.h"
#include "framework/EditControls.h"
#include "framework/QueryPanels.h"
#include "framework/search/SearchConditions.h"
#include <QCheckBox>
#include <QPushButton>
#include "stock/StockCurrentSupply_DM.h"
#include "stock/StockReports.h"
#include "stock/StockViews_f.h"
#include "maintenance/demo/DemoClub.h"
#include "tests/fixtures/FilterWalk.h"
#include "tests/fixtures/ReportCapture.h"
#include "tests/fixtures/YearFixture.h"
#include "tests/support/ModalAnswer.h"
#include <QDir>
#include <QApplication>
#include <QFileInfo>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <tuple>
#include <gtest/gtest.h>

namespace {
// A quarter of a small club: fuels A (supply 101) and B (102) kept with the levy, a tow
// plane fuelled from both, a motor glider fuelled from A that flies in the glider book.
class ConTaxTest : public YearFixture {
protected:
    void SetUp() override
    {
        YearFixture::SetUp();
        // "Temp" has to be open before EnsureFlightTypeTable below and before a computation,
        // because the flight type list, the fuel shares and the computed flights are all kept
        // there and not in the club database.
        Eng.OpenDatabase("Temp", Storage.Dir("temp"));
        registry::SetLocation(Tmp.File("reg"));
        // Pins the current period, so results do not depend on the day the tests run. TearDown
        // clears the hook again.
        SetCurrentPeriodHook([] { return QStringLiteral("2004"); });
        TClubSize size;
        size.Persons = 4;
        size.Organisations = 1;
        size.Others = 1;
        // No generated units or supplies: the tests compare whole result maps and lists, which
        // must hold just the rows added below.
        size.Stocks = 0;
        size.Supplies = 0;
        size.Period = 2;
        FillClub(Db(), size);
        CreateFlightBookTables(Db());
        // Registration, aircraft type and fuel consumption per hour. OKNUL has an hourly
        // consumption of 0 and is the one that makes a flight invalid; OKGLD also has 0 but,
        // having no engine, must not be listed at all.
        for (const auto& [reg, type, perHour] : {std::tuple{"OKABC", 5, 40}, std::tuple{"OKMG1", 10, 14},
                                                 std::tuple{"OKNUL", 6, 0}, std::tuple{"OKGLD", 1, 0}}) {
            Db().InsertRow("KontaOzn", {"Indx", "Oznaceni", "Typ_Konta", "Vytvoreno", "Prevod"}, {reg, reg, "A", 2, reg});
            Db().InsertRow("Letadla", {"Imatrikulace", "Typ", "TypVytvoreno", "PalSpotreba"}, {reg, type, 2, perHour});
        }
        // Three levels, each naming the one above as its parent, so the parent is inserted first.
        // Documents are booked on the lowest, 903.
        Unit(901, 1, "Letiště");
        Unit(902, 2, "Nádrže", 901);
        Unit(903, 3, "Nádrž 1", 902);
        Supply(101, "Avgas", 1000.0);
        Supply(102, "Natural", 1005.5);
        // Kept without the levy. The exact map of 101 and 102 in the first test shows that it
        // stays out of the result.
        Supply(103, "Olej", 50.0, false);
        TDM_StockConTaxCalc::EnsureFlightTypeTable(Temp());
        // Only flights whose type is in this table count as flown outside aerial work; Quarter has
        // one flight of another type to prove it.
        Temp().InsertRow("SPDTypLetu", {"Typ"}, {QStringLiteral("Vlekový")});
    }
    void TearDown() override
    {
        // Hook and registry location are global to the process, so they are reset before the base
        // fixture goes, or the next test would inherit them.
        SetCurrentPeriodHook({});
        registry::SetLocation(QString());
        YearFixture::TearDown();
    }
    engine::Database& Temp() { return Eng.GetDatabase("Temp"); }
    void Unit(int id, int level, const QString& name, int parent = 0)
    {
        Db().InsertRow("SkJednotka", {"JedID", "JedVytvoreno", "Uroven", "Nazev", "NadJedID", "NadJedVytvoreno"},
                       {id, 2, level, name, parent ? QVariant(parent) : QVariant(), parent ? QVariant(2) : QVariant()});
    }
    void Supply(int id, const QString& name, double rate, bool levy = true)
    {
        // The rate is stored as a whole number of ten-thousandths: 1005.5 becomes 10055000.
        // Rounding instead of truncating keeps a rate with an inexact binary value from losing its
        // last unit.
        Db().InsertRow("SkZasoba", {"ZasID", "ZasVytvoreno", "Nazev", "Jednotka", "SPDOddel", "SPDSazbaMena"},
                       {id, 2, name, "l", levy, qlonglong(std::llround(rate * 10000))});
    }
    // One counter for all document types, so numbers are unique but not consecutive within a type:
    // Quarter gives SP-040001, SP-040002, then SV-040003. The "04" is fixed, even for documents
    // dated 2003.
    int Docs = 0;
    // A stock document on the register place, levy-free unless told otherwise.
    void Doc(const char* type, const QDate& date, int supply, double quantity, const QString& account = {}, bool sold = false,
             bool issueFree = true, const char* record = "F", bool supplyFree = true)
    {
        Db().InsertRow("SKPohyb", {"CisDokl", "Typ", "Datum", "JedID", "JedVytvoreno", "ZasID", "ZasVytvoreno", "ZasSPD",
                                   "KontoSpotr", "Mnozstvi", "Prodej", "ProdejSPD", "Evidencni"},
                       {QStringLiteral("%1-04%2").arg(QLatin1String(type)).arg(++Docs, 4, 10, QLatin1Char('0')),
                        QString::fromLatin1(type), date, 903, 2, supply, 2, supplyFree,
                        account.isEmpty() ? QVariant() : QVariant(account), quantity, sold, issueFree,
                        QString::fromLatin1(record)});
    }
    // Shared by both flight books. Expected numbers such as PL-040004 therefore depend on the
    // order of the calls in Quarter; a flight inserted in between shifts all that follow.
    int Flights = 0;
    void Flight(const char* book, const QDate& date, const QString& reg, int minutes, const QString& type = QStringLiteral("Vlekový"))
    {
        Db().InsertRow(QString::fromLatin1(book), {"CisDokl", "Datum", "Imatrikulace", "Clen1", "Clen1Ozn", "PilotMod", "CasLetu", "TypLetu"},
                       {QStringLiteral("%1-04%2").arg(QString::fromLatin1(book).left(2).toUpper()).arg(++Flights, 4, 10, QLatin1Char('0')),
                        date, reg, "001", "Pilot", 0, minutes, type});
    }
    // The quarter: 300 of A and 100 of B into OKABC, 50 of A into the motor glider.
    void Quarter()
    {
        // Adds five stock documents, a number the first test checks in the movements source. The
        // receipts exceed the issues, leaving 650 of A and 400 of B.
        Doc("SP", QDate(2004, 1, 5), 101, 1000);
        Doc("SP", QDate(2004, 1, 5), 102, 500);
        Doc("SV", QDate(2004, 1, 10), 101, 300, "OKABC");
        Doc("SV", QDate(2004, 1, 11), 102, 100, "OKABC");
        Doc("SV", QDate(2004, 2, 1), 101, 50, "OKMG1");
        Flight("MoKn", QDate(2004, 2, 10), "OKABC", 90);
        Flight("MoKn", QDate(2004, 2, 11), "OKABC", 45, QStringLiteral("Školní")); // not listed
        Flight("MoKn", QDate(2004, 4, 2), "OKABC", 60);                           // after the quarter
        Flight("PlKn", QDate(2004, 3, 1), "OKMG1", 60);                           // motor glider, glider book
        Flight("PlKn", QDate(2004, 3, 2), "OKGLD", 60);                           // no engine
        Flight("MoKn", QDate(2004, 3, 3), "OKNUL", 30);                           // no consumption set
    }
    // Computes the first quarter of 2004 and returns the executed module, so its totals can still
    // be read. The supply filter is switched on only for a non-empty name. The rows written to
    // "Temp" outlast the module, which lets a test drop the return value and open the sources
    // afterwards.
    std::unique_ptr<TDM_StockConTaxCalc> Run(bool evidence = false, const QString& supply = {})
    {
        auto c = std::make_unique<TDM_StockConTaxCalc>();
        c->Engine = &Eng;
        c->SetStartDate(QDate(2004, 1, 1));
        c->SetEndDate(QDate(2004, 3, 31));
        c->SetEvidenceIncluded(evidence);
        c->SetStockName(supply);
        c->SetStockNameFilter(!supply.isEmpty());
        c->Execute();
        return c;
    }
    // supply -> "opening bought fuelled outsideFlights outsideIssues soldFree soldWithLevy | basis due"
    static QMap<int, QString> Result(const TDM_StockConTaxCalc& c)
    {
        // Quantities are kept in thousandths and shown with three decimals, so 34560 reads
        // "34.560". The basis stays in hundredths of a thousand and the levy in whole units.
        QMap<int, QString> out;
        const auto u = [](qint64 milli) { return QString::number(double(milli) / 1000.0, 'f', 3); };
        for (const TConTaxSupply& s : c.Result())
            out.insert(s.ZasID, QStringList{u(s.Opening), u(s.Bought), u(s.Fuelled), u(s.OutsideFlights), u(s.OutsideIssues),
                                            u(s.SoldFree), u(s.SoldWithLevy)}.join(' ')
                                    + QStringLiteral(" | %1 %2").arg(s.BasisHundredths()).arg(s.LevyDue()));
        return out;
    }
    // "Výpočet" of the levy window as the user runs it: fill the dialog, OK. When OK leaves
    // the dialog open, stayed sees it before it is left with "Zpět". False unless it closed.
    bool Compute(TStockConTaxView& view, const std::function<void(TStockConTaxInit&)>& fill,
                 const std::function<void(TStockConTaxInit&)>& stayed = {})
    {
        bool open = false;
        // The answer is set up before the click because the dialog is modal: the click on
        // btnDetail returns only once the dialog has been left, and all filling happens inside it.
        vltest::TModalAnswer<TStockConTaxInit> answer([&](TStockConTaxInit& d) {
            fill(d);
            d.Button1->click();
            // A dialog still visible after OK has refused the input. It must then be left through
            // Button2, or the modal loop would not end; stayed runs before that, while the typed
            // values can still be read.
            open = d.isVisible();
            if (!open) return;
            if (stayed) stayed(d);
            d.Button2->click();
        });
        EXPECT_TRUE(view.btnDetail->isEnabled());
        view.btnDetail->click();
        EXPECT_TRUE(answer.Shown);
        // A dialog that never appeared also gives false, since open alone would look like a
        // success.
        return answer.Shown && !open;
    }
    // The result list as shown: name, opening, bought, fuelled, for aerial work, outside it,
    // sold without and with levy, closing, rate, basis in thousands, levy due.
    static QStringList ListRows(TDataView& view)
    {
        QStringList rows = ListedRows(view, {"Nazev", "Pocatecni_stav", "Nakoupeno_bez_SPD", "Tankovano_do_letadel", "Tankovano_pro_LP",
                                             "Tankovano_mimo_LP", "Prodano_bez_SPD", "Prodano_se_SPD", "Konecny_stav", "Sazba_SPD",
                                             "Prepocet_mimo_LP", "Dluzna_SPD"});
        // Grouped numbers may carry a no-break space; a plain one lets the expected texts be typed
        // normally. Sorting makes the comparison independent of the list's own order, so expected
        // rows must be in sorted order too.
        for (QString& r : rows) r.replace(QChar(0xa0), u' ');
        rows.sort();
        return rows;
    }
    QStringList FlightRows()
    {
        QStringList out;
        // One row for each flight and fuel, as the last computation left them. A flight without a
        // fuel has an empty name and no consumption, hence the two spaces in "OKNUL  -".
        engine::Cursor c = Temp().Query("SELECT CisDokl, Imatrikulace, PalNazev, PalSpotrebaLet FROM SPDKniha ORDER BY CisDokl, PalID");
        while (c.Next())
            out << QStringLiteral("%1 %2 %3 %4").arg(c.Text(0), c.Text(1), c.Text(2),
                                                     c.IsNull(3) ? QStringLiteral("-") : QString::number(c.Double(3), 'f', 3));
        return out;
    }
};
} // namespace

TEST_F(ConTaxTest, FlightsAreSpreadOverTheFuelsByTheAircraftsShares)
{
    Quarter();
    auto c = Run();
    // 40 per hour x 300/400 x 90 minutes = 45 of A, 15 of B; the motor glider of the glider
    // book: 14 per hour x 60 minutes of A; the aircraft without consumption is listed empty
    EXPECT_EQ(FlightRows(), QStringList({"MO-040001 OKABC Avgas 45.000", "MO-040001 OKABC Natural 15.000",
                                         "MO-040006 OKNUL  -", "PL-040004 OKMG1 Avgas 14.000"}));
    EXPECT_EQ(c->InvalidFlightCount(), 1);
    // Avgas: 45 + 14 = 59, or 0.059 thousand, rounded to 0.06; times 1000 gives 60. Natural: 15 is
    // 0.015, the half goes up to 0.02; times 1005.5 gives 20.11, raised to 21.
    EXPECT_EQ(Result(*c), (QMap<int, QString>{{101, "0.000 1000.000 350.000 59.000 0.000 0.000 0.000 | 6 60"},
                                               {102, "0.000 500.000 100.000 15.000 0.000 0.000 0.000 | 2 21"}}));
    EXPECT_EQ(c->GetTotal(), 74);
    // The total is rounded from the summed quantity, 74 to 0.07, and is not the sum of the rounded
    // bases, 0.06 + 0.02 = 0.08. The payment, however, adds up the levies of the supplies: 60 +
    // 21.
    EXPECT_DOUBLE_EQ(c->GetTotalApr(), 0.07);
    EXPECT_DOUBLE_EQ(c->GetPayment(), 81);
    // shares of the tow plane
    engine::Cursor k = Temp().Query("SELECT ZasID, Koef FROM SPDSKImatrSpotrZas WHERE KontoSpotr = 'OKABC' ORDER BY ZasID");
    ASSERT_TRUE(k.Next());
    // The first row is supply 101 thanks to the ordering: 300 of the 400 fuelled.
    EXPECT_DOUBLE_EQ(k.Double(1), 0.75);

    // the result list adds the derived columns; the flights source marks the row without fuel
    auto list = Opened(std::make_unique<TDM_StockConTax>());
    ASSERT_TRUE(list->Q_Read->Locate("Nazev", "Avgas"));
    // 350 fuelled less the 59 flown outside aerial work. The closing state below is 1000 bought
    // less the 350 fuelled.
    EXPECT_DOUBLE_EQ(list->Q_Read->FieldByName("Tankovano_pro_LP").AsFloat(), 291);
    EXPECT_DOUBLE_EQ(list->Q_Read->FieldByName("Tankovano_mimo_LP").AsFloat(), 59);
    EXPECT_DOUBLE_EQ(list->Q_Read->FieldByName("Konecny_stav").AsFloat(), 650);
    EXPECT_DOUBLE_EQ(list->Q_Read->FieldByName("Dluzna_SPD").AsFloat(), 60);
    auto flights = Opened(std::make_unique<TDM_StockConTaxSrcFlights>());
    QStringList red;
    // IsInvalidRow judges the row the query currently stands on, so the rows have to be walked one
    // by one.
    for (flights->Q_Read->First(); !flights->Q_Read->Eof(); flights->Q_Read->Next())
        if (flights->IsInvalidRow()) red << flights->Q_Read->FieldByName("Imatrikulace").AsString();
    EXPECT_EQ(red, QStringList({"OKNUL"}));
    auto changes = Opened(std::make_unique<TDM_StockConTaxSrcChngs>());
    EXPECT_EQ(changes->Q_Read->RecordCount(), 5);
}

TEST_F(ConTaxTest, SalesIssuesWithLevyAndTheOpeningStateCount)
{
    Doc("SP", QDate(2003, 12, 20), 101, 2000);         // before the start: the opening state
    Doc("SV", QDate(2003, 12, 21), 101, 500, "OKABC");
    Doc("SV", QDate(2004, 1, 10), 101, 1200, "OKABC", false, false); // into an aircraft, with levy
    Doc("SV", QDate(2004, 1, 11), 101, 34.56, {}, true, false);      // sold with levy
    Doc("SV", QDate(2004, 1, 12), 101, 10, {}, true, true);          // sold without levy
    Doc("SV", QDate(2004, 1, 13), 101, 7, {}, false, true, "F", false); // the levied side of the supply
    // The opening state is 2000 - 500 = 1500. The 1200 issued with levy shows twice, as fuelled
    // and as issued outside, but enters the basis once. The 10 sold without levy is listed yet not
    // taxed, and the 7 from the levied side appears nowhere.
    auto c = Run();
    // S = 1200 + 34.56 = 1234.56 -> 1.23 thousand; 1.23 x 1000 = 1230
    EXPECT_EQ(Result(*c).value(101), "1500.000 0.000 1200.000 0.000 1200.000 10.000 34.560 | 123 1230");
    EXPECT_EQ(c->GetTotal(), 1235);
    // 1234.56 gives 1.23, while the total above is shown as 1235. Rounding that already rounded
    // total again would give 1.24.
    EXPECT_DOUBLE_EQ(c->GetTotalApr(), 1.23);
    EXPECT_DOUBLE_EQ(c->GetPayment(), 1230);
}

TEST(ConTaxRounding, BasisInThousandsHalvesUpAndTheLevyIsRaisedFromAHundredth)
{
    struct Case { qint64 Milli; double Rate; qint64 Basis, Due; };
    // The basis turns at the half: 1234.999 stays at 1.23 and 1235 becomes 1.24; likewise 4.999
    // gives nothing and 5 gives 0.01. For the levy, 1.23 x 1005.5 = 1236.765 is raised to 1237,
    // but 1.23 x 1000.001 = 1230.00123 stays at 1230, its excess being under a hundredth. 1.24 x
    // 999.999 = 1239.99876 gives 1240.
    const Case cases[] = {{1234000, 1000, 123, 1230}, {1235000, 1000, 124, 1240}, {1234999, 1000, 123, 1230},
                          {1234000, 1005.5, 123, 1237}, {0, 1005.5, 0, 0}, {4999, 1000, 0, 0}, {5000, 1000, 1, 10},
                          {1230000, 1000.001, 123, 1230}, {1240000, 999.999, 124, 1240}};
    for (const Case& k : cases) {
        TConTaxSupply s;
        // One component is enough, as the basis is taken from the sum of the levied quantities;
        // the others are expected to start at zero.
        s.OutsideIssues = k.Milli;
        s.RateRaw = std::llround(k.Rate * 10000);
        EXPECT_EQ(s.BasisHundredths(), k.Basis) << k.Milli;
        EXPECT_EQ(s.LevyDue(), k.Due) << k.Milli << " " << k.Rate;
    }
}

TEST_F(ConTaxTest, RecordOnlyMovementsCountOnlyWithTheBoxTicked)
{
    Db().InsertRow("SkZasNaSk", {"JedID", "JedVytvoreno", "ZasID", "ZasVytvoreno", "Obdobi", "Evidencni", "StavSeSPD", "StavBezSPD"},
                   {903, 2, 101, 2, "P", "T", 0.0, 40.0});
    Db().InsertRow("SkZasNaSk", {"JedID", "JedVytvoreno", "ZasID", "ZasVytvoreno", "Obdobi", "Evidencni", "StavSeSPD", "StavBezSPD"},
                   {903, 2, 101, 2, "P", "F", 0.0, 100.0});
    Doc("SV", QDate(2004, 2, 1), 101, 20, {}, true, false, "T");
    Doc("SV", QDate(2004, 2, 1), 101, 5, {}, true, false, "F");
    // Without record-only rows the opening is 100 and 5 is sold: 0.005 goes up to 0.01, a levy of
    // 10. With them, 100 + 40 and 5 + 20: 0.025 goes up to 0.03, a levy of 30.
    EXPECT_EQ(Result(*Run(false)).value(101), "100.000 0.000 0.000 0.000 0.000 0.000 5.000 | 1 10");
    EXPECT_EQ(Result(*Run(true)).value(101), "140.000 0.000 0.000 0.000 0.000 0.000 25.000 | 3 30");
}

TEST_F(ConTaxTest, OneSupplyKeepsTheSharesOfTheWholeFuelling)
{
    Quarter();
    // Typed in lower case on purpose: the name is matched regardless of case.
    auto c = Run(false, QStringLiteral("natural"));
    EXPECT_EQ(Result(*c).keys(), QList<int>({102}));
    // The share is still 100/400, so 40 x 1/4 x 1.5 hours = 15. Shares taken from the filtered
    // fuelling alone would put all 60 on Natural.
    EXPECT_EQ(Result(*c).value(102), "0.000 500.000 100.000 15.000 0.000 0.000 0.000 | 2 21");
    // The motor glider never took Natural, so its flight remains in the list, without a fuel.
    EXPECT_EQ(FlightRows(), QStringList({"MO-040001 OKABC Natural 15.000", "MO-040006 OKNUL  -", "PL-040004 OKMG1  -"}));
}

TEST_F(ConTaxTest, TheComputationLeavesTheCurrentSuppliesAlone)
{
    Quarter();
    TDM_StockCurrentSupply s;
    s.Engine = &Eng;
    // Builds the stored supply states first, so there is something the computation could disturb.
    // The assertion below keeps the comparison from passing on two empty lists.
    s.ActualAll();
    const auto rows = [&] {
        QStringList out;
        engine::Cursor c = Db().Query("SELECT JedID, ZasID, Obdobi, Evidencni, StavBezSPD FROM SkZasNaSk "
                                      "ORDER BY JedID, ZasID, Obdobi, Evidencni");
        while (c.Next()) out << QStringLiteral("%1/%2/%3/%4 %5").arg(c.Int(0)).arg(c.Int(1)).arg(c.Text(2), c.Text(3)).arg(c.Double(4));
        return out;
    };
    const QStringList before = rows();
    ASSERT_FALSE(before.isEmpty());
    Doc("SP", QDate(2003, 12, 1), 101, 10); // only a rebuild would book it
    Run();
    EXPECT_EQ(rows(), before);
    // The late receipt is counted as the opening state straight from the documents, though the
    // stored states do not hold it. The trailing space in the compared text makes sure the number
    // ends there.
    EXPECT_EQ(Result(*Run()).value(101).left(7), "10.000 ");
}

TEST_F(ConTaxTest, SettingsReadEmptyUntilAComputationWritesThem)
{
    // SetUp points the registry at a fresh place, so nothing has been saved yet.
    TConTaxSettings empty = TConTaxSettings::Load();
    EXPECT_FALSE(empty.StartDate.isValid());
    EXPECT_EQ(empty.Total, 0);
    EXPECT_EQ(empty.ReportParameters().value(0), "");               // no dates: no separator either
    TConTaxSettings s;
    s.StartDate = QDate(2004, 1, 1);
    s.EndDate = QDate(2004, 3, 31);
    s.TotalApr = 1.23;
    s.Total = 1235;
    s.Payment = 1230;
    // The charge is text that is already formatted and reaches the report unchanged, whereas the
    // numbers are formatted by ReportParameters.
    s.Charge = QStringLiteral("1 000,00");
    s.Save();
    const TConTaxSettings back = TConTaxSettings::Load();
    EXPECT_EQ(back.StartDate, s.StartDate);
    EXPECT_EQ(back.EndDate, s.EndDate);
    const QStringList p = back.ReportParameters();
    ASSERT_EQ(p.size(), 5);
    EXPECT_EQ(p[0], "1.1.2004 - 31.3.2004");
    EXPECT_EQ(p[1], "1 000,00");
    EXPECT_EQ(p[2], "1235");
    EXPECT_EQ(p[3], "1,23");
    // The grouping character may be a plain or a no-break space, and text may follow the amount,
    // so only the beginning is compared.
    EXPECT_TRUE(p[4].startsWith("1 230,00") || p[4].startsWith(QString::fromUtf8("1\u00a0230,00"))) << p[4].toStdString();
}

// "Filtr letů, které neodpovídají LP" of the flights source: by fuel (typed or from the
// supply chooser) and by the consumption per flight.
TEST_F(ConTaxTest, FlightsSourceFilterByFuelAndConsumption)
{
    Quarter();
    Run();
    auto flights = Opened(std::make_unique<TDM_StockConTaxSrcFlights>());
    TStockConTaxSrcView view;
    view.SetDataModule(flights.get());
    EXPECT_TRUE(view.btnSelect->isEnabled());
    // ChooseSupply is static and so shared with the other tests. The next one opens the real
    // supply window and needs the saved function back.
    const auto saved = TStockConTaxInit::ChooseSupply;
    TStockConTaxInit::ChooseSupply = [](QWidget*, engine::Engine*, QString& name) {
        name = QStringLiteral("Natural");
        return true;
    };
    struct TCase {
        const char* Name;
        std::function<void(TStockConTaxFlightFlt&)> Set;
        QStringList Listed;
    };
    const QList<TCase> cases = {
        {"typed fuel", [](TStockConTaxFlightFlt& f) { f.QueryPanel_Palivo->SetValueText("Avgas"); }, {"MO-040001 Avgas", "PL-040004 Avgas"}},
        {"fuel from the chooser", [](TStockConTaxFlightFlt& f) { f.QueryPanel_Palivo->Edit->ButtonClick(); }, {"MO-040001 Natural"}},
        {"not the fuel",
         [](TStockConTaxFlightFlt& f) {
             f.QueryPanel_Palivo->SetValueText("Avgas");
             // The flight without a fuel is not listed under the negated condition either: an
             // empty fuel does not count as a different one.
             f.QueryPanel_Palivo->Negation->setChecked(true);
         },
         {"MO-040001 Natural"}},
        {"consumption from 14 to 15",
         [](TStockConTaxFlightFlt& f) {
             // Both ends belong to the range: 14 of the motor glider and 15 of Natural are listed,
             // while the tow plane's 45 of Avgas is not.
             f.QueryPanel_Spotreba->SetFromText("14");
             f.QueryPanel_Spotreba->SetToText("15");
         },
         {"MO-040001 Natural", "PL-040004 Avgas"}},
    };
    for (const TCase& c : cases) {
        // Conditions stay in Sc_Read between dialogs, so each case starts by clearing those of the
        // one before.
        flights->Sc_Read->Clear();
        std::unique_ptr<QDialog> own(flights->GetFilterClass()(nullptr, flights->Sc_Read));
        auto* f = qobject_cast<TStockConTaxFlightFlt*>(own.get());
        ASSERT_TRUE(f);
        EXPECT_EQ(f->windowTitle(), QString::fromUtf8("Filtr letů, které neodpovídají LP"));
        // The dialog is shown so that its disappearance after OK tells that the conditions were
        // accepted. The query is then executed again to apply them.
        f->show();
        c.Set(*f);
        f->Button1->click();
        EXPECT_FALSE(f->isVisible()) << c.Name;
        flights->ScSQLA_Read->Execute();
        QStringList listed;
        for (flights->Q_Read->First(); !flights->Q_Read->Eof(); flights->Q_Read->Next())
            listed << flights->Q_Read->FieldByName("Cislo_dokladu").AsString() + " " + flights->Q_Read->FieldByName("Druh_Paliva").AsString();
        EXPECT_EQ(listed, c.Listed) << c.Name;
    }
    TStockConTaxInit::ChooseSupply = saved;
}

// The computation dialog's condition panels as the user fills them: the period typed or left
// empty, the record-only box, the supply typed or chosen in the supply window. Record-only
// movements (an opening receipt, an issue into an aircraft, a sale) count only with the box
// ticked; a supply limits the list to it.
TEST_F(ConTaxTest, TheDialogsPanelsGiveTheComputedList)
{
    Quarter();
    Db().InsertRow("SkZasNaSk", {"JedID", "JedVytvoreno", "ZasID", "ZasVytvoreno", "Obdobi", "Evidencni", "StavSeSPD", "StavBezSPD"},
                   {903, 2, 101, 2, "P", "F", 0.0, 100.0});
    // The marked "T" documents change the figures only when the box is ticked. The one from
    // December 2003 falls before the start and so raises the opening state, not the purchases.
    Doc("SP", QDate(2003, 12, 20), 101, 40, {}, false, true, "T");
    Doc("SV", QDate(2004, 1, 20), 101, 100, "OKMG1", false, true, "T");
    Doc("SV", QDate(2004, 2, 1), 101, 20, {}, true, false, "T");
    Doc("SV", QDate(2004, 2, 1), 101, 5, {}, true, false, "F");
    auto list = Opened(std::make_unique<TDM_StockConTax>());
    TStockConTaxView view;
    view.SetDataModule(list.get());

    // Typed key by key as a user would, digits only; the editor supplies the dots, so "01012004"
    // reads 01.01.2004. Clearing first is needed because a new dialog shows the last period.
    const auto period = [](TStockConTaxInit& d, const char* from, const char* to) {
        for (auto [e, text] : {std::pair{d.QueryPanel_Obdobi->EditFrom, from}, std::pair{d.QueryPanel_Obdobi->EditTo, to}}) {
            e->clear();
            QTest::keyClicks(e, QString::fromLatin1(text));
        }
    };
    const auto fromWindow = [](TStockConTaxInit& d, const char* name) {
        // A second modal answer nested in the one of Compute: the supply window opens above the
        // levy dialog and has to be closed by its choose button before filling can go on.
        vltest::TModalAnswer<TStockSupplyView> answer([name](TStockSupplyView& w) {
            w.DataModule()->Q_Read->Locate("Nazev", QString::fromLatin1(name));
            w.btnChoose->click();
        });
        d.QueryPanel_Zasoba->Edit->ButtonClick();
    };
    // Avgas: 1000 bought; 300 into OKABC and 50 into OKMG1; flights outside aerial work
    // 40 x 300/400 x 90/60 = 45 and 14 x 60/60 = 14; 5 sold with levy.
    // Natural: 500 bought, 100 into OKABC, 40 x 100/400 x 90/60 = 15 outside.
    const QString avgas = "Avgas/100,0/1000/350/291/59,00/0/5/745/1 000,00/0,06/60,00";       // S 64
    const QString natural = "Natural/0,0/500/100/85/15,00/0/0/400/1 005,50/0,02/21,00";      // S 15: 20.11 + 0.99
    // with the record-only movements: 40 more at the start, 100 more into OKMG1 (its
    // share stays whole), 20 more sold with levy
    const QString avgasAll = "Avgas/140,0/1000/450/391/59,00/0/25/665/1 000,00/0,08/80,00";    // S 84
    struct TCase {
        const char* Name;
        std::function<void(TStockConTaxInit&)> Fill;
        QStringList Rows;
    };
    const QList<TCase> cases = {
        {"the quarter",
         [&](TStockConTaxInit& d) {
             // the three panels whole: captions and editors fit
             EXPECT_EQ(d.objMainPanel->Panels().size(), 3);
             for (TParentPanel* p : d.objMainPanel->Panels()) {
                 EXPECT_GE(p->ActiveCondition->width(), p->ActiveCondition->sizeHint().width()) << p->objectName().toStdString();
                 EXPECT_LE(p->width(), d.objMainPanel->viewport()->width()) << p->objectName().toStdString();
             }
             period(d, "01012004", "31032004");
         },
         {avgas, natural}},
        {"record-only movements too",
         [&](TStockConTaxInit& d) {
             period(d, "01012004", "31032004");
             d.QueryPanel_Evidencni->ActiveCondition->click();
         },
         {avgasAll, natural}},
        {"one supply from the supply window",
         [&](TStockConTaxInit& d) {
             period(d, "01012004", "31032004");
             fromWindow(d, "Natural");
             EXPECT_EQ(d.QueryPanel_Zasoba->GetValueText(), "Natural");
             // Choosing a supply also switches its condition on; without that the name would be
             // shown but the list not limited.
             EXPECT_TRUE(d.QueryPanel_Zasoba->GetActiveCondition());
         },
         {natural}},
        {"one supply typed, record-only movements too",
         [&](TStockConTaxInit& d) {
             period(d, "01012004", "31032004");
             QTest::keyClicks(d.QueryPanel_Zasoba->Edit->Edit(), "Avgas");
             d.QueryPanel_Evidencni->ActiveCondition->click();
         },
         {avgasAll}},
        // the April flight of OKABC adds 30 of Avgas and 10 of Natural outside aerial work
        {"an empty period is the period's year",
         [&](TStockConTaxInit& d) {
             // With both ends empty the whole of 2004 is computed. Avgas: 59 + 30 flown and 5 sold
             // make 94, so 0.09 and 90. Natural: 25 gives 0.03, and 0.03 x 1005.5 = 30.165 is
             // raised to 31.
             d.QueryPanel_Obdobi->EditFrom->clear();
             d.QueryPanel_Obdobi->EditTo->clear();
         },
         {"Avgas/100,0/1000/350/261/89,00/0/5/745/1 000,00/0,09/90,00", "Natural/0,0/500/100/75/25,00/0/0/400/1 005,50/0,03/31,00"}},
    };
    for (const TCase& c : cases) {
        ASSERT_TRUE(Compute(view, [&](TStockConTaxInit& d) {
            // a new dialog: the box clear, the last period shown
            EXPECT_FALSE(d.QueryPanel_Evidencni->ActiveCondition->isChecked()) << c.Name;
            EXPECT_FALSE(d.QueryPanel_Zasoba->GetActiveCondition()) << c.Name;
            c.Fill(d);
        })) << c.Name << ": " << Prompts.Messages.join('|').toStdString();
        EXPECT_EQ(ListRows(view), c.Rows) << c.Name;
    }
    // The settings hold the period of the last case, so the empty one was stored as full dates.
    // The check after the refused supply relies on this end date.
    const TConTaxSettings saved = TConTaxSettings::Load();
    EXPECT_EQ(saved.StartDate, QDate(2004, 1, 1));
    EXPECT_EQ(saved.EndDate, QDate(2004, 12, 31));

    // a supply not in the list: reported, the dialog keeps what was typed, nothing computed
    Prompts.Messages.clear();
    QString kept;
    EXPECT_FALSE(Compute(
        view,
        [&](TStockConTaxInit& d) {
            period(d, "01012004", "31032004");
            QTest::keyClicks(d.QueryPanel_Zasoba->Edit->Edit(), "Benzin");
        },
        [&](TStockConTaxInit& d) {
            kept = d.QueryPanel_Zasoba->GetValueText() + " " + d.QueryPanel_Obdobi->GetFromText();
        }));
    EXPECT_EQ(kept, "Benzin 01.01.2004");
    EXPECT_TRUE(Prompts.Messages.join('|').contains(QString::fromUtf8("nenalezena v číselníku"))) << Prompts.Messages.join('|').toStdString();
    // The refused dialog had 31.3.2004 typed in. The December date still being stored, and the two
    // rows still listed, show that the computation did not start.
    EXPECT_EQ(TConTaxSettings::Load().EndDate, QDate(2004, 12, 31));
    EXPECT_EQ(ListRows(view).size(), 2);
}

// "sestavy pro odvod SPD" of the levy window after its "Výpočet" of the quarter.
TEST_F(ConTaxTest, TheLevyReportPrintsTheComputedQuarter)
{
    Quarter();
    // The capture has to exist before the print action is triggered, so that the report goes to
    // it.
    TReportCapture capture(Tmp.File("print"), StockDefaultTemplates());
    auto list = Opened(std::make_unique<TDM_StockConTax>());
    {
        TStockConTaxView view;
        // The view only points to the list module, which is declared outside this block and
        // therefore outlives it.
        view.SetDataModule(list.get());
        vltest::TModalAnswer<TStockConTaxInit> answer([](TStockConTaxInit& init) {
            init.QueryPanel_Obdobi->EditFrom->SetDate(QDate(2004, 1, 1));
            init.QueryPanel_Obdobi->EditTo->SetDate(QDate(2004, 3, 31));
            init.Button1->click();
        });
        view.btnDetailClick();
        ASSERT_TRUE(answer.Shown);
        // Cleared after the computation and before printing, so the emptiness check below speaks
        // of the printing alone.
        Prompts.Messages.clear(); // the flight without consumption is reported
        view.pmnuPrintItem->trigger();
    }
    EXPECT_TRUE(Prompts.Messages.isEmpty()) << Prompts.Messages.join('|').toStdString();
    EXPECT_EQ(capture.ReportName, "SPDOdvod");
    // The expected page is looked up from the path of this source file, so moving the test means
    // moving its page file along.
    ExpectReportPages(capture, ExpectedPageFile(__FILE__, "SPDOdvod"));
}
