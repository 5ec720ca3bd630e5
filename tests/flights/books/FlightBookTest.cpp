// The flight record of the glider and motor books: defaults, times, crew, aircraft, payer
// rows, rental, the checks after the master is posted, deletion and the price.
#include "tests/support/TestSupport.h"
#include "core/Settings.h"
#include "flights/books/FlightPrice.h"
#include "flights/books/Kniha_DM.h"
#include "flights/books/u_FlightBasic.h"
#include "framework/search/SearchConditions.h"
#include "framework/u_TFilterQuery.h"
#include "framework/u_TPayments.h"
#include "platform/engine/Engine.h"
#include "platform/registry/Registry.h"
#include "maintenance/demo/DemoClub.h"
#include "tests/fixtures/YearFixture.h"
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>

namespace {
// Parses an expected amount from text, so that a value such as 17.36 is not first turned into a
// double. Text that does not parse is reported with the text itself, but the test goes on: gtest's
// fatal ASSERT macros need a function that returns void.
Currency Money(const char* text)
{
    Currency c;
    EXPECT_TRUE(Currency::TryParse(QString::fromLatin1(text), c)) << text;
    return c;
}

// Gives each test a small club with empty flight books, a registry location of its own and a
// rounding mode it can switch. The helpers work on T_Master, the record being edited, while the
// tests reach stored flights through Q_Read, the list query, whose columns have other names, such
// as Cas_letu for CasLetu.
class FlightBookTest : public YearFixture {
protected:
    // The rounding mode that the hook set in SetUp hands to the book modules. It is read at each
    // call, so a test can change it while a book is open; the price functions tested on their own
    // take the mode as an argument instead.
    int Mode = 0;

    void SetUp() override
    {
        // The base fixture goes first, because the steps below already use Tmp and Db().
        YearFixture::SetUp();
        registry::SetLocation(Tmp.File("reg"));
        SetFlightRoundingModeHook([this] { return Mode; });
        TClubSize size;
        size.Persons = 6;
        size.Organisations = 2;
        size.Others = 2;
        size.Period = 2;
        FillClub(Db(), size);
        CreateFlightBookTables(Db());
    }
    void TearDown() override
    {
        // The hook holds a pointer to this fixture, so it has to be removed before the object goes
        // away; otherwise a later test in the same process could call into a destroyed fixture.
        SetFlightRoundingModeHook({});
        registry::SetLocation(QString());
        YearFixture::TearDown();
    }
    // The flag chooses the book: true gives the glider book (PlKn, PlUhr, numbers starting with
    // PO-), false the motor book (MoKn, MoUhr, MO-). A test can pass a derived module as T,
    // provided it has the same constructor arguments.
    template <class T = TDM_Kniha> std::unique_ptr<T> Book(bool glider) { return Opened(std::make_unique<T>(nullptr, glider)); }
    static TField& F(TDM_Kniha& m, const char* name) { return m.T_Master->FieldByName(QString::fromUtf8(name)); }
    // A new flight of member 001 on the aircraft, with its rate type; no times yet.
    static void NewFlight(TDM_Kniha& m, const QString& registration, const char* rate = "C")
    {
        // Leaves the master in insert state with neither price nor payers. The caller has to add
        // the flight time and, unless another organisation performed the flight, payers for the
        // whole price before PostRecord accepts it.
        m.InsertRecord();
        F(m, "Imatrikulace").SetAsString(registration);
        // SetText takes the way of typed input, which completes the number: "1" becomes "001".
        F(m, "Clen1").SetText("1");
        F(m, "Sazba").SetAsString(QString::fromLatin1(rate));
    }
    static void Times(TDM_Kniha& m, int start, int landing, int duration)
    {
        // Times are minutes after midnight and the duration is in minutes: 600, 690, 90 is 10:00
        // to 11:30. Each assignment is checked against the times already in the record, so calling
        // this on a record that holds other times can be refused halfway.
        F(m, "CasStartu").SetAsInteger(start);
        F(m, "CasPrist").SetAsInteger(landing);
        F(m, "CasLetu").SetAsInteger(duration);
    }
    // Account -> (share, amount) of the flight's payer rows as stored.
    QMap<QString, std::pair<double, Currency>> Payers(const QString& table, const QString& number)
    {
        QMap<QString, std::pair<double, Currency>> out;
        // Reads the table itself, so it also shows payer rows written before the master is finally
        // posted. A NULL amount comes back as raw -1, which keeps "no amount yet" apart from a
        // stored zero.
        engine::Cursor c = Db().Query(QStringLiteral("SELECT Indx, Podil, Cena FROM %1 WHERE Doklad = :D").arg(table),
                                      {{"D", number}});
        while (c.Next()) out[c.Text(0)] = {c.Double(1), c.IsNull(2) ? Currency::FromRaw(-1) : Currency::FromRaw(c.Int(2))};
        return out;
    }
};
} // namespace

TEST_F(FlightBookTest, TablesOfBothBooksHaveTheirLayoutsAndRules)
{
    EXPECT_EQ(Db().GetTableDef("PlKn").Fields.size(), 67);
    EXPECT_EQ(Db().GetTableDef("MoKn").Fields.size(), 66);
    // The index counts from zero, so this fixes the 61st field. A field inserted before it fails
    // the check even if the total were corrected.
    EXPECT_EQ(Db().GetTableDef("MoKn").Fields[60].Name, "Vicepilotni");
    EXPECT_EQ(Db().GetTableDef("PlUhr").PrimaryKey, QStringList({"Doklad", "Indx"}));
    // a payer row needs its flight, a flight its aircraft
    EXPECT_ANY_THROW(Db().InsertRow("MoUhr", {"Doklad", "Indx", "Podil", "Cena"}, {"MO-049999", "001", 100.0, qlonglong(10000)}));
    EXPECT_ANY_THROW(Db().InsertRow("PlKn", {"CisDokl", "Imatrikulace", "Clen1Ozn", "PilotMod"}, {"PO-040001", "OKXXX", "X", 0}));
}

