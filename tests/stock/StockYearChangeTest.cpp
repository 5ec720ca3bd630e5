/*
 * Runs the two steps that carry stock units and held amounts into a new year on a pair of small
 * databases, "OldYear" and "data", and checks what the new one then holds. The fixture fills both
 * with the same accounts and supplies; each test adds its own units and amounts, executes one step
 * through the shared engine and reads the new year back with a query. Each step is executed more
 * than once, as a repeat must leave the same result.
 */
#include "accounts/accounts/AccountTables.h"
#include "framework/ModuleHooks.h"
#include "platform/engine/Engine.h"
#include "stock/StockTables.h"
#include "stock/StockYearChange_DM.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TestStorage.h"
#include <QDir>
#include <QMap>
#include <gtest/gtest.h>

namespace {
// The year 2004 (period 2) in "OldYear" and the new year 2005 (period 3) in "data".
class StockYearChangeTest : public ::testing::Test {
protected:
    // Members are built in this order and destroyed in reverse: Storage needs Tmp, and the engine
    // goes before the storage and folder its databases use.
    vltest::TempDir Tmp;
    vltest::TestStorage Storage{Tmp};
    engine::Engine Eng;
    void SetUp() override
    {
        for (const char* d : {"priv", "net"}) QDir().mkpath(Tmp.File(d));
        Eng.GetSession().SetPrivateDir(Tmp.File("priv"));
        Eng.GetSession().SetNetDir(Tmp.File("net"));
        Eng.GetSession().Open();
        Eng.OpenDatabase("data", Storage.Dir("data"));
        Eng.OpenDatabase("OldYear", Storage.Dir("old"));
        for (engine::Database* db : {&New(), &Old()}) {
            CreateAccountsTables(*db);
            CreateStockTables(*db);
            for (const char* a : {"031", "032", "033", "099"})
                db->InsertRow("KontaOzn", {"Indx", "Oznaceni", "Typ_Konta", "Vytvoreno"}, {a, a, "O", 1});
            for (int z = 1; z <= 3; ++z)
                db->InsertRow("SkZasoba", {"ZasID", "ZasVytvoreno", "Nazev"}, {z, 2, QStringLiteral("Zásoba %1").arg(z)});
        }
    }
    engine::Database& New() { return Eng.GetDatabase("data"); }
    engine::Database& Old() { return Eng.GetDatabase("OldYear"); }
    // A parent of 0 writes NULL into both parent columns. A real parent is always looked for in
    // period 2, even when the unit itself was created in 3, as unit 30 is.
    static void Unit(engine::Database& db, int id, int level, const char* name, int parent, const QVariant& ended = {}, int created = 2)
    {
        db.InsertRow("SkJednotka", {"JedID", "JedVytvoreno", "Uroven", "Nazev", "NadJedID", "NadJedVytvoreno", "DenUknc"},
                     {id, created, level, QString::fromUtf8(name), parent ? QVariant(parent) : QVariant(),
                      parent ? QVariant(2) : QVariant(), ended});
    }
    // The supply is always one of those SetUp made in period 2, and Hlavni is always true, which
    // is why the expected opening rows end in T.
    static void Held(engine::Database& db, int unit, int supply, const char* kind, const char* flag, double with, double without,
                     int created = 2)
    {
        db.InsertRow("SkZasNaSk", {"JedID", "JedVytvoreno", "ZasID", "ZasVytvoreno", "Obdobi", "Evidencni", "StavSeSPD",
                                   "StavBezSPD", "Hlavni"},
                     {unit, created, supply, 2, QString::fromLatin1(kind), QString::fromLatin1(flag), with, without, true});
    }
    QMap<int, QString> Units()
    {
        QMap<int, QString> out;
        engine::Cursor c = New().Query("SELECT JedID, Nazev FROM SkJednotka");
        while (c.Next()) out.insert(int(c.Int(0)), c.Text(1));
        return out;
    }
    // Turns each opening row into unit/supply/flag with|without main, so Held(3, 1, "P", "F", 10,
    // 2) would read "3/1/F 10|2 T". The ORDER BY fixes the order, since the lists are compared
    // item by item.
    QStringList Openings()
    {
        QStringList out;
        engine::Cursor c = New().Query("SELECT JedID, ZasID, Evidencni, StavSeSPD, StavBezSPD, Hlavni FROM SkZasNaSk "
                                       "WHERE Obdobi = 'P' ORDER BY JedID, ZasID, Evidencni");
        while (c.Next())
            out << QStringLiteral("%1/%2/%3 %4|%5 %6").arg(c.Int(0)).arg(c.Int(1)).arg(c.Text(2)).arg(c.Double(3)).arg(c.Double(4)).arg(c.Text(5));
        return out;
    }
};
} // namespace

