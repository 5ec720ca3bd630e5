// The flight books on a season of 12,000 glider and motor flights with their tows: opening
// each book's window, filtering it by a member, entering one motor flight through the module.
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
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {
struct TFlightClub {
    QTemporaryDir Dir;
    engine::Engine Eng;
    TFlightClub()
    {
        for (const char* d : {"priv", "net", "data", "temp", "reg"}) QDir().mkpath(Dir.filePath(d));
        registry::SetLocation(Dir.filePath("reg"));
        Eng.GetSession().SetPrivateDir(Dir.filePath("priv"));
        Eng.GetSession().SetNetDir(Dir.filePath("net"));
        Eng.GetSession().Open();
        Eng.OpenDatabase("data", Dir.filePath("data"));
        Eng.OpenDatabase("Temp", Dir.filePath("temp"));
        FillClub(Eng.GetDatabase("data"), BenchClub(ClubFlightYear()));
        SetCurrentPeriodNumberHook([] { return 1; });
        SetFlightRoundingModeHook([] { return 0; });
    }
};
TFlightClub& FlightClub()
{
    static TFlightClub c;
    return c;
}
template <class T> T* NewBook(QObject* owner)
{
    auto* m = new T(owner);
    m->Engine = &FlightClub().Eng;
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
} // namespace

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
