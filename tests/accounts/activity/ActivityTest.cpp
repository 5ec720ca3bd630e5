/*
 * Checks that account statements, bills and computed balances tell the same story about the same
 * documents. The fixture writes accounts and source documents into the main database, Select puts
 * the wanted accounts into a Temp table, and a generator then fills the FA tables in Temp, which
 * the tests read directly or through the bill store. TDM_Actual independently writes each balance
 * to Stav_Akt, and that figure is the yardstick for the statement totals. The order matters:
 * documents first, then Balances, then Select, then Activity or a bill run. The last part repeats
 * the main comparison once per storage kind.
 */
#include "accounts/activity/AccountJournal_DM.h"
#include "accounts/accounts/AccountTables.h"
#include "accounts/activity/BillStore_DM.h"
#include "framework/u_TFilterQuery.h"
#include "framework/u_TTableCopy.h"
#include "platform/data/Currency.h"
#include "maintenance/demo/DemoClub.h"
#include "tests/fixtures/YearFixture.h"
#include "platform/engine/PgStore.h"
#include "tests/support/PgTest.h"
#include <QMap>

namespace {
// Amounts are compared as whole ten-thousandths, so no rounding enters an expectation: ActKc(50)
// is 500000.
qlonglong ActKc(qlonglong units) { return units * 10000; }

class ActivityTest : public YearFixture {
protected:
    void SetUp() override
    {
        // The base fixture goes first because Eng and Storage, used on the next line, are
        // inherited from it.
        YearFixture::SetUp();
        Eng.OpenDatabase("Temp", Storage.Dir("temp"));
    }
    // Looked up by name on every call and never kept, so the helpers follow when a derived fixture
    // removes "Temp" and opens another database under that name.
    engine::Database& Temp() { return Eng.GetDatabase("Temp"); }
    void Table(const QString& name, const QList<engine::FieldDef>& fields)
    {
        engine::TableDef t;
        t.Name = name;
        t.Fields = fields;
        Db().CreateTable(t);
    }
    static engine::FieldDef S(const char* n, int size = 10) { return {n, engine::FieldType::String, size}; }
    static engine::FieldDef M(const char* n) { return {n, engine::FieldType::Currency}; }
    static engine::FieldDef D(const char* n) { return {n, engine::FieldType::Date}; }
    static engine::FieldDef I(const char* n) { return {n, engine::FieldType::Integer}; }
    static engine::FieldDef F(const char* n) { return {n, engine::FieldType::Float}; }
    static engine::FieldDef B(const char* n) { return {n, engine::FieldType::Boolean}; }
    // An empty prevod makes the account its own transfer account. Stav_Akt starts at -999, a
    // balance no test expects, so an account that a run passes over shows up as a mismatch.
    void Account(const QString& indx, qlonglong opening, const QString& prevod = {})
    {
        Db().InsertRow("KontaOzn", {"Indx", "Oznaceni", "Stav_Poc", "Stav_Akt", "Prevod", "Typ_Konta", "Vytvoreno"},
                       {indx, indx, ActKc(opening), ActKc(-999), prevod.isEmpty() ? indx : prevod, "O", 2});
    }
    // An empty list selects every account in KontaOzn. The generators get no account list from the
    // helpers, so this has to run before them.
    void Select(const QStringList& accounts)
    {
        // Tests select several times in a row; without the drop, CreateTable would meet the table
        // of the previous selection.
        if (Temp().TableExists("CEKontaVyb")) Temp().DeleteTable("CEKontaVyb");
        engine::TableDef t;
        t.Name = "CEKontaVyb";
        t.Fields = {S("Indx", 5), S("Param1", 25)};
        Temp().CreateTable(t);
        if (accounts.isEmpty())
            Db().Exec("INSERT INTO :Temp:CEKontaVyb (Indx, Param1) SELECT Indx, Indx FROM KontaOzn");
        for (const QString& a : accounts) Temp().InsertRow("CEKontaVyb", {"Indx", "Param1"}, {a, a});
    }
    // Without a valid limit SetDateLimit is not called and all movements count. The result lands
    // in KontaOzn.Stav_Akt, replacing what was there.
    void Balances(const QDate& limit = {})
    {
        TDM_Actual a;
        a.Engine = &Eng;
        if (limit.isValid()) a.SetDateLimit(limit);
        a.Run();
    }
    // Both dates are handed over even when invalid: an invalid from means the statement has no
    // start, an invalid to leaves its end open.
    void Activity(const QDate& from, const QDate& to = {})
    {
        TDM_ActivityGenerator g;
        g.Engine = &Eng;
        g.DateFrom = from;
        g.DateTo = to;
        g.Extract();
    }
    // The first column is the key and the second is read as a raw integer. A repeated key keeps
    // only its last row, so the query must give one row per key.
    QMap<QString, qlonglong> Column(const QString& sql)
    {
        QMap<QString, qlonglong> out;
        for (engine::Cursor c = Db().Query(sql); c.Next();) out[c.Text(0)] = c.Int(1);
        return out;
    }
    // Bill -> "Konto celkem" as the bill store computes it.
    QMap<QString, qlonglong> StatementTotals()
    {
        // A new store is opened on each call, so the totals come from the tables as the latest
        // generator run left them.
        TDM_BillStore store;
        store.Engine = &Eng;
        store.DM_FinEvCreate();
        store.OpenDatasets(true);
        QMap<QString, qlonglong> out;
        // The total passes through Currency and back to raw units, which makes it directly
        // comparable with what Column returns for Stav_Akt.
        for (store.Q_Read->First(); !store.Q_Read->Eof(); store.Q_Read->Next())
            out[store.Q_Read->FieldByName("Ident").AsString()] = store.Q_Read->FieldByName("Celkem").AsCurrency().ToRaw();
        return out;
    }
    // "doc/type/vydej=amount" lines of one bill, sorted.
    QStringList FlightLines(const QString& bill)
    {
        // The division by 10000 is an integer one and would cut a fraction of a unit, so these
        // lists suit whole amounts only. Vydej is T for an expense of the account and F for an
        // income. Lines of the same document and type are ordered by amount as a number, so 80
        // would come before 200.
        QStringList out;
        for (engine::Cursor c = Temp().Query("SELECT Cislo_dokladu, Charge_Type, Vydej, Castka FROM FALetKn WHERE Cislo_Faktury = :B "
                                             "ORDER BY Cislo_dokladu, Charge_Type, Castka", {{"B", bill}});
             c.Next();)
            out << QString("%1/%2/%3=%4").arg(c.Text(0)).arg(c.Int(1)).arg(c.Text(2)).arg(c.Int(3) / 10000);
        return out;
    }

