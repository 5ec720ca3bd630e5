// The fuel levy over a season of 12,000 flights with the fuel issues into the powered
// aircraft and the receipts and sales of the fuels, and the stock update (register places,
// stock places and stocks summed anew) over the same documents; each in a folder and on the
// PostgreSQL server (the suite's private one, tests/support/PgTest).
#include "bench/BenchSize.h"
#include "accounts/common/AccountsCommon.h"
#include "framework/ModuleHooks.h"
#include "platform/engine/Engine.h"
#include "platform/registry/Registry.h"
#include "stock/StockConTaxCalc_DM.h"
#include "stock/StockCurrentSupply_DM.h"
#include "bench/PgBenchServer.h"
#include "maintenance/demo/DemoClub.h"
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <map>
#include <memory>

namespace {
struct TLevyClub {
    QTemporaryDir Dir;
    engine::Engine Eng;
    bool Ready = true;
    bool Server = false;
    engine::ServerSettings Settings;
    int Documents = 0;
    explicit TLevyClub(bool server) : Server(server)
    {
        for (const char* d : {"priv", "net", "data", "temp", "reg"}) QDir().mkpath(Dir.filePath(d));
        registry::SetLocation(Dir.filePath("reg"));
        QString data, temp;
        Ready = BenchClubDirs(Dir.path(), server, "stock", data, temp, &Settings);
        if (!Ready) return;
        Eng.GetSession().SetPrivateDir(Dir.filePath("priv"));
        Eng.GetSession().SetNetDir(Dir.filePath("net"));
        Eng.GetSession().Open();
        Eng.OpenDatabase("data", data);
        Eng.OpenDatabase("Temp", temp);
        const TClubSize size = ClubFlightYear();
        engine::Database& year = Eng.GetDatabase("data");
        FillClub(year, BenchClub(size));
        // the fuels (supplies 1-3) into the tow planes and ultralights, a receipt a week
        // and a sale now and then, on the first register place; three documents a day more
        // of the other supplies, so that the year has about 3,000
        const QStringList fleet = ClubFleet(size).mid(size.Gliders);
        year.StartTransaction();
        for (int d = 0; d < BenchN(365, 20); ++d) {
            const QDate day = size.Start.addDays(d);
            for (int k = 0; k < 9; ++k) {
                const bool receipt = k == 0 && d % 7 == 0, sale = k == 5 && d % 3 == 0, other = k >= 6;
                if (k == 0 && !receipt) continue;
                const int supply = other ? 4 + (d + k) % 8 : (d + k) % 3 + 1;
                year.InsertRow("SKPohyb", {"CisDokl", "Typ", "Datum", "JedID", "JedVytvoreno", "ZasID", "ZasVytvoreno", "ZasSPD",
                                           "KontoSpotr", "Mnozstvi", "Prodej", "ProdejSPD", "Evidencni"},
                               {QStringLiteral("S%1-%2").arg(receipt ? 'P' : 'V').arg(++Documents, 6, 10, QLatin1Char('0')),
                                receipt ? "SP" : "SV", day, 3, size.Period, supply, size.Period, !other,
                                receipt || sale || other ? QVariant() : QVariant(fleet[(d + k) % fleet.size()]),
                                receipt ? 2000.0 : 20.0 + (d * 7 + k) % 60 + 0.25, sale || other, k != 4, "F"});
            }
        }
        year.Commit();
        TDM_StockConTaxCalc::EnsureFlightTypeTable(Eng.GetDatabase("Temp"));
        Eng.GetDatabase("Temp").InsertRow("SPDTypLetu", {"Typ"}, {QString::fromUtf8("Sportovní")});
        SetCurrentPeriodNumberHook([] { return 1; });
    }
};

TLevyClub& LevyClub(bool server)
{
    static std::map<bool, std::unique_ptr<TLevyClub>> clubs;
    auto& c = clubs[server];
    if (!c) c = std::make_unique<TLevyClub>(server);
    return *c;
}

void RunLevy(benchmark::State& state, bool server)
{
    TLevyClub& club = LevyClub(server);
    if (!club.Ready) return state.SkipWithError("no PostgreSQL server");
    for (auto _ : state) {
        TDM_StockConTaxCalc c;
        c.Engine = &club.Eng;
        c.SetStartDate(QDate(2004, 1, 1));
        c.SetEndDate(QDate(2004, 12, 31));
        c.Execute();
        if (c.Result().isEmpty() || c.GetTotal() == 0) {
            state.SkipWithError("no levy computed");
            break;
        }
    }
}

void RunStockUpdate(benchmark::State& state, bool server)
{
    TLevyClub& club = LevyClub(server);
    if (!club.Ready) return state.SkipWithError("no PostgreSQL server");
    for (auto _ : state) {
        TDM_StockCurrentSupply s;
        s.Engine = &club.Eng;
        s.ActualAll();
        if (club.Server) {
            state.PauseTiming();
            VacuumLikeBetweenRuns(club.Settings);
            state.ResumeTiming();
        }
    }
    state.counters["documents"] = club.Documents;
}
} // namespace

static void BM_FuelLevyOfTheYear(benchmark::State& state) { RunLevy(state, false); }
BENCHMARK(BM_FuelLevyOfTheYear)->Unit(benchmark::kMillisecond);
static void BM_FuelLevyOfTheYearOnServer(benchmark::State& state) { RunLevy(state, true); }
BENCHMARK(BM_FuelLevyOfTheYearOnServer)->Unit(benchmark::kMillisecond);
static void BM_StockUpdate(benchmark::State& state) { RunStockUpdate(state, false); }
BENCHMARK(BM_StockUpdate)->Unit(benchmark::kMillisecond);
static void BM_StockUpdateOnServer(benchmark::State& state) { RunStockUpdate(state, true); }
BENCHMARK(BM_StockUpdateOnServer)->Unit(benchmark::kMillisecond);
