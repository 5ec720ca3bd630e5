// The motor book: multi-pilot flights, IFR time, the tow of a glider and its payers, and
// the flights that carry a drop.
#include "flights/books/MoKn_DM.h"
#include "flights/books/NabLtd_DM.h"
#include "framework/u_TFilterQuery.h"
#include "framework/u_TPayments.h"
#include "platform/engine/Engine.h"
#include "platform/registry/Registry.h"
#include "maintenance/demo/DemoClub.h"
#include "tests/fixtures/YearFixture.h"
#include "tests/flights/books/BookFixture.h"
#include <gtest/gtest.h>

namespace {
// Each test takes its module from Book(), fills a row with Flight() and posts it through the
// module. Payers() and the direct queries then read the stored rows, so a result is judged by what
// reached the tables and not by the module's own fields.
class MotorBookTest : public BookFixture {
protected:
    MotorBookTest() { WithTemp = false; }
    std::unique_ptr<TDM_Mokn> Book() { return Opened(std::make_unique<TDM_Mokn>()); }
    static TField& F(TDM_Mokn& m, const char* name) { return m.T_Master->FieldByName(QString::fromUtf8(name)); }
    // A priced flight of the member on the tow plane OKMUA at rate type N (4400 per hour).
    static void Flight(TDM_Mokn& m, const char* member, int minutes = 60)
    {
        // Leaves the row in insert state, neither posted nor given a payer. A test that needs it
        // stored goes on with EnsureDefaultPayment and PostRecord, one that does not ends with
        // CancelRecord.
        m.InsertRecord();
        F(m, "Imatrikulace").SetAsString("OKMUA");
        // SetText takes the number as a user types it: "4" ends up stored as "004".
        F(m, "Clen1").SetText(QString::fromLatin1(member));
        F(m, "Sazba").SetAsString("N");
        F(m, "CasLetu").SetAsInteger(minutes);
        // The rate has to be loaded before the price can be computed from it. A failed ASSERT
        // leaves just this helper; the calling test runs on.
        ASSERT_TRUE(m.LoadAircraftRate());
        m.ComputePrice();
    }
    QMap<QString, std::pair<double, Currency>> Payers(const QString& number)
    {
        // Keyed by account, so the map comes out sorted and two rows of one account would fold
        // into one. Cena is stored as a raw integer in ten-thousandths: 44000000 is 4400.
        QMap<QString, std::pair<double, Currency>> out;
        engine::Cursor c = Db().Query("SELECT Indx, Podil, Cena FROM MoUhr WHERE Doklad = :D", {{"D", number}});
        while (c.Next()) out[c.Text(0)] = {c.Double(1), Currency::FromRaw(c.Int(2))};
        return out;
    }
};
} // namespace

TEST_F(MotorBookTest, TheModuleIsTheMotorBook)
{
    auto m = Book();
    EXPECT_FALSE(m->IsGliderBook());
    EXPECT_EQ(m->GetCaption(), "Motorová kniha");
    EXPECT_EQ(m->DocumentPrefix, "MO");
    EXPECT_EQ(m->LinkedAgenda, 4);
    EXPECT_EQ(m->DropAgenda, 8);
    EXPECT_EQ(F(*m, "IFRDoba").EditMask, "!99:99;1;_");
    // the aircraft chooser offers the motor book's aircraft only
    EXPECT_TRUE(m->AircraftChooser()->IsAircraftValid("OKMUA"));
    EXPECT_FALSE(m->AircraftChooser()->IsAircraftValid("OK801"));
    m->InsertRecord();
    EXPECT_TRUE(F(*m, "CisDokl").AsString().startsWith("MO-"));
    EXPECT_FALSE(F(*m, "Vicepilotni").IsNull());
    // IsNull is tested apart from the value, so that an empty flag cannot pass for a false one.
    EXPECT_FALSE(F(*m, "Vicepilotni").AsBoolean());
    m->CancelRecord();
}