TEST_F(StockYearChangeTest, UnitsStillInUseAreCarriedWithTheirParentsAndAccounts)
{
    Unit(Old(), 1, 1, "Letiště", 0);
    Unit(Old(), 2, 2, "Nádrže", 1);
    Unit(Old(), 3, 3, "Nádrž 1", 2);
    Unit(Old(), 4, 3, "Nádrž 2", 2, QDate(2004, 6, 30)); // ended, but still holds fuel
    Unit(Old(), 5, 3, "Nádrž 3", 2, QDate(2004, 5, 1));  // ended and empty
    Unit(Old(), 6, 3, "Nádrž 4", 2, QDate(2005, 3, 1));  // ends in the new year: alive
    Unit(Old(), 10, 1, "Starý sklad", 0, QDate(2004, 1, 1));
    Unit(Old(), 11, 2, "Regál", 10, QDate(2004, 1, 1));
    Unit(Old(), 12, 3, "Police", 11, QDate(2004, 1, 1));
    Unit(Old(), 20, 1, "Dílna", 0, QDate(2004, 2, 1)); // ended, with a place still open
    Unit(Old(), 21, 2, "Skříň", 20);
    Held(Old(), 4, 1, "C", "F", 0, 5);
    Held(Old(), 5, 1, "C", "F", 0, 0);
    Held(Old(), 12, 1, "P", "F", 3, 0); // an opening row is no current row
    Old().InsertRow("SkJedInfo", {"JedID", "JedVytvoreno", "KontoSpotr"}, {3, 2, "031"});
    Old().InsertRow("SkJedInfo", {"JedID", "JedVytvoreno", "KontoSpotr"}, {4, 2, "032"});
    Old().InsertRow("SkJedInfo", {"JedID", "JedVytvoreno", "KontoSpotr"}, {5, 2, "033"});
    // already in the new year: stays as it is
    Unit(New(), 1, 1, "Letiště LKHO", 0);
    Unit(New(), 2, 2, "Nádrže", 1);
    Unit(New(), 3, 3, "Nádrž 1", 2);
    New().InsertRow("SkJedInfo", {"JedID", "JedVytvoreno", "KontoSpotr"}, {3, 2, "099"});

    // This step is given the old year itself, 2004, while the balance step in the other test is
    // given the new period, 3.
    TDM_StockUnitTransAdded added(nullptr, 2004);
    added.Engine = &Eng;
    added.Execute();
    // Unit 1 keeps its new-year name, so existing rows are not overwritten. Unit 4 comes for its 5
    // held, 6 because it ends in 2005, and 20 because 21 below it is open; 5 and the whole branch
    // 10 to 12 stay behind.
    const QMap<int, QString> expected{{1, "Letiště LKHO"}, {2, "Nádrže"}, {3, "Nádrž 1"}, {4, "Nádrž 2"},
                                      {6, "Nádrž 4"}, {20, "Dílna"}, {21, "Skříň"}};
    EXPECT_EQ(Units(), expected);
    engine::Cursor c = New().Query("SELECT JedID, KontoSpotr FROM SkJedInfo ORDER BY JedID");
    QStringList info;
    while (c.Next()) info << QStringLiteral("%1 %2").arg(c.Int(0)).arg(c.Text(1));
    // Unit 3 keeps account 099 and does not take 031 from the old year; 032 arrives with unit 4,
    // and 033 stays behind with unit 5.
    EXPECT_EQ(info, QStringList({"3 099", "4 032"}));
    // a second run adds nothing
    added.Execute();
    EXPECT_EQ(Units(), expected);
}

TEST_F(StockYearChangeTest, OpeningRowsComeFromTheCurrentRowsOfTheRegisterPlacesAndARepeatGivesTheSame)
{
    for (engine::Database* db : {&Old(), &New()}) {
        Unit(*db, 1, 1, "Letiště", 0);
        Unit(*db, 2, 2, "Nádrže", 1);
        Unit(*db, 3, 3, "Nádrž 1", 2);
        Unit(*db, 4, 3, "Nádrž 2", 2);
    }
    // The old year has no unit 30, so its opening row below cannot be rebuilt from there and has
    // to survive the run.
    Unit(New(), 30, 3, "Nová nádrž", 2, {}, 3); // made in the new year
    Held(Old(), 3, 1, "C", "F", 10, 2);
    // The flag is part of what tells rows apart: the same unit and supply give two opening rows,
    // 3/1/F and 3/1/T.
    Held(Old(), 3, 1, "C", "T", 0, 1.5);
    Held(Old(), 3, 2, "C", "F", 0, 0);   // empty: no opening row
    Held(Old(), 3, 3, "P", "F", 7, 0);   // the old opening is not carried
    Held(Old(), 2, 1, "C", "F", 10, 3.5); // a stock place: its sums follow from the rebuild
    // Only a zero balance is left out; a negative one is carried as it is, giving "4/1/F -2|0 T".
    Held(Old(), 4, 1, "C", "F", -2, 0);
    // Same unit, supply and flag as the current row 10|2 of the old year, so the expected 3/1/F
    // line shows that 99|99 was replaced.
    Held(New(), 3, 1, "P", "F", 99, 99);  // a stale opening row of the new year
    Held(New(), 30, 1, "P", "F", 4, 0, 3);
    const QStringList expected{"3/1/F 10|2 T", "3/1/T 0|1.5 T", "4/1/F -2|0 T", "30/1/F 4|0 T"};
    TDM_StockSupplyBalance balance(nullptr, 3);
    balance.Engine = &Eng;
    balance.Execute(false);
    EXPECT_EQ(Openings(), expected);
    balance.Execute(false);
    EXPECT_EQ(Openings(), expected);
    // kept rows stay and nothing is doubled
    balance.Execute(true);
    EXPECT_EQ(Openings(), expected);
}
