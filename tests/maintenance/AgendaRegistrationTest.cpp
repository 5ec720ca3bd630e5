// What the agendas register for a new year (accounts, flights and stock, each in its own
// registration file): the closing and the change of year run it in this order, whoever
// registered it first.
#include "framework/YearTables.h"
#include "framework/print/DefaultTemplates.h"
#include "tests/maintenance/MaintenanceFixture.h"
#include "tests/support/AgendaRegistration.h"
#include <gtest/gtest.h>

namespace {
// The creators, in the order they make a new year's tables.
const QStringList Creators = {
    "TDM_NabKont", "TDM_FinEv", "TDM_VnejPoh", "TDM_VnpohIm",
    "TDM_Interests", "TDM_StockRegister", "TSprCodeLists", "TDM_Persons",
    "TDM_Organizace", "TDM_Jobs", "TDM_Ltd", "TDM_Kniha",
    "TDM_PaKn", "TDM_PaBill", "TDM_Summary", "TStockCodeLists",
};
// The carry-over steps into the new year, in the order they run.
const QStringList CarrySteps = {
    "TSprCodeLists", "TDM_NabKont", "TDM_Persons", "TDM_Organizace",
    "TDM_StockSupply", "TDM_Pronajim", "TDM_Ltd", "TDM_StockRegister",
    "TDM_PaPriceList", "TDM_JobsParams", "TDM_Summary",
};
// The code lists the first step carries, in that order (kinds of aircraft before their types).
const QStringList CarriedCodeLists = {
    "KvalLook.DB", "OdboLook.DB", "PrukLook.DB", "Typysaz.DB", "DruhyLtd.DB",
    "TypyLtd.DB", "Ukoly.DB", "TypyLetu.DB", "DalsiTypyletu.DB", "TypyClSz.db",
    "SkTypyCen.DB", "SKTypyZas.DB", "TypyClen.DB",
};
// The change of year forward: the code lists whose added rows go to the next year, in order
// (kinds of aircraft before their types).
const QStringList AddedCodes = {"TSprDruhy", "TSprTyp", "TStockPriceType", "TStockSupplyType"};
// The opening-state steps, in the order they run (the persons' flight totals after the persons).
const QStringList Openings = {
    "TDM_NabKont", "TDM_StockSupply", "TDM_Ltd", "TDM_Persons",
    "TransferFlightTotals", "TDM_StockRegister", "TDM_Organizace",
};
// The catalogue's tables, parents before the tables that link to them.
const QStringList CatalogueTables = {
    "BHObdobi", "BHParametry", "DalsiTypyletu", "DenZaraz", "DMParametry", "DruhyLtd", "FinEv",
    "IMPohyb", "KNSKTypSpotr", "KontaOzn", "IMUhrada", "KvalLook", "OdboLook", "Organizace",
    "PaCenik", "PaCenikPol", "PaUcet", "PaUcetSluz", "Platci", "Prijemci", "Pronajim",
    "PronDruh", "PronSaz", "PRPodmElement", "PRPodm", "PrukLook", "PRZaklad", "PRLetadla",
    "PRLety", "PRLetyPol", "PRLide", "PRVolne", "SkJednotka", "SkJedInfo", "SkTypyCen",
    "SKTypyZas", "SkZasCena", "SkZasNaSk", "SkZasoba", "SKPohyb", "TypyClen", "Clenstvi",
    "TypyClSz", "TypyLetu", "TypyLtd", "Letadla", "Agregaty", "DenikPoc", "LtdAkrob",
    "MoKn", "MoUhr", "PaKn", "PlKn", "PlUhr", "Typysaz", "Lide",
    "BHCinnost", "BHObdobiKonta", "Kvalifik", "Odborn", "Para", "ParaUhr", "PaUcetSesk",
    "Prezkous", "Prukazy", "Sazby", "ScNal", "DtNal", "Ukoly", "Uroky",
    "Vlek", "VnejPohB", "PodB", "VnejPohP", "PodP", "Vysadek",
};
// The default report templates the agendas hand the print.
const QStringList Templates = {
    "AgregKn", "AktivCl", "AllCount", "BHAktCl", "BHKn", "BHOdmDeb", "BHOdmKrd", "DenKluLt", "DenMotLt",
    "DoklFin", "DoklMoKn", "DoklPlKn", "DoklVnIm", "DoklVnej", "DrakKn", "FaktCl", "FinKn", "KartaCl",
    "KartaLtd", "KartaOr", "KartaOs", "KnihyLtd", "KontUrok", "KontaCl", "LetyDPH", "LtdKn", "LtdProt",
    "LtdProt2", "MoKn", "MoKnPron", "MoKnSest", "MotorKn", "OrganKn", "OstatKn", "PaKn", "PaKnDet",
    "PaUcet", "PaUcetKn", "PilLety", "PlKn", "PlKnPron", "PlKnSest", "PrVzor1", "PrVzor2", "SPDOdvLe",
    "SPDOdvSk", "SPDOdvod", "SeznamCl", "SkAktiv", "SkEvid", "SkEvidKn", "SkJed", "SkJedKn", "SkMis",
    "SkMisKn", "SkPohKn", "SkPohyb", "SkZas", "SkZasKn", "StatLtd", "StitkyCl", "Uziv", "UzivKn",
    "VnejKn", "VrtuleKn", "VseKn", "ZapKluPl", "ZapMotPl",
};
} // namespace

// The registrations give the closing its lists in the explicit order above, and the
// catalogue made from them holds every table, index and link of a year.
TEST(AgendaRegistration, GivesTheClosingItsTablesStepsAndTemplatesInOrder)
{
    vltest::TempDir tmp;
    OpenEngineWithYearTables(tmp);
    EXPECT_EQ(YearTableCreatorNames(), Creators);
    EXPECT_EQ(YearCarryStepNames(), CarrySteps);
    EXPECT_EQ(YearCarryCodeLists(), CarriedCodeLists);
    EXPECT_EQ(YearAddedCodesNames(), AddedCodes);
    EXPECT_EQ(YearOpeningNames(), Openings);
    // the flight totals are no module's step: no transaction, progress step or step name
    QStringList modules;
    for (const TYearOpeningEntry& e : YearOpeningEntries())
        if (e.Module)
            modules << e.Name;
    QStringList expectedModules = Openings;
    expectedModules.removeOne(QStringLiteral("TransferFlightTotals"));
    EXPECT_EQ(modules, expectedModules);
    QStringList tables;
    for (const engine::TableDef& d : YearTableCatalogue())
        tables << d.Name;
    EXPECT_EQ(tables, CatalogueTables);
    const TRuleCounts counts = CountRules(YearTableCatalogue());
    EXPECT_EQ(counts.Tables, 76);
    EXPECT_EQ(counts.Indexes, 90);
    EXPECT_EQ(counts.Links, 83);
    EXPECT_EQ(DefaultTemplates().keys(), Templates);
}

// A second registration (the program's start-up after a test's, a demo after the data set
// tool's) adds nothing.
TEST(AgendaRegistration, RegistersOncePerProcess)
{
    vltest::TempDir tmp;
    OpenEngineWithYearTables(tmp);
    vltest::RegisterAgendas();
    EXPECT_EQ(YearTableCreatorNames(), Creators);
    EXPECT_EQ(YearCarryStepNames(), CarrySteps);
    EXPECT_EQ(YearCarryCodeLists(), CarriedCodeLists);
    EXPECT_EQ(YearAddedCodesNames(), AddedCodes);
    EXPECT_EQ(YearOpeningNames(), Openings);
}
