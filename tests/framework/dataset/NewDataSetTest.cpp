#include "core/CentralTables.h"
#include "core/Login_DM.h"
#include "core/PasswordHash.h"
#include "core/Settings.h"
#include "core/UserAccess_DM.h"
#include "framework/NewDataSet.h"
#include "framework/print/DefaultTemplates.h"
#include "framework/YearTables.h"
#include "platform/engine/Engine.h"
#include "platform/registry/Registry.h"
#include "tests/support/TestSupport.h"
#include <QDir>
#include <gtest/gtest.h>

namespace {

QStringList Rows(engine::Database& db, const QString& sql)
{
    QStringList out;
    engine::Cursor c = db.Query(sql);
    while (c.Next()) {
        QStringList row;
        for (int i = 0; i < c.ColumnCount(); ++i)
            row << c.Value(i).toString();
        out << row.join('|');
    }
    return out;
}

} // namespace

TEST(NewDataSet, MakesADirectoryThatTheAdministratorLogsInto)
{
    vltest::TempDir tmp;
    registry::SetLocation(tmp.File("registry"));
    // Creators stay registered for the process: they must not refer to this test's locals.
    static QStringList created;
    RegisterYearTableCreator(120, "TDM_Persons", [](engine::Database& y) {
        created << "Persons";
        y.Exec("CREATE TABLE Lide (Indx TEXT)");
    });
    RegisterYearTableCreator(100, "TDM_NabKont", [](engine::Database& y) {
        created << "NabKont";
        y.Exec("CREATE TABLE KontaOzn (Indx TEXT)");
    });
    RegisterTemplateProvider([] { return QMap<QString, QByteArray>{{"Kniha", "<predloha/>"}}; });

    const QString dir = tmp.File("Klub");
    EXPECT_EQ(CreateDataDirectory(dir, "Tajne-123"), QString("Tajne-123"));
    EXPECT_EQ(created, QStringList({"NabKont", "Persons"}));
    EXPECT_EQ(YearTableCreatorNames(), QStringList({"TDM_NabKont", "TDM_Persons"}));
    EXPECT_TRUE(QDir(dir + "/Net").exists());

    engine::Engine& e = engine::Engine::Default();
    engine::Database& s = e.OpenDatabase("Support", dir + "/data/Podpora");
    const QString year = QString::number(QDate::currentDate().year());
    EXPECT_EQ(Rows(s, "SELECT Obdobi, ObdNazev, Otevreno FROM Obdobi"), QStringList{"1|" + year + "|T"});
    EXPECT_EQ(Rows(s, "SELECT Verze FROM Verze"), QStringList{"1.0"});
    EXPECT_EQ(Rows(s, "SELECT UzivId, Jmeno FROM Uzivatele"), QStringList{"1|Správce"});
    EXPECT_EQ(Rows(s, "SELECT Login, HashPswd, Root FROM DbUsers"), QStringList{"1|true|true"});
    EXPECT_TRUE(pswd::IsHashed(Rows(s, "SELECT Pswd FROM DbUsers").value(0)));
    EXPECT_EQ(Rows(s, "SELECT COUNT(*), MIN(KodPrist), MAX(KodPrist) FROM Pristupy WHERE UzivId = 1"),
              QStringList{QString("%1|2|2").arg(AccessObjects().size())});
    EXPECT_EQ(Rows(s, "SELECT COUNT(*) FROM PristupObj WHERE ObjektNaz IS NOT NULL"),
              QStringList{QString::number(AccessObjects().size())});
    EXPECT_EQ(Rows(s, "SELECT ObjektNaz FROM PristupObj WHERE ObjektID = 17"), QStringList{"Přístupy uživatelů"});
    EXPECT_EQ(Rows(s, "SELECT Sestava, Nazev, Hlavni FROM Predlohy ORDER BY Sestava"),
              QStringList({"Kniha|Standard|true", "Uziv|Standard|true", "UzivKn|Standard|true"}));
    engine::Database& y = e.OpenDatabase("data", dir + "/data/ROK.001");
    EXPECT_EQ(y.TableNames(), QStringList({"DMParametry", "KontaOzn", "Lide", "PRPodm", "PRPodmElement"}));

    TDM_Login login;
    login.Delay = [](int) {};
    EXPECT_ANY_THROW(login.Login("tajne-123"));
    ASSERT_TRUE(login.Login("Tajne-123"));
    EXPECT_EQ(login.UserId, 1);
    EXPECT_EQ(login.UserName, "Správce");
    TDM_UserAccess access(&login);
    for (const TAccessObject& o : AccessObjects())
        EXPECT_EQ(access.GetAccess(o.Id), 0) << o.Id;

    // An existing data set is never overwritten.
    EXPECT_ANY_THROW(CreateDataDirectory(dir, "jine"));
    EXPECT_EQ(Rows(s, "SELECT COUNT(*) FROM DbUsers"), QStringList{"1"});
    e.RemoveDatabase("Support");
    e.RemoveDatabase("data");

    // The workstation: saved-layout tables with the agendas, and the machine settings.
    const QString program = tmp.File("bin");
    PrepareWorkstation(program, dir, "Aeroklub Test");
    EXPECT_TRUE(QDir(program + "/Priv").exists());
    EXPECT_TRUE(QDir(program + "/Temp").exists());
    engine::Database& ws = e.OpenDatabase("ClientSettings", program + "/Nastaveni");
    EXPECT_EQ(ws.TableNames(), QStringList({"TAGENDS", "TTASKS", "TTASKSTATES"}));
    EXPECT_EQ(Rows(ws, "SELECT NAME FROM TAGENDS WHERE ID = 13"), QStringList{"Číselníky"});
    e.RemoveDatabase("ClientSettings");
    TMainSettings settings;
    settings.Init();
    EXPECT_EQ(settings.GetRootDataDir(), QDir::toNativeSeparators(dir));
    EXPECT_EQ(settings.GetOrganization(), "Aeroklub Test");
    EXPECT_EQ(settings.GetFirstOpenDate().date(), QDate(QDate::currentDate().year(), 1, 1));
    PrepareWorkstation(program, dir, "Jiný"); // a second run keeps what is there
    EXPECT_EQ(settings.GetOrganization(), "Aeroklub Test");
}

TEST(NewDataSet, GeneratesAPasswordAndLeavesNothingBehindOnFailure)
{
    vltest::TempDir tmp;
    const QString password = CreateDataDirectory(tmp.File("A"), QString());
    EXPECT_EQ(password.size(), 12);
    EXPECT_NE(CreateDataDirectory(tmp.File("B"), QString()), password);

    RegisterYearTableCreator(900, "Broken", [](engine::Database&) { throw Exception("rozbito"); });
    EXPECT_ANY_THROW(CreateDataDirectory(tmp.File("C"), "x1"));
    EXPECT_FALSE(QDir(tmp.File("C")).exists());
}