TEST_F(FlightBookTest, ANewFlightTakesTheDefaultsAndACopyIsTheReturnFlight)
{
    {
        TMainSettings settings;
        // Two different places are stored so that the checks below tell which setting fills which
        // field: ArrivalPlace goes to MistVzletu and DepartPlace to MistPrist. The block closes
        // the key and the settings before the book is opened.
        auto key = settings.OpenSettingsKey(QStringLiteral("Options\\Flights"), true);
        key->WriteString("ArrivalPlace", "LKZT");
        key->WriteString("DepartPlace", "LKHV");
    }
    auto m = Book(true);
    NewFlight(*m, "OK806"); // a leased glider
    EXPECT_EQ(F(*m, "Datum").AsDate(), m->GetWorkingDate());
    EXPECT_EQ(F(*m, "PilotMod").AsInteger(), 0);
    EXPECT_EQ(F(*m, "MistVzletu").AsString(), "LKZT");
    EXPECT_EQ(F(*m, "MistPrist").AsString(), "LKHV");
    EXPECT_EQ(F(*m, "Souhrn").AsString(), "F");
    EXPECT_EQ(F(*m, "PronDPHSport").AsString(), "F");
    EXPECT_EQ(F(*m, "ZpusVzlet").AsString(), "A");
    EXPECT_EQ(F(*m, "PocStartu").AsInteger(), 1);
    const QString number = F(*m, "CisDokl").AsString();
    EXPECT_TRUE(number.startsWith("PO-")) << number.toStdString();
    EXPECT_EQ(F(*m, "ExtCisDokl").AsString(), number);
    EXPECT_EQ(F(*m, "Clen1").AsString(), "001");
    EXPECT_EQ(F(*m, "Clen1Ozn").AsString(), ClubPersonName(0));

    ASSERT_TRUE(m->ApplyDefaultRental());
    EXPECT_EQ(F(*m, "Pronajim").AsString(), "Soukromý majitel");
    EXPECT_EQ(F(*m, "PronSaz").AsString(), "Základní"); // the main rate first
    Times(*m, 600, 690, 90);
    F(*m, "PocStartu").SetAsInteger(2);
    m->ComputeRentalPrice();
    // The expected value is worked out from the lease rates held in the record, so it does not
    // depend on the demo club's amounts. It is 1.5 times the hourly rate plus two starts.
    EXPECT_EQ(F(*m, "PronCena").AsCurrency(), RentalPrice(90, 2, F(*m, "PronHod").AsCurrency(), F(*m, "PronStart").AsCurrency()));
    ASSERT_TRUE(m->LoadAircraftRate());
    m->ComputePrice();
    // Without this row PostRecord would refuse the flight, because the payers must cover the whole
    // price.
    m->EnsureDefaultPayment();
    m->PostRecord();

    auto motor = Book(false);
    motor->InsertRecord();
    EXPECT_TRUE(F(*motor, "CisDokl").AsString().startsWith("MO-"));
    EXPECT_FALSE(F(*motor, "Vicepilotni").AsBoolean());
    motor->CancelRecord();

    // CopyRecord works from the selected row of the list, so the list is reopened to include the
    // flight just posted and is then placed on it.
    m->Q_Read->ReopenWithSQL(true);
    ASSERT_TRUE(m->Q_Read->Locate("Cislo_dokladu", number));
    m->CopyRecord();
    EXPECT_NE(F(*m, "CisDokl").AsString(), number);
    EXPECT_EQ(F(*m, "Clen1").AsString(), "001");
    EXPECT_EQ(F(*m, "Imatrikulace").AsString(), "OK806");
    EXPECT_EQ(F(*m, "Sazba").AsString(), "C");
    EXPECT_EQ(F(*m, "SazLetH").AsCurrency(), Currency::FromInt(300));
    // The two places change sides: the first flight went from LKZT to LKHV, the copy goes back.
    EXPECT_EQ(F(*m, "MistVzletu").AsString(), "LKHV");
    EXPECT_EQ(F(*m, "MistPrist").AsString(), "LKZT");
    for (const char* f : {"CasStartu", "CasPrist", "CasLetu", "PocStartu", "Cena", "PronCena"})
        EXPECT_TRUE(F(*m, f).IsNull()) << f;
    EXPECT_TRUE(F(*m, "Pronajem").AsBoolean());
    EXPECT_FALSE(F(*m, "PronHod").IsNull()); // taken again from the lease rate
    // The payer row of the copy is in the table before the copy is posted. It takes the full
    // share, but its amount stays NULL because the copy has no price yet.
    const auto rows = Payers("PlUhr", F(*m, "CisDokl").AsString());
    ASSERT_EQ(rows.size(), 1);
    EXPECT_DOUBLE_EQ(rows["001"].first, 100.0);
    EXPECT_EQ(rows["001"].second, Currency::FromRaw(-1)); // no amount
    m->CancelRecord();
}

