// Operations that empty rows and write them anew do both in one transaction, on a folder and
// on the test server: a failure after the delete leaves every old row.
#include "flights/records/LtdCounter.h"
#include "stock/StockCurrentSupply_DM.h"
#include "stock/StockRegisterActual_DM.h"
#include "tests/maintenance/DataSetRows.h"
#include "tests/maintenance/MaintenanceFixture.h"
#include "platform/data/DBTables.h"

namespace {

class RebuildAtomic : public MaintenanceTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        OnServer = GetParam();
        MaintenanceTest::SetUp();
    }
    TClubSize Club() const override { return SmallYearClub(); }
    // A statement that fails on both storages, put in place of a rebuild's last insert.
    static constexpr const char* Failing = "INSERT INTO ChybejiciTabulka (A) VALUES (1)";

    // Runs op, which must fail, and expects the table's rows as they were before.
    void ExpectOldRowsAfterFailure(const QString& table, const std::function<void()>& op)
    {
        const QStringList before = vltest::TableRows(Year(), table);
        ASSERT_FALSE(before.isEmpty()) << "the club has no rows in " << qPrintable(table);
        EXPECT_ANY_THROW(op());
        EXPECT_FALSE(Year().InTransaction());
        EXPECT_EQ(vltest::TableRows(Year(), table), before);
    }
};

} // namespace

TEST_P(RebuildAtomic, TheCurrentSuppliesOfTheRegisterPlacesStayWhenTheirRebuildFails)
{
    // a receipt after the supplies were written: the rebuild would change the rows
    Year().Exec("INSERT INTO SKPohyb (CisDokl, Typ, Datum, JedID, JedVytvoreno, ZasID, ZasVytvoreno, ZasSPD, Mnozstvi, Evidencni) "
                "SELECT 'SP-049999', 'SP', '2004-03-01', JedID, JedVytvoreno, ZasID, ZasVytvoreno, 'F', 12.5, 'F' "
                "FROM SkZasNaSk WHERE Obdobi = 'P' ORDER BY JedID, ZasID LIMIT 1");
    for (TQuery* TDM_StockRegisterActual::*last : {&TDM_StockRegisterActual::Q_InsertSupplyChange,
                                                    &TDM_StockRegisterActual::Q_InsertSupplyTotal}) {
        TDM_StockRegisterActual registers;
        (registers.*last)->SetSQL(QString::fromLatin1(Failing));
        ExpectOldRowsAfterFailure("SkZasNaSk", [&] { registers.Execute(); });
    }
    // the sums of the places and stocks after the register places: one piece with them
    TDM_StockCurrentSupply supplies;
    supplies.Q_ActualStock->SetSQL(QString::fromLatin1(Failing));
    ExpectOldRowsAfterFailure("SkZasNaSk", [&] { supplies.ActualAll(); });
    // and without the seam both write the new rows
    TDM_StockCurrentSupply fresh;
    const QStringList before = vltest::TableRows(Year(), "SkZasNaSk");
    fresh.ActualAll();
    EXPECT_NE(vltest::TableRows(Year(), "SkZasNaSk"), before);
}

TEST_P(RebuildAtomic, TheAircraftsConsumptionStaysWhenItsRebuildFails)
{
    const QString aircraft = ClubFleet(Club()).value(2); // the tow plane
    Year().Exec("INSERT INTO SKPohyb (CisDokl, Typ, Datum, JedID, JedVytvoreno, ZasID, ZasVytvoreno, ZasSPD, KontoSpotr, Mnozstvi, "
                "Evidencni) SELECT 'SV-049999', 'SV', '2004-03-01', z.JedID, z.JedVytvoreno, z.ZasID, z.ZasVytvoreno, 'F', :A, 40, 'F' "
                "FROM SkZasNaSk z JOIN SkZasoba s ON s.ZasID = z.ZasID AND s.ZasVytvoreno = z.ZasVytvoreno "
                "WHERE z.Obdobi = 'P' AND s.TypZasID IS NOT NULL ORDER BY z.JedID, z.ZasID LIMIT 1",
                {{"A", aircraft}});
    UpdateStockConsumption(&engine::Engine::Default(), "data", QString(), {}, {});
    ASSERT_FALSE(vltest::TableRows(Year(), "KNSKTypSpotr").isEmpty());
    // a rule the old rows meet and no new row does: the first insert after the delete fails
    Year().Exec("UPDATE KNSKTypSpotr SET Mnozstvi = -1");
    engine::TableDef def = Year().GetTableDef("KNSKTypSpotr");
    for (engine::FieldDef& f : def.Fields)
        if (f.Name == "Mnozstvi")
            f.MaxValue = -1.0;
    Year().Restructure(def);
    ExpectOldRowsAfterFailure("KNSKTypSpotr",
                              [&] { UpdateStockConsumption(&engine::Engine::Default(), "data", QString(), {}, {}); });
}

INSTANTIATE_TEST_SUITE_P(Storages, RebuildAtomic, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "PostgreSQL" : "SQLite"; });