    // Every kind of movement on a few accounts, all on one day.
    const QDate Day = QDate(2004, 5, 1);
    // The amounts are tied to the constants in the tests. Between accounts every credit has an
    // equal charge; only BV-1 and BV-2 change the overall sum. PIL, for example, ends at 100 +
    // 2000 - 150 - 60 - 10 - 1580 = 300, where 1580 is its own and SUB's flights and 10 is the
    // stock issue SV-2.
    void SmallYear()
    {
        // KontaOzn has to exist before the first Account call.
        CreateAccountsTables(Db());
        for (const char* a : {"GLD", "MOT", "PIL", "INS", "WIN", "CLUB", "STK", "PARA", "JMP"}) Account(a, 100);
        Account("SUB", 50, "PIL"); // pays through PIL
        Account("IDLE", 70);
        // Columns common to glider and motor flights; only PlKn adds the launch kind and the
        // winch.
        const QList<engine::FieldDef> flight = {S("CisDokl"), D("Datum"), S("Imatrikulace", 5), S("IndxZaInstr", 5), M("InstrCena"),
                                                M("Cena"), I("CasLetu"), M("SazLetH"), M("SazInstrHod"), B("VDanDokl"), I("SazbaDPH")};
        Table("PlKn", flight + QList<engine::FieldDef>{S("ZpusVzlet", 1), S("IndxZaNavijak", 5), M("NavijakCena"), M("SazNavijak")});
        Table("MoKn", flight);
        for (const char* t : {"PlUhr", "MoUhr"}) Table(t, {S("Doklad"), S("Indx", 5), F("Podil"), M("Cena")});
        Table("SKPohyb", {S("CisDokl"), S("Typ", 2), D("Datum"), S("KontoKredit", 5), S("KontoDebet", 5), M("Cena"),
                          F("Mnozstvi"), M("CenaJedn"), S("Evidencni", 1), S("MimoFakt", 1), I("SazbaDPH")});
        Table("Vysadek", {S("CisDoklMoKn"), S("CisDoklPaKn")});
        Table("PaKn", {S("CisDokl"), D("Datum"), S("Imatrikulace", 5), I("CasLetu")});
        Table("Para", {S("Doklad"), I("RecID"), S("IndxZaSesk", 5), M("ZaSesk"), F("Koef"), M("SazLetH"), I("SazbaDPH"), B("VDanDokl")});
        Table("ParaUhr", {S("Doklad"), I("RecId"), S("Indx", 5), S("ParaIndx", 5), F("Podil"), M("Cena"), S("UhrTyp", 1)});
        const QList<engine::FieldDef> doc = {S("CisDokl"), D("Datum"), S("Popis", 50), S("Evidencni", 1), S("MimoFakt", 1), I("SazbaDPH")};
        // A bank document carries its direction in Vyber. FinEv needs no such column, since its
        // two sides sit in separate tables, Platci and Prijemci.
        Table("VnejPohB", doc + QList<engine::FieldDef>{B("Vyber")});
        Table("FinEv", doc);
        for (const char* t : {"PodB", "Platci", "Prijemci"}) Table(t, {S("Doklad"), S("Indx", 5), F("Podil"), M("Cena")});

        const QStringList pl = {"CisDokl", "Datum", "Imatrikulace", "ZpusVzlet", "IndxZaNavijak", "NavijakCena", "IndxZaInstr",
                                "InstrCena", "Cena", "CasLetu", "SazLetH", "VDanDokl", "SazbaDPH"};
        // winch launch: 500 of which 120 for the winch and 50 for the instructor
        Db().InsertRow("PlKn", pl, {"PO-1", Day, "GLD", "N", "WIN", ActKc(120), "INS", ActKc(50), ActKc(500), 30, ActKc(600), "F", 21});
        // The shares of 300 and 200 add up to the flight's 500. If they did not, the check that no
        // money is made or lost would fail.
        Db().InsertRow("PlUhr", {"Doklad", "Indx", "Podil", "Cena"}, {"PO-1", "PIL", 60.0, ActKc(300)});
        // SUB pays through PIL, so this share is expected on PIL's statement and not on SUB's.
        Db().InsertRow("PlUhr", {"Doklad", "Indx", "Podil", "Cena"}, {"PO-1", "SUB", 40.0, ActKc(200)});
        // an aerotow with a winch operator named: the winch gets nothing; an internal tax document
        Db().InsertRow("PlKn", pl, {"PO-2", Day, "GLD", "A", "WIN", ActKc(120), QVariant(), QVariant(), ActKc(80), 20, ActKc(240), "T", 21});
        Db().InsertRow("PlUhr", {"Doklad", "Indx", "Cena"}, {"PO-2", "PIL", ActKc(80)});
        const QStringList mo = {"CisDokl", "Datum", "Imatrikulace", "Cena", "CasLetu", "SazLetH", "SazbaDPH"};
        // VDanDokl is not among these columns and stays null; the bill is still expected to carry
        // this flight, so null counts as not marked. It is also the only document with the 15 %
        // rate on PIL's bill.
        Db().InsertRow("MoKn", mo, {"MO-1", Day, "MOT", ActKc(1000), 60, ActKc(1000), 15});
        Db().InsertRow("MoUhr", {"Doklad", "Indx", "Cena"}, {"MO-1", "PIL", ActKc(1000)});
        // the tow of a drop, with an instructor: no movement of its own
        Db().InsertRow("MoKn", {"CisDokl", "Datum", "Imatrikulace", "Cena", "IndxZaInstr", "InstrCena"},
                       {"MO-2", Day, "MOT", ActKc(900), "INS", ActKc(70)});
        // These 900 must appear nowhere. The overall sum could not reveal them, because charge and
        // credit would cancel out; the line lists of CLUB, INS and MOT do.
        Db().InsertRow("MoUhr", {"Doklad", "Indx", "Cena"}, {"MO-2", "CLUB", ActKc(900)});
        // This link is what marks MO-2 as the tow of a drop, whose money is taken from the jump
        // records instead.
        Db().InsertRow("Vysadek", {"CisDoklMoKn", "CisDoklPaKn"}, {"MO-2", "PA-1"});
        const QStringList sk = {"CisDokl", "Typ", "Datum", "KontoKredit", "KontoDebet", "Cena", "Mnozstvi", "CenaJedn", "SazbaDPH", "MimoFakt"};
        Db().InsertRow("SKPohyb", sk, {"SV-1", "SV", Day, "STK", "CLUB", ActKc(40), 2.0, ActKc(20), 21, "F"});
        // A receipt moves no money, and 999 is large enough to be noticed at once if it were
        // counted for CLUB or STK.
        Db().InsertRow("SKPohyb", sk, {"SP-1", "SP", Day, "STK", "CLUB", ActKc(999), 1.0, ActKc(999), 21, "F"});
        // MimoFakt is T, so this issue counts in PIL's balance but reaches a bill only with the
        // switch for documents out of billing.
        Db().InsertRow("SKPohyb", sk, {"SV-2", "SV", Day, "STK", "PIL", ActKc(10), 1.0, ActKc(10), 21, "T"});
        // the drop: jump 1 paid by a 'P' row, jump 2 by 'P' and 'A' rows (the 'A' payer pays the jump)
        Db().InsertRow("PaKn", {"CisDokl", "Datum", "Imatrikulace", "CasLetu"}, {"PA-1", Day, "MOT", 25});
        const QStringList para = {"Doklad", "RecID", "IndxZaSesk", "ZaSesk", "Koef", "SazLetH", "SazbaDPH"};
        Db().InsertRow("Para", para, {"PA-1", 1, "JMP", ActKc(30), 0.5, ActKc(1200), 15});
        Db().InsertRow("Para", para, {"PA-1", 2, "JMP", ActKc(30), 0.5, ActKc(1200), 15});
        const QStringList pu = {"Doklad", "RecId", "Indx", "ParaIndx", "Cena", "UhrTyp"};
        // Doklad and RecId together tie a payer row to its jump. For jump 1 PARA owes 200 to the
        // aircraft and, with no 'A' row present, the 30 of ZaSesk as well.
        Db().InsertRow("ParaUhr", pu, {"PA-1", 1, "PARA", "PARA", ActKc(200), "P"});
        Db().InsertRow("ParaUhr", pu, {"PA-1", 2, "PARA", "PARA", ActKc(100), "P"});
        // The row has a zero price yet matters: its presence moves the 30 of jump 2 from PARA to
        // CLUB, while PARA still pays the 100.
        Db().InsertRow("ParaUhr", pu, {"PA-1", 2, "CLUB", "PARA", ActKc(0), "A"});
        // money: PIL deposits 2000 and pays 150 (out of billing); CLUB charges PIL 60 internally
        const QStringList vb = {"CisDokl", "Datum", "Popis", "Vyber", "MimoFakt", "SazbaDPH", "Evidencni"};
        Db().InsertRow("VnejPohB", vb, {"BV-1", Day, "vklad", "F", "F", 0, "F"});
        Db().InsertRow("PodB", {"Doklad", "Indx", "Cena"}, {"BV-1", "PIL", ActKc(2000)});
        // Vyber T makes this a payment and MimoFakt T keeps it off ordinary bills. It has the same
        // 21 % rate as the billed fee, so including it by mistake would change that rate's sum.
        Db().InsertRow("VnejPohB", vb, {"BV-2", Day, "platba", "T", "T", 21, "F"});
        Db().InsertRow("PodB", {"Doklad", "Indx", "Cena"}, {"BV-2", "PIL", ActKc(100)});
        Db().InsertRow("PodB", {"Doklad", "Indx", "Cena"}, {"BV-2", "SUB", ActKc(50)});
        Db().InsertRow("FinEv", {"CisDokl", "Datum", "Popis", "MimoFakt", "SazbaDPH"}, {"IF-1", Day, "poplatek", "F", 21});
        Db().InsertRow("Platci", {"Doklad", "Indx", "Cena"}, {"IF-1", "PIL", ActKc(60)});
        // The same 60 as on the payer's side, so the internal charge leaves the overall sum
        // unchanged.
        Db().InsertRow("Prijemci", {"Doklad", "Indx", "Cena"}, {"IF-1", "CLUB", ActKc(60)});
    }
};
} // namespace

