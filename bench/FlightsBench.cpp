// The flight books on a season of 12,000 glider and motor flights with their tows: opening
// each book's window, filtering it by a member, entering one motor flight through the module;
// the memory of the glider book's window on ten seasons.
#include "bench/BenchSize.h"
#include "accounts/common/AccountsCommon.h"
#include "flights/books/FlightPrice.h"
#include "flights/books/KnihaFlt_f.h"
#include "flights/books/KnihaView_f.h"
#include "flights/books/MoKn_DM.h"
#include "flights/books/PlKn_DM.h"
#include "framework/search/SearchConditions.h"
#include "framework/u_TFilterQuery.h"
#include "framework/u_TPayments.h"
#include "platform/engine/Engine.h"
#include "platform/registry/Registry.h"
#include "maintenance/demo/DemoClub.h"
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <benchmark/benchmark.h>
#include <unistd.h>

namespace {
struct TFlightClub {
    QTemporaryDir Dir;
    engine::Engine Eng;
    // times: the season's flights that many times over
    explicit TFlightClub(int times = 1)
    {
        for (const char* d : {"priv", "net", "data", "temp", "reg"}) QDir().mkpath(Dir.filePath(d));
        registry::SetLocation(Dir.filePath("reg"));
        Eng.GetSession().SetPrivateDir(Dir.filePath("priv"));
        Eng.GetSession().SetNetDir(Dir.filePath("net"));
        Eng.GetSession().Open();
        Eng.OpenDatabase("data", Dir.filePath("data"));
        Eng.OpenDatabase("Temp", Dir.filePath("temp"));
        TClubSize size = ClubFlightYear();
        size.Flights *= times;
        FillClub(Eng.GetDatabase("data"), BenchClub(size));
        SetCurrentPeriodNumberHook([] { return 1; });
        SetFlightRoundingModeHook([] { return 0; });
    }
};
TFlightClub& FlightClub()
{
    static TFlightClub c;
    return c;
}
template <class T> T* NewBook(QObject* owner, TFlightClub& club = FlightClub())
{
    auto* m = new T(owner);
    m->Engine = &club.Eng;
    m->DM_FinEvCreate();
    m->OpenDatasets(true);
    return m;
}

template <class TView, class TModule> void OpenBook(benchmark::State& state, int expected)
{
    FlightClub();
    for (auto _ : state) {
        TView v;
        TModule* m = NewBook<TModule>(&v);
        v.SetDataModule(m);
        v.show();
        QApplication::processEvents();
        if (m->Q_Read->RecordCount() != expected) {
            state.SkipWithError("wrong row count");
            break;
        }
    }
}

// The book filtered by "1. nebo 2. člen" = 012 on an open window.
template <class TView, class TModule> void FilterBook(benchmark::State& state)
{
    FlightClub();
    TView v;
    TModule* m = NewBook<TModule>(&v);
    v.SetDataModule(m);
    v.show();
    QApplication::processEvents();
    m->OpenMaster(false);
    TEitherMemberPanel panel(nullptr, QStringLiteral("QueryPanel_ClenOboji"), &m->T_Master->FieldByName("Clen1"),
                             &m->T_Master->FieldByName("Clen2"));
    panel.SearchConditions = m->Sc_Read;
    for (auto _ : state) {
        panel.SetValueText(QStringLiteral("012"));
        panel.ActiveCondition->setChecked(true);
        panel.StoreSearchElement();
        m->Sc_Read->SetActive(true);
        m->ScSQLA_Read->Execute();
        QApplication::processEvents();
        if (m->Q_Read->RecordCount() == 0 || m->Q_Read->RecordCount() == 6000) {
            state.SkipWithError(m->Q_Read->RecordCount() ? "not filtered" : "nothing found");
            break;
        }
        state.PauseTiming();
        m->Sc_Read->SetActive(false);
        m->ScSQLA_Read->Execute();
        state.ResumeTiming();
    }
}
// Resident memory of the process (Linux; 0 elsewhere), in MB.
double ResidentMB()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / 1e6 : 0;
}
} // namespace

