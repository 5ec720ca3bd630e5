#pragma once
// A fresh database on the suite's PostgreSQL server for a benchmark (tests/support/PgTest).
#include "platform/engine/PgStore.h"
#include "tests/support/PgTest.h"
#include <benchmark/benchmark.h>

// Registered under the name given; false (the benchmark skipped) when no server runs.
inline bool PgBenchServer(benchmark::State& state, engine::ServerSettings& s, const QString& name = "bench")
{
    QString error;
    const QString folder = vltest::PgServerFolder(&error);
    const QString db = folder.isEmpty() ? QString() : vltest::NewPgDatabase();
    if (db.isEmpty()) {
        state.SkipWithError(qPrintable("no PostgreSQL server: " + error));
        return false;
    }
    s.Host = folder;
    s.DatabaseName = db;
    s.User = vltest::PgTestUser();
    engine::SetServer(name, s);
    return true;
}