// One small year of every kind of document: the activity of every account from any start
// ends at the balance the balance computation gives, the opening balance of the interval
// is the balance of the day before, and the lines go to the transfer account's statement.
TEST_F(ActivityTest, StatementsAgreeWithTheBalancesFromAnyStart)
{
    // The balances are computed once, before the loop, and stay the reference for each start date.
    SmallYear();
    Balances();
    const QMap<QString, qlonglong> balance = Column("SELECT Indx, Stav_Akt FROM KontaOzn");
    // nothing is made or lost but what the bank moved in and out
    qlonglong total = 0, opening = 0;
    for (auto it = balance.constBegin(); it != balance.constEnd(); ++it) total += it.value();
    for (qlonglong v : Column("SELECT Indx, Stav_Poc FROM KontaOzn")) opening += v;
    // The accounts open at 9 × 100 + 50 + 70 = 1020 and must end at 1020 + 1850 = 2870.
    EXPECT_EQ(total, opening + ActKc(2000 - 150));
    // The four starts are: none at all, the day of the movements, the day after it, and a day well
    // before it. Only the third puts all movements into the opening balance.
    for (const QDate& from : {QDate(), Day, Day.addDays(1), QDate(2004, 1, 1)}) {
        Select({});
        Activity(from);
        const QMap<QString, qlonglong> got = StatementTotals();
        // Each account gets a statement, even IDLE, which has no movement.
        EXPECT_EQ(got.size(), balance.size());
        for (auto it = balance.constBegin(); it != balance.constEnd(); ++it)
            if (it.key() != "SUB") {
                EXPECT_EQ(got.value(it.key()), it.value()) << it.key().toStdString() << " " << from.toString().toStdString();
            }
        // SUB's movements are PIL's; its own statement keeps its opening balance
        EXPECT_EQ(got.value("SUB"), ActKc(50));
        const bool before = !from.isValid() || from <= Day;
        // With the movements inside the interval, the opening balance equals the final one only
        // where nothing moved. Starting a day later, it does so for all 11 accounts, as the
        // movements are already part of it.
        EXPECT_EQ(Count("SELECT COUNT(*) FROM KontaOzn WHERE Int_Stav_Poc = Stav_Akt"), before ? 2 : 11); // IDLE, SUB
    }
    Select({});
    Activity(Day, Day);
    // The aircraft keeps what is left of the price: 500 - 120 for the winch - 50 for the
    // instructor = 330. For the aerotow nothing is taken off and the 80 stays whole.
    EXPECT_EQ(FlightLines("GLD"), QStringList({"PO-1/1/F=330", "PO-2/1/F=80"}));
    EXPECT_EQ(FlightLines("WIN"), QStringList({"PO-1/1/F=120"}));
    EXPECT_EQ(FlightLines("INS"), QStringList({"PO-1/2/F=50"})); // nothing for the tow
    EXPECT_EQ(FlightLines("PIL"), QStringList({"MO-1/1/T=1000", "PO-1/1/T=200", "PO-1/1/T=300", "PO-2/1/T=80"}));
    EXPECT_EQ(FlightLines("SUB"), QStringList());
    // the 'A' payer pays jump 2 once (type 1), jump 1 falls to the 'P' payer (type 2)
    EXPECT_EQ(FlightLines("CLUB"), QStringList({"PA-1/1/T=30"}));
    // PARA has one charge of 30, for jump 1 only, and the price of both jumps.
    EXPECT_EQ(FlightLines("PARA"), QStringList({"PA-1/2/T=30", "PA-1/4/T=100", "PA-1/4/T=200"}));
    EXPECT_EQ(FlightLines("JMP"), QStringList({"PA-1/3/F=30", "PA-1/3/F=30"}));
    EXPECT_EQ(FlightLines("MOT"), QStringList({"MO-1/1/F=1000", "PA-1/5/F=100", "PA-1/5/F=200"}));
    // the minutes of a jump line: the drop's 25 minutes times 0.5, half up
    EXPECT_EQ(Count("SELECT MIN(Cas_letu) FROM :Temp:FALetKn WHERE Charge_Type = 4"), 13);
    // the payment of BV-2 has a line for PIL and one for SUB on PIL's statement
    EXPECT_EQ(Count("SELECT Castka FROM :Temp:FAFinance WHERE Cislo_Faktury = 'PIL' AND Cislo_dokladu = 'BV-2' AND Indx = 'SUB'"), ActKc(50));
    // The deposit, the two lines of BV-2 and the internal fee.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM :Temp:FAFinance WHERE Cislo_Faktury = 'PIL'"), 4);
}

