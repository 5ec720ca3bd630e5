// VolarionData [--demo] DIR [--password PASSWORD] [--organisation NAME] [--group-shared]
//              [--server HOST[:PORT]/DATABASE --user USER [--sslmode MODE]]
// VolarionData --migrate FROM TO [--server ... --user ...]
// VolarionData --join HOST[:PORT]/DATABASE --user USER [--sslmode MODE]
// Creates a new data directory and prepares this program folder's workstation for it;
// --demo fills its first year with a demo club. Files are the owner's alone unless the data
// directory is shared by the local users of one group (--group-shared, kept as a setting).
// With --server the data directory is that database on a PostgreSQL server (written to the
// machine settings; DIR is then "pg:server"), --migrate copies a data directory between a
// folder and the server ("pg:server") and points this computer at a server it moved to;
// --join points this computer at a server's existing data set. The server's database is made
// when it is missing (the user needs the right to make databases).
// No server password is taken on the command line: the user's .pgpass or peer
// authentication on a Unix socket, or a question on the terminal.
#include "core/Databases.h"
#include "core/Settings.h"
#include "maintenance/ModuleTables.h"
#include "framework/NewDataSet.h"
#include "platform/Exception.h"
#include "core/Settings.h"
#include "platform/engine/Engine.h"
#include "platform/engine/PgStore.h"
#include "maintenance/demo/DemoClub.h"
#include <QApplication>
#include <QDir>
#include <QTextStream>
#include <cstdio>
#include <termios.h>
#include <unistd.h>

