// VolarionData [--demo] DIR [--password PASSWORD] [--organisation NAME] [--group-shared]
// Creates a new data directory and prepares this program folder's workstation for it;
// --demo fills its first year with a demo club. Files are the owner's alone unless the data
// directory is shared by the local users of one group (--group-shared, kept as a setting).
#include "accounts/Actual_dm.h"
#include "core/Databases.h"
#include "core/Settings.h"
#include "maintenance/ModuleTables.h"
#include "framework/NewDataSet.h"
#include "platform/Exception.h"
#include "platform/engine/Engine.h"
#include "tests/fixtures/ClubFixture.h"
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cstdio>

int main(int argc, char* argv[])
{
    // The report templates are laid out with fonts: a GUI application without a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName("VolarionData");
    QCoreApplication::setOrganizationName("Velmora");
    QString dir, password, organisation;
    bool demo = false, groupShared = false;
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
        else if (!a.startsWith("--") && dir.isEmpty())
            dir = a;
        else
            dir.clear(), i = int(args.size());
    }
    if (dir.isEmpty()) {
        std::fprintf(stderr, "Použití: VolarionData [--demo] ADRESÁŘ [--password HESLO] [--organisation NÁZEV] "
                             "[--group-shared]\n");
        return 2;
    }
    if (organisation.isEmpty())
        organisation = QStringLiteral("Aeroklub");
    try {
        const QString absolute = QDir(dir).absolutePath();
        TMainSettings settings;
        if (groupShared)
            settings.SetGroupShared(true);
        settings.ApplyFileSharing();
        RegisterAgendaModules();
        const QString used = CreateDataDirectory(absolute, password);
        if (demo) {
            // The demo club: accounts, persons, the fleet, code lists and a year of money documents.
            engine::Engine& e = engine::Engine::Default();
            TClubSize club = ClubYear();
            club.Start = QDate(QDate::currentDate().year(), 1, 1); // the year of the first period
            FillClub(e.OpenDatabase(QStringLiteral("data"), QDir(absolute).filePath(QStringLiteral("data/ROK.001"))), club);
            // the current balances of the demo, as "Aktualizace financí" would give them
            QTemporaryDir work;
            if (!work.isValid()) throw Exception(QStringLiteral("Nelze vytvořit dočasný adresář"));
            e.OpenDatabase(QStringLiteral("Temp"), work.path());
            TDM_Actual balances;
            balances.Engine = &e;
            balances.Run();
            e.RemoveDatabase(QStringLiteral("Temp"));
            e.RemoveDatabase(QStringLiteral("data"));
        }
        PrepareWorkstation(GetWorkstationDir(), absolute, organisation);
        std::printf("Datový adresář %s byl vytvořen.\n", qPrintable(QDir::toNativeSeparators(absolute)));
        if (password.isEmpty())
            std::printf("Heslo správce (uživatel 1): %s\n", qPrintable(used));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", qPrintable(ErrorText(e)));
        return 1;
    }
    return 0;
}
