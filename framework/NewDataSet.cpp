#include "framework/NewDataSet.h"
#include "core/CentralTables.h"
#include "core/DBUser_DM.h"
#include "core/Settings.h"
#include "core/Term_DM.h"
#include "framework/SearchCondStoreBDE_DM.h"
#include "framework/TaskManager_DM.h"
#include "framework/print/DefaultTemplates.h"
#include "framework/print/Print_DM.h"
#include "framework/YearTables.h"
#include "platform/Exception.h"
#include "platform/engine/Engine.h"
#include "platform/registry/FileAccess.h"
#include "platform/engine/PgStore.h"
#include "platform/registry/Registry.h"
#include <QDir>
#include <sys/stat.h>
#include <QRandomGenerator>
#include "platform/Clock.h"

using engine::FieldType;
using engine::TableDef;

namespace {

// An alias of its own while the work runs, removed afterwards.
class TScopedDatabase {
public:
    TScopedDatabase(const QString& alias, const QString& dir)
        : Alias(alias), Db(engine::Engine::Default().OpenDatabase(alias, dir)) {}
    ~TScopedDatabase()
    {
        try {
            engine::Engine::Default().RemoveDatabase(Alias);
        } catch (...) {
        }
    }
    QString Alias;
    engine::Database& Db;
};

void FillCentralTables(engine::Database& s, const QString& adminPassword)
{
    CreateCentralTables(s.Alias());
    CreateLayoutsTable(s);
    for (const TableDef& d : {UzivateleTableDef(), DbUsersTableDef(), PristupyTableDef(), PristupObjTableDef()})
        s.CreateTable(d);
    for (const TableDef& d : CentralTablesMadeOnDemand())
        if (!s.TableExists(d.Name))
            s.CreateTable(d);
    s.InsertRow("Obdobi", {"Obdobi", "ObdNazev", "Otevreno"}, {1, QString::number(Today().year()), "T"});
    s.InsertRow("Uzivatele", {"UzivId", "Jmeno", "Konfig"}, {1, QStringLiteral("Správce"), QString()});
    for (const TAccessObject& o : AccessObjects()) {
        s.InsertRow("PristupObj", {"ObjektID", "ObjektNaz"}, {o.Id, QString::fromUtf8(o.Name)});
        s.InsertRow("Pristupy", {"UzivId", "ObjektID", "KodPrist"}, {1, o.Id, 2});
    }
    s.InsertRow("Verze", {"Verze"}, {QStringLiteral("1.0")});
    FillDefaultTemplates(s);
    TDM_DBUser users;
    users.DatabaseName = s.Alias();
    TDBUser root;
    root.SetLogin(QStringLiteral("1"));
    root.SetPassword(adminPassword);
    root.Root = true;
    users.SaveUser(root);
}

// placed: the folder got the catalogue's ready file, which holds the year's tables already.
void FillYearTables(engine::Database& y, bool placed)
{
    // On a server the year's tables go in one batch with their rules, as a closing makes them;
    // table by table each would cost its statements and a restructure for its rules.
    if (y.IsOnServer())
        CreateYearDatabaseFromCatalogue(y);
    else if (!placed)
        CreateYearDatabase(y);
    // The year's currency parameters, as the year closing makes them.
    y.InsertRow("DMParametry", {"KurzKDualM", "KurzVztaznyKDualM", "UpravitStavy", "PouzivatDualniCeny", "ModZaokrouhleni"},
                {1.0, 1.0, false, false, 0});
    // The work-hours parameters and the open first period with their copy, as a closing
    // gives a year that follows: one period of twelve months, bonuses in hours.
    const QStringList copied = {"OdmenDebetMod", "OdmenKreditMod", "OdmenCentral", "PovinnostHod", "HranOdmenJedn",
                                "HranOdmenHod",  "BodZaHodPrum",   "ProplatSDluh", "CenaJedn"};
    const QVariantList values = {0, 0, "T", 0.0, "H", 0.0, 0, "F", qlonglong(0)};
    if (!y.TableExists("BHParametry"))
        return; // the work-hours agenda is not among the registered year tables
    y.InsertRow("BHParametry", QStringList{"ObdobDelka", "ObdobJednotka"} + copied, QVariantList{12, 0} + values);
    y.InsertRow("BHObdobi", QStringList{"CisObdobi", "Otevreno"} + copied, QVariantList{1, "T"} + values);
}

void FillYear(engine::Database& y, bool placed = false)
{
    if (y.IsOnServer())
        return FillYearTables(y, false);
    // In one transaction, as the catalogue's year is made: the file's schema is copied once,
    // not after every table.
    y.StartTransaction();
    try {
        FillYearTables(y, placed);
        y.Commit();
    } catch (...) {
        try {
            if (y.InTransaction())
                y.Rollback();
        } catch (...) { // the folders made go anyway
        }
        throw;
    }
}

} // namespace

