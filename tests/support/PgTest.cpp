/*
 * Finds or starts a PostgreSQL server for the tests and creates databases on it. A server already
 * running for the suite is preferred; otherwise scripts/pgtest.sh starts one that is shared by the
 * whole process, while each PgOwnServer runs one of its own. Every new database is made by
 * NewDatabaseOn, and a server that could not be started shows as an empty folder.
 */
#include "tests/support/PgTest.h"
#include "tests/support/TestSupport.h"
#include "platform/engine/PgStore.h"
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <libpq-fe.h>
#include <memory>
#include <unistd.h>

namespace vltest {

// The one unit compiled with the clone's folder.
QString SourceDir() { return QStringLiteral(VL_SOURCE_DIR); }

namespace {

struct OwnServer {
    QString Folder;
    QString Error;
    bool Started = false;
    ~OwnServer()
    {
        if (Started)
            QProcess::execute(SourceDir() + QStringLiteral("/scripts/pgtest.sh"), {QStringLiteral("stop"), Folder});
    }
};

// The static is built on the first call and destroyed at normal process exit, and that destruction
// is what stops the server.
OwnServer& Own()
{
    static OwnServer server;
    return server;
}

} // namespace

QString PgServerFolder(QString* error)
{
    // The suite's server of this run (scripts/pgtest.sh start-run): BASE-RUN.
    const QString base = qEnvironmentVariable("VOLARION_TEST_PG"), run = qEnvironmentVariable("VOLARION_TEST_RUN");
    const QString suite = base + u'-' + run;
    if (!base.isEmpty() && !run.isEmpty() && QFileInfo::exists(suite + QStringLiteral("/.s.PGSQL.5432")))
        return suite;
    OwnServer& own = Own();
    // A start is tried once per process: after a failure the stored Error makes later calls return
    // at once, without another wait of up to two minutes.
    if (!own.Started && own.Error.isEmpty()) {
        own.Folder = SocketFolderBase() + QStringLiteral("/vlpg-%1").arg(::getpid());
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(SourceDir() + QStringLiteral("/scripts/pgtest.sh"), {QStringLiteral("start"), own.Folder});
        if (!p.waitForFinished(120000) || p.exitCode() != 0)
            own.Error = QStringLiteral("PostgreSQL test server did not start: ") + QString::fromLocal8Bit(p.readAll());
        else
            own.Started = true;
    }
    if (error)
        *error = own.Error;
    return own.Started ? own.Folder : QString();
}

static QString NewDatabaseOn(const QString& folder)
{
    static int counter = 0;
    // Process number, counter and a random part keep names apart when several test programs share
    // one server, as in t812_1_40377. Only letters, digits and underscores occur, so the name can
    // go into the SQL unquoted.
    const QString name = QStringLiteral("t%1_%2_%3").arg(::getpid()).arg(++counter)
                             .arg(QRandomGenerator::global()->generate() % 100000);
    const QByteArray host = folder.toUtf8();
    const char* keys[] = {"host", "port", "dbname", "user", nullptr};
    // libpq takes a host that starts with a slash as a socket folder, and the port then selects
    // the file .s.PGSQL.5432 in it.
    const char* values[] = {host.constData(), "5432", "postgres", "postgres", nullptr};
    PGconn* c = PQconnectdbParams(keys, values, 0);
    QString result;
    if (PQstatus(c) == CONNECTION_OK) {
        // template0 is the template that accepts an encoding other than its own.
        const QByteArray sql = "CREATE DATABASE " + name.toUtf8() + " TEMPLATE template0 ENCODING 'UTF8'";
        PGresult* r = PQexec(c, sql.constData());
        if (PQresultStatus(r) == PGRES_COMMAND_OK)
            result = name;
        PQclear(r);
    }
    // Needed after a failed connection too, as libpq still hands out an object then.
    PQfinish(c);
    return result;
}

QString NewPgDatabase()
{
    const QString folder = PgServerFolder();
    return folder.isEmpty() ? QString() : NewDatabaseOn(folder);
}

bool UseNewPgDatabase(const QString& name)
{
    engine::ServerSettings s;
    s.Host = PgServerFolder();
    if (s.Host.isEmpty())
        return false;
    s.DatabaseName = NewDatabaseOn(s.Host);
    s.User = PgTestUser();
    engine::SetServer(name, s);
    return true;
}

PgOwnServer::PgOwnServer()
{
    static int counter = 0;
    Dir = SocketFolderBase() + QStringLiteral("/vlpg-%1-own%2").arg(::getpid()).arg(++counter);
    // An empty Dir marks that there is no server: the destructor then stops nothing and
    // NewDatabase returns an empty name, while Why keeps the script's output.
    if (!Run(QStringLiteral("start")))
        Dir.clear();
}

PgOwnServer::~PgOwnServer()
{
    if (!Dir.isEmpty())
        Run(QStringLiteral("stop"));
}

bool PgOwnServer::Run(const QString& verb)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(SourceDir() + QStringLiteral("/scripts/pgtest.sh"), {verb, Dir});
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        Why = QStringLiteral("pgtest.sh %1: ").arg(verb) + QString::fromLocal8Bit(p.readAll());
        return false;
    }
    return true;
}

QString PgOwnServer::NewDatabase() { return Dir.isEmpty() ? QString() : NewDatabaseOn(Dir); }


} // namespace vltest
