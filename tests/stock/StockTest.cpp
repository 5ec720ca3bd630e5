/*
 * Runs the stock modules, dialogs, filters and reports against a real engine on temporary storage
 * and checks the resulting table rows, messages and exceptions. StockTest sets up the session, the
 * "data" database, the global prompter and the period hooks; StockChangeTest adds a filled demo
 * club, and StockSupplyTest adds a small hand-made hierarchy with helpers that save documents
 * through TDM_StockChange. Tests seed rows, open a module, drive it as a window would and then
 * read the tables with SQL, so what was stored is compared and not just what a module shows. A
 * module has to be created after the rows its list should show, or its query reopened. Amounts in
 * SkZasNaSk follow from opening row plus bookings, which is why later expectations in a test
 * depend on the earlier saves.
 */
#include "accounts/accounts/AccountTables.h"
#include "accounts/common/AccountsCommon.h"
#include "core/Exceptions.h"
#include "core/Prompter.h"
#include "framework/EditControls.h"
#include "framework/ModuleHooks.h"
#include "framework/YearTables.h"
#include "framework/u_TFilterQuery.h"
#include "framework/u_TTableCopy.h"
#include "tests/support/AgendaRegistration.h"
#include "platform/engine/Engine.h"
#include "platform/engine/EngineError.h"
#include "platform/report/Predloha.h"
#include "stock/StockChange_DM.h"
#include "stock/StockChangeDlg_f.h"
#include "stock/StockChangeFlt_f.h"
#include "framework/QueryPanels.h"
#include "stock/StockCodeLists_f.h"
#include "stock/StockConTax_DM.h"
#include "stock/StockCurrentSupply_DM.h"
#include "stock/StockUnitActivity_DM.h"
#include "accounts/common/AllItemsFlt_f.h"
#include "framework/EditControls.h"
#include "stock/StockReports.h"
#include "stock/StockSupply_DM.h"
#include "stock/StockTables.h"
#include "stock/StockUnitDlg_f.h"
#include "stock/StockUnit_DM.h"
#include "stock/StockViews_f.h"
#include "framework/Report_DM.h"
#include "framework/Read_DM.h"
#include "maintenance/demo/DemoClub.h"
#include "tests/fixtures/ReportCapture.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TestStorage.h"
#include "tests/support/RecordingPrompter.h"
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTimer>
#include <QApplication>
#include <gtest/gtest.h>

namespace {
using TTestPrompter = vltest::TRecordingPrompter;

// Base fixture with an engine on its own temporary directory, so tests share no tables. The period
// hooks make period 2 of 2005 the current one: a row created with 1 is from an earlier period, one
// created with 2 is from the current period, and many expectations below turn on that difference.
class StockTest : public ::testing::Test {
protected:
    // The order of these members matters. Storage is built from Tmp, and members are destroyed in
    // reverse, so the engine goes before the storage and the directory it works on.
    vltest::TempDir Tmp;
    vltest::TestStorage Storage{Tmp};
    engine::Engine Eng;
    TTestPrompter Prompts;

    // The global hooks set here are process-wide, so each one needs its counterpart in TearDown. A
    // derived fixture calls this first, because its own tables need the open "data" database.
    void SetUp() override
    {
        // The two directories are made before the session is told about them and opened.
        for (const char* d : {"priv", "net"}) QDir().mkpath(Tmp.File(d));
        Eng.GetSession().SetPrivateDir(Tmp.File("priv"));
        Eng.GetSession().SetNetDir(Tmp.File("net"));
        Eng.GetSession().Open();
        Eng.OpenDatabase("data", Storage.Dir("data"));
        // The global prompter now points at a member of the fixture. Messages are recorded instead
        // of shown, which lets tests run dialogs unattended and compare the texts.
        SetPrompter(&Prompts);
        // New units, supplies and supply types take this number as the second half of their key,
        // so a test expects 2 in JedVytvoreno or ZasVytvoreno for what it inserts through a
        // module.
        SetCurrentPeriodNumberHook([] { return 2; });
        SetCurrentPeriodHook([] { return QStringLiteral("2005"); });
    }
    // Runs before the members are destroyed, so the global prompter is never left pointing at a
    // dead object. Empty hooks keep this period from leaking into tests of other fixtures in the
    // same process.
    void TearDown() override
    {
        SetPrompter(nullptr);
        SetCurrentPeriodNumberHook({});
        SetCurrentPeriodHook({});
    }
    engine::Database& Db() { return Eng.GetDatabase("data"); }
    // Builds a module ready for use: the engine has to be set before DM_FinEvCreate and the
    // datasets are opened after it, and the list query is run last. The module keeps a pointer to
    // the fixture's engine, so it must not outlive the fixture; a local in the test body satisfies
    // that.
    template <class T> std::unique_ptr<T> Module()
    {
        std::unique_ptr<T> m(new T);
        m->Engine = &Eng;
        m->DM_FinEvCreate();
        m->OpenDatasets(true);
        m->Q_Read->ReopenWithSQL(true);
        return m;
    }
    // Inserts a unit directly, without the module's numbering or checks. A parent of 0 means a top
    // unit: both parent columns are stored as null and parentCreated is ignored, so a half-filled
    // parent key cannot arise.
    void Unit(int id, int created, int level, const QString& name, int parent = 0, int parentCreated = 0)
    {
        Db().InsertRow("SkJednotka", {"JedID", "JedVytvoreno", "Uroven", "Nazev", "NadJedID", "NadJedVytvoreno", "Hlavni"},
                       {id, created, level, name, parent ? QVariant(parent) : QVariant(),
                        parent ? QVariant(parentCreated) : QVariant(), false});
    }
    // A type of 0 leaves both type columns null. Any other type is taken to be created in period
    // 1, so a supply of a type from period 2 cannot be made with this helper. An omitted end date
    // stores null, which means the supply is still in use.
    void Supply(int id, int created, const QString& name, const QVariant& ended = {}, int type = 0)
    {
        Db().InsertRow("SkZasoba", {"ZasID", "ZasVytvoreno", "Nazev", "DenUknc", "SPDOddel", "TypZasID", "TypZasVytvoreno"},
                       {id, created, name, ended, true, type ? QVariant(type) : QVariant(), type ? QVariant(1) : QVariant()});
    }
    // Kind is "P" for an opening row, "C" for a current one and "B" for turnover. The supply is
    // always the one created in period 1 and the row is never a record-only one. The amount
    // without the levy defaults to 0, not null, which matters where a test tells an empty column
    // from a zero.
    void Held(engine::Database& db, int unit, int created, int supply, const char* kind, double withLevy, double without = 0)
    {
        db.InsertRow("SkZasNaSk", {"JedID", "JedVytvoreno", "ZasID", "ZasVytvoreno", "Obdobi", "Evidencni", "StavSeSPD", "StavBezSPD"},
                     {unit, created, supply, 1, QString::fromLatin1(kind), "F", withLevy, without});
    }
    // A small hierarchy: stock 1 with place 2 and register place 3, stock 4 with place 5.
    void SmallHierarchy(int created = 1)
    {
        // The created number is used for the units and for their parent keys alike. If the two
        // differed, the children would point at units that do not exist.
        Unit(1, created, 1, "Hangár");
        Unit(2, created, 2, "Regál 1", 1, created);
        Unit(3, created, 3, "Místo A", 2, created);
        Unit(4, created, 1, "Čerpací stanice");
        Unit(5, created, 2, "Nádrž 1", 4, created);
    }
    void Tables() { Tables(Db()); }
    // Static and with an explicit database, because the year transfer tests need the same tables
    // in the "OldYear" database as well as in "data".
    static void Tables(engine::Database& db)
    {
        CreateAccountsTables(db);
        CreateStockTables(db);
    }
    // Returns the first column of the first row, so it also serves to read one stored value such
    // as a price. No row gives -1 rather than 0, which keeps a missing row from passing as an
    // expected zero.
    long Count(const QString& sql) { engine::Cursor c = Db().Query(sql); return c.Next() ? c.Int(0) : -1; }
    // Deletion works on the list's current row, so the list is read again and positioned first.
    // The ASSERT leaves only this helper when the unit is not listed: nothing is deleted then and
    // the calling test goes on with a recorded failure.
    template <class M> void DeleteListRow(M& m, int id)
    {
        m.Q_Read->ReopenWithSQL(true);
        ASSERT_TRUE(m.Q_Read->Locate("JedID", id));
        m.DeleteSelected();
    }
};
} // namespace

// Checks that the rules are enforced by the tables themselves, by inserting rows directly and
// expecting the engine to refuse them.
TEST_F(StockTest, YearTablesOfTheStockAreCreatedWithKeysLinksAndChecks)
{
    vltest::RegisterAgendas();
    CreateYearTables(Db());
    AddStockTableRules(Db()); // a second run gives the same
    for (const char* t : {"SkJednotka", "SkJedInfo", "SkZasNaSk", "SkZasoba", "SkZasCena", "SkTypyCen", "SKTypyZas"})
        EXPECT_TRUE(Db().TableExists(t)) << t;
    // Obdobi and Evidencni belong to the key, so one supply in one place can have an opening, a
    // current and a turnover row, and each of these once for normal and once for record-only
    // movements.
    EXPECT_EQ(Db().GetTableDef("SkZasNaSk").PrimaryKey,
              QStringList({"JedID", "JedVytvoreno", "ZasID", "ZasVytvoreno", "Obdobi", "Evidencni"}));
    // a supply of a type that does not exist, a price of an unknown price type
    try {
        // No supply type has been inserted, so type 7 has no master row. FAIL returns from the
        // test, which means the catch below is reached only by the expected refusal.
        Supply(1, 1, "Avgas", {}, 7);
        FAIL() << "unknown supply type accepted";
    } catch (const engine::EEngineError& e) {
        EXPECT_EQ(e.ErrorCode(), engine::Code::MasterMissing);
    }
    // The same supply passes with a null type, so the link is checked only when a type is given.
    // It also gives the price in the next step an existing supply, leaving the unknown price type
    // as the reason for its refusal.
    Supply(1, 1, "Avgas");
    EXPECT_THROW(Db().InsertRow("SkZasCena", {"ZasID", "ZasVytvoreno", "CenaOzn", "CenaJed"}, {1, 1, "X", qlonglong(10000)}),
                 engine::EEngineError);
    // the table defaults of the checks
    Db().InsertRow("SkZasoba", {"ZasID", "ZasVytvoreno", "Nazev"}, {2, 1, "Olej"});
    Db().InsertRow("SkZasNaSk", {"JedID", "JedVytvoreno", "ZasID", "ZasVytvoreno", "Obdobi"}, {1, 1, 2, 1, "C"});
    // The join has no condition between the two tables. It yields exactly one row because
    // SkZasNaSk holds a single row at this point and the filter picks one supply.
    engine::Cursor c = Db().Query("SELECT Z.SPDOddel, N.Evidencni FROM SkZasoba Z, SkZasNaSk N WHERE Z.ZasID = 2");
    ASSERT_TRUE(c.Next());
    EXPECT_EQ(c.Text(0), "T");
    EXPECT_EQ(c.Text(1), "F");
    // No unit 1/1 has been inserted, so the refusal comes from the missing level and not from a
    // duplicate key.
    EXPECT_THROW(Db().InsertRow("SkJednotka", {"JedID", "JedVytvoreno", "Nazev"}, {1, 1, "Bez úrovně"}), engine::EEngineError);
}

// The existing units are all from period 1 and the new one is from period 2, so their full keys
// could never clash. The number must still be free across periods and levels: with 1, 2, 4 and 5
// taken, the new unit gets 3.
TEST_F(StockTest, NewUnitsTakeTheFirstFreeNumberOverAllLevelsAndTheCurrentPeriod)
{
    Tables();
    // existing units as (number, level); the new unit is a stock place
    const QList<std::pair<QList<std::pair<int, int>>, int>> cases = {
        {{}, 1},
        {{{1, 1}, {2, 3}, {3, 2}}, 4},
        {{{1, 1}, {3, 3}}, 2},          // the gap is reused although 3 is of another level
        {{{2, 1}, {3, 2}}, 1},
        {{{1, 1}, {2, 2}, {4, 3}, {5, 3}}, 3},
    };
    // The table is emptied and a new module created for each case, so a number given in one case
    // does not take part in the next.
    for (const auto& [existing, next] : cases) {
        Db().Exec("DELETE FROM SkJednotka");
        for (const auto& [id, level] : existing) Unit(id, 1, level, QStringLiteral("J%1").arg(id));
        auto m = Module<TDM_StockPlace>();
        // The number, the period and the level are already in the record after the insert, before
        // anything is posted, so a dialog can show them at once.
        m->InsertRecord();
        TTableCopy& t = *m->T_Master;
        EXPECT_EQ(t.FieldByName("JedID").AsInteger(), next);
        EXPECT_EQ(t.FieldByName("JedVytvoreno").AsInteger(), 2);
        EXPECT_EQ(t.FieldByName("Uroven").AsInteger(), 2);
        t.FieldByName("Nazev").SetAsString("Nové místo");
        // Both halves of the parent key are given. The query below looks for all five numbers, so
        // a row posted without its parent key or on the wrong level does not count.
        m->SetParent(1, 1);
        m->PostRecord();
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM SkJednotka WHERE JedID = %1 AND JedVytvoreno = 2 AND Uroven = 2 "
                                       "AND NadJedID = 1 AND NadJedVytvoreno = 1").arg(next)),
                  1);
    }
}