QString GeneratePassword()
{
    static const char chars[] = "abcdefghjkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    QString out;
    for (int i = 0; i < 12; ++i)
        out += QLatin1Char(chars[QRandomGenerator::system()->bounded(int(sizeof(chars) - 1))]);
    return out;
}

// A data directory on a database server: its directories are schemas, made on demand.
static QString CreateServerDataDirectory(const QString& dir, const QString& adminPassword)
{
    const QString support = dir + QStringLiteral("/data/Podpora");
    const QString year = dir + QStringLiteral("/data/ROK.001");
    for (const QString& d : {support, year}) {
        TScopedDatabase probe(QStringLiteral("NewDataSetProbe"), d);
        if (!probe.Db.TableNames().isEmpty())
            throw Exception(QStringLiteral("Datový adresář %1 již obsahuje data").arg(dir));
    }
    const QString password = adminPassword.isEmpty() ? GeneratePassword() : adminPassword;
    try {
        {
            TScopedDatabase s(QStringLiteral("NewDataSetSupport"), support);
            FillCentralTables(s.Db, password);
        }
        TScopedDatabase y(QStringLiteral("NewDataSetYear"), year);
        FillYear(y.Db);
    } catch (...) {
        // The schemas were empty: whatever was made goes again.
        for (const QString& d : {year, support}) {
            try {
                TScopedDatabase t(QStringLiteral("NewDataSetUndo"), d);
                for (int round = 0; round < 8 && !t.Db.TableNames().isEmpty(); ++round)
                    for (const QString& table : t.Db.TableNames()) {
                        try {
                            t.Db.DeleteTable(table);
                        } catch (...) {
                        }
                    }
            } catch (...) {
            }
        }
        throw;
    }
    return password;
}

QString CreateDataDirectory(const QString& dir, const QString& adminPassword)
{
    if (engine::IsServerPath(dir))
        return CreateServerDataDirectory(dir, adminPassword);
    const QDir root(dir);
    const QString support = root.filePath(QStringLiteral("data/Podpora"));
    const QString year = root.filePath(QStringLiteral("data/ROK.001"));
    if (QFileInfo::exists(QDir(support).filePath(QString::fromLatin1(engine::TablesFileName))))
        throw Exception(QStringLiteral("Datový adresář %1 již obsahuje data").arg(QDir::toNativeSeparators(dir)));
    const QString password = adminPassword.isEmpty() ? GeneratePassword() : adminPassword;
    // The folders made here, deepest first: a failure removes them again.
    QStringList made;
    for (const QString& d : {year, support, root.filePath(QStringLiteral("data")), root.filePath(QStringLiteral("Net")), dir})
        if (!QFileInfo::exists(d))
            made << d;
    const auto removeMade = [&made] {
        for (const QString& d : std::as_const(made))
            QDir(d).removeRecursively();
    };
    for (const QString& d : {root.filePath(QStringLiteral("Net")), support, year})
        if (!QDir().mkpath(d)) {
            removeMade();
            throw Exception(QStringLiteral("Nelze vytvořit adresář %1").arg(QDir::toNativeSeparators(d)));
        }
    // Folders shared by a group hand their group on to what is made in them.
    if (fileaccess::Current() == fileaccess::Sharing::Group)
        for (const QString& d : std::as_const(made))
            ::chmod(QFile::encodeName(d).constData(), 02770);
    try {
        engine::Session& session = engine::Engine::Default().GetSession();
        if (!session.IsOpen())
            session.SetNetDir(root.filePath(QStringLiteral("Net")));
        {
            TScopedDatabase s(QStringLiteral("NewDataSetSupport"), support);
            FillCentralTables(s.Db, password);
        }
        // the year's tables as the catalogue's ready file, as a closing places them
        const bool placed = PlaceEmptyYearFile(year);
        TScopedDatabase y(QStringLiteral("NewDataSetYear"), year);
        FillYear(y.Db, placed);
    } catch (...) {
        removeMade();
        throw;
    }
    return password;
}