namespace {

// HOST[:PORT]/DATABASE; false when malformed.
bool ParseServer(const QString& text, TServerSettings& s)
{
    const QString hostPort = text.section('/', 0, -2);
    s.Database = text.section('/', -1);
    if (hostPort.startsWith('/')) { // a socket folder: /run/postgresql/club
        s.Host = hostPort;
    } else {
        s.Host = hostPort.section(':', 0, 0);
        if (hostPort.contains(':')) {
            bool ok = false;
            s.Port = hostPort.section(':', 1).toInt(&ok);
            if (!ok)
                return false;
        }
    }
    return !s.Host.isEmpty() && !s.Database.isEmpty();
}

// The server's password, typed on the terminal without echo.
bool AskPasswordOnTerminal(const QString& server, const engine::ServerSettings& s, QString& password)
{
    if (!isatty(STDIN_FILENO))
        return false;
    std::fprintf(stderr, "Heslo uživatele %s na serveru %s: ", qPrintable(s.User), qPrintable(s.Host));
    termios old{};
    tcgetattr(STDIN_FILENO, &old);
    termios quiet = old;
    quiet.c_lflag &= ~tcflag_t(ECHO);
    tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    QTextStream in(stdin);
    password = in.readLine();
    tcsetattr(STDIN_FILENO, TCSANOW, &old);
    std::fprintf(stderr, "\n");
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    // The report templates are laid out with fonts: a GUI application without a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName("VolarionData");
    QCoreApplication::setOrganizationName("Velmora");
    QString dir, password, organisation, server, user, sslMode, migrateTo;
    bool demo = false, groupShared = false, migrate = false, join = false;
    const QStringList args = QCoreApplication::arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == "--password" && i + 1 < args.size())
            password = args[++i];
        else if ((a == "--organisation" || a == "--organization") && i + 1 < args.size())
            organisation = args[++i];
        else if (a == "--group-shared")
            groupShared = true;
        else if (a == "--demo" && i + 1 < args.size())
            dir = args[++i], demo = true;
        else if (a == "--server" && i + 1 < args.size())
            server = args[++i];
        else if (a == "--join" && i + 1 < args.size())
            server = args[++i], join = true;
        else if (a == "--user" && i + 1 < args.size())
            user = args[++i];
        else if (a == "--sslmode" && i + 1 < args.size())
            sslMode = args[++i];
        else if (a == "--migrate" && i + 2 < args.size())
            dir = args[++i], migrateTo = args[++i], migrate = true;
        else if (!a.startsWith("--") && dir.isEmpty())
            dir = a;
        else
            dir.clear(), i = int(args.size());
    }
    TServerSettings serverSettings;
    if (!server.isEmpty()) {
        if (!ParseServer(server, serverSettings)) {
            std::fprintf(stderr, "Server se zadává jako POČÍTAČ[:PORT]/DATABÁZE.\n");
            return 2;
        }
        serverSettings.User = user;
        serverSettings.SslMode = sslMode;
        if (dir.isEmpty() && !migrate)
            dir = QStringLiteral("pg:") + QString::fromLatin1(ServerDataDirName);
    } else if (join) {
        dir.clear();
    }
    if (dir.isEmpty()) {
        std::fprintf(stderr, "Použití: VolarionData [--demo] ADRESÁŘ [--password HESLO] [--organisation NÁZEV] "
                             "[--group-shared]\n"
                             "                    [--server POČÍTAČ[:PORT]/DATABÁZE --user UŽIVATEL [--sslmode REŽIM]]\n"
                             "        VolarionData --migrate ODKUD KAM [--server ... --user ...]\n"
                             "        VolarionData --join POČÍTAČ[:PORT]/DATABÁZE --user UŽIVATEL [--sslmode REŽIM]\n");
        return 2;
    }
    if (organisation.isEmpty())
        organisation = QStringLiteral("Aeroklub");
    try {
        TMainSettings machine;
        if (groupShared)
            machine.SetGroupShared(true);
        machine.ApplyFileSharing();
        engine::SetServerPasswordPrompt(AskPasswordOnTerminal);
        machine.Init();
        if (!server.isEmpty())
            machine.SetServerSettings(serverSettings);
        machine.RegisterServer();
        const auto resolved = [](const QString& d) { return engine::IsServerPath(d) ? d : QDir(d).absolutePath(); };
        const QString serverName = QString::fromLatin1(ServerDataDirName);
        const QString serverRoot = QStringLiteral("pg:") + serverName;
        const auto pointHere = [&] {
            PrepareWorkstation(GetWorkstationDir(), serverRoot, organisation, true);
            const engine::ServerSettings s = engine::ServerSettingsOf(serverName);
            std::printf("Tento počítač pracuje s daty na serveru %s (databáze %s).\n", qPrintable(s.Host),
                        qPrintable(s.DatabaseName));
        };
        // The database of a new or moved data set is made when the server has none.
        const auto makeDatabase = [&](const QString& target) {
            if (!engine::IsServerPath(target) || !engine::HasServer(serverName))
                return;
            if (engine::CreateServerDatabase(engine::ServerSettingsOf(serverName)))
                std::printf("Databáze %s na serveru byla vytvořena.\n", qPrintable(engine::ServerSettingsOf(serverName).DatabaseName));
        };
        if (join) {
            if (!engine::ServerDirectories(serverName).contains(QStringLiteral("Podpora"), Qt::CaseInsensitive))
                throw Exception(QStringLiteral("Databáze %1 na serveru %2 neobsahuje data Volarionu; nová data vytvoří"
                                               " VolarionData --server %3 --user %4.")
                                    .arg(serverSettings.Database, serverSettings.Host, server, user));
            pointHere();
            return 0;
        }
        if (migrate) {
            makeDatabase(migrateTo);
            const int64_t rows = MigrateDataDirectory(resolved(dir), resolved(migrateTo), [](const QString& d) {
                std::printf("Kopíruje se %s\n", qPrintable(d));
                std::fflush(stdout);
            });
            std::printf("Zkopírováno řádků: %lld\n", static_cast<long long>(rows));
            if (engine::IsServerPath(migrateTo))
                pointHere();
            return 0;
        }
        const QString absolute = resolved(dir);
        if (engine::IsServerPath(absolute)) {
            makeDatabase(absolute);
            if (!engine::ServerDirectories(serverName).isEmpty() && !server.isEmpty())
                throw Exception(QStringLiteral("Databáze %1 na serveru %2 již obsahuje data Volarionu; další počítač se k nim"
                                               " připojí příkazem VolarionData --join %3 --user %4.")
                                    .arg(serverSettings.Database, serverSettings.Host, server, user));
        }
        RegisterAgendaModules();
        const QString used = CreateDataDirectory(absolute, password);
        if (demo)
            FillDemoYear(absolute);
        PrepareWorkstation(GetWorkstationDir(), absolute, organisation);
        std::printf("Datový adresář %s byl vytvořen.\n",
                    qPrintable(engine::IsServerPath(absolute) ? absolute : QDir::toNativeSeparators(absolute)));
        if (password.isEmpty())
            std::printf("Heslo správce (uživatel 1): %s\n", qPrintable(used));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", qPrintable(ErrorText(e)));
        return 1;
    }
    return 0;
}