// The demo club is filled with its default stock size: 3 stocks with 3 places each give 9 places,
// and 3 register places in each of those give 27. The lists of the three modules read the same
// table, so these counts show that each keeps to its own level.
TEST_F(StockTest, EachLevelListsItsUnitsUnderTheNamesOfTheirParents)
{
    TClubSize size;
    size.Persons = 10;
    size.Organisations = 2;
    size.Others = 5;
    FillClub(Db(), size);
    auto stocks = Module<TDM_Stock>();
    auto places = Module<TDM_StockPlace>();
    auto registers = Module<TDM_StockRegister>();
    EXPECT_EQ(stocks->Q_Read->RecordCount(), 3);
    EXPECT_EQ(places->Q_Read->RecordCount(), 9);
    EXPECT_EQ(registers->Q_Read->RecordCount(), 27);
    // by stock, then by name
    QStringList order;
    // Both parts are joined into one string so that the sort by stock and the sort by name within
    // it are checked together. A sort by name alone would mix the places of different stocks.
    for (places->Q_Read->First(); !places->Q_Read->Eof(); places->Q_Read->Next())
        order << places->Q_Read->FieldByName("Sklad").AsString() + "/" + places->Q_Read->FieldByName("Nazev").AsString();
    EXPECT_EQ(order.mid(0, 3), QStringList({"Čerpací stanice/Nádrž 1", "Čerpací stanice/Sklad 2", "Čerpací stanice/Skříň 3"}));
    EXPECT_EQ(order.mid(3, 3), QStringList({"Hangár/Nádrž 2", "Hangár/Regál 1", "Hangár/Sklad 3"}));
    // The register names carry their position: "Místo 2.1.1" is the first register place of the
    // first place of the second stock. That stock is "Čerpací stanice", which sorts before
    // "Hangár", so the second stock heads the list.
    TFilterQuery& r = *registers->Q_Read;
    r.First();
    EXPECT_EQ(r.FieldByName("Sklad").AsString(), "Čerpací stanice"); // Czech order: Č after C, before D
    EXPECT_EQ(r.FieldByName("Skladove_misto").AsString(), "Nádrž 1");
    EXPECT_EQ(r.FieldByName("Nazev").AsString(), "Místo 2.1.1");
    // the master shows the module's level only, with the parent's name
    registers->EditCurrent();
    EXPECT_EQ(registers->T_Master->FieldByName("Skladove_misto").AsString(), "Nádrž 1");
    EXPECT_EQ(registers->T_Master->FieldByName("Sklad").AsString(), "Čerpací stanice");
    // Register places are the lowest level, so the table of units below them is empty, while the
    // same table of a stock lists its places.
    EXPECT_EQ(registers->T_SlaveStockUnit->RecordCount(), 0);
    // The edit is given up before another module edits a record in the same database.
    registers->CancelRecord();
    stocks->EditCurrent();
    EXPECT_EQ(stocks->T_SlaveStockUnit->RecordCount(), 3); // its stock places
    stocks->CancelRecord();
}

// The grid of a register place holds three kinds of rows in one table, and the filter decides
// which are seen. The turnover row of -20 is the current 80 less the opening 100.
TEST_F(StockTest, TheSupplyGridSwitchesBetweenCurrentTurnoverAndOpeningRows)
{
    Tables();
    SmallHierarchy();
    Supply(1, 1, "Avgas");
    Supply(2, 1, "Olej");
    Held(Db(), 3, 1, 1, "P", 100);
    Held(Db(), 3, 1, 1, "C", 80);
    Held(Db(), 3, 1, 2, "C", 5);
    Held(Db(), 3, 1, 1, "B", -20);
    auto m = Module<TDM_StockRegister>();
    // The hierarchy has a single register place, number 3, so the list's current row is the one
    // the supplies were written for.
    m->EditCurrent();
    TTableCopy& s = *m->T_SupplyOnStock;
    // An empty kind removes the filter and shows all four rows: two current, one turnover and one
    // opening.
    const QList<std::pair<QString, int>> views = {{"C", 2}, {"B", 1}, {"P", 1}, {"", 4}};
    for (const auto& [kind, rows] : views) {
        m->SetSupplyPeriodFilter(kind);
        EXPECT_EQ(s.RecordCount(), rows) << kind.toStdString();
    }
    m->SetSupplyPeriodFilter("C");
    s.First();
    EXPECT_EQ(s.FieldByName("Nazev").AsString(), "Avgas"); // the supply's name by lookup
    // a new row of a register place is an opening row unless told otherwise
    m->SetSupplyPeriodFilter("P");
    // The new row takes its unit number from the edited place and its flag from the defaults, so
    // the grid has to supply only the supply and its amounts.
    s.Append();
    EXPECT_EQ(s.FieldByName("Obdobi").AsString(), "P");
    EXPECT_EQ(s.FieldByName("Evidencni").AsString(), "F");
    EXPECT_EQ(s.FieldByName("JedID").AsInteger(), 3);
    // The row is dropped before the place itself is cancelled, so nothing of it reaches the table.
    s.Cancel();
    m->CancelRecord();
}

// Deleting units: a unit with units under it, a register place of an earlier period that
// holds supplies, and what goes with a register place that may go.
TEST_F(StockTest, DeletionRulesOfTheUnits)
{
    Tables();
    SmallHierarchy();
    Unit(6, 2, 3, "Místo nové", 5, 1);    // created in the current period
    Unit(7, 1, 3, "Místo prázdné", 5, 1); // earlier period, no supplies
    Supply(1, 1, "Avgas");
    Held(Db(), 3, 1, 1, "C", 10);
    Held(Db(), 6, 2, 1, "P", 10);
    Held(Db(), 6, 2, 1, "C", 10);
    // Accounts of the current period's place. They are there to show that the deletion below
    // removes dependent rows of a second table too.
    Db().InsertRow("SkJedInfo", {"JedID", "JedVytvoreno", "KontoSpotr"}, {6, 2, "001"});

    auto stocks = Module<TDM_Stock>();
    // EXPECT_THROW looks only at the exception's type. The inner try compares the text and then
    // throws again, so both are checked.
    EXPECT_THROW(
        {
            try { DeleteListRow(*stocks, 1); } catch (const Exception& e) { EXPECT_EQ(e.Message(), "Na záznam je odkaz. Nemohu smazat"); throw; }
        },
        Exception);
    auto places = Module<TDM_StockPlace>();
    // Place 2 still has register place 3 under it, the same ground as for stock 1 one level
    // higher.
    EXPECT_THROW(DeleteListRow(*places, 2), Exception);
    auto registers = Module<TDM_StockRegister>();
    // Place 3 has no units below, so the link rule does not apply. It is refused for its supplies
    // because it was created in period 1, and the message is a different one.
    try {
        DeleteListRow(*registers, 3);
        FAIL() << "a register place of an earlier period with supplies was deleted";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Sklad nelze odstranit, protože má zapsánu zásobu");
    }
    // All seven units are still there: the five of the hierarchy and the two added above. None of
    // the three refusals removed anything on the way.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM SkJednotka"), 7);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM SkZasNaSk WHERE JedID = 3"), 1);

    // the current period's place goes with its supplies of every kind and its accounts,
    // even while the grid shows only one kind
    registers->EditCurrent();
    // Opening and leaving the edit loads the supply grid before the filter is set on it. With the
    // filter on "C" the opening row of place 6 is hidden, and it must still be deleted.
    registers->CancelRecord();
    registers->SetSupplyPeriodFilter("C");
    DeleteListRow(*registers, 6);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM SkJednotka WHERE JedID = 6"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM SkZasNaSk WHERE JedID = 6"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM SkJedInfo WHERE JedID = 6"), 0);
    // Place 7 is from an earlier period like place 3 but holds no supplies, which shows that the
    // age of a place alone does not prevent its deletion.
    DeleteListRow(*registers, 7);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM SkJednotka WHERE JedID = 7"), 0);
    // a stock place left without register places may go, then its stock
    DeleteListRow(*places, 5);
    // The order is from the bottom up. Stock 4 can go only after place 5, and place 5 only after
    // register places 6 and 7; units 1, 2 and 3 remain.
    DeleteListRow(*stocks, 4);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM SkJednotka"), 3);
    // Refused and successful deletions alike must close their transaction, or the next write would
    // join one left open.
    EXPECT_FALSE(Db().InTransaction());
}

// Prices are looked up by supply and price type. An absent price and an absent supply raise
// different exceptions, while an absent default type is an ordinary answer, given as an empty
// string.
TEST_F(StockTest, UnitPricesDefaultPriceTypeAndVatRate)
{
    TClubSize size;
    size.Persons = 5;
    size.Organisations = 1;
    size.Others = 3;
    FillClub(Db(), size);
    auto m = Module<TDM_StockSupply>();
    // supply 1 has "P" (default, 30 * 1.2), "C" (30) and "N"; supply 2 only "P" and "C"
    EXPECT_EQ(m->GetUnitPrice(1, 1, "P"), Currency::FromDouble(36));
    EXPECT_EQ(m->GetUnitPrice(1, 1, "C"), Currency::FromDouble(30));
    EXPECT_EQ(m->GetDefaultPriceType(1, 1), "P");
    EXPECT_EQ(m->GetPriceTypeVAT("P"), 21);
    EXPECT_EQ(m->GetPriceTypeVAT("N"), 0);
    // Puts the exception class in front of its text so that one comparison covers both. An empty
    // result means nothing was thrown, and any other exception class passes through and fails the
    // test.
    const auto message = [](const std::function<void()>& f) -> std::string {
        try { f(); } catch (const EPriceNotFound& e) { return "price: " + e.Message().toStdString(); }
        catch (const ESystemError& e) { return "system: " + e.Message().toStdString(); }
        return {};
    };
    EXPECT_EQ(message([&] { m->GetUnitPrice(2, 1, "N"); }), "price: Cena s označením N nenalezena pro zásobu Natural 95");
    // Supply 1 exists, but as created in period 1. Asking for 1/2 finds nothing, so both halves of
    // the key count, and an unknown supply is reported as such and not as a missing price.
    EXPECT_EQ(message([&] { m->GetUnitPrice(1, 2, "P"); }), "system: Objekt nebyl nalezen v seznamu objektů");
    EXPECT_EQ(message([&] { m->GetPriceTypeVAT("X"); }), "price: Typ ceny s označením X není založen");
    // An unknown supply has no default type and is not an error here. The same empty answer
    // follows below for a supply that exists but has no price marked as the main one.
    EXPECT_EQ(m->GetDefaultPriceType(99, 1), "");
    Db().Exec("UPDATE SkZasCena SET Hlavni = 'F' WHERE ZasID = 2");
    EXPECT_EQ(m->GetDefaultPriceType(2, 1), "");
}

// Goes through the life of a supply: numbered on insert, saved together with a price, deleted with
// it, and then the codes that other rows still name.
TEST_F(StockTest, NewSupplyWithPricesAndTheDeletionOfSuppliesAndCodes)
{
    Tables();
    Db().InsertRow("SkTypyCen", {"Oznaceni", "Nazev", "SazbaDPH"}, {"P", "Prodejní", 21});
    Db().InsertRow("SKTypyZas", {"TypZasID", "TypZasVytvoreno", "Nazev"}, {1, 1, "Pohonné hmoty"});
    Supply(1, 1, "Avgas", {}, 1);
    Supply(3, 1, "Olej");
    auto m = Module<TDM_StockSupply>();
    m->InsertRecord();
    TTableCopy& t = *m->T_Master;
    // Supplies 1 and 3 are taken, so the gap at 2 is filled, with 2 for the current period as the
    // second half of the key.
    EXPECT_EQ(t.FieldByName("ZasID").AsInteger(), 2);
    EXPECT_EQ(t.FieldByName("ZasVytvoreno").AsInteger(), 2);
    EXPECT_TRUE(t.FieldByName("SPDOddel").AsBoolean());
    t.FieldByName("Nazev").SetAsString("Natural 95");
    // The supply is written before its first price is added, because a price row carries the key
    // of its supply. Both are made final together by PostRecord.
    m->PostInsertedMaster();
    m->T_SupplyPrice->Append();
    m->T_SupplyPrice->FieldByName("CenaOzn").SetAsString("P");
    m->T_SupplyPrice->FieldByName("CenaJed").SetAsCurrency(Currency::FromDouble(39.9));
    m->T_SupplyPrice->Post();
    // The name is not typed. It is looked up from the price type "P", which confirms that the code
    // was recognised.
    EXPECT_EQ(m->T_SupplyPrice->FieldByName("Nazev").AsString(), "Prodejní");
    m->PostRecord();
    // Money is stored as a whole number of ten-thousandths, so 39.90 is 399000 in the table. The
    // same scale applies to the prices that tests insert directly.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM SkZasCena WHERE ZasID = 2 AND ZasVytvoreno = 2 AND CenaJed = 399000"), 1);

    // a supply goes with its prices; a price type or supply type still named stays
    m->Q_Read->ReopenWithSQL(true);
    ASSERT_TRUE(m->Q_Read->Locate("ZasID", 2));
    m->DeleteSelected();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM SkZasCena"), 0);
    // Supply 1 now keeps both codes in use: its price names price type "P" and the supply itself
    // names supply type 1. Each code table holds just that one row, so the loop needs no
    // positioning.
    Db().InsertRow("SkZasCena", {"ZasID", "ZasVytvoreno", "CenaOzn", "CenaJed"}, {1, 1, "P", qlonglong(10000)});
    Prompts.Messages.clear();
    // The first pass takes the price types and the second the supply types. Both windows share the
    // base class and its delete button, so the same steps serve for both.
    for (int list = 0; list < 2; ++list) {
        std::unique_ptr<TStockCodeList> w;
        if (list == 0) w.reset(new TStockPriceType);
        else w.reset(new TStockSupplyType);
        w->Table1->SetEngine(&Eng);
        w->Table1->Open();
        ASSERT_FALSE(w->Table1->IsEmpty());
        try {
            w->Button2Click();
            FAIL() << "a code still in use was deleted";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), "Na záznam je odkaz. Nemohu smazat");
        }
        // The row is still in the window's table after the refusal, so the user sees what is
        // stored.
        EXPECT_EQ(w->Table1->RecordCount(), 1);
    }
}