TEST_F(FlightBookTest, TimesAreCheckedAsTheyAreEntered)
{
    auto m = Book(false);
    struct TCase {
        int Start, Landing, Duration; // -1: not set; the last set field is checked
        const char* Last;
        const char* Message;
    };
    // The limits in the messages come from the other two values. From 600 to 645 there are 45
    // minutes, so a duration of 50 is refused with 0:45. Landing at 645 after 45 minutes allows a
    // start no later than 600, or 10:00. Starting at 600 for 45 minutes allows a landing no
    // earlier than 645, or 10:45. A duration may reach 1440 minutes, but not 1441.
    const TCase cases[] = {
        {600, 645, 50, "CasLetu", "Čas letu musí být menší nebo roven 0:45"},
        {600, 645, 40, "CasLetu", ""},
        {600, 600, -1, "CasPrist", ""}, // equal times pass
        {1410, 20, -1, "CasPrist", "Čas startu musí být menší než čas přistání"}, // across midnight
        {610, 645, 45, "CasStartu", "Čas startu musí být menší nebo roven 10:00"},
        {600, 640, 45, "CasPrist", "Čas přistání musí být větší nebo roven 10:45"},
        {-1, -1, 1441, "CasLetu", "Pole Čas letu nemá korektní hodnotu"},
        {-1, 1500, -1, "CasPrist", "Pole Čas přistání nemá korektní hodnotu"},
        {-1, -1, 1440, "CasLetu", ""},
    };
    for (const TCase& c : cases) {
        m->InsertRecord();
        // The order of assignment is the point of the test: the other values go in first, then the
        // field named in Last, so that the message comes from that field's check against values
        // already present.
        const std::pair<const char*, int> values[] = {{"CasStartu", c.Start}, {"CasPrist", c.Landing}, {"CasLetu", c.Duration}};
        QString message;
        for (const auto& [name, v] : values)
            if (v >= 0 && QLatin1String(name) != QLatin1String(c.Last)) F(*m, name).SetAsInteger(v);
        // Error gives the text of the failure, or an empty string when the assignment passes, so
        // the accepted cases go through the same comparison.
        for (const auto& [name, v] : values)
            if (QLatin1String(name) == QLatin1String(c.Last)) message = Error([&] { F(*m, name).SetAsInteger(v); });
        EXPECT_EQ(message, QString::fromUtf8(c.Message)) << c.Start << " " << c.Landing << " " << c.Duration;
        m->CancelRecord();
    }

    // typed as hours and minutes; the empty mask stores nothing
    m->InsertRecord();
    F(*m, "CasLetu").SetText("1:20");
    EXPECT_EQ(F(*m, "CasLetu").AsInteger(), 80);
    EXPECT_EQ(F(*m, "CasLetu").Text(), "1:20");
    F(*m, "CasLetu").SetText("  :  ");
    EXPECT_TRUE(F(*m, "CasLetu").IsNull());
    // An ordinary flight has room for two digits of hours; the mask widens only for a summary
    // flight.
    EXPECT_EQ(F(*m, "CasLetu").EditMask, "!99:99;1;_");
    m->CancelRecord();
}

TEST_F(FlightBookTest, SummaryFlightsAndPartialDurations)
{
    auto m = Book(false);
    m->InsertRecord();
    Times(*m, 600, 700, 60);
    // Turning a flight into a summary clears its start and landing, as it no longer describes a
    // single flight. It also lifts the 24-hour limit: 30:00, or 1800 minutes, is accepted below.
    F(*m, "Souhrn").SetAsString("T");
    EXPECT_TRUE(F(*m, "CasStartu").IsNull());
    EXPECT_TRUE(F(*m, "CasPrist").IsNull());
    EXPECT_EQ(F(*m, "CasLetu").EditMask, "!99999:99;1;_");
    F(*m, "CasLetu").SetText("30:00");
    EXPECT_EQ(F(*m, "CasLetu").AsInteger(), 1800);
    EXPECT_EQ(Error([&] { F(*m, "Souhrn").SetAsString("F"); }), "Nelze zrušit souhrnný let, jestliže doba letu přesahuje 24 hodin");
    // The refused change must leave the field as it was, so the record remains a summary.
    EXPECT_EQ(F(*m, "Souhrn").AsString(), "T");
    // Exactly 24 hours is still an ordinary duration, so the summary can now be switched off.
    F(*m, "CasLetu").SetAsInteger(1440);
    F(*m, "Souhrn").SetAsString("F");
    EXPECT_EQ(F(*m, "CasLetu").EditMask, "!99:99;1;_");
    m->CancelRecord();

    // flagged partial durations follow the flight time unless already filled
    m->InsertRecord();
    F(*m, "NocniLet").SetAsBoolean(true);
    F(*m, "IFR").SetAsBoolean(true);
    F(*m, "AkrobLet").SetAsBoolean(true);
    // A zero counts as not filled, so the flight time replaces it, while the 30 minutes entered
    // for PristrojeDoba below are kept.
    F(*m, "AkrobDoba").SetAsInteger(0);
    F(*m, "Pristroje").SetAsBoolean(true);
    F(*m, "PristrojeDoba").SetAsInteger(30);
    // Set after the flags, because it is this assignment that copies 80 into the flagged durations
    // that are still empty or zero.
    F(*m, "CasLetu").SetAsInteger(80);
    EXPECT_EQ(F(*m, "NocniDoba").AsInteger(), 80);
    EXPECT_EQ(F(*m, "IFRDoba").AsInteger(), 80);
    EXPECT_EQ(F(*m, "AkrobDoba").AsInteger(), 80);
    EXPECT_EQ(F(*m, "PristrojeDoba").AsInteger(), 30);
    EXPECT_EQ(Error([&] { m->CheckInstrumentDuration(); }), "");
    // One minute more than the flight. The field itself accepts the value; it is refused only when
    // CheckNightDuration is called.
    F(*m, "NocniDoba").SetAsInteger(81);
    EXPECT_EQ(Error([&] { m->CheckNightDuration(); }), "Doba letu nočního letu nesmí být delší doba celého letu");
    m->CancelRecord();
}

TEST_F(FlightBookTest, CrewAndAircraftAreLookedUp)
{
    auto m = Book(true);
    m->InsertRecord();
    F(*m, "Clen2").SetText("7");
    EXPECT_EQ(F(*m, "Clen2").AsString(), "007");
    EXPECT_FALSE(F(*m, "Clen2Ozn").AsString().isEmpty());
    // Emptying the member number must also remove the name looked up for it, or the record would
    // keep a name without a member.
    F(*m, "Clen2").SetText("");
    EXPECT_TRUE(F(*m, "Clen2Ozn").IsNull());
    EXPECT_EQ(Error([&] { F(*m, "Clen1").SetText("99"); }), "Pole 1. člen nemá korektní hodnotu");
    // the glider book offers only gliders
    EXPECT_EQ(Error([&] { F(*m, "Imatrikulace").SetAsString("OKMUA"); }), "Imatrikulace OKMUA není přípustná");
    F(*m, "Imatrikulace").SetAsString("OK801");
    EXPECT_EQ(F(*m, "VztahKLetadlu").AsInteger(), 2);
    EXPECT_EQ(F(*m, "AktVlastniDokument").AsString(), "T");
    F(*m, "AktVlastniDokument").SetAsString("F");
    // A new relation to the aircraft resets the documentation answer, so the "F" entered just
    // above is lost.
    F(*m, "VztahKLetadlu").SetAsInteger(0);
    EXPECT_EQ(F(*m, "AktVlastniDokument").AsString(), "T");
    m->CancelRecord();
}

