/*
 * Reads the default storage once per process, and makes the PostgreSQL database behind a
 * TestStorage only when something first asks for it. In server mode Dir goes through ServerName to
 * Database; in folder mode it makes a folder and needs no server.
 */
#include "tests/support/TestStorage.h"
#include "tests/support/PgTest.h"
#include <QDir>
#include <stdexcept>

namespace vltest {

bool StorageIsServer()
{
    static const bool server = [] {
        const QString v = qEnvironmentVariable("VOLARION_TEST_STORAGE").trimmed().toLower();
        if (!v.isEmpty() && v != QLatin1String("folder") && v != QLatin1String("server"))
            qFatal("VOLARION_TEST_STORAGE must be folder or server, not %s", qPrintable(v));
        return v == QLatin1String("server");
    }();
    return server;
}

TestStorage::TestStorage(const TempDir& tmp, bool server) : Tmp(tmp), Server(server) {}

engine::ServerSettings TestStorage::Database()
{
    // Name doubles as the mark that the database exists. It is set only after the steps that throw
    // here, so a call after such a failure starts again instead of returning half-filled settings.
    if (Name.isEmpty()) {
        QString why;
        Settings.Host = PgServerFolder(&why);
        if (Settings.Host.isEmpty())
            throw std::runtime_error(("no PostgreSQL server for the tests: " + why).toStdString());
        Settings.DatabaseName = NewPgDatabase();
        if (Settings.DatabaseName.isEmpty())
            throw std::runtime_error("the test server made no database");
        Settings.User = PgTestUser();
        // a name of its own: an engine of an earlier test may still know the last one
        static int counter = 0;
        Name = QStringLiteral("test%1").arg(++counter);
        engine::SetServer(Name, Settings);
    }
    return Settings;
}

QString TestStorage::ServerName()
{
    Database();
    return Name;
}

QString TestStorage::Dir(const QString& name)
{
    if (Server)
        return engine::ServerPath(ServerName(), name);
    QDir().mkpath(Tmp.File(name));
    return Tmp.File(name);
}

} // namespace vltest