// The transfer compares number and creation period together. Number 1 exists twice in the old
// year, as 1/1 and 1/2, and number 2 exists as 2/1 there and as 2/2 in the new year; comparing
// numbers alone would lose two types.
TEST_F(StockTest, SupplyTypesAreNumberedAndCarriedOverOnBothKeyFields)
{
    Tables();
    // The transfer reads its source from the database opened under this name, so it must be open
    // and have its tables before TransferAddedToNew is called.
    Eng.OpenDatabase("OldYear", Storage.Dir("old"));
    engine::Database& old = Eng.GetDatabase("OldYear");
    Tables(old);
    for (const auto& [id, created, name] : {std::tuple{1, 1, "Pohonné hmoty"}, std::tuple{2, 1, "Maziva"}, std::tuple{1, 2, "Díly"}})
        old.InsertRow("SKTypyZas", {"TypZasID", "TypZasVytvoreno", "Nazev"}, {id, created, QString::fromUtf8(name)});
    Db().InsertRow("SKTypyZas", {"TypZasID", "TypZasVytvoreno", "Nazev"}, {1, 1, "Pohonné hmoty"});
    Db().InsertRow("SKTypyZas", {"TypZasID", "TypZasVytvoreno", "Nazev"}, {2, 2, "Nový typ"});
    TStockSupplyType w;
    w.Table1->SetEngine(&Eng);
    w.Table1->Open();
    // Adds only what is missing. The new year's own type 2/2 stays beside the transferred 2/1,
    // giving four rows from the two that were there.
    w.TransferAddedToNew();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM SKTypyZas"), 4); // (2, 1) and (1, 2) came, (1, 1) was there
    EXPECT_EQ(Count("SELECT COUNT(*) FROM SKTypyZas WHERE TypZasID = 1 AND TypZasVytvoreno = 2"), 1);
    w.Table1->Insert();
    // Numbering a new type ignores the period: 1 and 2 are in use under some period, so the next
    // is 3 even though other pairs with 1 or 2 would still be free as keys.
    EXPECT_EQ(w.Table1->FieldByName("TypZasID").AsInteger(), 3);
    EXPECT_EQ(w.Table1->FieldByName("TypZasVytvoreno").AsInteger(), 2);
    w.Table1->Cancel();
}

// A supply is carried over when it has not ended before the new year or when a register place
// still holds some of it. Its prices follow it, but nothing that the new year already has is
// overwritten.
TEST_F(StockTest, SuppliesInUseAndTheirPricesAreCarriedIntoTheNewYear)
{
    Tables();
    Eng.OpenDatabase("OldYear", Storage.Dir("old"));
    engine::Database& old = Eng.GetDatabase("OldYear");
    Tables(old);
    old.InsertRow("SkTypyCen", {"Oznaceni", "Nazev", "SazbaDPH"}, {"P", "Prodejní", 21});
    Db().InsertRow("SkTypyCen", {"Oznaceni", "Nazev", "SazbaDPH"}, {"P", "Prodejní", 21});
    // Unit 1 is a stock place and unit 2 a register place. The cases differ in which of them holds
    // the supply, since the rows of higher levels do not count as holding.
    old.InsertRow("SkJednotka", {"JedID", "JedVytvoreno", "Uroven", "Nazev"}, {1, 1, 2, "Regál"});
    old.InsertRow("SkJednotka", {"JedID", "JedVytvoreno", "Uroven", "Nazev"}, {2, 1, 3, "Místo"});
    // supply: ended, held where
    const struct { int Id; const char* Ended; const char* Kind; int Unit; double Amount; bool Carried; } cases[] = {
        {1, nullptr, nullptr, 0, 0, true},            // in use
        {2, "2006-03-31", nullptr, 0, 0, true},       // ends within the new year
        {3, "2005-12-31", nullptr, 0, 0, false},      // ended in the old year
        {4, "2005-06-30", "C", 2, 12.5, true},        // ended, still held on a register place
        {5, "2005-06-30", "C", 2, 0, false},          // ended, held row empty
        {6, "2005-06-30", "P", 2, 40, false},         // only an opening row
        {7, "2005-06-30", "C", 1, 40, false},         // held on a stock place, not a register place
        {8, "2004-01-31", "C", 2, -3, true},          // an overdrawn supply is still held
    };
    // The price is the supply number times 10000, so each supply has a distinct one and a price
    // attached to the wrong supply would show. The held amount goes into the column without the
    // levy and the other stays null, so a check of one column alone would miss it.
    for (const auto& c : cases) {
        old.InsertRow("SkZasoba", {"ZasID", "ZasVytvoreno", "Nazev", "DenUknc"},
                      {c.Id, 1, QStringLiteral("Zásoba %1").arg(c.Id), c.Ended ? QVariant(QDate::fromString(c.Ended, Qt::ISODate)) : QVariant()});
        old.InsertRow("SkZasCena", {"ZasID", "ZasVytvoreno", "CenaOzn", "CenaJed"}, {c.Id, 1, "P", qlonglong(c.Id * 10000)});
        if (c.Kind)
            old.InsertRow("SkZasNaSk", {"JedID", "JedVytvoreno", "ZasID", "ZasVytvoreno", "Obdobi", "Evidencni", "StavBezSPD"},
                          {c.Unit, 1, c.Id, 1, c.Kind, "F", c.Amount});
    }
    // supply 1 is already in the new year, renamed, with a price of its own
    Db().InsertRow("SkZasoba", {"ZasID", "ZasVytvoreno", "Nazev"}, {1, 1, "Přejmenovaná"});
    Db().InsertRow("SkZasCena", {"ZasID", "ZasVytvoreno", "CenaOzn", "CenaJed"}, {1, 1, "P", qlonglong(99990000)});
    // The end dates are judged against this year: 31 March 2006 lies within it, 31 December 2005
    // before it. The hook has to be changed before the transfer runs, and TearDown clears it.
    SetCurrentPeriodHook([] { return QStringLiteral("2006"); });
    auto m = Module<TDM_StockSupply>();
    m->TransferAddedToNew();
    // Each case is checked by its own number. Amount 12.5 and the overdrawn -3 both count as held,
    // so the test is for a state other than zero, not for a positive one.
    for (const auto& c : cases)
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM SkZasoba WHERE ZasID = %1").arg(c.Id)), c.Carried ? 1 : 0) << c.Id;
    EXPECT_EQ(Count("SELECT COUNT(*) FROM SkZasoba WHERE ZasID = 1 AND Nazev = 'Přejmenovaná'"), 1);
    // Supply 1 was renamed and repriced in the new year. Its stored 99990000 stays instead of the
    // old year's 10000.
    EXPECT_EQ(Count("SELECT CenaJed FROM SkZasCena WHERE ZasID = 1"), 99990000);
    // Supplies 1, 2, 4 and 8 have one price each. A price of a supply left behind would raise this
    // count.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM SkZasCena"), 4);
    EXPECT_EQ(Count("SELECT CenaJed FROM SkZasCena WHERE ZasID = 4"), 40000);
}

// The parent edits of the dialogs: a typed name must be one of the allowed units.
TEST_F(StockTest, DialogsTakeOnlyAParentOfTheAllowedUnits)
{
    Tables();
    SmallHierarchy();
    // The record is being inserted before the dialog gets the module, because the dialog edits the
    // module's current record and does not start one itself.
    auto places = Module<TDM_StockPlace>();
    places->InsertRecord();
    {
        TStockPlaceDlg dlg;
        dlg.SetDataModule(places.get());
        dlg.show();
        dlg.edtParent->SetText("Nádrž 1"); // a stock place, not a stock
        try {
            // "Nádrž 1" exists, so the refusal is about its level: the parent of a stock place has
            // to be a stock.
            dlg.ValidateParent(true);
            FAIL() << "a place accepted as the parent of a place";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), "Pole Sklad nemá korektní hodnotu");
        }
        dlg.edtParent->SetText("čerpací stanice");
        // The typed name is found without regard to case, the parent key goes into the record and
        // the edit takes the stored spelling.
        dlg.ValidateParent(true);
        EXPECT_EQ(places->T_Master->FieldByName("NadJedID").AsInteger(), 4);
        EXPECT_EQ(dlg.edtParent->Text(), "Čerpací stanice");
        // Leaving the dialog also gives up the inserted record. The check that follows relies on
        // this ending the transaction, and the register part of the test begins a new one.
        dlg.reject();
    }
    EXPECT_FALSE(Db().InTransaction());

    auto registers = Module<TDM_StockRegister>();
    registers->InsertRecord();
    TStockRegisterDlg dlg;
    dlg.SetDataModule(registers.get());
    dlg.show();
    // A register place has two edits above it. The place can be typed only after its stock is
    // known, because the stock limits which places are allowed.
    EXPECT_FALSE(dlg.edtParent->isEnabled()); // no stock chosen yet
    dlg.edtStock->SetText("Hangár");
    dlg.ValidateStock();
    EXPECT_TRUE(dlg.edtParent->isEnabled());
    dlg.edtParent->SetText("Nádrž 1"); // a place of the other stock
    try {
        // "Nádrž 1" is a stock place, the right level this time, but it belongs to "Čerpací
        // stanice" while "Hangár" is chosen.
        dlg.ValidateParent(true);
        FAIL() << "a place of another stock accepted";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Pole Skladové místo nemá korektní hodnotu");
    }
    dlg.edtParent->SetText("Regál 1");
    // The record stores only the direct parent, place 2. The stock is not stored with it, since it
    // follows from the place.
    dlg.ValidateParent(true);
    EXPECT_EQ(registers->T_Master->FieldByName("NadJedID").AsInteger(), 2);
    // another stock clears the place
    dlg.edtStock->SetText("Čerpací stanice");
    dlg.ValidateStock();
    // Place 2 does not belong to the newly chosen stock, so keeping it would leave the two edits
    // contradicting each other.
    EXPECT_EQ(dlg.edtParent->Text(), "");
    dlg.edtStock->SetText("Neznámý sklad");
    try {
        dlg.ValidateStock();
        FAIL() << "an unknown stock accepted";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Pole Sklad nemá korektní hodnotu");
    }
    dlg.reject();
}

