#pragma once
// The storage of the agenda tests' data. VOLARION_TEST_STORAGE=server puts each test's data
// directories on the suite's PostgreSQL server (PgTest.h), one fresh database per test;
// "folder" (the default) puts them into folders of the test's temporary folder.
#include "platform/engine/PgStore.h"
#include "tests/support/TestSupport.h"
#include <QString>

namespace vltest {

// True when VOLARION_TEST_STORAGE names the server.
bool StorageIsServer();

// The data directories of one test on the chosen storage.
class TestStorage {
public:
    explicit TestStorage(const TempDir& tmp, bool server = StorageIsServer());
    bool OnServer() const { return Server; }
    // A test run on both storages chooses its own, before the first Dir.
    void SetServer(bool server) { Server = server; }
    // The directory `name`: a folder below the test's temporary folder, made when missing, or
    // "pg:<server>/<name>" on the test's database. Throws when the server cannot be had.
    QString Dir(const QString& name);
    // The test's database on the server, made and registered with the engine on first use.
    engine::ServerSettings Database();
    // The engine's name of that server.
    QString ServerName();

private:
    const TempDir& Tmp;
    bool Server;
    QString Name;
    engine::ServerSettings Settings;
};

} // namespace vltest