TEST_F(FlightBookTest, PostingChecksTheTimeTheDocumentationAndThePayers)
{
    auto m = Book(true);
    NewFlight(*m, "OK801");
    m->LoadAircraftRate();
    F(*m, "Cena").SetAsCurrency(Currency::FromInt(500));
    // PostRecord reports one problem at a time. The flight time, the documentation and the payers
    // are each put right in turn to reach the next check, and after each failure the record can
    // still be edited.
    EXPECT_EQ(Error([&] { m->PostRecord(); }), "Pole Čas letu musí mít hodnotu");
    EXPECT_EQ(m->T_Master->State(), dsEdit); // back in edit, inside the transaction
    EXPECT_TRUE(m->InTransaction());
    F(*m, "CasLetu").SetAsInteger(60);
    F(*m, "AktVlastniDokument").SetAsString("F");
    EXPECT_EQ(Error([&] { m->PostRecord(); }), "Pole Aktualizace vlastní dokumentace nemá korektní hodnotu");
    // An empty answer and a wrong one are refused with different messages.
    F(*m, "AktVlastniDokument").Clear();
    EXPECT_EQ(Error([&] { m->PostRecord(); }), "Pole Aktualizace vlastní dokumentace musí mít hodnotu");
    F(*m, "AktVlastniDokument").SetAsString("T");
    // EnsureDefaultPayment has not been called, so nobody carries the 500 yet.
    EXPECT_EQ(Error([&] { m->PostRecord(); }), "V tabulce Plátci není rozpočítána celá částka");
    // performed in another organisation: no payers needed
    F(*m, "ProvedenoVOrg").SetText("7");
    m->PostRecord();
    EXPECT_FALSE(m->InTransaction());
    const QString number = F(*m, "CisDokl").AsString();
    // The flight time is edited as CasLetu but is stored in the table as SpCasLetu.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PlKn WHERE CisDokl = :D AND SpCasLetu = 60", {{"D", number}}), 1);
    EXPECT_TRUE(Payers("PlUhr", number).isEmpty());

    // a relation without own documentation may post "F"
    NewFlight(*m, "OK801");
    // The relation is set before the answer, since setting a relation can put AktVlastniDokument
    // back to "T".
    F(*m, "VztahKLetadlu").SetAsInteger(3);
    F(*m, "AktVlastniDokument").SetAsString("F");
    F(*m, "CasLetu").SetAsInteger(30);
    F(*m, "Cena").SetAsCurrency(Currency::FromInt(150));
    m->EnsureDefaultPayment();
    m->PostRecord();
    const QString second = F(*m, "CisDokl").AsString();
    EXPECT_EQ(Payers("PlUhr", second).value("001").second, Currency::FromInt(150));

    // an edit starts from the stored member's payer and reads the lease of its aircraft
    Db().Exec("UPDATE KontaOzn SET LetyPlati = '010' WHERE Indx = '001'");
    m->Q_Read->ReopenWithSQL(true);
    ASSERT_TRUE(m->Q_Read->Locate("Cislo_dokladu", second));
    // the glider list names the relation as the motor list does, not by its code
    EXPECT_EQ(m->Q_Read->FieldByName("VztahKLetadlu").DisplayText(), "Bez vztahu");
    m->EditCurrent();
    // The payer of member 001 was changed after this flight was posted with 001 as payer, so
    // getting 010 shows that the edit looks the payer up again and does not take it from the
    // stored row.
    EXPECT_EQ(m->DefaultPayer(), "010");
    EXPECT_TRUE(m->Q_Pronajim->Active());
    EXPECT_TRUE(m->Q_Pronajim->IsEmpty()); // a glider of the club
    F(*m, "CasLetu").SetAsInteger(40);
    m->PostRecord();
    // Count is used here to read a single value, the edited flight time, and not a number of rows.
    EXPECT_EQ(Count("SELECT SpCasLetu FROM PlKn WHERE CisDokl = :D", {{"D", second}}), 40);
}

TEST_F(FlightBookTest, PayerRowsCarryTheWholePriceAndFollowMemberOne)
{
    Db().Exec("UPDATE KontaOzn SET LetyPlati = '009' WHERE Indx = '001'");
    auto m = Book(false);
    NewFlight(*m, "OKMUA");
    Times(*m, 600, 660, 60);
    m->LoadAircraftRate();
    m->ComputePrice();
    EXPECT_EQ(F(*m, "Cena").AsCurrency(), Currency::FromInt(3600));
    // The default row goes to the account named in LetyPlati, here 009, and not to the flying
    // member.
    m->EnsureDefaultPayment();
    EXPECT_EQ(m->DefaultPayer(), "009");
    const QString number = F(*m, "CisDokl").AsString();
    // a row by hand: the default row gives way
    m->T_Payments->Append();
    m->T_Payments->FieldByName("Indx").SetText("4");
    m->T_Payments->FieldByName("Podil").SetAsFloat(25);
    m->T_Payments->Post();
    auto rows = Payers("MoUhr", number);
    // The hand row takes 25 % of 3600, which is 900, and the default row is cut from 100 % to the
    // remaining 75 %, 2700. Both rows can be read from the table before the flight is posted.
    EXPECT_EQ(rows["009"].second, Currency::FromInt(2700));
    EXPECT_EQ(rows["004"].second, Currency::FromInt(900));

    // member 1 changes: the default row moves to the new member's payer, the hand row stays
    F(*m, "Clen1").SetText("2");
    // The default row is recognised as the one of the previous payer, 009. It moves to 002 with
    // its share of 75 %, because the 25 % of account 004 are not touched.
    m->UpdateDefaultPayment();
    rows = Payers("MoUhr", number);
    EXPECT_EQ(rows.keys(), QStringList({"002", "004"}));
    EXPECT_DOUBLE_EQ(rows["002"].first, 75.0);
    EXPECT_EQ(rows["002"].second, Currency::FromInt(2700));

    // a new price is split again from the shares, to the last ten-thousandth
    F(*m, "Cena").SetAsCurrency(Money("999.99"));
    // Assigning Cena is enough to rewrite the stored amounts. The shares give 749.9925 and
    // 249.9975, which add up to 999.99 exactly.
    rows = Payers("MoUhr", number);
    EXPECT_EQ(rows["002"].second + rows["004"].second, Money("999.99"));
    m->PostRecord();

    // three equal shares of an odd amount
    NewFlight(*m, "OKMUA");
    F(*m, "CasLetu").SetAsInteger(10);
    F(*m, "Cena").SetAsCurrency(Currency::FromInt(1000));
    // Stores the flight itself, because the table refuses a payer row whose flight does not exist
    // yet.
    m->PostInsertedMaster();
    for (const char* a : {"3", "5", "6"}) {
        m->T_Payments->Append();
        m->T_Payments->FieldByName("Indx").SetText(a);
        m->T_Payments->FieldByName("Podil").SetAsFloat(100.0 / 3);
        m->T_Payments->Post();
    }
    m->PostRecord();
    rows = Payers("MoUhr", F(*m, "CisDokl").AsString());
    Currency sum;
    for (const auto& r : rows) sum += r.second;
    // A third of 1000 is 333.3333 to four decimals, and three of those make 999.9999. The missing
    // ten-thousandth must therefore be added to one of the rows.
    EXPECT_EQ(sum, Currency::FromInt(1000));
}

