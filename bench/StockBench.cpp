// The fuel levy over a season of 12,000 flights with the fuel issues into the powered
// aircraft and the receipts and sales of the fuels.
#include "bench/BenchSize.h"
#include "accounts/common/AccountsCommon.h"
#include "framework/ModuleHooks.h"
#include "platform/engine/Engine.h"
#include "platform/registry/Registry.h"
#include "stock/StockConTaxCalc_DM.h"
#include "maintenance/demo/DemoClub.h"
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {
struct TLevyClub {
    QTemporaryDir Dir;
    engine::Engine Eng;
    TLevyClub()
    {
        for (const char* d : {"priv", "net", "data", "temp", "reg"}) QDir().mkpath(Dir.filePath(d));
        registry::SetLocation(Dir.filePath("reg"));
        Eng.GetSession().SetPrivateDir(Dir.filePath("priv"));
        Eng.GetSession().SetNetDir(Dir.filePath("net"));
        Eng.GetSession().Open();
        Eng.OpenDatabase("data", Dir.filePath("data"));
        Eng.OpenDatabase("Temp", Dir.filePath("temp"));
        const TClubSize size = ClubFlightYear();
        engine::Database& year = Eng.GetDatabase("data");
        FillClub(year, BenchClub(size));
        // the fuels (supplies 1-3) into the tow planes and ultralights, a receipt a week
        // and a sale now and then, on the first register place
        const QStringList fleet = ClubFleet(size).mid(size.Gliders);
        year.StartTransaction();
        int n = 0;
        for (int d = 0; d < 365; ++d) {
            const QDate day = size.Start.addDays(d);
            for (int k = 0; k < 6; ++k) {
                const bool receipt = k == 0 && d % 7 == 0, sale = k == 5 && d % 3 == 0;
                if (k == 0 && !receipt) continue;
                year.InsertRow("SKPohyb", {"CisDokl", "Typ", "Datum", "JedID", "JedVytvoreno", "ZasID", "ZasVytvoreno", "ZasSPD",
                                           "KontoSpotr", "Mnozstvi", "Prodej", "ProdejSPD", "Evidencni"},
                               {QStringLiteral("S%1-%2").arg(receipt ? 'P' : 'V').arg(++n, 6, 10, QLatin1Char('0')),
                                receipt ? "SP" : "SV", day, 3, size.Period, (d + k) % 3 + 1, size.Period, true,
                                receipt || sale ? QVariant() : QVariant(fleet[(d + k) % fleet.size()]),
                                receipt ? 2000.0 : 20.0 + (d * 7 + k) % 60 + 0.25, sale, k != 4, "F"});
            }
        }
        year.Commit();
        TDM_StockConTaxCalc::EnsureFlightTypeTable(Eng.GetDatabase("Temp"));
        Eng.GetDatabase("Temp").InsertRow("SPDTypLetu", {"Typ"}, {QString::fromUtf8("Sportovní")});
        SetCurrentPeriodNumberHook([] { return 1; });
    }
};
} // namespace

static void BM_FuelLevyOfTheYear(benchmark::State& state)
{
    static TLevyClub club;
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
BENCHMARK(BM_FuelLevyOfTheYear)->Unit(benchmark::kMillisecond);