TEST_F(MotorBookTest, PilotFunctionAndMultiPilotFlagAgree)
{
    auto m = Book();
    Flight(*m, "1");
    // function 2 turns the flag on, another function leaves it, a cleared one clears it
    F(*m, "PilotMod").SetAsInteger(2);
    EXPECT_TRUE(F(*m, "Vicepilotni").AsBoolean());
    F(*m, "PilotMod").SetAsInteger(1);
    EXPECT_TRUE(F(*m, "Vicepilotni").AsBoolean());
    F(*m, "PilotMod").Clear();
    EXPECT_FALSE(F(*m, "Vicepilotni").AsBoolean());

    struct Case { int Mode; bool Flag; bool Refused; };
    // Function 2 demands the flag and function 0 refuses it. Function 1 is accepted with the flag
    // set and function 3 with it clear.
    for (const Case c : {Case{0, true, true}, Case{2, false, true}, Case{0, false, false}, Case{2, true, false},
                         Case{1, true, false}, Case{3, false, false}}) {
        F(*m, "PilotMod").SetAsInteger(c.Mode);
        // Written after the function, because setting function 2 turns the flag on by itself. In
        // the other order the case {2, false} would reach Post with the flag set.
        F(*m, "Vicepilotni").SetAsBoolean(c.Flag);
        const QString error = Error([&] { m->T_Master->Post(); });
        EXPECT_EQ(error, c.Refused ? "Pole Vícepilotní nemá korektní hodnotu" : "") << c.Mode << c.Flag;
        // A successful Post ends editing, so the row is reopened for the next case. After a
        // refusal it is still being edited.
        if (!c.Refused) m->T_Master->Edit();
    }
    m->CancelRecord();
}

TEST_F(MotorBookTest, IFRTimeIsFilledFromTheFlightAndChecked)
{
    auto m = Book();
    Flight(*m, "1", 80);
    F(*m, "IFR").SetAsBoolean(true);
    F(*m, "CasLetu").SetAsInteger(90);
    // 90 and not 80 shows that ticking IFR did not fill the duration: a filled one is kept, as the
    // next step proves, so 80 would have stayed.
    EXPECT_EQ(F(*m, "IFRDoba").AsInteger(), 90);
    F(*m, "CasLetu").SetAsInteger(60); // a filled duration stays
    EXPECT_EQ(F(*m, "IFRDoba").AsInteger(), 90);
    // 90 minutes under IFR against a flight of 60.
    EXPECT_EQ(Error([&] { m->CheckIFRDuration(); }), "Doba letu IFR nesmí být delší doba celého letu");
    // Typed as h:mm, kept as whole minutes.
    F(*m, "IFRDoba").SetText("0:45");
    EXPECT_EQ(F(*m, "IFRDoba").AsInteger(), 45);
    EXPECT_EQ(F(*m, "IFRDoba").DisplayText(), "0:45");
    EXPECT_EQ(Error([&] { m->CheckIFRDuration(); }), "");
    m->EnsureDefaultPayment();
    m->PostRecord();

    // the list shows the IFR time as h:mm and as minutes for sums
    m->Q_Read->ReopenWithSQL(true);
    ASSERT_TRUE(m->Q_Read->Locate("Cislo_dokladu", F(*m, "CisDokl").AsString()));
    EXPECT_EQ(m->Q_Read->FieldByName("IFR_doba").DisplayText(), "0:45");
    EXPECT_EQ(m->Q_Read->FieldByName("IFR_dobaM").AsInteger(), 45);
    // Starts false, so a true can come only from the handler.
    bool asText = false;
    m->DM_ExportOnCreateExportField(m->Q_Read->FieldByName("IFR_doba"), asText);
    EXPECT_TRUE(asText);
}

TEST_F(MotorBookTest, TheTowIsPaidByTheGliderPilotAndTheTowSide)
{
    // Koef 100: the tow side pays all and the glider pilot gets no empty row
    // member 003 pays the flights of the tow pilot 002
    Db().Exec("UPDATE KontaOzn SET LetyPlati = '003' WHERE Indx = '002'");
    struct Case { int Koef; QMap<QString, double> Shares; };
    // Koef is the tow side's share in percent. With 30, account 003 pays 30 % of 4400, which is
    // 1320, and the glider pilot 010 pays the other 3080.
    for (const Case& c : {Case{30, {{"010", 70.0}, {"003", 30.0}}}, Case{0, {{"010", 100.0}}},
                          Case{100, {{"003", 100.0}}}}) {
        // Changed before the module is opened, so LoadAircraftRate meets the new Koef.
        Db().Exec(QStringLiteral("UPDATE Sazby SET Koef = %1 WHERE Letadlo = 'OKMUA'").arg(c.Koef));
        auto m = Book();
        // These two make the coming flight a tow. They are set before the row is filled.
        m->TowGliderMember = "010";
        m->TowGliderRate = "N";
        Flight(*m, "2");
        const Currency price = F(*m, "Cena").AsCurrency();
        EXPECT_EQ(price, Currency::FromInt(4400));
        m->EnsureDefaultPayment();
        m->PostRecord();
        const auto rows = Payers(F(*m, "CisDokl").AsString());
        // Both key lists are sorted, so this compares the sets of payers and also catches a
        // superfluous row. It has to stop the test, since rows[account] below would add a missing
        // account as an empty entry.
        ASSERT_EQ(rows.keys(), c.Shares.keys()) << c.Koef;
        Currency sum;
        for (const auto& [account, share] : c.Shares.asKeyValueRange()) {
            EXPECT_NEAR(rows[account].first, share, 0.001) << c.Koef << account.toStdString();
            sum += rows[account].second;
        }
        // Exact equality: splitting the price may not lose or add a fraction.
        EXPECT_EQ(sum, price);
        if (c.Koef < 100) {
            // Skipped at Koef 100, where 010 has no row to look up.
            EXPECT_EQ(rows["010"].second, Currency::FromInt(4400 * (100 - c.Koef) / 100));
        }
    }
}