// A bill leaves out receipts, flights marked as internal tax documents and documents out of
// billing unless asked; its VAT sums go per rate.
TEST_F(ActivityTest, BillsKeepToTheirSwitchesAndSumVatPerRate)
{
    SmallYear();
    Balances();
    Select({"PIL"});
    // Runs the complete bill generation for the current selection with the two switches;
    // everything else stays equal between the cases.
    const auto bill = [&](bool docs, bool flights) {
        TDM_BillGenerator g;
        g.Engine = &Eng;
        g.NonBilledDocuments = docs;
        g.NonBilledFlights = flights;
        g.IssueDate = Day;
        g.DueDate = Day.addDays(14);
        g.SupplierValues = [] { return QStringList{"Aeroklub", "Letištní 1", "Praha", "123 45", "12345678", "CZ12345678"}; };
        g.Execute();
    };
    // The last member is the expected number of FAFinance rows: 1 is the fee IF-1 alone, 3 adds
    // the lines of PIL and SUB from BV-2.
    struct TCase { bool docs, flights; QStringList lines; int money; };
    const TCase cases[] = {
        {false, false, {"MO-1/1/T=1000", "PO-1/1/T=200", "PO-1/1/T=300"}, 1},
        {false, true, {"MO-1/1/T=1000", "PO-1/1/T=200", "PO-1/1/T=300", "PO-2/1/T=80"}, 1},
        {true, false, {"MO-1/1/T=1000", "PO-1/1/T=200", "PO-1/1/T=300"}, 3},
    };
    for (const TCase& c : cases) {
        bill(c.docs, c.flights);
        EXPECT_EQ(FlightLines("PIL"), c.lines);
        // the deposit is income: never on a bill
        EXPECT_EQ(Count("SELECT COUNT(*) FROM :Temp:FAFinance"), c.money);
        EXPECT_EQ(Count("SELECT COUNT(*) FROM :Temp:FAFinance WHERE Vydej = 'F'"), 0);
    }
    // This relies on the order of the cases: the last one ran with the documents switch on. Moving
    // it up the list would break this count.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM :Temp:FASKPohyb"), 1); // SV-2, out of billing, with the switch
    // Runs again with both switches off. That removes SV-2 and leaves the bill that all the
    // following checks read.
    bill(false, false);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM :Temp:FASKPohyb"), 0);
    // The fourth supplier value, "123 45", is stored without its space.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM :Temp:CEOsoby WHERE PSC = '12345' AND OsobaID = 1"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM :Temp:FADavka WHERE DatSplatnosti = :D", {{"D", Day.addDays(14)}}), 1);

    TDM_BillStore store;
    store.Engine = &Eng;
    store.DM_FinEvCreate();
    store.OpenDatasets(true);
    // An assertion that stops the test, because the field reads below need a current row.
    ASSERT_EQ(store.Q_Read->RecordCount(), 1);
    // 1000 for the motor flight plus 300 and 200 for the two shares of PO-1. PO-2 is missing,
    // being an internal tax document.
    EXPECT_EQ(store.Q_Read->FieldByName("Naletano_vydej").AsCurrency(), Currency::FromInt(1500));
    EXPECT_EQ(store.Q_Read->FieldByName("Finance_vydej").AsCurrency(), Currency::FromInt(60));
    EXPECT_EQ(store.Q_Read->FieldByName("Celkem_prijem").AsCurrency(), Currency());
    // 21 %: 500 of glider flight and 60 of the fee; 15 %: the motor flight
    QMap<int, QPair<qlonglong, qlonglong>> vat;
    // Sums are added up per rate, so a rate may be spread over several rows. The split into net
    // and VAT is kept only for 15 %, where a single document makes the figures easy to follow.
    QMap<int, qlonglong> sums;
    for (store.T_FADPHSesk->First(); !store.T_FADPHSesk->Eof(); store.T_FADPHSesk->Next()) {
        const int rate = int(store.T_FADPHSesk->FieldByName("SazbaDPH").AsInteger());
        sums[rate] += store.T_FADPHSesk->FieldByName("Cena_s_DPH").AsCurrency().ToRaw();
        if (rate == 15)
            vat[rate] = {store.T_FADPHSesk->FieldByName("Cena_bez_DPH").AsCurrency().ToRaw(),
                         store.T_FADPHSesk->FieldByName("DPH").AsCurrency().ToRaw()};
    }
    // PO-2, BV-2 and SV-2 also have the 21 % rate, so one wrongly billed would raise the 560.
    EXPECT_EQ(sums, (QMap<int, qlonglong>{{15, ActKc(1000)}, {21, ActKc(560)}}));
    // 1000 × 100 / 115 = 869.5652 (to the ten-thousandth), the VAT the rest
    EXPECT_EQ(vat[15], (QPair<qlonglong, qlonglong>{8695652, ActKc(1000) - 8695652}));
}