void PrepareWorkstation(const QString& programDir, const QString& dataDir, const QString& organisation, bool pointHere)
{
    const QDir program(programDir);
    for (const char* sub : {"Nastaveni", "Temp", "Priv"})
        if (!QDir().mkpath(program.filePath(QLatin1String(sub))))
            throw Exception(QStringLiteral("Nelze vytvořit adresář %1").arg(program.filePath(QLatin1String(sub))));
    {
        TScopedDatabase s(QStringLiteral("NewDataSetSettings"), program.filePath(QStringLiteral("Nastaveni")));
        CreateTaskManagerTables(s.Db);
    }
    TMainSettings settings;
    settings.Init();
    if (pointHere || settings.GetRootDataDir().isEmpty())
        settings.SetRootDataDir(engine::IsServerPath(dataDir) ? dataDir : QDir::toNativeSeparators(dataDir));
    if (settings.GetOrganization().isEmpty() && !organisation.isEmpty())
        settings.OpenSettingsKey(QStringLiteral("Options"), true)->WriteString(QStringLiteral("Organization"), organisation);
    if (!settings.GetFirstOpenDate().isValid())
        settings.SetFirstOpenDate(QDateTime(QDate(Today().year(), 1, 1), QTime(0, 0)));
}

// The directories below "data" of a data directory in a folder or on a server.
static QStringList DataDirectoriesOf(const QString& root)
{
    if (engine::IsServerPath(root))
        return engine::ServerDirectories(root.mid(3).section('/', 0, 0));
    QStringList out;
    const QDir data(QDir(root).filePath(QStringLiteral("data")));
    for (const QString& d : data.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        if (QFileInfo::exists(QDir(data.filePath(d)).filePath(QString::fromLatin1(engine::TablesFileName))))
            out << d;
    return out;
}

static QString DataDirectoryPath(const QString& root, const QString& dir)
{
    return engine::IsServerPath(root) ? root + QStringLiteral("/data/") + dir
                                      : QDir(root).filePath(QStringLiteral("data/") + dir);
}

int64_t MigrateDataDirectory(const QString& from, const QString& to, const std::function<void(const QString&)>& progress)
{
    const QStringList dirs = DataDirectoriesOf(from);
    if (dirs.isEmpty())
        throw Exception(QStringLiteral("Datový adresář %1 neobsahuje data").arg(from));
    // Every target first: nothing is written unless all of them are empty.
    for (const QString& d : dirs) {
        const QString path = DataDirectoryPath(to, d);
        if (!engine::IsServerPath(path) && !QDir().mkpath(path))
            throw Exception(QStringLiteral("Nelze vytvořit adresář %1").arg(QDir::toNativeSeparators(path)));
        TScopedDatabase probe(QStringLiteral("MigrateProbe"), path);
        if (!probe.Db.TableNames().isEmpty())
            throw Exception(QStringLiteral("Cílový datový adresář %1 již obsahuje data").arg(to));
    }
    int64_t rows = 0;
    for (const QString& d : dirs) {
        if (progress)
            progress(d);
        TScopedDatabase src(QStringLiteral("MigrateFrom"), DataDirectoryPath(from, d));
        TScopedDatabase dest(QStringLiteral("MigrateTo"), DataDirectoryPath(to, d));
        rows += engine::Engine::CopyDirectory(src.Db, dest.Db);
    }
    return rows;
}