TEST_F(MotorBookTest, TheTowPilotIsNotTheGliderPilot)
{
    auto m = Book();
    // The same member that Flight enters as "2", which is stored as "002".
    m->TowGliderMember = "002";
    m->TowGliderRate = "N";
    Flight(*m, "2");
    // every post of the row refuses it, the first payer row's too
    EXPECT_EQ(Error([&] { m->EnsureDefaultPayment(); }), "Pilot je shodný s pilotem vleku");
    EXPECT_EQ(Error([&] { m->PostRecord(); }), "Pilot je shodný s pilotem vleku");
    // The refused row stays open, so the pilot can be corrected below and the same row posted.
    EXPECT_TRUE(m->T_Master->State() == dsEdit || m->T_Master->State() == dsInsert);
    EXPECT_FALSE(Db().Query("SELECT CisDokl FROM MoKn").Next());
    F(*m, "Clen1").SetText("4");
    m->EnsureDefaultPayment();
    m->PostRecord();
    engine::Cursor c = Db().Query("SELECT Clen1 FROM MoKn");
    ASSERT_TRUE(c.Next());
    EXPECT_EQ(c.Text(0), "004");
}

TEST_F(MotorBookTest, ATowKeepsTheGliderRateAndTakesOnlyTheInvoicingFlags)
{
    Db().Exec("UPDATE Lide SET Let_Saz = 'S', Zal_Plat = 'T' WHERE Indx = '002'");
    auto m = Book();
    m->TowGliderMember = "010";
    m->TowGliderRate = "N";
    Flight(*m, "2");
    m->ApplyPilotRate();
    // Member 002 has rate S of their own, yet the tow keeps N. Only the flag that follows from
    // Zal_Plat is taken over.
    EXPECT_EQ(F(*m, "Sazba").AsString(), "N");
    EXPECT_TRUE(F(*m, "VDanDokl").AsBoolean());
    EXPECT_FALSE(F(*m, "Fakturace").AsBoolean());
    EXPECT_TRUE(Prompts.Messages.isEmpty());
    m->CancelRecord();

    // not a tow: the pilot's own rate
    auto plain = Book();
    Flight(*plain, "2");
    plain->ApplyPilotRate();
    EXPECT_EQ(F(*plain, "Sazba").AsString(), "S");
    plain->CancelRecord();
}

TEST_F(MotorBookTest, AFlightCarryingADropKeepsItsPayersAndRate)
{
    engine::TableDef drops;
    drops.Name = "Vysadek";
    drops.Fields = {engine::FieldDef{"CisDoklMoKn", engine::FieldType::String, 10},
                    engine::FieldDef{"CisDoklPaKn", engine::FieldType::String, 10}};
    Db().CreateTable(drops);
    Db().Exec("UPDATE Lide SET Let_Saz = 'S' WHERE Indx = '002'");
    auto m = Book();
    Flight(*m, "1");
    m->EnsureDefaultPayment();
    m->PostRecord();
    const QString number = F(*m, "CisDokl").AsString();
    // The flight has no row in Vysadek yet, hence no drop document.
    EXPECT_TRUE(m->GetDropDocument().isEmpty());
    Db().InsertRow("Vysadek", {"CisDoklMoKn", "CisDoklPaKn"}, {number, "PA-250001"});

    m->EditRecord();
    EXPECT_EQ(m->GetDropDocument(), "PA-250001");
    // Member 002 has rate S, and without a drop ApplyPilotRate would switch to it, as the previous
    // test shows. Here the rate must stay N and the payer 001.
    F(*m, "Clen1").SetText("2");
    m->ApplyPilotRate();
    m->UpdateDefaultPayment();
    EXPECT_EQ(F(*m, "Sazba").AsString(), "N");
    EXPECT_EQ(Payers(number).keys(), QStringList({"001"}));
    m->CancelRecord();
}
