// Account agendas on a club of 400 person and organisation accounts and 30 other accounts:
// opening the other-accounts window, opening the account chooser, typing an index.
#include "bench/BenchSize.h"
#include "accounts/common/AccountsCommon.h"
#include "accounts/accounts/KontoView_f.h"
#include "accounts/accounts/NabKont_f.h"
#include "accounts/accounts/Others_DM.h"
#include "framework/u_TFilterQuery.h"
#include "framework/drdbgrid.h"
#include "platform/engine/Engine.h"
#include "maintenance/demo/DemoClub.h"
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <benchmark/benchmark.h>

namespace {
// Times the account windows on one club, built in a temporary folder at the first Club() call and
// shared by the benchmarks. They call Club() ahead of their loops, so the building is not timed;
// NewModule then opens a data module on that engine, the window takes it, and the row count or
// found index is checked. Dir stands before Eng so that the engine is destroyed before its folder
// is deleted.
struct TClub {
    QTemporaryDir Dir;
    engine::Engine Eng;
    TClub()
    {
        for (const char* d : {"priv", "net", "data"}) QDir().mkpath(Dir.filePath(d));
        Eng.GetSession().SetPrivateDir(Dir.filePath("priv"));
        Eng.GetSession().SetNetDir(Dir.filePath("net"));
        Eng.GetSession().Open();
        Eng.OpenDatabase("data", Dir.filePath("data"));
        // 360 + 40 gives the 400 indexes typed below; the window's row check repeats these four
        // numbers, so change them together.
        FillClub(Eng.GetDatabase("data"), BenchClub({360, 40, 30, 1}));
        SetCurrentPeriodNumberHook([] { return 1; });
    }
};
TClub& Club()
{
    static TClub c;
    return c;
}
template <class T> T* NewModule(QObject* owner)
{
    auto* m = new T(owner);
    // Set before the datasets open, so that they read the bench club.
    m->Engine = &Club().Eng;
    m->DM_FinEvCreate();
    m->OpenDatasets(true);
    return m;
}
} // namespace

static void BM_OthersWindowOpen(benchmark::State& state)
{
    Club();
    for (auto _ : state) {
        TOthersView v;
        TDM_Others* m = NewModule<TDM_Others>(&v);
        v.SetDataModule(m);
        v.show();
        QApplication::processEvents();
        // persons, organisations and aircraft have agendas of their own: only the others
        if (m->Q_Read->RecordCount() != BenchClub({360, 40, 30, 1}).Others) state.SkipWithError("wrong row count");
    }
}
BENCHMARK(BM_OthersWindowOpen)->Unit(benchmark::kMillisecond);

static void BM_AccountChooserOpenAndType(benchmark::State& state)
{
    Club();
    for (auto _ : state) {
        TNabKont ch;
        TDM_NabKont* m = NewModule<TDM_NabKont>(&ch);
        ch.SetAccountModule(m);
        ch.show();
        QApplication::processEvents();
        // One key typed in the grid must find the index padded to three characters: "7" gives
        // "007".
        QTest::keyClicks(ch.dgrRecords, "7");
        if (m->Q_Read->FieldByName("Indx").AsString() != QLatin1String("007")) state.SkipWithError("index not found");
    }
}
BENCHMARK(BM_AccountChooserOpenAndType)->Unit(benchmark::kMillisecond);

static void BM_AccountChooserTypeIndex(benchmark::State& state)
{
    Club();
    TNabKont ch;
    TDM_NabKont* m = NewModule<TDM_NabKont>(&ch);
    ch.SetAccountModule(m);
    ch.show();
    QApplication::processEvents();
    int i = 0;
    for (auto _ : state) {
        // Runs through 1 to 400: i = 399 types "400", i = 400 wraps to "1". Of "123" the grid gets
        // "1" and the search field "23"; a one-digit index leaves the field nothing.
        const QString typed = QString::number(++i % 400 + 1);
        ch.dgrRecords->setFocus();
        QTest::keyClicks(ch.dgrRecords, typed.left(1));
        QTest::keyClicks(ch.mskSearch, typed.mid(1));
        if (m->Q_Read->FieldByName("Indx").AsString() != PadAccountIndex(typed)) state.SkipWithError("index not found");
    }
}
BENCHMARK(BM_AccountChooserTypeIndex)->Unit(benchmark::kMillisecond);
