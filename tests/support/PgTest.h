#pragma once
// The private PostgreSQL server of a test run: the one CTest started for the suite in
// VOLARION_TEST_PG-VOLARION_TEST_RUN (the run is the CTest process, PrivateHome names it),
// else one this program starts on first use and stops when it ends. The server listens on
// a Unix socket in that folder only.
#include <QString>

namespace vltest {

// The socket folder of the server; empty when it cannot be started (the reason in *error).
QString PgServerFolder(QString* error = nullptr);
// A new empty database on that server; returns its name.
QString NewPgDatabase();
// The superuser the tests connect as (trust authentication on the private socket).
inline QString PgTestUser() { return QStringLiteral("postgres"); }
// Gives the engine's server name a new empty database on that server; false when there is
// no server.
bool UseNewPgDatabase(const QString& name);
// A server of one test alone, to restart or stop under running sessions; stopped and
// removed when it goes.
class PgOwnServer {
public:
    PgOwnServer();
    ~PgOwnServer();
    PgOwnServer(const PgOwnServer&) = delete;
    QString Folder() const { return Dir; }
    QString Error() const { return Why; }
    bool Run(const QString& verb); // "restart", "halt", "resume", "pause", "continue"
    // A new empty database on it.
    QString NewDatabase();

private:
    QString Dir;
    QString Why;
};

} // namespace vltest