// The opening supplies of a register place: editable in the past period's view only, added
// and removed only for a place of the current period; a change warns about the over-draw.
TEST_F(StockTest, OpeningSupplyButtonsFollowTheViewAndThePeriodOfThePlace)
{
    Tables();
    SmallHierarchy();
    // Created in period 2, the current one, while place 3 of the hierarchy is from period 1. That
    // is the only difference the button rules look at between the two places here.
    Unit(6, 2, 3, "Místo nové", 2, 1);
    Supply(1, 1, "Avgas");
    Held(Db(), 6, 2, 1, "P", 10);
    auto m = Module<TDM_StockRegister>();
    // The current and turnover views allow no change for either place. In the opening view an
    // amount may be corrected for both, but rows can be added or removed only for place 6.
    const struct { int Unit; const char* View; bool Insert, Edit, Delete; } cases[] = {
        {3, "C", false, false, false}, {3, "B", false, false, false}, {3, "P", false, true, false},
        {6, "C", false, false, false}, {6, "P", true, true, true},
    };
    for (const auto& c : cases) {
        // The previous round ended with the edit given up, so the list is read and positioned
        // again before the next edit begins.
        m->Q_Read->ReopenWithSQL(true);
        ASSERT_TRUE(m->Q_Read->Locate("JedID", c.Unit));
        m->EditCurrent();
        TStockRegisterDlg dlg;
        dlg.SetDataModule(m.get());
        dlg.show();
        EXPECT_TRUE(dlg.rbTotal->isChecked()); // the total is the view when shown
        // The dialog starts on the total, so the view is switched after it is shown. The buttons
        // are expected to follow at once, without the grid being touched.
        dlg.SetSupplyKind(c.View);
        EXPECT_EQ(dlg.btnSupplyInsert->isEnabled(), c.Insert) << c.Unit << c.View;
        EXPECT_EQ(dlg.btnSupplyEdit->isEnabled(), c.Edit) << c.Unit << c.View;
        EXPECT_EQ(dlg.btnSupplyDelete->isEnabled(), c.Delete) << c.Unit << c.View;
        dlg.reject();
        // The module outlives the dialog. A filter left on it would hide rows from the next user
        // of the same supply table.
        EXPECT_EQ(m->SupplyPeriodFilter(), ""); // closing removes the supply filter
    }
    // "Vyjmout" asks and deletes the row
    m->Q_Read->ReopenWithSQL(true);
    ASSERT_TRUE(m->Q_Read->Locate("JedID", 6));
    m->EditCurrent();
    TStockRegisterDlg dlg;
    dlg.SetDataModule(m.get());
    dlg.show();
    dlg.SetSupplyKind("P");
    // Earlier rounds may have recorded messages, and the comparison below is with the exact list.
    Prompts.Messages.clear();
    dlg.btnSupplyDeleteClick();
    EXPECT_EQ(Prompts.Messages, QStringList{"Opravdu chcete smazat položku?"});
    // Place 6 has one opening row, so the grid is empty after the deletion. It is still part of
    // the open edit, and leaving the dialog brings the row back.
    EXPECT_TRUE(m->T_SupplyOnStock->IsEmpty());
    dlg.reject(); // rolled back with the document
    EXPECT_EQ(Count("SELECT COUNT(*) FROM SkZasNaSk WHERE JedID = 6"), 1);
}

// Needs neither an engine nor the fixture: the modules are only constructed and asked for their
// report names, which are then looked up in the map of default templates.
TEST(StockReports, EveryReportKeyOfTheStockWindowsHasADefaultTemplate)
{
    const QMap<QString, QByteArray> t = StockDefaultTemplates();
    TDM_Stock stock;
    TDM_StockPlace place;
    TDM_StockRegister reg;
    TDM_StockSupply supply;
    TDM_StockChange change;
    TDM_StockUnitActivity activity;
    TDM_StockConTax levy;
    TDM_StockConTaxSrcChngs levyChanges;
    TDM_StockConTaxSrcFlights levyFlights;
    // the levy's lists print lists only
    for (TDM_Read* m : std::initializer_list<TDM_Read*>{&levy, &levyChanges, &levyFlights}) {
        EXPECT_TRUE(m->GetDocumentReportName().isEmpty());
        EXPECT_TRUE(t.contains(m->GetListReportName())) << m->GetListReportName().toStdString();
    }
    // The other six modules print a single document as well as a list, so both names are looked
    // up. The ASSERT stops before an absent template is loaded, and Load shows that the stored
    // bytes can be read as a template.
    for (TDM_Read* m : std::initializer_list<TDM_Read*>{&stock, &place, &reg, &supply, &change, &activity})
        for (const QString& key : {m->GetDocumentReportName(), m->GetListReportName()}) {
            ASSERT_TRUE(t.contains(key)) << key.toStdString();
            TPredloha p;
            EXPECT_TRUE(p.Load(t.value(key))) << key.toStdString();
        }
    // The loops look up fifteen names, three lists and six pairs, while the map has fourteen
    // entries. At least two of the names therefore share one template; a new report has to be
    // counted here.
    EXPECT_EQ(t.size(), 14);
}

namespace {
// Adds a demo club with two stocks and six supplies to the base fixture. Tests that need certain
// prices, accounts or main supplies change the filled rows with SQL before they create their
// module.
class StockChangeTest : public StockTest {
protected:
    void SetUp() override
    {
        StockTest::SetUp();
        TClubSize size;
        size.Persons = 5;
        size.Organisations = 1;
        size.Others = 6;
        size.Stocks = 2;
        size.Supplies = 6;
        FillClub(Db(), size);
    }
    // A document of the type on register place 3 (stock 1, place 2) with supply 1.
    void Document(const QString& key, const char* type, double quantity = 1)
    {
        // Written directly, so no booking takes place and SkZasNaSk stays as it was filled. The
        // row is there to occupy a document number or to hold a link to unit 3 and supply 1.
        Db().InsertRow("SKPohyb", {"CisDokl", "Typ", "Datum", "JedID", "JedVytvoreno", "ZasID", "ZasVytvoreno", "ZasSPD",
                                   "Mnozstvi", "ProdejSPD", "Evidencni"},
                       {key, QString::fromLatin1(type), QDate(2005, 3, 1), 3, 1, 1, 1, false, quantity, false, "F"});
    }
};
} // namespace

// A document number is the type, the two digits of the year and a four-digit count. Each type
// fills its own first gap: receipts 1 and 2 lead to 3, while a single transfer numbered 3 leads to
// 1.
TEST_F(StockChangeTest, EachDocumentTypeNumbersItsOwnSeries)
{
    Document("SP-050001", "SP");
    Document("SP-050002", "SP");
    Document("SV-050001", "SV");
    Document("SR-050003", "SR");
    auto m = Module<TDM_StockChange>();
    const QList<std::pair<int, QString>> cases = {{0, "SP-050003"}, {1, "SV-050002"}, {2, "SR-050001"}};
    for (const auto& [type, key] : cases) {
        // The type has to be chosen before the insert, because the insert builds the number and
        // the type field from it.
        m->SetDocumentType(type);
        m->InsertRecord();
        TTableCopy& t = *m->T_Master;
        EXPECT_EQ(t.FieldByName("CisDokl").AsString(), key);
        EXPECT_EQ(t.FieldByName("Typ").AsString(), TDM_StockChange::TypeOf(type));
        EXPECT_EQ(t.FieldByName("Evidencni").AsString(), "F");
        EXPECT_EQ(t.FieldByName("MimoFakt").AsString(), "F");
        EXPECT_FALSE(t.FieldByName("ZasSPD").AsBoolean());
        EXPECT_FALSE(t.FieldByName("Datum").IsNull());
        // Cancelling frees the number again, so the rounds do not influence one another or the
        // copy made below.
        m->CancelRecord();
    }
    // a copy takes the series of the copied row
    m->SetDocumentType(1);
    m->Q_Read->ReopenWithSQL(true);
    ASSERT_TRUE(m->Q_Read->Locate("CisDokl", "SR-050003"));
    // The module is set to issues but the copied row is a transfer. The row wins, for the type
    // field as well as for the number, which again fills the gap before 3.
    m->CopyRecord();
    EXPECT_EQ(m->T_Master->FieldByName("CisDokl").AsString(), "SR-050001");
    EXPECT_EQ(m->T_Master->FieldByName("Typ").AsString(), "SR");
    m->PostRecord();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM SKPohyb WHERE Typ = 'SR'"), 2);
    // the type texts
    EXPECT_EQ(TDM_StockChange::TypeText("SP"), "Příjemka");
    EXPECT_EQ(TDM_StockChange::TypeText("SR"), "Převodka");
    try {
        // TypeCode refuses an unknown text with an exception instead of returning some number that
        // could be mistaken for a type.
        TDM_StockChange::TypeCode("SX");
        FAIL() << "an unknown type accepted";
    } catch (const ESystemError& e) {
        EXPECT_EQ(e.Message(), "Neznámá operace/typ záznamu");
    }
}

// Takes one issue through the steps of its dialog in their order: supply, accounts, levy, price
// type, price and total. Each step reads fields that the one before it has filled.
TEST_F(StockChangeTest, DefaultsAndPriceOfAnIssue)
{
    Db().Exec("UPDATE SkZasCena SET CenaJed = 399000 WHERE ZasID = 1 AND CenaOzn = 'P'");
    // Removes every main mark and sets one, on an opening row of supply 2. The default supply can
    // then come only from that row, and not from whichever the demo club had marked.
    Db().Exec("UPDATE SkZasNaSk SET Hlavni = 'F'");
    Db().Exec("UPDATE SkZasNaSk SET Hlavni = 'T' WHERE JedID = 3 AND ZasID = 2 AND Obdobi = 'P'");
    // Leaves the place without one of its accounts, so that the step below has an empty one to
    // skip.
    Db().Exec("UPDATE SkJedInfo SET KontoSpotr = NULL WHERE JedID = 3");
    auto m = Module<TDM_StockChange>();
    m->SetDocumentType(1);
    m->InsertRecord();
    TTableCopy& t = *m->T_Master;
    t.FieldByName("JedID").SetAsInteger(3);
    t.FieldByName("JedVytvoreno").SetAsInteger(1);
    EXPECT_TRUE(m->SetDefaultSupply());
    EXPECT_EQ(t.FieldByName("ZasID").AsInteger(), 2);
    // the register place's accounts, only those it has
    t.FieldByName("KontoSpotr").SetAsString("001");
    // Only accounts the place has are copied. The typed "001" survives because the place's own is
    // null, while the debit account is filled from the place.
    m->SetDefaultAccounts();
    EXPECT_EQ(t.FieldByName("KontoSpotr").AsString(), "001");
    EXPECT_EQ(t.FieldByName("KontoDebet").AsString(), "009");
    // Copies the debit account over the consumption account, replacing "001" although it was
    // already filled.
    m->SetConsumptionFromDebit();
    EXPECT_EQ(t.FieldByName("KontoSpotr").AsString(), "009");
    // supply 1 is a fuel: kept with the levy, default price type "P" at 39.90
    t.FieldByName("ZasID").SetAsInteger(1);
    m->SetLevyDefaults();
    EXPECT_TRUE(t.FieldByName("ZasSPD").AsBoolean());
    EXPECT_TRUE(t.FieldByName("ProdejSPD").AsBoolean());
    m->SetDefaultPriceType();
    EXPECT_EQ(t.FieldByName("CenaOzn").AsString(), "P");
    m->SetPriceFromType(true);
    EXPECT_EQ(t.FieldByName("SazbaDPH").AsInteger(), 21);
    EXPECT_EQ(t.FieldByName("CenaJedn").AsCurrency(), Currency::FromDouble(39.9));
    // 2.5 at 39.90 is 99.75, rounded to 100. The tax contained in it at 21 percent is 100 × 21 /
    // 121 = 17.355, expected as 17.4 in tenths, and the base is the remaining 82.6. Both parts
    // come from the rounded total, so they add up to it.
    t.FieldByName("Mnozstvi").SetAsFloat(2.5);
    m->ComputePrice();
    EXPECT_EQ(t.FieldByName("Cena").AsCurrency(), Currency::FromInt(100)); // 99.75 in whole units
    EXPECT_EQ(t.FieldByName("DPH").AsCurrency(), Currency::FromDouble(17.4));
    EXPECT_EQ(t.FieldByName("CenaBezDPH").AsCurrency(), Currency::FromDouble(82.6));
    // without a price type no price is computed; an unknown type is refused
    t.FieldByName("Cena").Clear();
    t.FieldByName("CenaOzn").Clear();
    // The price was cleared first, so a null afterwards shows that nothing was computed; an old
    // value left in place would prove nothing.
    m->ComputePrice();
    EXPECT_TRUE(t.FieldByName("Cena").IsNull());
    t.FieldByName("CenaOzn").SetAsString("X");
    EXPECT_THROW(m->SetPriceFromType(true), EPriceNotFound);
    m->CancelRecord();
    // a supply without the levy; no default price type on a copy
    Document("SV-050001", "SV");
    m->Q_Read->ReopenWithSQL(true);
    // The document is the only row of the list, so it is the one copied. It has no price type, and
    // the copy keeps that empty even when the default is asked for, since a copy should repeat its
    // source.
    m->CopyRecord();
    m->T_Master->FieldByName("ZasID").SetAsInteger(4);
    m->SetLevyDefaults();
    EXPECT_FALSE(m->T_Master->FieldByName("ZasSPD").AsBoolean());
    m->SetDefaultPriceType();
    EXPECT_TRUE(m->T_Master->FieldByName("CenaOzn").IsNull());
    m->CancelRecord();
    // Both records were cancelled, so the directly written document is the only one stored.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM SKPohyb"), 1);
}

