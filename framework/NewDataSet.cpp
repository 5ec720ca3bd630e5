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
#include "platform/registry/Registry.h"
#include <QDir>
#include <sys/stat.h>
#include <QRandomGenerator>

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
    s.InsertRow("Obdobi", {"Obdobi", "ObdNazev", "Otevreno"}, {1, QString::number(QDate::currentDate().year()), "T"});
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

void FillYear(engine::Database& y)
{
    CreateYearTables(y);
    CreateSearchCondTables(y.Alias());
    // The year's currency parameters, as the year closing makes them.
    TDM_DualCurrencyParams::CreateParamsTable(y.Alias());
    y.InsertRow("DMParametry", {"KurzKDualM", "KurzVztaznyKDualM", "UpravitStavy", "PouzivatDualniCeny", "ModZaokrouhleni"},
                {1.0, 1.0, false, false, 0});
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

QString CreateDataDirectory(const QString& dir, const QString& adminPassword)
{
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
        TScopedDatabase y(QStringLiteral("NewDataSetYear"), year);
        FillYear(y.Db);
    } catch (...) {
        removeMade();
        throw;
    }
    return password;
}

void PrepareWorkstation(const QString& programDir, const QString& dataDir, const QString& organisation)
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
    if (settings.GetRootDataDir().isEmpty())
        settings.SetRootDataDir(QDir::toNativeSeparators(dataDir));
    if (settings.GetOrganization().isEmpty() && !organisation.isEmpty())
        settings.OpenSettingsKey(QStringLiteral("Options"), true)->WriteString(QStringLiteral("Organization"), organisation);
    if (!settings.GetFirstOpenDate().isValid())
        settings.SetFirstOpenDate(QDateTime(QDate(QDate::currentDate().year(), 1, 1), QTime(0, 0)));
}