// A balance run that fails after its first update leaves every balance as it was.
TEST_F(ActivityTest, FailedBalanceRunLeavesTheBalances)
{
    SmallYear();
    // The limit lies a day before the movements, so the stored balances become the opening ones. A
    // full run would change them, which gives the interrupted run something to undo.
    Balances(Day.addDays(-1));
    const QMap<QString, qlonglong> before = Column("SELECT Indx, Stav_Akt FROM KontaOzn");
    TDM_Actual a;
    a.Engine = &Eng;
    // The progress callback is used to break off the run from inside; the exception must reach the
    // caller with its text unchanged.
    a.Progress = [](int kind, int position, const QString&) {
        if (kind == 1 && position == 9) throw Exception(QStringLiteral("přerušeno"));
    };
    EXPECT_EQ(Error([&] { a.Run(); }), QStringLiteral("přerušeno"));
    EXPECT_EQ(Column("SELECT Indx, Stav_Akt FROM KontaOzn"), before);
    // The failed run must also close its transaction, or later work on this database would be
    // caught up in it.
    EXPECT_FALSE(Db().InTransaction());
    Balances();
    // Shows that the same run, left to finish, does change the balances; otherwise the comparison
    // above would prove nothing.
    EXPECT_NE(Column("SELECT Indx, Stav_Akt FROM KontaOzn"), before);
}

