// A 40-column list of 50,000 rows: the engine's raw read against opening a table and
// reading every cell through the grid model.
#include "bench/BenchSize.h"
#include "platform/data/DBTables.h"
#include "platform/data/DataSource.h"
#include "platform/engine/Engine.h"
#include "platform/ui/DataSetModel.h"
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

const int RowCount = BenchN(50000, 200);

// One table shared by both benchmarks, built by the first call of Get(), which each makes ahead of
// its timed loop. Dir is declared before Eng so that the engine is gone before the directory is
// deleted.
struct BigList {
    QTemporaryDir Dir;
    engine::Engine Eng;
    BigList()
    {
        for (const char* d : {"priv", "net", "data"}) QDir().mkpath(Dir.filePath(d));
        Eng.GetSession().SetPrivateDir(Dir.filePath("priv"));
        Eng.GetSession().SetNetDir(Dir.filePath("net"));
        engine::Database& db = Eng.OpenDatabase("Temp", Dir.filePath("data"));
        engine::TableDef def;
        def.Name = "Seznam";
        QStringList cols, exprs;
        for (int i = 0; i < 40; ++i) {
            engine::FieldDef f;
            f.Name = QString("F%1").arg(i, 2, 10, QChar('0'));
            switch (i % 4) {
            // In the SQL text i is the row, while %1 is the column number, so row 7 of F00 holds
            // "Text 7 0". cols and exprs grow in step, since the INSERT matches them by position.
            case 0: f.Type = engine::FieldType::String; f.Size = 20; exprs << QString("'Text ' || i || ' %1'").arg(i); break;
            case 1: f.Type = engine::FieldType::Integer; exprs << QString("i * %1").arg(i); break;
            case 2: f.Type = engine::FieldType::Currency; exprs << QString("i * 12345 + %1").arg(i); break;
            default: f.Type = engine::FieldType::Date; exprs << QString("date('2004-01-01', '+' || (i % 365) || ' days')"); break;
            }
            cols << f.Name;
            def.Fields << f;
        }
        def.Fields[1].Name = "F01";
        // F01 is filled with i * 1, the row number, and is therefore unique.
        def.PrimaryKey = {"F01"};
        db.CreateTable(def);
        // The recursive query counts from 1 to RowCount. Both lists go in through one arg() call,
        // so text inserted for %2 is not searched for %3.
        db.Exec(QString("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                        "INSERT INTO Seznam (%2) SELECT %3 FROM n").arg(RowCount).arg(cols.join(','), exprs.join(',')));
    }
    static BigList& Get() { static BigList b; return b; }
};

void BM_EngineRawRead40x50k(benchmark::State& state)
{
    BigList& b = BigList::Get();
    engine::Database& db = b.Eng.GetDatabase("Temp");
    for (auto _ : state) {
        engine::Cursor c = db.Query("SELECT * FROM Seznam ORDER BY F01");
        int64_t rows = 0;
        while (c.Next()) {
            for (int i = 0; i < c.ColumnCount(); ++i)
                benchmark::DoNotOptimize(c.Value(i));
            ++rows;
        }
        // A short read would otherwise pass as a fast one.
        if (rows != RowCount) state.SkipWithError("row count");
    }
}
BENCHMARK(BM_EngineRawRead40x50k)->Unit(benchmark::kMillisecond);

void BM_GridOpenAndScroll40x50k(benchmark::State& state)
{
    BigList& b = BigList::Get();
    for (auto _ : state) {
        // Table, source and model are made anew in each iteration, so their construction, the
        // opening and their destruction are all timed. They go in reverse order, the model before
        // the source and the source before the table it points to.
        TTable t(nullptr, "T", "Seznam");
        t.SetEngine(&b.Eng);
        t.SetDatabaseName("Temp");
        TDataSource src(nullptr, &t);
        TDataSetModel model;
        model.SetDataSource(&src);
        t.Open();
        const int rows = model.rowCount();
        const int cols = model.columnCount();
        // Asks for every cell, 2,000,000 in a full run, and not just for a visible part.
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c)
                benchmark::DoNotOptimize(model.data(model.index(r, c)));
        if (rows != RowCount || cols != 40) state.SkipWithError("shape");
    }
}
BENCHMARK(BM_GridOpenAndScroll40x50k)->Unit(benchmark::kMillisecond);

} // namespace