// The link from a document protects the unit and the supply it names. The deletion first removes
// dependent rows, so these checks also cover that a refusal brings them back.
TEST_F(StockChangeTest, UnitsAndSuppliesNamedByDocumentsStay)
{
    Document("SP-050001", "SP");
    auto registers = Module<TDM_StockRegister>();
    Db().Exec("UPDATE SkJednotka SET JedVytvoreno = JedVytvoreno"); // created in period 1, current is 2
    // Without its supplies the place is no longer refused for holding some, so the exception that
    // follows must come from the document.
    Db().Exec("DELETE FROM SkZasNaSk WHERE JedID = 3");
    try {
        DeleteListRow(*registers, 3);
        FAIL() << "a register place with documents was deleted";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Na záznam je odkaz. Nemohu smazat");
    }
    EXPECT_EQ(Count("SELECT COUNT(*) FROM SkJedInfo WHERE JedID = 3"), 1); // the rollback kept it
    auto supplies = Module<TDM_StockSupply>();
    supplies->Q_Read->ReopenWithSQL(true);
    ASSERT_TRUE(supplies->Q_Read->Locate("ZasID", 1));
    try {
        // The supply's prices are removed as part of this and the supply itself is then refused.
        // The three price rows counted below are there again because the whole deletion was
        // undone.
        supplies->DeleteSelected();
        FAIL() << "a supply with documents was deleted";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Na záznam je odkaz. Nemohu smazat");
    }
    EXPECT_EQ(Count("SELECT COUNT(*) FROM SkZasCena WHERE ZasID = 1"), 3); // its prices came back
}

// Follows the order in which the dialog demands its values: stock, stock place, register place,
// supply, quantity. Each refusal names the first value still missing.
TEST_F(StockChangeTest, TheDialogAsksForTheHierarchyTheSupplyAndTheQuantity)
{
    auto m = Module<TDM_StockChange>();
    m->SetDocumentType(0);
    m->InsertRecord();
    TStockIngoingDlg dlg;
    dlg.SetDataModule(m.get());
    dlg.show();
    EXPECT_EQ(dlg.lblTyp->text(), "Příjemka");
    EXPECT_FALSE(dlg.Place->Edits[1]->isEnabled()); // no stock yet
    // Returns the text of the refusal, or an empty string when the record is accepted, so that
    // each step can be compared in one line.
    const auto refusal = [&] {
        try { dlg.ValidateRecord(); } catch (const Exception& e) { return e.Message(); }
        return QString();
    };
    EXPECT_EQ(refusal(), "Pole Sklad musí mít hodnotu");
    dlg.Place->Edits[0]->SetText("Hangár");
    // Setting the text alone is not enough. Validate looks the name up and, when it is found,
    // opens the next level; index 0 is the stock, 1 the stock place and 2 the register place.
    dlg.Place->Validate(0, true);
    EXPECT_TRUE(dlg.Place->Edits[1]->isEnabled());
    EXPECT_EQ(refusal(), "Pole Skladové místo musí mít hodnotu");
    dlg.Place->Edits[1]->SetText("Nádrž 2"); // a place of stock 1
    dlg.Place->Validate(1, true);
    dlg.Place->Edits[2]->SetText("Místo 2.1.1"); // a register place of the other stock
    // The name belongs to an existing register place, but one under the other stock. After the
    // refusal the edit can simply be given a fitting name.
    EXPECT_THROW(dlg.Place->Validate(2, true), Exception);
    dlg.Place->Edits[2]->SetText("Místo 1.2.1");
    dlg.Place->Validate(2, true);
    EXPECT_EQ(m->T_Master->FieldByName("JedID").AsInteger(), 7);
    // Emptied on purpose, since choosing the register place may have filled in a default supply.
    dlg.edtSupply->SetText("");
    EXPECT_EQ(refusal(), "Pole Zásoba musí mít hodnotu");
    dlg.edtSupply->SetText("Avgas 100LL");
    EXPECT_EQ(refusal(), "Pole Množství musí mít hodnotu");
    EXPECT_TRUE(m->T_Master->FieldByName("ZasSPD").AsBoolean()); // the supply step: a fuel with the levy
    // another stock clears the place and the register place
    dlg.Place->Edits[0]->SetText("Čerpací stanice");
    // The levels below are cleared down to the register place, and with them the unit number in
    // the record, so a document cannot keep a place that is no longer shown.
    dlg.Place->Validate(0, true);
    EXPECT_EQ(dlg.Place->Edits[2]->Text(), "");
    EXPECT_TRUE(m->T_Master->FieldByName("JedID").IsNull());
    dlg.reject();
    EXPECT_FALSE(Db().InTransaction());
}

// The "…" of each level opens the chooser limited to the units under the chosen parent; the
// chosen unit fills the edit and opens the level below.
TEST_F(StockChangeTest, TheChoosersOfEachLevelListTheUnitsUnderTheChosenParent)
{
    auto m = Module<TDM_StockChange>();
    m->SetDocumentType(1);
    m->InsertRecord();
    TStockOutgoingDlg dlg;
    dlg.SetDataModule(m.get());
    dlg.show();
    QStringList listed;
    // picks the row named `pick` from the chooser once it shows
    const auto choose = [&](int level, const QString& pick) {
        listed.clear();
        // The chooser is modal, so the pick has to be queued before it opens; the timer fires once
        // its event loop runs. Capturing by reference works because ButtonClick does not return
        // until the chooser has closed.
        QTimer::singleShot(0, [&] {
            auto* chooser = qobject_cast<TSprStockUnit*>(QApplication::activeModalWidget());
            // Inside the lambda an ASSERT leaves only the lambda. The failure is recorded and the
            // test itself goes on after ButtonClick returns.
            ASSERT_NE(chooser, nullptr);
            TTable& t = *chooser->T_Units;
            for (t.First(); !t.Eof(); t.Next()) listed << t.FieldByName("Nazev").AsString();
            ASSERT_TRUE(t.Locate("Nazev", pick));
            chooser->accept();
        });
        dlg.Place->ButtonClick(level);
    };
    choose(0, "Hangár");
    EXPECT_TRUE(listed.contains("Hangár"));
    EXPECT_TRUE(listed.contains("Čerpací stanice"));
    choose(1, "Nádrž 2");
    EXPECT_TRUE(listed.contains("Nádrž 2"));
    // The second chooser lists places, so the stock itself must be gone. The list was cleared at
    // the start of the call, so names from the first chooser cannot linger.
    EXPECT_FALSE(listed.contains("Hangár"));
    EXPECT_EQ(dlg.Place->Edits[1]->Text(), "Nádrž 2");
    choose(2, "Místo 1.2.1");
    EXPECT_EQ(listed, QStringList({"Místo 1.2.1", "Místo 1.2.2", "Místo 1.2.3"})); // only those of place "Nádrž 2"
    EXPECT_EQ(m->T_Master->FieldByName("JedID").AsInteger(), 7);
    // A refused choice would be reported through the prompter, so an empty list means that each
    // pick was accepted. The texts are printed if it is not.
    EXPECT_TRUE(Prompts.Messages.isEmpty()) << Prompts.Messages.join('|').toStdString();
    dlg.reject();
}

namespace {
// Register places 3 and 6 under place 2 of stock 1, register place 7 under place 5 of stock 4;
// supplies 1 and 2; documents saved through the document module.
class StockSupplyTest : public StockTest {
protected:
    // "Temp" has to be open before any rebuild to a date or stored selection, since both write
    // their tables there. The document module comes last because it opens its datasets on the
    // tables and units made before it.
    void SetUp() override
    {
        StockTest::SetUp();
        Eng.OpenDatabase("Temp", Storage.Dir("temp"));
        Tables();
        SmallHierarchy();
        Unit(6, 1, 3, "Místo B", 2, 1);
        Unit(7, 1, 3, "Místo C", 5, 1);
        Supply(1, 1, "Avgas");
        Supply(2, 1, "Olej");
        Changes = Module<TDM_StockChange>();
    }
    std::unique_ptr<TDM_StockChange> Changes;

    // One document as its user would enter it: type 0 is a receipt, 1 an issue and 2 a transfer to
    // Target. Target 0 means there is none. The field order matters, because the tests fill it by
    // position.
    struct Doc {
        int Type; int Unit; double Quantity; int Target = 0; bool WithoutLevy = false; const char* Flag = "F";
        QDate Date = QDate(2005, 3, 1); int Supply = 1;
    };
    // Writes into the record already being inserted or edited. Units and supplies are taken to be
    // from period 1, like those of SetUp.
    void Fill(const Doc& d)
    {
        TTableCopy& t = *Changes->T_Master;
        t.FieldByName("Datum").SetValue(d.Date);
        t.FieldByName("JedID").SetAsInteger(d.Unit);
        t.FieldByName("JedVytvoreno").SetAsInteger(1);
        t.FieldByName("ZasID").SetAsInteger(d.Supply);
        t.FieldByName("ZasVytvoreno").SetAsInteger(1);
        // A true ZasSPD books the quantity into StavBezSPD, a false one into StavSeSPD. The choice
        // decides which of the two columns a test sees change.
        t.FieldByName("ZasSPD").SetAsBoolean(d.WithoutLevy);
        t.FieldByName("Evidencni").SetAsString(QString::fromLatin1(d.Flag));
        t.FieldByName("Mnozstvi").SetAsFloat(d.Quantity);
        // The target is written only when given. A Doc without one, used to edit a transfer,
        // leaves the earlier target in the record.
        if (d.Target) {
            t.FieldByName("PrevJedID").SetAsInteger(d.Target);
            t.FieldByName("PrevJedVytvoreno").SetAsInteger(1);
        }
    }
    // Saves a new document; returns its number.
    QString Save(const Doc& d)
    {
        // The type is set before the insert because the number comes from its series. The number
        // is read while the record is open, the booking happens in PostRecord, and OverDraw can be
        // read from the module after this returns.
        Changes->SetDocumentType(d.Type);
        Changes->InsertRecord();
        Fill(d);
        const QString key = Changes->T_Master->FieldByName("CisDokl").AsString();
        Changes->PostRecord();
        Changes->Q_Read->ReopenWithSQL(true);
        return key;
    }
    void Locate(const QString& key)
    {
        Changes->Q_Read->ReopenWithSQL(true);
        ASSERT_TRUE(Changes->Q_Read->Locate("CisDokl", key));
    }
    void Edit(const QString& key, const Doc& d)
    {
        // The booking is taken back when the edit opens and made anew when it is posted, so the
        // new values may name another place, column or quantity without the old ones being passed
        // along.
        Locate(key);
        Changes->EditCurrent();
        Fill(d);
        Changes->PostRecord();
    }
    void Delete(const QString& key)
    {
        Locate(key);
        Changes->DeleteSelected();
    }
    // Every row of SkZasNaSk as "unit/supply/kind/flag" -> "with|without" ("-" for empty).
    QMap<QString, QString> Rows(const QString& kinds = "PBC", int level = 0)
    {
        // A map sorted by its text keys makes the comparison independent of the order in which
        // rows come from the table. Level 0 reads all levels, and rows of units that do not exist
        // drop out through the join.
        QMap<QString, QString> out;
        engine::Cursor c = Db().Query(
            "SELECT Z.JedID, Z.ZasID, Z.Obdobi, Z.Evidencni, Z.StavSeSPD, Z.StavBezSPD FROM SkZasNaSk Z, SkJednotka J "
            "WHERE J.JedID = Z.JedID AND J.JedVytvoreno = Z.JedVytvoreno AND (J.Uroven = :L OR :L = 0)",
            {{"L", level}});
        // An empty column is kept apart from a zero: a booking leaves the column it does not use
        // null, while one that was booked and taken back shows 0.00.
        const auto n = [](const QVariant& v) { return v.isNull() ? QStringLiteral("-") : QString::number(v.toDouble(), 'f', 2); };
        while (c.Next()) {
            if (!kinds.contains(c.Text(2))) continue;
            out.insert(QStringLiteral("%1/%2/%3/%4").arg(c.Int(0)).arg(c.Int(1)).arg(c.Text(2), c.Text(3)),
                       n(c.Value(4)) + "|" + n(c.Value(5)));
        }
        return out;
    }
    // The state of the register places as bookings see it: the current row, else the
    // opening row; an empty column counts 0.
    QMap<QString, QString> Current()
    {
        // Lets bookings and a rebuild be compared, although a booking may leave a column null, or
        // leave an opening row without a current one, where a rebuild writes full rows.
        QMap<QString, QString> out;
        const QMap<QString, QString> rows = Rows("PC", 3);
        for (auto it = rows.begin(); it != rows.end(); ++it) {
            QString key = it.key();
            // An opening row is renamed to the current key and used only where no real current row
            // exists. If both are there, the current one already includes the opening amount.
            const bool opening = key.contains("/P/");
            key.replace("/P/", "/C/");
            if (opening && rows.contains(key)) continue;
            // A minus directly before the bar, or alone after it, can only be the mark of an empty
            // column. A negative amount such as -3.25 has digits after its minus and stays as it
            // is.
            out.insert(key, QString(it.value()).replace("-|", "0.00|").replace(QRegularExpression("\\|-$"), "|0.00"));
        }
        return out;
    }
    // The states of the last dated rebuild as "unit/supply/flag" -> "with|without".
    QMap<QString, QString> Dated(int level = 0)
    {
        // The states are in "Temp" and the units in "data", so the statement names both databases.
        // Empty columns read as 0.00 here. The table has to exist, so a rebuild to a date must
        // have run before.
        QMap<QString, QString> out;
        engine::Cursor c = Db().Query(
            "SELECT D.JedID, D.ZasID, D.Evidencni, D.StavSeSPD, D.StavBezSPD FROM :Temp:SkZasNaSkDat D, SkJednotka J "
            "WHERE J.JedID = D.JedID AND J.JedVytvoreno = D.JedVytvoreno AND (J.Uroven = :L OR :L = 0)",
            {{"L", level}});
        while (c.Next())
            out.insert(QStringLiteral("%1/%2/%3").arg(c.Int(0)).arg(c.Int(1)).arg(c.Text(2)),
                       QString::number(c.Value(3).toDouble(), 'f', 2) + "|" + QString::number(c.Value(4).toDouble(), 'f', 2));
        return out;
    }
    // Without a date the stored rows in SkZasNaSk are rebuilt. With one the states of that day go
    // to the temporary table and the stored rows stay, which the tests of dated rebuilds depend
    // on.
    void Rebuild(const QDate& limit = {})
    {
        TDM_StockCurrentSupply s;
        s.Engine = &Eng;
        if (limit.isValid()) s.SetDateLimit(limit);
        s.ActualAll();
    }
};
} // namespace