// The club's year of money documents and flights: every account's activity over the
// second half of the year ends at its balance.
TEST_F(ActivityTest, ClubYearActivityEndsAtEveryBalance)
{
    TClubSize size = ClubYear();
    size.Flights = 1500;
    FillClub(Db(), size);
    Balances();
    // Accounts that pay through another are left out: their movements stand on the other account's
    // statement.
    const QMap<QString, qlonglong> balance = Column("SELECT Indx, Stav_Akt FROM KontaOzn WHERE Prevod = Indx");
    Select({});
    // Movements of the first half of the year have to arrive through the opening balance, so this
    // tests both the carry-over and the lines.
    Activity(QDate(2004, 7, 1));
    const QMap<QString, qlonglong> got = StatementTotals();
    int differ = 0;
    for (auto it = balance.constBegin(); it != balance.constEnd(); ++it)
        if (got.value(it.key()) != it.value()) ++differ;
    EXPECT_EQ(differ, 0);
    // Guards against an agreement reached without flights. One flight gives several lines (PO-1
    // above gives five), so half a year can exceed the number of flights in the whole year.
    EXPECT_GT(Count("SELECT COUNT(*) FROM :Temp:FALetKn"), 1500);
}

namespace {
// The same statements on the server storage.
class ActivityStorageTest : public ActivityTest, public ::testing::WithParamInterface<bool> {
protected:
    // With the parameter false the databases opened by the base fixtures stay. With true both are
    // removed and reopened on the server under the same names, so the inherited helpers work
    // unchanged. This must happen before a test creates tables, as nothing is copied over.
    void SetUp() override
    {
        ActivityTest::SetUp();
        if (!GetParam()) return;
        // A failed assertion in SetUp makes the test framework skip the test body, so nothing runs
        // against a half-prepared storage.
        ASSERT_TRUE(vltest::UseNewPgDatabase("activity"));
        Eng.RemoveDatabase("data");
        Eng.RemoveDatabase("Temp");
        Eng.OpenDatabase("data", engine::ServerPath("activity", "data"));
        Eng.OpenDatabase("Temp", engine::ServerPath("activity", "Temp"));
    }
};
} // namespace

