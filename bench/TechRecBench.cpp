// Aircraft counters over a season of 12,000 glider and motor flights of 25 aircraft.
#include "bench/BenchSize.h"
#include "flights/records/LtdBook_DM.h"
#include "flights/records/LtdCounter.h"
#include "framework/u_TFilterQuery.h"
#include "platform/engine/Engine.h"
#include "platform/registry/Registry.h"
#include "maintenance/demo/DemoClub.h"
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {
// Times aircraft records over a generated flight year: all counters of the whole fleet, and one
// aircraft's engine book. The size given here, 16 gliders, 6 tow planes and 3 ultralights, makes
// the 25 aircraft; it serves both to fill the club and to list the fleet, so the two must stay in
// step. The club is built on first use and shared by both benchmarks.
TClubSize TechRecClubSize()
{
    TClubSize size = ClubFlightYear();
    size.Gliders = 16;
    size.TowPlanes = 6;
    size.Ultralights = 3;
    return size;
}

struct TTechRecClub {
    QTemporaryDir Dir;
    engine::Engine Eng;
    QStringList Fleet;
    TTechRecClub()
    {
        for (const char* d : {"priv", "net", "data", "temp", "reg"}) QDir().mkpath(Dir.filePath(d));
        registry::SetLocation(Dir.filePath("reg"));
        Eng.GetSession().SetPrivateDir(Dir.filePath("priv"));
        Eng.GetSession().SetNetDir(Dir.filePath("net"));
        Eng.GetSession().Open();
        Eng.OpenDatabase("data", Dir.filePath("data"));
        Eng.OpenDatabase("Temp", Dir.filePath("temp"));
        FillClub(Eng.GetDatabase("data"), BenchClub(TechRecClubSize()));
        Fleet = ClubFleet(TechRecClubSize());
    }
};
TTechRecClub& TechRecClub()
{
    static TTechRecClub c;
    return c;
}

// The daily sums of all aircraft, then every counter of every aircraft built and fed.
void BM_AllCountersOf25Aircraft(benchmark::State& state)
{
    TTechRecClub& club = TechRecClub();
    for (auto _ : state) {
        // The sums are prepared once per pass for all aircraft and then feed 25 counter lists, so
        // the flights are not summed anew for each aircraft.
        TDM_LtdCountersActual sums(&club.Eng);
        sums.Prepare();
        qint64 total = 0;
        for (const QString& reg : club.Fleet) {
            TLtdCounterList list(&club.Eng);
            TDM_LtdCountersInits inits(&club.Eng);
            // The order matters: the aircraft is chosen, its counters are built into the list, and
            // only then can the sums be fed into them.
            inits.SetAircraft(reg);
            inits.BuildCounters(list);
            sums.FeedCounters(list);
            // Reading each value into the total keeps the results in use, so the work cannot be
            // optimised away.
            for (int i = 0; i < list.Count(); ++i) total += list.GetValue(i).toLongLong();
        }
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_AllCountersOf25Aircraft)->Unit(benchmark::kMillisecond);
} // namespace

namespace {
// The engine book of the busiest tow plane over the season.
void BM_OneEngineBook(benchmark::State& state)
{
    TTechRecClub& club = TechRecClub();
    // The fleet lists gliders first, at 0 to 15, so index 16 holds only while TechRecClubSize asks
    // for 16 gliders.
    const QString reg = club.Fleet.at(16); // the first tow plane
    for (auto _ : state) {
        // A new book each pass, so that creating and opening it are both timed.
        std::unique_ptr<TDM_LtdCounterLog> book = NewAircraftBook(1);
        book->Engine = &club.Eng;
        book->DM_FinEvCreate();
        book->SetAircraft(reg, "M");
        book->OpenLog();
        benchmark::DoNotOptimize(book->Q_Read->RecordCount());
    }
}
BENCHMARK(BM_OneEngineBook)->Unit(benchmark::kMillisecond);
} // namespace