// The glider book of a club with ten seasons of flights (60,000 glider flights): the memory
// the open window holds per row of its list, and what stays once it is closed and the event
// loop has turned, against the process before the window opened.
static void BM_GliderBookMemory10x(benchmark::State& state)
{
    static TFlightClub club(10);
    double before = 0, open = 0, after = 0;
    int rows = 0;
    for (auto _ : state) {
        QApplication::processEvents();
        before = ResidentMB();
        {
            TPlKnView v;
            TDM_PlKn* m = NewBook<TDM_PlKn>(&v, club);
            v.SetDataModule(m);
            v.show();
            QApplication::processEvents();
            rows = m->Q_Read->RecordCount();
            open = ResidentMB();
        }
        QApplication::processEvents();
        after = ResidentMB();
    }
    state.counters["rows"] = rows;
    state.counters["before_MB"] = before;
    state.counters["open_MB"] = open;
    state.counters["after_MB"] = after;
    state.counters["row_KB"] = rows ? (open - before) * 1e6 / 1024 / rows : 0;
}
BENCHMARK(BM_GliderBookMemory10x)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(BenchN(3, 1));

// Every row of the open glider book of a season marked (Ctrl+A), then one row clicked.
static void BM_GliderBookMarkAll(benchmark::State& state)
{
    FlightClub();
    TPlKnView v;
    TDM_PlKn* m = NewBook<TDM_PlKn>(&v);
    v.SetDataModule(m);
    v.show();
    QApplication::processEvents();
    const int rows = m->Q_Read->RecordCount();
    for (auto _ : state) {
        v.dgrRecords->setFocus();
        QTest::keyClick(v.dgrRecords, Qt::Key_A, Qt::ControlModifier);
        if (v.dgrRecords->SelectedRows().Count() != rows) {
            state.SkipWithError("not every row marked");
            break;
        }
        QTest::mouseClick(v.dgrRecords->viewport(), Qt::LeftButton, Qt::NoModifier,
                          v.dgrRecords->visualRect(v.dgrRecords->model()->index(0, 1)).center());
        if (v.dgrRecords->SelectedRows().Count() != 1) {
            state.SkipWithError("the click did not mark one row");
            break;
        }
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_GliderBookMarkAll)->Unit(benchmark::kMillisecond);

static void BM_GliderBookOpen(benchmark::State& state) { OpenBook<TPlKnView, TDM_PlKn>(state, BenchClub(ClubFlightYear()).Flights / 2); }
BENCHMARK(BM_GliderBookOpen)->Unit(benchmark::kMillisecond);
static void BM_MotorBookOpen(benchmark::State& state) { OpenBook<TMoknView, TDM_Mokn>(state, BenchClub(ClubFlightYear()).Flights / 2); }
BENCHMARK(BM_MotorBookOpen)->Unit(benchmark::kMillisecond);
static void BM_GliderBookFilterMember(benchmark::State& state) { FilterBook<TPlKnView, TDM_PlKn>(state); }
BENCHMARK(BM_GliderBookFilterMember)->Unit(benchmark::kMillisecond);
static void BM_MotorBookFilterMember(benchmark::State& state) { FilterBook<TMoknView, TDM_Mokn>(state); }
BENCHMARK(BM_MotorBookFilterMember)->Unit(benchmark::kMillisecond);

// Insert, the fields a user fills, price, the default payer and the post.
static void BM_EnterMotorFlight(benchmark::State& state)
{
    FlightClub();
    std::unique_ptr<TDM_Mokn> m(NewBook<TDM_Mokn>(nullptr));
    m->OpenMaster(false);
    int n = 0;
    for (auto _ : state) {
        m->InsertRecord();
        TTableCopy& t = *m->T_Master;
        t.FieldByName("Imatrikulace").SetAsString(QStringLiteral("OKD21"));
        t.FieldByName("Clen1").SetText(QString::number(++n % 300 + 1));
        t.FieldByName("Sazba").SetAsString(QStringLiteral("C"));
        t.FieldByName("CasStartu").SetText(QStringLiteral("9:10"));
        t.FieldByName("CasPrist").SetText(QStringLiteral("9:55"));
        t.FieldByName("CasLetu").SetText(QStringLiteral("0:45"));
        m->LoadAircraftRate();
        m->ComputePrice();
        m->EnsureDefaultPayment();
        m->PostRecord();
    }
    if (m->T_Payments->IsEmpty()) state.SkipWithError("no payer row");
}
BENCHMARK(BM_EnterMotorFlight)->Unit(benchmark::kMillisecond);