TEST_F(FlightBookTest, PayerRowsFromAQueryAreEnteredAsAmounts)
{
    auto m = Book(false);
    NewFlight(*m, "OKMUA");
    F(*m, "CasLetu").SetAsInteger(20);
    F(*m, "Cena").SetAsCurrency(Currency::FromInt(300));
    TQuery q(nullptr, "Q_Shares");
    q.SetEngine(&Eng);
    q.SetDatabaseName("data");
    // The query supplies accounts and amounts, and the shares are worked out from the price of
    // 300: 100.5 is 33.5 % and 199.5 is 66.5 %.
    q.SetSQL("SELECT '002' AS Indx, 100.5 AS Cena UNION ALL SELECT '003', 199.5 ORDER BY 1");
    // Takes the query closed, opens it itself and closes it again. It also sees to it that the
    // flight is stored first, so no call of PostInsertedMaster is needed here.
    m->InsertPaymentsFromQuery(q);
    EXPECT_FALSE(q.Active());
    auto rows = Payers("MoUhr", F(*m, "CisDokl").AsString());
    EXPECT_EQ(rows["002"].second, Money("100.5"));
    EXPECT_DOUBLE_EQ(rows["002"].first, 33.5);
    EXPECT_DOUBLE_EQ(rows["003"].first, 66.5);
    m->PostRecord();

    // a row that cannot be stored (an account that does not exist) names itself
    NewFlight(*m, "OKMUA");
    F(*m, "CasLetu").SetAsInteger(20);
    F(*m, "Cena").SetAsCurrency(Currency::FromInt(300));
    q.SetSQL("SELECT '999' AS Indx, 300 AS Cena");
    EXPECT_EQ(Error([&] { m->InsertPaymentsFromQuery(q); }), "Nepodařilo se uložit platbu v hodnotě 300,00 z konta 999");
    // After the failure nothing may be left half done: the query is closed, and the payments are
    // back in browse state without the refused row, so the flight can still be cancelled.
    EXPECT_FALSE(q.Active());
    EXPECT_EQ(m->T_Payments->State(), dsBrowse);
    EXPECT_TRUE(m->T_Payments->IsEmpty());
    m->CancelRecord();
}

TEST_F(FlightBookTest, PilotRateAndInvoicingFlagsOfMemberOne)
{
    // Changed before member 1 is entered, so that the flight sees the pilot's own rate type and
    // the payment flag.
    Db().Exec("UPDATE Lide SET Let_Saz = 'S', Zal_Plat = 'T' WHERE Indx = '001'");
    auto m = Book(false);
    m->InsertRecord();
    F(*m, "Clen1").SetText("1");
    m->ApplyPilotRate();
    EXPECT_EQ(F(*m, "Sazba").AsString(), "S");
    EXPECT_TRUE(F(*m, "VDanDokl").AsBoolean());
    EXPECT_FALSE(F(*m, "Fakturace").AsBoolean());
    for (bool answer : {false, true}) {
        // Set anew in each pass, so that the rate differs from the pilot's S and the question is
        // asked again. Answering no keeps N, answering yes replaces it with S.
        F(*m, "Sazba").SetAsString("N");
        Prompts.Answer = answer;
        m->ApplyPilotRate();
        EXPECT_EQ(F(*m, "Sazba").AsString(), answer ? "S" : "N");
        EXPECT_EQ(Prompts.Messages.last(), "Pilot létá za jinou sazbu. Nahradit sazbu?");
    }
    m->CancelRecord();
}

namespace {
// A book with a linked flight in the other book.
class TLinkedBook : public TDM_Kniha {
public:
    using TDM_Kniha::TDM_Kniha;
    // Returned for whichever flight is asked about, so both deletions in the test below have a
    // linked document although the motor book is empty.
    QString Linked = QStringLiteral("MO-040007");
    QStringList Deleted;
    QString GetLinkedDocument() override { return Linked; }
    // Only notes the number, so the test can see for which flights the linked deletion was
    // requested.
    void DeleteLinkedDocument(const QString& number) override { Deleted << number; }
};
} // namespace