// Adds up each statement in SQL as a second way to the total, then expects the bill store to
// arrive at the same map.
TEST_P(ActivityStorageTest, StatementsEndAtTheBalancesAndBillsSumTheirVat)
{
    SmallYear();
    Balances();
    const QMap<QString, qlonglong> balance = Column("SELECT Indx, Stav_Akt FROM KontaOzn");
    Select({});
    Activity(Day);
    // the opening balance of the interval plus income less expense, summed by the engine
    QString lines;
    // Each piece begins with UNION ALL because it is appended to the SELECT of opening balances.
    // Expenses turn negative here: PARA gives 100 - 30 - 100 - 200 = -230.
    for (const char* t : {"FALetKn", "FAFinance", "FASKPohyb"})
        lines += QString(" UNION ALL SELECT Cislo_Faktury, CASE WHEN Vydej = 'T' THEN -Castka ELSE Castka END FROM :Temp:%1").arg(t);
    // Starting from FAKonta keeps accounts without lines in the result, such as IDLE with its 70.
    // A null opening balance counts as 0.
    const QMap<QString, qlonglong> got =
        Column("SELECT b, SUM(c) FROM (SELECT Cislo_Faktury AS b, COALESCE(Int_Stav_Poc, 0) AS c FROM :Temp:FAKonta" + lines +
               ") x GROUP BY b");
    for (auto it = balance.constBegin(); it != balance.constEnd(); ++it)
        EXPECT_EQ(got.value(it.key()), it.key() == "SUB" ? ActKc(50) : it.value()) << it.key().toStdString();
    // the bill store reads the same totals
    EXPECT_EQ(StatementTotals(), got);
    EXPECT_EQ(FlightLines("GLD"), QStringList({"PO-1/1/F=330", "PO-2/1/F=80"}));
    EXPECT_EQ(FlightLines("PARA"), QStringList({"PA-1/2/T=30", "PA-1/4/T=100", "PA-1/4/T=200"}));
    Select({"PIL"});
    TDM_BillGenerator g;
    g.Engine = &Eng;
    g.SupplierValues = [] { return QStringList{"Aeroklub", "", "", "123 45", "", ""}; };
    g.Execute();
    // Neither switch is set here, so the sum also checks their defaults: with PO-2 it would be
    // 640, with SV-2 570.
    EXPECT_EQ(Count("SELECT SUM(Cena_s_DPH) FROM :Temp:FADPHSesk WHERE SazbaDPH = 21"), ActKc(560));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM :Temp:FAFinance WHERE Vydej = 'F'"), 0);
}

// Runs the suite twice and names the runs after the storage, false being SQLite and true
// PostgreSQL.
INSTANTIATE_TEST_SUITE_P(Storages, ActivityStorageTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "PostgreSQL" : "SQLite"; });