// The cases run one after another on the same rows, so each expectation is the whole table after
// all documents so far. OverDraw refers to the places of the last document: place 6 stays at -4
// during the next three cases without setting it.
TEST_F(StockSupplyTest, ReceiptsIssuesAndTransfersBookIntoTheCurrentRowsOfTheirPlaces)
{
    struct Case { const char* What; Doc D; QMap<QString, QString> Expected; bool OverDraw; };
    const Case cases[] = {
        {"receipt of 10 into an empty place", {0, 3, 10}, {{"3/1/C/F", "10.00|-"}}, false},
        {"issue of 4 from an empty place", {1, 6, 4}, {{"3/1/C/F", "10.00|-"}, {"6/1/C/F", "-4.00|-"}}, true},
        {"transfer of 3 from 3 to 7", {2, 3, 3, 7},
         {{"3/1/C/F", "7.00|-"}, {"6/1/C/F", "-4.00|-"}, {"7/1/C/F", "3.00|-"}}, false},
        {"without the levy: the other column", {0, 7, 2.5, 0, true},
         {{"3/1/C/F", "7.00|-"}, {"6/1/C/F", "-4.00|-"}, {"7/1/C/F", "3.00|2.50"}}, false},
        {"a record-only movement has its own row", {0, 7, 1, 0, false, "T"},
         {{"3/1/C/F", "7.00|-"}, {"6/1/C/F", "-4.00|-"}, {"7/1/C/F", "3.00|2.50"}, {"7/1/C/T", "1.00|-"}}, false},
        {"a transfer that empties the source", {2, 3, 7, 6},
         {{"3/1/C/F", "0.00|-"}, {"6/1/C/F", "3.00|-"}, {"7/1/C/F", "3.00|2.50"}, {"7/1/C/T", "1.00|-"}}, false},
        {"a transfer over the source's state", {2, 6, 5, 3},
         {{"3/1/C/F", "5.00|-"}, {"6/1/C/F", "-2.00|-"}, {"7/1/C/F", "3.00|2.50"}, {"7/1/C/T", "1.00|-"}}, true},
    };
    // The sixth case empties place 3, 7 - 7 = 0, and brings place 6 from -4 to 3. The seventh
    // takes 5 of those 3, leaving -2 and setting the flag again.
    for (const Case& c : cases) {
        Save(c.D);
        EXPECT_EQ(Rows(), c.Expected) << c.What;
        EXPECT_EQ(Changes->OverDraw, c.OverDraw) << c.What;
    }
    EXPECT_FALSE(Db().InTransaction());
}

TEST_F(StockSupplyTest, AnIssueFromAnOpeningRowCopiesItAndExactlyZeroIsNoOverDraw)
{
    Db().InsertRow("SkZasNaSk", {"JedID", "JedVytvoreno", "ZasID", "ZasVytvoreno", "Obdobi", "Evidencni", "StavSeSPD", "Hlavni"},
                   {6, 1, 2, 1, "P", "F", 5.0, true});
    // There is no current row yet, so one is started from the opening 5 and the issue of 8 takes
    // it to -3. The opening row must keep its 5, since turnover is measured against it.
    Save({1, 6, 8, 0, false, "F", QDate(2005, 3, 1), 2});
    EXPECT_TRUE(Changes->OverDraw);
    EXPECT_EQ(Rows(), (QMap<QString, QString>{{"6/2/P/F", "5.00|-"}, {"6/2/C/F", "-3.00|-"}}));
    // The main mark is copied along with the amounts, so the supply stays the default of its place
    // after the first booking.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM SkZasNaSk WHERE JedID = 6 AND Obdobi = 'C' AND Hlavni = 'T'"), 1);
    // the opening row's supply is the place's default supply
    Changes->SetDocumentType(0);
    Changes->InsertRecord();
    Changes->T_Master->FieldByName("JedID").SetAsInteger(6);
    Changes->T_Master->FieldByName("JedVytvoreno").SetAsInteger(1);
    EXPECT_TRUE(Changes->SetDefaultSupply());
    EXPECT_EQ(Changes->T_Master->FieldByName("ZasID").AsInteger(), 2);
    Fill({0, 6, 3, 0, false, "F", QDate(2005, 3, 2), 2});
    // The receipt of 3 brings -3 to exactly 0, and the flag set by the earlier issue is cleared.
    Changes->PostRecord();
    EXPECT_FALSE(Changes->OverDraw); // 0 is no over-draw
    EXPECT_EQ(Rows("C"), (QMap<QString, QString>{{"6/2/C/F", "0.00|-"}}));
}

TEST_F(StockSupplyTest, EditingAndDeletingTakeTheBookingBackExactly)
{
    const QString receipt = Save({0, 3, 20});
    const QString issue = Save({1, 3, 10});
    // The transfer uses the column without the levy. Place 3 therefore goes to -2 there while its
    // other column keeps 20 - 10 = 10, and the two never balance each other.
    const QString transfer = Save({2, 3, 2, 7, true});
    EXPECT_EQ(Rows(), (QMap<QString, QString>{{"3/1/C/F", "10.00|-2.00"}, {"7/1/C/F", "-|2.00"}}));
    Edit(issue, {1, 3, 4}); // 10 back, then 4 taken
    EXPECT_EQ(Rows(), (QMap<QString, QString>{{"3/1/C/F", "16.00|-2.00"}, {"7/1/C/F", "-|2.00"}}));
    // another target, another quantity and the other column
    Edit(transfer, {2, 3, 1.5, 6, false});
    EXPECT_EQ(Rows(), (QMap<QString, QString>{{"3/1/C/F", "14.50|0.00"}, {"6/1/C/F", "1.50|-"}, {"7/1/C/F", "-|0.00"}}));
    // an edit given up leaves the supplies as they were
    Locate(issue);
    // 14.5 plus the 4 of the issue gives 18.5 as long as the record is open. Cancelling has to
    // book the 4 again, or the supply would be too high by it.
    Changes->EditCurrent();
    EXPECT_EQ(Rows("C").value("3/1/C/F"), "18.50|0.00"); // the issue is taken back while it is edited
    Changes->CancelRecord();
    EXPECT_EQ(Rows(), (QMap<QString, QString>{{"3/1/C/F", "14.50|0.00"}, {"6/1/C/F", "1.50|-"}, {"7/1/C/F", "-|0.00"}}));
    // 14.5 less the deleted receipt of 20 is -5.5: deleting a receipt is allowed even if it leaves
    // too little. The 1.5 and the 4 that come back afterwards end at zero.
    Delete(receipt);
    EXPECT_EQ(Rows().value("3/1/C/F"), "-5.50|0.00");
    Delete(transfer);
    Delete(issue);
    // The rows themselves remain, with zeros where something had been booked and an empty column
    // where nothing ever was.
    EXPECT_EQ(Rows(), (QMap<QString, QString>{{"3/1/C/F", "0.00|0.00"}, {"6/1/C/F", "0.00|-"}, {"7/1/C/F", "-|0.00"}}));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM SKPohyb"), 0);
    EXPECT_FALSE(Db().InTransaction());
}

// Builds a mixture of opening rows, both columns, record-only movements and two supplies, and
// expects the rebuild from the documents to agree with the bookings made one at a time.
TEST_F(StockSupplyTest, TheRebuildGivesWhatTheBookingsGaveAndSumsThePlacesAndStocks)
{
    Db().InsertRow("SkZasNaSk", {"JedID", "JedVytvoreno", "ZasID", "ZasVytvoreno", "Obdobi", "Evidencni", "StavSeSPD", "Hlavni"},
                   {3, 1, 1, 1, "P", "F", 4.0, true});
    Db().InsertRow("SkZasNaSk", {"JedID", "JedVytvoreno", "ZasID", "ZasVytvoreno", "Obdobi", "Evidencni", "StavSeSPD"},
                   {6, 1, 1, 1, "P", "T", 1.0});
    Save({0, 3, 10});
    Save({0, 3, 10}); // an equal document counts twice
    Save({1, 6, 3.25});
    Save({2, 3, 4, 7, true});
    Save({0, 6, 2, 0, false, "T", QDate(2005, 3, 1), 2});
    // Two issues of 0.1 and 0.2 sum to a value that binary fractions do not hold exactly. The
    // comparison is on two decimals, so -0.30 is expected from both ways.
    Save({1, 7, 0.1});
    Save({1, 7, 0.2});
    // Taken before the rebuild, because the rebuild replaces the rows that the bookings made.
    const QMap<QString, QString> booked = Current();
    Rebuild();
    EXPECT_EQ(Current(), booked);
    EXPECT_EQ(Rows("C", 3).value("6/1/C/T"), "1.00|0.00"); // an opening row alone gives a current row too
    // turnover = current - opening on the register places
    EXPECT_EQ(Rows("B", 3), (QMap<QString, QString>{{"3/1/B/F", "20.00|-4.00"}, {"6/1/B/F", "-3.25|0.00"},
                                                     {"6/2/B/T", "2.00|0.00"}, {"7/1/B/F", "-0.30|4.00"}}));
    // place 2 holds 3 and 6: the record flags stay apart; stock 1 has place 2 only
    const QMap<QString, QString> places = Rows("PBC", 2), stocks = Rows("PBC", 1);
    // Register place 3 has 4 + 10 + 10 = 24 and register place 6 has -3.25, together 20.75 for
    // stock place 2. The transfer left -4.00 in the other column of place 3.
    EXPECT_EQ(places.value("2/1/C/F"), "20.75|-4.00");
    EXPECT_EQ(places.value("2/1/P/F"), "4.00|0.00");
    EXPECT_EQ(places.value("2/1/P/T"), "1.00|0.00");
    EXPECT_EQ(places.value("2/2/C/T"), "2.00|0.00");
    EXPECT_EQ(places.value("5/1/C/F"), "-0.30|4.00");
    // Each stock here has a single place, so a stock's rows must equal its place's rows under
    // another number: 2 becomes 1 and 5 becomes 4. The equal sizes checked afterwards rule out
    // extra rows on the stocks.
    for (auto it = places.begin(); it != places.end(); ++it) {
        QString key = it.key();
        key.replace(0, 1, key.startsWith('2') ? "1" : "4");
        EXPECT_EQ(stocks.value(key), it.value()) << key.toStdString();
    }
    EXPECT_EQ(stocks.size(), places.size());
    // a second rebuild changes nothing; a booking after it goes on from its rows
    const QMap<QString, QString> all = Rows();
    Rebuild();
    EXPECT_EQ(Rows(), all);
    // A receipt of 3.25 meets the -3.25 that the rebuild wrote, which gives zero. The next booking
    // thus continues from rebuilt rows as it would from booked ones.
    Save({0, 6, 3.25});
    EXPECT_EQ(Rows("C", 3).value("6/1/C/F"), "0.00|0.00");
}