TEST_F(FlightBookTest, DeletingAFlightAsksAboutTheLinkedFlight)
{
    auto m = Book<TLinkedBook>(true);
    QStringList numbers;
    for (int i = 0; i < 2; ++i) {
        NewFlight(*m, "OK802");
        F(*m, "CasLetu").SetAsInteger(30);
        F(*m, "Cena").SetAsCurrency(Currency::FromInt(150));
        m->EnsureDefaultPayment();
        m->PostRecord();
        numbers << F(*m, "CisDokl").AsString();
    }
    QList<std::pair<int, QString>> asked;
    // The first flight is deleted with the answer no, the second with yes. Both flights must go
    // either way; the answer decides only about the linked document.
    bool answer = false;
    m->OnDeleteLinked = [&](int agenda, const QString& document, bool& confirm) {
        asked.append({agenda, document});
        confirm = answer;
    };
    for (const QString& n : numbers) {
        // DeleteSelected removes the row the list stands on, so the list is read again after the
        // previous deletion before the next flight is located.
        m->Q_Read->ReopenWithSQL(true);
        ASSERT_TRUE(m->Q_Read->Locate("Cislo_dokladu", n));
        m->DeleteSelected();
        answer = true;
    }
    EXPECT_EQ(asked, (QList<std::pair<int, QString>>{{5, "MO-040007"}, {5, "MO-040007"}}));
    EXPECT_EQ(m->Deleted, QStringList({"MO-040007"})); // only where confirmed
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PlKn"), 0);
    // The payer rows have to go together with their flights.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PlUhr"), 0);
}

