// VolarionData [--demo] DIR [--password PASSWORD] [--organisation NAME] [--group-shared]
//              [--server HOST[:PORT]/DATABASE --user USER [--sslmode MODE]]
// VolarionData --migrate FROM TO [--server ... --user ...]
// VolarionData --join HOST[:PORT]/DATABASE --user USER [--sslmode MODE]
//   (HOST a name, an address or a Unix socket folder)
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
#include "accounts/AccountRegistration.h"
#include "flights/FlightRegistration.h"
#include "stock/StockRegistration.h"
#include "framework/NewDataSet.h"
#include "platform/Exception.h"
#include "core/Settings.h"
#include "platform/engine/Engine.h"
#include "platform/engine/PgStore.h"
#include "platform/engine/RunFolder.h"
#include "platform/registry/Registry.h"
#include "platform/ui/CommandLine.h"
#include "maintenance/demo/DemoClub.h"
#include <QApplication>
#include <QCommandLineParser>
#include <QRegularExpression>
#include <QDir>
#include <QTextStream>
#include <cstdio>
#include <termios.h>
#include <unistd.h>

namespace {

// HOST[:PORT]/DATABASE, HOST also a socket folder (/run/postgresql:5433/club); false when
// malformed.
bool ParseServer(const QString& text, TServerSettings& s)
{
    const QString hostPort = text.section('/', 0, -2);
    s.Database = text.section('/', -1);
    const qsizetype colon = hostPort.lastIndexOf(':');
    s.Host = hostPort;
    if (colon > hostPort.lastIndexOf('/')) {
        bool ok = false;
        s.Port = hostPort.mid(colon + 1).toInt(&ok);
        if (!ok || s.Port <= 0 || s.Port > 65535)
            return false;
        s.Host = hostPort.left(colon);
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

struct Options {
    QString Dir, Password, Organisation, Server, User, SslMode, MigrateTo;
    bool Demo = false, GroupShared = false, Migrate = false, Join = false;
};

// Reads the command line into o; -1 to go on, else the exit code (the help printed, or an
// error said in Czech).
int ParseOptions(const QStringList& arguments, Options& o)
{
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(QStringLiteral(
        "Vytvoří nový datový adresář Volarionu a připraví pro něj pracovní stanici tohoto počítače;\n"
        "přesune data mezi adresářem a serverem PostgreSQL nebo připojí tento počítač k datům na serveru.\n"
        "Heslo k serveru se nezadává na příkazové řádce: .pgpass, ověření přes Unix socket nebo dotaz na terminálu."));
    const QCommandLineOption demo("demo", QStringLiteral("Nový datový adresář naplní ukázkovým klubem."),
                                  QStringLiteral("ADRESÁŘ"));
    const QCommandLineOption password("password", QStringLiteral("Heslo správce (jinak se vygeneruje a vypíše)."),
                                      QStringLiteral("HESLO"));
    const QCommandLineOption organisation({"organisation", "organization"},
                                          QStringLiteral("Název organizace (výchozí Aeroklub)."), QStringLiteral("NÁZEV"));
    const QCommandLineOption groupShared(
        "group-shared", QStringLiteral("Soubory dat sdílí místní uživatelé jedné skupiny (jinak patří jen vlastníkovi)."));
    const QCommandLineOption server("server", QStringLiteral("Data na serveru PostgreSQL."),
                                    QStringLiteral("POČÍTAČ[:PORT]/DATABÁZE"));
    const QCommandLineOption migrate(
        "migrate",
        QStringLiteral("Zkopíruje data z adresáře ODKUD do adresáře KAM (druhý argument; \"pg:server\" je server)."),
        QStringLiteral("ODKUD"));
    const QCommandLineOption joinOption("join", QStringLiteral("Připojí tento počítač k existujícím datům na serveru."),
                                        QStringLiteral("POČÍTAČ[:PORT]/DATABÁZE"));
    const QCommandLineOption user("user", QStringLiteral("Uživatel serveru PostgreSQL."), QStringLiteral("UŽIVATEL"));
    const QCommandLineOption sslMode("sslmode", QStringLiteral("Režim šifrování spojení se serverem (sslmode)."),
                                     QStringLiteral("REŽIM"));
    parser.addOptions({demo, password, organisation, groupShared, server, migrate, joinOption, user, sslMode});
    parser.addPositionalArgument(QStringLiteral("ADRESÁŘ"), QStringLiteral("Nový datový adresář (u --migrate cíl KAM)."));
    if (const int code = ParseProgramCommandLine(parser, arguments, QStringLiteral("VolarionData")); code >= 0)
        return code;
    const QStringList positional = parser.positionalArguments();
    o.Password = parser.value(password);
    o.Organisation = parser.value(organisation);
    o.GroupShared = parser.isSet(groupShared);
    o.Server = parser.value(server);
    o.User = parser.value(user);
    o.SslMode = parser.value(sslMode);
    const auto fail = [](const QString& message) { return RefuseCommandLine(QStringLiteral("VolarionData"), message); };
    const int modes = int(parser.isSet(demo)) + int(parser.isSet(migrate)) + int(parser.isSet(joinOption));
    if (modes > 1)
        return fail(QStringLiteral("Volby --demo, --migrate a --join nelze zadat spolu."));
    if (parser.isSet(joinOption)) {
        if (!o.Server.isEmpty())
            return fail(QStringLiteral("Volba --join již server uvádí; --server k ní nepatří."));
        o.Join = true;
        o.Server = parser.value(joinOption);
        if (!positional.isEmpty())
            return fail(QStringLiteral("Volba --join nebere adresář."));
    } else if (parser.isSet(migrate)) {
        o.Migrate = true;
        o.Dir = parser.value(migrate);
        if (positional.size() != 1)
            return fail(QStringLiteral("Volba --migrate potřebuje adresář ODKUD i KAM."));
        o.MigrateTo = positional.first();
    } else if (parser.isSet(demo)) {
        o.Demo = true;
        o.Dir = parser.value(demo);
        if (!positional.isEmpty())
            return fail(QStringLiteral("Zadejte jen jeden datový adresář."));
    } else {
        if (positional.size() > 1)
            return fail(QStringLiteral("Zadejte jen jeden datový adresář."));
        if (!positional.isEmpty())
            o.Dir = positional.first();
    }
    return -1;
}

} // namespace

int main(int argc, char* argv[])
{
    UseRuntimeDirWithoutSession();
    // The report templates are laid out with fonts: a GUI application without a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName("VolarionData");
    QCoreApplication::setOrganizationName("Velmora");
    Options o;
    if (const int code = ParseOptions(QCoreApplication::arguments(), o); code >= 0)
        return code;
    engine::RemoveDeadRunFolders(QDir::tempPath(), QStringLiteral("Volarion"));
    QString& dir = o.Dir;
    const QString &password = o.Password, &server = o.Server, &user = o.User, &migrateTo = o.MigrateTo;
    QString& organisation = o.Organisation;
    const bool demo = o.Demo, groupShared = o.GroupShared, migrate = o.Migrate, join = o.Join;
    TServerSettings serverSettings;
    if (!server.isEmpty()) {
        if (!ParseServer(server, serverSettings)) {
            std::fprintf(stderr, "Server se zadává jako POČÍTAČ[:PORT]/DATABÁZE.\n");
            return 2;
        }
        serverSettings.User = user;
        serverSettings.SslMode = o.SslMode;
        if (dir.isEmpty() && !migrate)
            dir = QStringLiteral("pg:") + QString::fromLatin1(ServerDataDirName);
    } else if (join) {
        dir.clear();
    }
    if (dir.isEmpty()) {
        std::fprintf(stderr, "Zadejte datový adresář (VolarionData --help vypíše volby).\n");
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
        // the agendas' year tables, carry-over and templates, in the layers' order
        RegisterAccountModules();
        RegisterFlightModules();
        RegisterStockModules();
        const QString used = CreateDataDirectory(absolute, password);
        if (demo) {
            FillDemoYear(absolute);
            // The demo's receipts and VAT report open at once: the rates a club sets in Volby.
            auto vat = machine.OpenSettingsKey(QStringLiteral("Options\\VATReport"), true);
            if (!vat->ValueExists(QStringLiteral("VATRateSmall")))
                vat->WriteInteger(QStringLiteral("VATRateSmall"), 12);
            if (!vat->ValueExists(QStringLiteral("VATRateBasic")))
                vat->WriteInteger(QStringLiteral("VATRateBasic"), 21);
        }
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