TEST_F(StockSupplyTest, ARebuildUpToADateCountsThatDayAndNotTheNextApartFromTheStoredSupplies)
{
    Save({0, 3, 5, 0, false, "F", QDate(2005, 3, 31)});
    Save({0, 3, 7, 0, false, "F", QDate(2005, 4, 1)});
    Save({2, 3, 2, 6, false, "F", QDate(2005, 3, 30)});
    const QMap<QString, QString> stored = Rows();
    // The receipt of 5 on that very day counts and the 7 of the next day does not. With the
    // transfer of 2 the day before, place 3 has 3 and place 6 has 2, and the place and stock above
    // them have 5.
    Rebuild(QDate(2005, 3, 31));
    EXPECT_EQ(Dated(3), (QMap<QString, QString>{{"3/1/F", "3.00|0.00"}, {"6/1/F", "2.00|0.00"}}));
    EXPECT_EQ(Dated(2), (QMap<QString, QString>{{"2/1/F", "5.00|0.00"}}));
    EXPECT_EQ(Dated(1), (QMap<QString, QString>{{"1/1/F", "5.00|0.00"}}));
    EXPECT_EQ(Rows(), stored);
    // All documents are later than this day, so the temporary table is empty: the result of the
    // previous dated rebuild is replaced, not added to.
    Rebuild(QDate(2005, 3, 29));
    EXPECT_TRUE(Dated().isEmpty());
    EXPECT_EQ(Rows(), stored);
    // Without a date all three documents count: 5 + 7 - 2 = 10 on place 3.
    Rebuild();
    EXPECT_EQ(Rows("C", 3), (QMap<QString, QString>{{"3/1/C/F", "10.00|0.00"}, {"6/1/C/F", "2.00|0.00"}}));
    // the register-place window's rebuild: with a date it shows the unit's states then
    auto registers = Module<TDM_StockRegister>();
    const QMap<QString, QString> rebuilt = Rows();
    int asked = 0;
    // Stands in for the date question of the window. Returning true with a date gives the states
    // of that day, and returning false ends the command.
    registers->AskDateLimit = [&](QDate& to) { ++asked; to = QDate(2005, 3, 31); return true; };
    Prompts.Messages.clear();
    registers->ActualSupply();
    EXPECT_EQ(Rows(), rebuilt);
    ASSERT_EQ(Prompts.Messages.size(), 1);
    EXPECT_TRUE(Prompts.Messages[0].contains("k 31.3.2005")) << Prompts.Messages[0].toStdString();
    registers->AskDateLimit = [&](QDate&) { ++asked; return false; }; // cancelled: nothing is rebuilt
    // This booking alone makes 11 of the 10. The cancelled rebuild that follows leaves it as it
    // is.
    Save({0, 3, 1, 0, false, "F", QDate(2005, 3, 1)});
    registers->ActualSupply();
    EXPECT_EQ(Rows("C", 3).value("3/1/C/F"), "11.00|0.00");
    // The amounts are spoiled on purpose so that a rebuild has something to restore. The count of
    // questions stays at 2, since this variant runs without asking.
    Db().Exec("UPDATE SkZasNaSk SET StavSeSPD = 0 WHERE Obdobi = 'C'");
    registers->ActualSupplyNoAsk();
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(Rows("C", 3).value("3/1/C/F"), "11.00|0.00");
}

// Receipts of 10 on 31.3. and 5 on 1.4.: a rebuild to 31.3. keeps 15 in the stored current
// rows of the register place, its stock place and its stock, and later bookings go on from 15.
TEST_F(StockSupplyTest, ADatedRebuildNeverWritesTheStoredCurrentSupplies)
{
    Save({0, 3, 10, 0, false, "F", QDate(2005, 3, 31)});
    Save({0, 3, 5, 0, false, "F", QDate(2005, 4, 1)});
    Rebuild();
    const QMap<QString, QString> fifteen{{"1/1/C/F", "15.00|0.00"}, {"2/1/C/F", "15.00|0.00"}, {"3/1/C/F", "15.00|0.00"}};
    ASSERT_EQ(Rows("C"), fifteen);
    const QMap<QString, QString> stored = Rows();
    Rebuild(QDate(2005, 3, 31));
    EXPECT_EQ(Rows(), stored);
    EXPECT_EQ(Dated(), (QMap<QString, QString>{{"1/1/F", "10.00|0.00"}, {"2/1/F", "10.00|0.00"}, {"3/1/F", "10.00|0.00"}}));
    // 15 less 4 is 11. Had the dated rebuild put its 10 into the stored row, the issue would leave
    // 6 here.
    Save({1, 3, 4, 0, false, "F", QDate(2005, 4, 2)});
    EXPECT_EQ(Rows("C", 3), (QMap<QString, QString>{{"3/1/C/F", "11.00|0.00"}}));
}

TEST_F(StockSupplyTest, TheDialogWarnsOnceWhenTheSaveOverdraws)
{
    // Makes the protected commit callable, so the saving and its warning run without showing the
    // dialog or pressing a button.
    struct Dlg : TStockTransferDlg {
        using TStockChangeDlg::DoCommit;
    };
    const QList<std::tuple<const char*, Doc, int>> cases = {
        {"the source ends below zero", {2, 3, 4, 6}, 1},
        {"the target stays below zero", {2, 6, 1, 3}, 1},
        {"both end at zero or above", {2, 6, 3, 7}, 0},
    };
    // Gives place 7 a state of 1. The cases then build on one another: place 3 goes to -4 and then
    // to -3, which still warns although the transfer added to it, and in the last case place 6
    // ends at exactly 0 and place 7 at 4.
    Save({0, 7, 1});
    for (const auto& [what, d, warnings] : cases) {
        Prompts.Messages.clear();
        Changes->SetDocumentType(2);
        // The messages are cleared and a new record is started for each case, so a warning belongs
        // to the document just saved.
        Changes->InsertRecord();
        Fill(d);
        Dlg dlg;
        dlg.SetDataModule(Changes.get());
        dlg.DoCommit();
        EXPECT_EQ(Prompts.Messages.count("Došlo k přečerpání zásoby na evidenčním místě"), warnings) << what;
        // Together with the count of the one text this shows that nothing else was said, and that
        // two places below zero would still give a single warning per save.
        EXPECT_EQ(Prompts.Messages.size(), warnings) << what;
        Changes->Q_Read->ReopenWithSQL(true);
    }
    EXPECT_EQ(Count("SELECT COUNT(*) FROM SKPohyb"), 4); // an over-draw is saved all the same
}

// The stored selection is how other modules learn which units to work on. With false the current
// row is written; with true the marked rows are, or the whole list if none is marked.
TEST_F(StockSupplyTest, StoreSelectionWritesTheUnitsWithTheirLevel)
{
    auto registers = Module<TDM_StockRegister>();
    auto stocks = Module<TDM_Stock>();
    // Writes each unit as number, period and level, so that a wrong level shows as well as a wrong
    // number.
    auto ids = [&] {
        QStringList out;
        engine::Cursor c = Eng.GetDatabase("Temp").Query("SELECT JedID, JedVytvoreno, Uroven FROM CESkladyVyb ORDER BY JedID");
        while (c.Next()) out << QStringLiteral("%1.%2.%3").arg(c.Int(0)).arg(c.Int(1)).arg(c.Int(2));
        return out;
    };
    // An empty list of marks, connected before any selection is stored. The module reads it at
    // each call, so rows marked later take effect without connecting it again.
    TBookmarkList grid(registers->Q_Read);
    registers->Selection = &grid;
    ASSERT_TRUE(registers->Q_Read->Locate("JedID", 6));
    registers->StoreSelection(false);
    EXPECT_EQ(ids(), QStringList({"6.1.3"}));
    registers->StoreSelection(true); // the whole list, emptied first
    EXPECT_EQ(ids(), QStringList({"3.1.3", "6.1.3", "7.1.3"}));
    // The first and third rows of the list are marked, and the same call that stored three units
    // before now stores two.
    grid.Select(registers->Q_Read->BookmarkAt(0), true);
    grid.Select(registers->Q_Read->BookmarkAt(2), true);
    registers->StoreSelection(true);
    EXPECT_EQ(ids().size(), 2);
    // No marks are connected to the stocks module, so its whole list is written. The register
    // places stored before are gone, because the table is emptied each time.
    stocks->StoreSelection(true);
    EXPECT_EQ(ids(), QStringList({"1.1.1", "4.1.1"}));
    // a table that cannot be emptied is made anew
    Eng.GetDatabase("Temp").DeleteTable("CESkladyVyb");
    Eng.GetDatabase("Temp").Exec("CREATE TABLE CESkladyVyb (X INTEGER)");
    // The table now lacks the columns of a selection. The reading below names them, so it works
    // only if the table was made again.
    stocks->StoreSelection(false);
    EXPECT_EQ(ids().size(), 1);
}

// Lists the movements on the selected units with their sign, preceded by the opening state. A
// transfer gives one row for each side that lies under the selection, so it can appear twice, once
// or not at all.
TEST_F(StockSupplyTest, TheActivityListsOpeningRowsAndTheSignedSidesOfTheSelection)
{
    Db().InsertRow("SkZasNaSk", {"JedID", "JedVytvoreno", "ZasID", "ZasVytvoreno", "Obdobi", "Evidencni", "StavSeSPD", "StavBezSPD"},
                   {3, 1, 1, 1, "P", "F", 4.0, 1.0});
    Db().InsertRow("SkZasNaSk", {"JedID", "JedVytvoreno", "ZasID", "ZasVytvoreno", "Obdobi", "Evidencni", "StavSeSPD", "StavBezSPD"},
                   {7, 1, 1, 1, "P", "F", 100.0, 0.0}); // not under the selection
    // Of these four documents the transfer from 3 to 6 has both sides under place 2 and gives -2
    // and +2. The one from 3 to 7 leaves the selection, so only its -1 is listed.
    Save({0, 3, 10, 0, false, "F", QDate(2005, 2, 1)});
    Save({1, 6, 3, 0, false, "F", QDate(2005, 3, 1)});
    Save({2, 3, 2, 6, false, "F", QDate(2005, 3, 2)}); // both sides under stock place 2
    Save({2, 3, 1, 7, false, "F", QDate(2005, 3, 3)}); // out of the selection on the target side
    Rebuild(); // the opening rows of the places and stocks are the sums of a rebuild
    const QMap<QString, QString> current = Rows();
    auto places = Module<TDM_StockPlace>();
    // Selecting the stock place stands for the register places under it. The opening 100 of place
    // 7 lies outside and must not show up in the opening row.
    ASSERT_TRUE(places->Q_Read->Locate("JedID", 2));
    places->StoreSelection(false);
    // Does not use Module, because the range has to be set and Compute run before the datasets are
    // opened. Each row becomes one string; the opening row has no document number and no place,
    // hence its three spaces in the expected texts.
    const auto list = [&](const TDateTimeRange& range) {
        TDM_StockUnitActivity a;
        a.Engine = &Eng;
        a.DM_FinEvCreate();
        a.SetRange(range);
        a.Compute();
        a.OpenDatasets(true);
        a.Q_Read->ReopenWithSQL(true);
        QStringList out;
        TFilterQuery& q = *a.Q_Read;
        for (q.First(); !q.Eof(); q.Next())
            out << QStringLiteral("%1 %2 %3 %4|%5 %6")
                       .arg(q.FieldByName("Datum").AsDate().toString("d.M."), q.FieldByName("Cislo_dokladu").AsString(),
                            q.FieldByName("Evid_misto").AsString(), QString::number(q.FieldByName("Stav_Se_SPD").AsFloat(), 'f', 2),
                            QString::number(q.FieldByName("Stav_Bez_SPD").AsFloat(), 'f', 2),
                            QString::number(q.FieldByName("Mnozstvi_obrat").AsFloat(), 'f', 2));
        return out;
    };
    // without a start: the opening states on 1 January of the period's year
    EXPECT_EQ(list(TDateTimeRange()), QStringList({"1.1.   4.00|1.00 0.00", "1.2. SP-050001 Místo A 0.00|0.00 10.00",
                                                   "1.3. SV-050001 Místo B 0.00|0.00 -3.00", "2.3. SR-050001 Místo A 0.00|0.00 -2.00",
                                                   "2.3. SR-050001 Místo B 0.00|0.00 2.00", "3.3. SR-050002 Místo A 0.00|0.00 -1.00"}));
    // from 2 March to 2 March: the states at the end of 1 March open it
    TDateTimeRange range;
    range.SetMinimum(QDateTime(QDate(2005, 3, 2), QTime()));
    // The end is given as midnight of 2 March, and the documents of that day are still expected,
    // so the end counts as a whole day. The opening state is 4 + 10 - 3 = 11 with the levy and 1
    // without.
    range.SetMaximum(QDateTime(QDate(2005, 3, 2), QTime()));
    EXPECT_EQ(list(range), QStringList({"2.3.   11.00|1.00 0.00", "2.3. SR-050001 Místo A 0.00|0.00 -2.00",
                                        "2.3. SR-050001 Místo B 0.00|0.00 2.00"}));
    // the current supplies are those of every document again
    EXPECT_EQ(Rows(), current);
    // also when the statement fails after the rebuild to the day before the start
    Eng.GetDatabase("Temp").DeleteTable("CESkladyVyb");
    // A selection table without its columns makes the listing fail after the opening states were
    // computed. The stored current supplies must be the same afterwards even so.
    Eng.GetDatabase("Temp").Exec("CREATE TABLE CESkladyVyb (X INTEGER)");
    EXPECT_THROW(list(range), std::exception);
    EXPECT_EQ(Rows(), current);
}

