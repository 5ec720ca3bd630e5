#pragma once
// A fresh database on the suite's PostgreSQL server for a benchmark (tests/support/PgTest).
#include "platform/engine/PgStore.h"
#include "tests/support/PgTest.h"
#include <benchmark/benchmark.h>
#include <libpq-fe.h>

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

// The year's and the work tables' directories of a benchmark's club: folders of dir, or on
// the server schemas of a fresh database registered under the name given; false when no
// server runs. settings, when given, receives the server's settings.
inline bool BenchClubDirs(const QString& dir, bool server, const QString& name, QString& data, QString& temp,
                          engine::ServerSettings* settings = nullptr)
{
    data = dir + QStringLiteral("/data");
    temp = dir + QStringLiteral("/temp");
    if (!server)
        return true;
    engine::ServerSettings s;
    s.Host = vltest::PgServerFolder();
    if (s.Host.isEmpty())
        return false;
    s.DatabaseName = vltest::NewPgDatabase();
    s.User = vltest::PgTestUser();
    engine::SetServer(name, s);
    if (settings)
        *settings = s;
    data = engine::ServerPath(name, QStringLiteral("data/ROK.001"));
    temp = engine::ServerPath(name, QStringLiteral("Temp"));
    return true;
}

// What autovacuum does on a server between two of a user's runs of a set operation: the rows
// its rewrites left dead made free again (not timed). Run back to back, each run would meet
// the dead rows of all those before it, which autovacuum clears within a minute.
inline void VacuumLikeBetweenRuns(const engine::ServerSettings& s)
{
    PGconn* c = engine::ConnectServer(s);
    PQclear(PQexec(c, "VACUUM"));
    PQfinish(c);
}
