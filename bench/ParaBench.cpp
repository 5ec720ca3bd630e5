// The parachute book: a drop of 20 jumpers carried by a motor flight; a change of the
// flight's time reprices every jumper and posts the drop with the flight's payer rows.
#include "bench/BenchSize.h"
#include "accounts/common/AccountsCommon.h"
#include "flights/books/FlightPrice.h"
#include "flights/books/Kniha_DM.h"
#include "flights/books/MoKn_DM.h"
#include "flights/para/PaKn_DM.h"
#include "framework/u_TFilterQuery.h"
#include "framework/u_TTableCopy.h"
#include "platform/engine/Engine.h"
#include "platform/registry/Registry.h"
#include "maintenance/demo/DemoClub.h"
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {
// Times the repricing of a drop when its tow flight changes. The constructor builds a small club
// in temporary folders, enters one motor flight, then a drop of 20 jumpers that takes its flight
// data and payer from it, and finally links the two by the drop's document number. Each pass of
// the benchmark edits the flight's time, lets SyncDrop carry the change into the drop and posts
// the flight. The motor book stays open from set-up through all passes; the drop's own module
// lives only inside the constructor.
struct TParaClub {
    QTemporaryDir Dir;
    engine::Engine Eng;
    // Declared after Eng and Dir, so it is destroyed first: the book goes while its engine still
    // exists, and the engine goes before the temporary folder is removed.
    std::unique_ptr<TDM_Mokn> Motor;
    QString Drop;
    TParaClub()
    {
        for (const char* d : {"priv", "net", "data", "temp", "reg"}) QDir().mkpath(Dir.filePath(d));
        registry::SetLocation(Dir.filePath("reg"));
        Eng.GetSession().SetPrivateDir(Dir.filePath("priv"));
        Eng.GetSession().SetNetDir(Dir.filePath("net"));
        Eng.GetSession().Open();
        Eng.OpenDatabase("data", Dir.filePath("data"));
        Eng.OpenDatabase("Temp", Dir.filePath("temp"));
        TClubSize size;
        size.Persons = 40;
        size.Organisations = 1;
        size.Others = 1;
        FillClub(Eng.GetDatabase("data"), size); // 40 persons and account "041": small already
        CreateFlightBookTables(Eng.GetDatabase("data"));
        CreateParaBookTables(Eng.GetDatabase("data"));
        SetCurrentPeriodNumberHook([] { return 1; });
        SetFlightRoundingModeHook([] { return 0; });
        TDM_PaKn::InstallMotorBookHooks();
        Motor = std::make_unique<TDM_Mokn>();
        Motor->Engine = &Eng;
        Motor->DM_FinEvCreate();
        Motor->OpenDatasets(true);
        Motor->InsertRecord();
        TDataSet& f = *Motor->T_Master;
        f.FieldByName("Imatrikulace").SetAsString("OKMUA");
        f.FieldByName("Clen1").SetText("1");
        f.FieldByName("CasStartu").SetAsInteger(600);
        f.FieldByName("CasLetu").SetAsInteger(25);
        f.FieldByName("PocStartu").SetAsInteger(1);
        f.FieldByName("PocMHod").SetAsFloat(0.4);
        Motor->PostInsertedMaster();
        TDM_PaKn d;
        d.Engine = &Eng;
        d.UseMotorBookChoosers(Motor.get());
        d.DM_FinEvCreate();
        d.OpenMaster(false);
        d.InsertRecord();
        TFlightBasic flight;
        flight.Source = Motor->T_Master;
        flight.ReadFromDataSet();
        flight.Payer = QStringLiteral("001");
        d.SetMotorFlight(flight);
        for (int i = 0; i < 20; ++i) {
            d.InsertJumper();
            // Accounts "002" to "021", zero-padded to three digits. The first jumper is account 2,
            // so the pilot, account 1, who is also the flight's payer, is not among the jumpers.
            d.T_Para->FieldByName("Indx").SetAsString(QStringLiteral("%1").arg(i + 2, 3, 10, QLatin1Char('0')));
            // Eight heights from 1000 to 2400 in steps of 200, then again from 1000: jumper 9 (i =
            // 8) has the same height as the first.
            d.T_Para->FieldByName("Vyska").SetAsInteger(1000 + 200 * (i % 8));
            d.T_Para->FieldByName("Sazba").SetAsString("N");
            d.JumperRateChanged();
            d.T_Para->FieldByName("IndxZaSesk").SetAsString(QStringLiteral("041"));
            QString focus;
            d.CheckJumper(QStringLiteral("001"), QString(), focus);
            d.PostJumper();
        }
        d.PostRecord();
        Drop = d.T_Master->FieldByName("CisDokl").AsString();
        // The link needs the drop's number, so the drop is posted and its CisDokl read before the
        // flight is linked and posted in turn.
        Motor->LinkDrop(Drop);
        Motor->PostRecord();
    }
};

void BM_DropOf20RepricedWithItsFlight(benchmark::State& state)
{
    TParaClub club; // made and freed with the run, while the application lives
    TDM_Mokn& m = *club.Motor;
    int minutes = 25;
    for (auto _ : state) {
        m.BeforeEdit();
        m.EditRecord();
        // The flight was entered with 25, so the first pass writes 35, the next 25, and so on.
        // Writing the same value twice would leave nothing to reprice.
        minutes = minutes == 25 ? 35 : 25;
        m.T_Master->FieldByName("CasLetu").SetAsInteger(minutes);
        if (!m.SyncDrop()) {
            state.SkipWithError("drop not updated");
            break;
        }
        m.PostRecord();
    }
}
BENCHMARK(BM_DropOf20RepricedWithItsFlight)->Unit(benchmark::kMillisecond);
} // namespace