namespace {
// A print job that keeps what it was asked to print.
class TKeptReport : public TDM_Report {
public:
    // Static, because the print command creates the report through a factory and the test never
    // holds the object; what it kept has to be readable after it is gone.
    static inline QString Name;
    static inline QStringList Params, Rows;
    void SetParameters(const QStringList* p) override { Params = p ? *p : QStringList(); }
    // Walks the list of the module it prints and passes each row on, without producing pages. The
    // rows of an earlier print are cleared first.
    void Execute(const QString& reportName, bool) override
    {
        Name = reportName;
        Rows.clear();
        for (ReadModule->Q_Read->First(); !ReadModule->Q_Read->Eof(); ReadModule->Q_Read->Next()) ProcessRecord({});
    }
    // The opening row has no document number and is kept as an empty string, so it can still be
    // counted and its position seen.
    void ProcessRecord(const QString&) override { Rows << ReadModule->Q_Read->FieldByName("Cislo_dokladu").AsString(); }
};
} // namespace

TEST_F(StockSupplyTest, TheActivityOfTheCurrentUnitIsPrintedWithItsDates)
{
    Db().InsertRow("SkZasNaSk", {"JedID", "JedVytvoreno", "ZasID", "ZasVytvoreno", "Obdobi", "Evidencni", "StavSeSPD"},
                   {3, 1, 1, 1, "P", "F", 2.0});
    Save({0, 3, 10, 0, false, "F", QDate(2005, 2, 1)});
    Save({0, 7, 1, 0, false, "F", QDate(2005, 2, 1)});
    Save({1, 3, 1, 0, false, "F", QDate(2005, 4, 1)});
    SetReportModuleFactory([](TDM_Read&) -> std::unique_ptr<TDM_Report> { return std::make_unique<TKeptReport>(); });
    // Clears the factory when the test is left, also through a failed ASSERT, so later tests do
    // not get this report.
    struct R { ~R() { SetReportModuleFactory({}); } } restore;
    TStockRegisterView view;
    auto registers = Module<TDM_StockRegister>();
    view.SetDataModule(registers.get());
    ASSERT_TRUE(registers->Q_Read->Locate("JedID", 3));
    // both commands ask "Filtr dokladů"; "Zpět" ends them
    QStringList asked;
    // Queues the answer for the next filter dialog and has to be called before the command that
    // opens it. The dates and the button are captured by value, since the timer fires after this
    // lambda has returned.
    const auto answer = [&](const QString& from, const QString& to, bool ok) {
        QTimer::singleShot(0, [&, from, to, ok] {
            auto* d = qobject_cast<TAllItemsFlt*>(QApplication::activeModalWidget());
            if (!d) return;
            // Records whether the start date can be typed: "0" for the printing command and "1"
            // for the update, which takes only an end date. The list compared at the end also
            // shows that each of the five dialogs really appeared.
            asked << QString::number(d->edtMinDate->isReadOnly());
            if (!d->edtMinDate->isReadOnly()) d->edtMinDate->setText(from);
            d->edtMaxDate->setText(to);
            ok ? d->accept() : d->reject();
        });
    };
    ASSERT_TRUE(view.mnuPrintActivity->isEnabled());
    TKeptReport::Name.clear();
    // Leaving the filter prints nothing. The name was emptied beforehand, so a value kept from an
    // earlier print cannot hide an unwanted one.
    answer("", "", false);
    view.mnuPrintActivity->trigger();
    EXPECT_TRUE(TKeptReport::Name.isEmpty());
    answer("", "31.03.2005", true);
    view.mnuPrintActivity->trigger();
    EXPECT_EQ(TKeptReport::Name, "SkAktiv");
    // The start was left empty and is passed on as an empty parameter. The issue of 1 April lies
    // after the end and is missing from the rows.
    EXPECT_EQ(TKeptReport::Params, QStringList({"", "31.3.2005"}));
    EXPECT_EQ(TKeptReport::Rows, QStringList({"", "SP-050001"})); // the opening row, then the receipt of place 3
    // "Aktualizace" shows the unit's states at the typed day without storing them, or
    // rebuilds all current supplies
    Db().Exec("DELETE FROM SkZasNaSk WHERE Obdobi = 'C'");
    ASSERT_TRUE(view.btnActual->isEnabled());
    // With the current rows deleted this falls back on the opening 2. It must be unchanged after
    // the cancelled command and after the one with a date, so neither has written current rows.
    const QMap<QString, QString> cleared = Current();
    answer("", "", false);
    view.btnActual->click();
    EXPECT_EQ(Current(), cleared);
    answer("", "31.03.2005", true);
    Prompts.Messages.clear();
    view.btnActual->click();
    EXPECT_EQ(Current(), cleared);
    // 2 from the opening row and 10 received on 1 February make 12. The issue of 1 April is later
    // than the chosen day.
    EXPECT_EQ(Prompts.Messages, QStringList({"Stav zásob jednotky Místo A k 31.3.2005 (uložené běžné zásoby se nemění):\n"
                                             "Avgas: se SPD 12.00, bez SPD 0.00"}));
    Prompts.Messages.clear();
    answer("", "", true);
    view.btnActual->click();
    EXPECT_TRUE(Prompts.Messages.isEmpty()) << Prompts.Messages.join("; ").toStdString();
    // Confirmed without a date, the command rebuilds the stored rows from all documents: 2 + 10 -
    // 1 = 11.
    EXPECT_EQ(Current().value("3/1/C/F"), "11.00|0.00");
    EXPECT_EQ(asked, QStringList({"0", "0", "1", "1", "1"}));
}

TEST_F(StockSupplyTest, TheDocumentFilterSelectsByTypePlaceAndLevySide)
{
    // Five documents: three on place 3, of which one is a transfer to place 7, and one each on
    // places 6 and 7. The place filters look at a document's own place and not at the target, so
    // the transfer counts for "Hangár" alone.
    Save({0, 3, 10});
    Save({1, 6, 3});
    Save({2, 3, 2, 7, true});
    Save({1, 3, 1, 0, false, "F", QDate(2005, 3, 1), 2});
    Save({0, 7, 5});
    struct Case { const char* What; std::function<void(TStockChangeFlt&)> Set; int Listed; };
    // Sets the name and the negation together, so no case depends on how the check box stood
    // before. With negation, "Hangár" leaves the one document of the other stock.
    const auto unit = [](TQueryPanel_listtable* p, const char* name, bool negated = false) {
        p->SetValueText(QString::fromUtf8(name));
        p->Negation->setChecked(negated);
    };
    const Case cases[] = {
        {"issues", [](TStockChangeFlt& f) {
             f.QueryPanel_Typ->SetItemIndex(1);
             f.QueryPanel_Typ->ActiveCondition->setChecked(true);
         }, 2},
        {"a register place", [](TStockChangeFlt& f) { f.QueryPanel_EvidMisto->SetValueText(QString::fromUtf8("Místo A")); }, 3},
        {"a supply", [](TStockChangeFlt& f) { f.QueryPanel_Zasoba->SetValueText("Olej"); }, 1},
        // by the stock and the stock place above the document's register place
        {"a stock", [&](TStockChangeFlt& f) { unit(f.QueryPanel_Sklad, "Hangár"); }, 4},
        {"another stock", [&](TStockChangeFlt& f) { unit(f.QueryPanel_Sklad, "Čerpací stanice"); }, 1},
        {"not the stock", [&](TStockChangeFlt& f) { unit(f.QueryPanel_Sklad, "Hangár", true); }, 1},
        {"a stock place", [&](TStockChangeFlt& f) {
             unit(f.QueryPanel_Sklad, "Čerpací stanice");
             unit(f.QueryPanel_SkladMisto, "Nádrž 1");
         }, 1},
        {"a stock place and a register place", [&](TStockChangeFlt& f) {
             unit(f.QueryPanel_Sklad, "Hangár");
             unit(f.QueryPanel_SkladMisto, "Regál 1");
             unit(f.QueryPanel_EvidMisto, "Místo B");
         }, 1},
    };
    for (const Case& c : cases) {
        // The conditions of the previous case live in the module's script and not in the dialog,
        // so they are removed before a new dialog is made on it.
        Changes->Sc_Read->Clear();
        TStockChangeFlt f(nullptr, Changes->Sc_Read, Changes.get());
        EXPECT_EQ(f.windowTitle(), QString::fromUtf8("Filtr skladových dokladů"));
        f.show();
        c.Set(f);
        // Goes through the button as a user would. A refused filter keeps the dialog open, which
        // is why its visibility is checked before the query runs and the reason is printed from
        // the messages.
        f.Button1->click();
        EXPECT_FALSE(f.isVisible()) << c.What << ": " << Prompts.Messages.join('|').toStdString();
        Changes->ScSQLA_Read->Execute();
        EXPECT_EQ(Changes->Q_Read->RecordCount(), c.Listed) << c.What;
    }

    // the stock place opens with a stock; each chooser offers the units under the parent
    Changes->Sc_Read->Clear();
    TStockChangeFlt f(nullptr, Changes->Sc_Read, Changes.get());
    f.show();
    // Reads the condition that limits the chooser of a panel, so what would be offered can be
    // compared without opening it.
    const auto offered = [](TQueryPanel_listtable* p) { return p->Edit->LookUp()->LookUpTableFilter; };
    EXPECT_FALSE(f.QueryPanel_SkladMisto->ActiveCondition->isEnabled());
    EXPECT_EQ(offered(f.QueryPanel_EvidMisto), "(Uroven = 3)");
    unit(f.QueryPanel_Sklad, "Hangár");
    // The stock place depends on a stock, so its condition can be switched on only now. The
    // register place is usable from the start and merely gets narrower.
    EXPECT_TRUE(f.QueryPanel_SkladMisto->ActiveCondition->isEnabled());
    EXPECT_EQ(offered(f.QueryPanel_SkladMisto), "(Uroven = 2) and (NadJedID = 1) and (NadJedVytvoreno = 1)");
    // With a stock but no stock place, the register places are limited to those under any place of
    // that stock. "Hangár" has one, so the list of alternatives has a single entry, which explains
    // the extra parentheses.
    EXPECT_EQ(offered(f.QueryPanel_EvidMisto), "(Uroven = 3) and (((NadJedID = 2) and (NadJedVytvoreno = 1)))");
    EXPECT_ANY_THROW(unit(f.QueryPanel_SkladMisto, "Nádrž 1")); // not a place of this stock
    unit(f.QueryPanel_SkladMisto, "Regál 1");
    EXPECT_EQ(offered(f.QueryPanel_EvidMisto), "(Uroven = 3) and (NadJedID = 2) and (NadJedVytvoreno = 1)");
    // Switching the stock off takes the stock place with it, and the register places are again
    // limited by level alone. A place left active would filter by a parent that is no longer
    // shown.
    f.QueryPanel_Sklad->ActiveCondition->setChecked(false);
    EXPECT_FALSE(f.QueryPanel_SkladMisto->ActiveCondition->isChecked());
    EXPECT_FALSE(f.QueryPanel_SkladMisto->ActiveCondition->isEnabled());
    EXPECT_EQ(offered(f.QueryPanel_EvidMisto), "(Uroven = 3)");
}

// The printed "aktivity" of a place: the opening state and the movements of its dates.
TEST_F(StockSupplyTest, TheActivityPageOfAPlace)
{
    // An opening of 2, a receipt of 10 and an issue of 1 belong to place 3. The receipt on place 7
    // is there to be left out of the page.
    Db().InsertRow("SkZasNaSk", {"JedID", "JedVytvoreno", "ZasID", "ZasVytvoreno", "Obdobi", "Evidencni", "StavSeSPD"},
                   {3, 1, 1, 1, "P", "F", 2.0});
    Save({0, 3, 10, 0, false, "F", QDate(2005, 2, 1)});
    Save({0, 7, 1, 0, false, "F", QDate(2005, 2, 1)});
    Save({1, 3, 1, 0, false, "F", QDate(2005, 4, 1)});
    // Prints with the default templates into the test's own directory and keeps the pages, so it
    // must exist before the print command is given.
    TReportCapture capture(Tmp.File("print"), StockDefaultTemplates());
    TStockRegisterView view;
    auto registers = Module<TDM_StockRegister>();
    view.SetDataModule(registers.get());
    ASSERT_TRUE(registers->Q_Read->Locate("JedID", 3));
    // Only the end is typed, so the page begins with the opening state of the year. The end of
    // April includes the issue of 1 April, which the print to 31 March in the test above leaves
    // out.
    QTimer::singleShot(0, [] {
        auto* d = qobject_cast<TAllItemsFlt*>(QApplication::activeModalWidget());
        if (!d) return;
        d->edtMaxDate->setText("30.04.2005");
        d->accept();
    });
    view.mnuPrintActivity->trigger();
    // An error while printing would be reported through the prompter, so this is checked first;
    // the message then explains a page that is missing or different.
    EXPECT_TRUE(Prompts.Messages.isEmpty()) << Prompts.Messages.join('|').toStdString();
    EXPECT_EQ(capture.ReportName, "SkAktiv");
    // The expected page is found from the path of this source file. A change to the template or to
    // the listed values has to be matched there.
    ExpectReportPages(capture, ExpectedPageFile(__FILE__, "SkAktiv"));
}