TEST_F(FlightBookTest, TheListShowsAndExportsTimesAsHoursAndMinutes)
{
    auto m = Book(false);
    NewFlight(*m, "OKMUA");
    F(*m, "PilotMod").SetAsInteger(pfWithInstructor);
    Times(*m, 600, 680, 80);
    F(*m, "Cena").SetAsCurrency(Currency::FromInt(100));
    m->EnsureDefaultPayment();
    m->PostRecord();
    m->Q_Read->ReopenWithSQL(true);
    ASSERT_EQ(m->Q_Read->RecordCount(), 1);
    EXPECT_EQ(m->Q_Read->FieldByName("Cas_letu").DisplayText(), "1:20");
    EXPECT_EQ(m->Q_Read->FieldByName("Cas_startu").DisplayText(), "10:00");
    // The list carries the flight time twice: Cas_letu is shown as hours and minutes, and
    // Cas_letuM keeps the plain minutes for calculation.
    EXPECT_EQ(m->Q_Read->FieldByName("Cas_letuM").AsInteger(), 80);
    EXPECT_EQ(m->Q_Read->FieldByName("Pilotni_funkce").DisplayText(), "S instruktorem");
    EXPECT_EQ(m->Q_Read->FieldByName("SouhrnnyNalet").DisplayText(), "Ne");
    EXPECT_EQ(m->Q_Read->FieldByName("AktVlastniDokument").DisplayText(), "Ano");
    EXPECT_EQ(m->Q_Read->FieldByName("VztahKLetadlu").DisplayText(), "Majitel");
    EXPECT_EQ(m->Q_Read->FieldByName("Typ").AsString(), "Z-226");
    // A duration that was never entered shows as blank.
    EXPECT_EQ(m->Q_Read->FieldByName("IFR_doba").DisplayText(), "");

    m->Export(Tmp.Path(), "kniha.dbf");
    // The exported table is read back by a separate script, so the check does not rely on the code
    // that wrote the file. The script prints JSON with the field names and types and the rows.
    const QString reader = vltest::SourcePath("tests/framework/print/readdbf.py");
    QProcess p;
    p.start(QFile::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3", {reader, Tmp.File("kniha.dbf")});
    ASSERT_TRUE(p.waitForFinished(20000));
    const QJsonObject dbf = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    const QJsonArray fields = dbf["fields"].toArray();
    const QJsonArray row = dbf["rows"].toArray().at(0).toArray();
    QMap<QString, std::pair<QString, QString>> columns; // name (dBASE names ignore case) -> (type, value)
    for (int i = 0; i < fields.size(); ++i)
        columns[fields[i].toObject()["name"].toString().toUpper()] = {fields[i].toObject()["type"].toString(), row[i].toString()};
    EXPECT_EQ(columns["CAS_LETU"], std::make_pair(QString("C"), QString("1:20")));
    EXPECT_EQ(columns["CAS_LETUM"], std::make_pair(QString("N"), QString("80")));
}

TEST_F(FlightBookTest, AFlightSnapshotNoticesChangesAndCarriesTheSharedValues)
{
    auto m = Book(false);
    NewFlight(*m, "OKMUA");
    Times(*m, 600, 650, 50);
    F(*m, "PocMHod").SetAsFloat(0.9);
    TFlightBasic b;
    b.Source = m->T_Master;
    b.ReadFromDataSet();
    // The snapshot is compared with the current values of Source, and the argument has to match as
    // well: with nothing changed, 1 is accepted, while SameFlight(0) and SameTimes(2) are not.
    EXPECT_TRUE(b.SameFlight(1));
    EXPECT_TRUE(b.SameTimes(1));
    EXPECT_FALSE(b.SameFlight(0));
    EXPECT_FALSE(b.SameTimes(2));
    F(*m, "PocMHod").SetAsFloat(1.0);
    EXPECT_FALSE(b.SameTimes(1));
    // Put back, so that the next checks see the change of aircraft alone. That change matters to
    // SameFlight but not to SameTimes.
    F(*m, "PocMHod").SetAsFloat(0.9);
    F(*m, "Imatrikulace").SetAsString("OKNOB");
    EXPECT_TRUE(b.SameTimes(1));
    EXPECT_FALSE(b.SameFlight(1));
    F(*m, "CasStartu").Clear();
    EXPECT_FALSE(b.SameTimes(1));

    auto other = Book(false);
    other->InsertRecord();
    const QString own = F(*other, "CisDokl").AsString();
    b.Target = other->T_Master;
    // Writes the values held since ReadFromDataSet, not the present ones of Source: the other
    // flight gets OKMUA although the first one now has OKNOB. The target keeps its own document
    // number.
    b.WriteToDataSet();
    EXPECT_EQ(F(*other, "Imatrikulace").AsString(), "OKMUA");
    EXPECT_EQ(F(*other, "CasLetu").AsInteger(), 50);
    EXPECT_DOUBLE_EQ(F(*other, "PocMHod").AsFloat(), 0.9);
    EXPECT_EQ(F(*other, "CisDokl").AsString(), own);
    other->CancelRecord();
    m->CancelRecord();
}

TEST_F(FlightBookTest, TheDateRangeOfTheListFilter)
{
    auto m = Book(true);
    // Filled with a marker so that the check at the end shows the open end of the range being set
    // to empty, and not merely left alone.
    QString from = "x", to = "x";
    EXPECT_FALSE(m->GetFilterDateRange(from, to)); // conditions off
    m->Sc_Read->SetActive(true);
    EXPECT_FALSE(m->GetFilterDateRange(from, to)); // no date panel
    // Find only looks, while GetList and GetCondition below create what they do not find. Asking
    // for the range must not add an empty date panel to the conditions.
    EXPECT_EQ(m->Sc_Read->RootList().Find("querypanel_date1"), nullptr); // and none made
    m->Sc_Read->RootList().GetList("querypanel_date1")->GetCondition("FROM")->Value = "1.4.2004";
    ASSERT_TRUE(m->GetFilterDateRange(from, to));
    EXPECT_EQ(from, "1.4.2004");
    EXPECT_EQ(to, "");
    // The look-up must leave automatic creation switched on, since the conditions depend on it
    // elsewhere, as in the line that fills in FROM.
    EXPECT_TRUE(m->Sc_Read->GetAutoCreate());
}

TEST(FlightPriceTest, PartsOfThePrice)
{
    struct TCase {
        const char* Name;
        bool Glider;
        // The cases show the step of each mode: 0 rounds to hundredths (291.67), 1 to tenths
        // (166.7), 2 to halves (291.5) and 3 to whole units (833). Amounts per start are not
        // rounded: 12.40 stays 12.40 in mode 3.
        int Mode;
        // In order: flight hour, start, motor hour, winch start, instructor's hour, instructor's
        // start, and whether the instructor is charged on solo flights too.
        TFlightRates Rates;
        // In order: flight minutes, starts, motor hours, pilot function and kind of launch. In the
        // first case 75 minutes at 1000 give 1250, two starts 100, 1.3 motor hours at 500 give
        // 650, and the instructor 250 plus 40, in all 2290.
        TFlightQuantities Q;
        const char *Hours, *Starts, *Motor, *Winch, *Instructor, *Total;
    };
    const auto C = [](double v) { return Currency::FromDouble(v); };
    const TCase cases[] = {
        {"motor with instructor", false, 0, {C(1000), C(50), C(500), {}, C(200), C(20), false}, {75, 2, 1.3, pfWithInstructor, {}},
         "1250", "100", "650", "0", "290", "2290"},
        {"units", false, 3, {C(1000), C(12.40), {}, {}, {}, {}, false}, {50, 1, 0, pfSolo, {}}, "833", "12.40", "0", "0", "0", "845.40"},
        {"halves", false, 2, {C(500), {}, {}, {}, {}, {}, false}, {35, 0, 0, pfSolo, {}}, "291.5", "0", "0", "0", "0", "291.5"},
        {"hundredths", false, 0, {C(500), {}, {}, {}, {}, {}, false}, {35, 0, 0, pfSolo, {}}, "291.67", "0", "0", "0", "0", "291.67"},
        {"instructor hours rounded", false, 3, {{}, {}, {}, {}, C(200), C(0), false}, {50, 1, 0, pfWithInstructor, {}},
         "0", "0", "0", "0", "167", "167"},
        {"solo without instructor", false, 0, {{}, {}, {}, {}, C(200), C(20), false}, {60, 1, 0, pfSolo, {}}, "0", "0", "0", "0", "0", "0"},
        {"solo with instructor rate", false, 0, {{}, {}, {}, {}, C(200), C(20), true}, {60, 1, 0, pfSolo, {}}, "0", "0", "0", "0", "220", "220"},
        {"multi-pilot", false, 0, {{}, {}, {}, {}, C(200), C(20), true}, {60, 1, 0, pfMultiPilot, {}}, "0", "0", "0", "0", "0", "0"},
        {"dual solo", false, 0, {{}, {}, {}, {}, C(200), C(20), true}, {60, 1, 0, pfSoloDual, {}}, "0", "0", "0", "0", "0", "0"},
        {"examiner", false, 0, {{}, {}, {}, {}, C(200), C(20), true}, {60, 1, 0, pfWithExaminer, {}}, "0", "0", "0", "0", "0", "0"},
        {"winch", true, 0, {C(300), C(20), C(100), C(40), {}, {}, false}, {60, 3, 0.5, pfSolo, "N"}, "300", "60", "0", "120", "0", "480"},
        {"aerotow", true, 0, {C(300), C(20), C(100), C(40), {}, {}, false}, {60, 3, 0.5, pfSolo, "A"}, "300", "60", "0", "0", "0", "360"},
        {"own motor", true, 1, {C(300), C(20), C(333.33), C(40), {}, {}, false}, {60, 1, 0.5, pfSolo, "M"}, "300", "20", "166.7", "0", "0", "486.7"},
        {"glider instructor", true, 0, {C(300), {}, {}, {}, C(200), C(50), false}, {45, 1, 0, pfWithInstructor, "A"},
         "225", "0", "0", "0", "200", "425"},
    };
    for (const TCase& c : cases) {
        // The launch matters only to gliders: "N" adds the winch rate for each start, "M" adds the
        // motor hours, and "A" adds neither. A motor aircraft pays its motor hours without regard
        // to the launch.
        const TFlightPrice p = c.Glider ? GliderPrice(c.Rates, c.Q, c.Mode) : MotorPrice(c.Rates, c.Q, c.Mode);
        EXPECT_EQ(p.Hours, Money(c.Hours)) << c.Name;
        EXPECT_EQ(p.Starts, Money(c.Starts)) << c.Name;
        EXPECT_EQ(p.Motor, Money(c.Motor)) << c.Name;
        EXPECT_EQ(p.Winch, Money(c.Winch)) << c.Name;
        // The instructor is charged with pfWithInstructor, and with pfSolo only if the rate says
        // so. Multi-pilot, dual solo and examiner flights stay at zero even with that flag set.
        EXPECT_EQ(p.Instructor, Money(c.Instructor)) << c.Name;
        EXPECT_EQ(p.Total, Money(c.Total)) << c.Name;
    }
    // the rental is not rounded by the mode
    EXPECT_EQ(RentalPrice(50, 1, C(1000), C(150)), Money("983.3333"));
    // One and a half hours at 1900 are 2850, and two starts at 150 add 300.
    EXPECT_EQ(RentalPrice(90, 2, C(1900), C(150)), Money("3150"));
    EXPECT_EQ(PilotFunctionText(4), "S examinátorem");
    EXPECT_EQ(PilotFunctionText(5), "");
}

TEST_F(FlightBookTest, TheFlightIsPricedFromTheRateItHolds)
{
    auto m = Book(false);
    NewFlight(*m, "OKMUA", "N");
    F(*m, "PilotMod").SetAsInteger(pfWithInstructor);
    Times(*m, 600, 630, 30);
    F(*m, "PocMHod").SetAsFloat(0.5);
    ASSERT_TRUE(m->CheckAircraftRate());
    // Copies the aircraft's rates into the flight. ComputePrice works from these copies, which is
    // why the later change in Sazby has no effect on the price.
    ASSERT_TRUE(m->LoadAircraftRate());
    EXPECT_EQ(F(*m, "SazLetH").AsCurrency(), Currency::FromInt(4400));
    EXPECT_EQ(F(*m, "SazMotH").AsCurrency(), Currency::FromInt(3960));
    EXPECT_EQ(F(*m, "SazbaDPH").AsInteger(), 21);
    m->ComputePrice();
    // 2200 hours + 1980 motor + 0 starts + 50 + 100 instructor
    EXPECT_EQ(F(*m, "InstrCena").AsCurrency(), Currency::FromInt(150));
    EXPECT_EQ(F(*m, "Cena").AsCurrency(), Currency::FromInt(4330));
    // The price includes the VAT, so the tax is taken out of it: 4330 * 21 / 121 is 751.49 after
    // rounding, and the rest is the net price.
    EXPECT_EQ(F(*m, "DPH").AsCurrency(), Money("751.49"));
    EXPECT_EQ(F(*m, "CenabezDPH").AsCurrency(), Money("3578.51"));

    // a later change of the aircraft's rates does not reach the flight until its rate is copied again
    Db().Exec("UPDATE Sazby SET \"Letová hod\" = 0 WHERE Letadlo = 'OKMUA'");
    m->ComputePrice();
    EXPECT_EQ(F(*m, "Cena").AsCurrency(), Currency::FromInt(4330));

    // no flight time: the price stays
    F(*m, "CasLetu").SetAsInteger(0);
    m->ComputePrice();
    EXPECT_EQ(F(*m, "Cena").AsCurrency(), Currency::FromInt(4330));

    // a rate type the aircraft lacks: the motor book clears the copied values
    F(*m, "CasLetu").SetAsInteger(30);
    F(*m, "Sazba").SetAsString("X");
    EXPECT_EQ(Error([&] { m->CheckAircraftRate(); }), "Letadlo OKMUA nemá sazbu X");
    EXPECT_EQ(Error([&] { m->ComputePrice(); }), "Letadlo OKMUA nemá sazbu X");
    // Loading reports a missing rate type by returning false, whereas CheckAircraftRate and
    // ComputePrice fail with a message. With no rate type at all, CheckAircraftRate below also
    // just returns false.
    EXPECT_FALSE(m->LoadAircraftRate());
    EXPECT_TRUE(F(*m, "SazLetH").IsNull());
    F(*m, "Sazba").Clear();
    EXPECT_FALSE(m->CheckAircraftRate());

    // VAT split of the price
    struct TVat { const char* Price; int Rate; int Mode; const char *Vat, *Net; };
    // 100 * 21 / 121 is 17.355, which becomes 17.36 in mode 0 and 17.4 in mode 1. The net price is
    // what remains, so the two parts always add up to the price.
    const TVat vats[] = {{"121", 21, 0, "21", "100"}, {"100", 21, 0, "17.36", "82.64"}, {"100", 21, 1, "17.4", "82.6"}};
    for (const TVat& v : vats) {
        Mode = v.Mode;
        F(*m, "SazbaDPH").SetAsInteger(v.Rate);
        // Assigning the price or the VAT rate is enough to bring the split up to date;
        // ComputePrice is not called here.
        F(*m, "Cena").SetAsCurrency(Money(v.Price));
        EXPECT_EQ(F(*m, "DPH").AsCurrency(), Money(v.Vat)) << v.Price << " " << v.Mode;
        EXPECT_EQ(F(*m, "CenabezDPH").AsCurrency(), Money(v.Net));
    }
    F(*m, "SazbaDPH").Clear();
    EXPECT_TRUE(F(*m, "DPH").IsNull());
    m->CancelRecord();

    // the glider book: winch launch, and a missing rate type keeps the copied values
    auto g = Book(true);
    NewFlight(*g, "OK801");
    F(*g, "ZpusVzlet").SetAsString("N");
    F(*g, "CasLetu").SetAsInteger(60);
    F(*g, "PocStartu").SetAsInteger(3);
    ASSERT_TRUE(g->LoadAircraftRate());
    g->ComputePrice();
    // Three winch starts at 150 each. The total adds one hour at 300 and three starts at 20.
    EXPECT_EQ(F(*g, "NavijakCena").AsCurrency(), Currency::FromInt(450));
    EXPECT_EQ(F(*g, "Cena").AsCurrency(), Currency::FromInt(300 + 60 + 450));
    F(*g, "Sazba").SetAsString("X");
    EXPECT_FALSE(g->LoadAircraftRate());
    EXPECT_EQ(F(*g, "SazLetH").AsCurrency(), Currency::FromInt(300));
    g->CancelRecord();
}
