/*
 * Creates complete data directories and workstation folders under a temporary path and checks what
 * ends up on disk. The first test follows a new data set from its tables through a real login to
 * the machine settings, and confirms that repeated calls overwrite nothing. The second covers
 * generated passwords and removal after a failed creation. The last walks every created entry and
 * compares its permissions with the chosen sharing mode. Registrations, the registry location and
 * the sharing mode outlive a single call, so each test puts back what it changes of them.
 */
#include "core/CentralTables.h"
#include "core/DBUser_DM.h"
#include "core/Login_DM.h"
#include "core/PasswordHash.h"
#include "core/Settings.h"
#include "core/UserAccess_DM.h"
#include "framework/NewDataSet.h"
#include "framework/print/DefaultTemplates.h"
#include "framework/YearTables.h"
#include "platform/archive/Zip.h"
#include "platform/engine/Engine.h"
#include "platform/registry/FileAccess.h"
#include "platform/registry/Registry.h"
#include "tests/support/TestSupport.h"
#include <QDir>
#include <QDirIterator>
#include <sys/stat.h>
#include <gtest/gtest.h>
#include "platform/Clock.h"

namespace {

// Year table creators and template providers a test registers, taken out again at its end.
struct TRegistrations {
    QList<int> Creators, Providers;
    // Runs on early returns from failed assertions too, so one test's creators cannot add tables
    // to the data sets of the next.
    ~TRegistrations()
    {
        for (int id : Creators) UnregisterYearTableCreator(id);
        for (int id : Providers) UnregisterTemplateProvider(id);
    }
};

// Returns each row as one string with its columns joined by '|', so a whole result compares in a
// single expectation, for example "1|true|true".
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
    // Resets the registry location on every way out of the test. Declared after the temporary
    // directory, it is destroyed first, so the location never points to a removed folder.
    struct TLocation { ~TLocation() { registry::SetLocation(QString()); } } location;
    QStringList created;
    TRegistrations registered;
    // Registered in the opposite order to their numbers on purpose: 120 before 100. The
    // expectation below shows that the lower number runs first.
    registered.Creators << RegisterYearTableCreator(120, "TDM_Persons", [&](engine::Database& y) {
        created << "Persons";
        y.Exec("CREATE TABLE Lide (Indx TEXT)");
    });
    registered.Creators << RegisterYearTableCreator(100, "TDM_NabKont", [&](engine::Database& y) {
        created << "NabKont";
        y.Exec("CREATE TABLE KontaOzn (Indx TEXT)");
    });
    registered.Providers << RegisterTemplateProvider([] { return QMap<QString, QByteArray>{{"Kniha", "<predloha/>"}}; });

    const QString dir = tmp.File("Klub");
    // The password in use is returned, which matters when the caller passes none and one is
    // generated.
    EXPECT_EQ(CreateDataDirectory(dir, "Tajne-123"), QString("Tajne-123"));
    EXPECT_EQ(created, QStringList({"NabKont", "Persons"}));
    EXPECT_EQ(YearTableCreatorNames(), QStringList({"TDM_NabKont", "TDM_Persons"}));
    EXPECT_TRUE(QDir(dir + "/Net").exists());

    engine::Engine& e = engine::Engine::Default();
    engine::Database& s = e.OpenDatabase("Support", dir + "/data/Podpora");
    // Taken from the application clock, so the expected period is the current year and not a fixed
    // one.
    const QString year = QString::number(Today().year());
    EXPECT_EQ(Rows(s, "SELECT Obdobi, ObdNazev, Otevreno FROM Obdobi"), QStringList{"1|" + year + "|T"});
    EXPECT_EQ(Rows(s, "SELECT Verze FROM Verze"), QStringList{"1.0"});
    EXPECT_EQ(Rows(s, "SELECT UzivId, Jmeno FROM Uzivatele"), QStringList{"1|Správce"});
    EXPECT_EQ(Rows(s, "SELECT Login, HashPswd, Root FROM DbUsers"), QStringList{"1|true|true"});
    EXPECT_TRUE(pswd::IsHashed(Rows(s, "SELECT Pswd FROM DbUsers").value(0)));
    // Equal minimum and maximum prove that every row has the value 2, and the count proves one row
    // for each access object.
    EXPECT_EQ(Rows(s, "SELECT COUNT(*), MIN(KodPrist), MAX(KodPrist) FROM Pristupy WHERE UzivId = 1"),
              QStringList{QString("%1|2|2").arg(AccessObjects().size())});
    EXPECT_EQ(Rows(s, "SELECT COUNT(*) FROM PristupObj WHERE ObjektNaz IS NOT NULL"),
              QStringList{QString::number(AccessObjects().size())});
    EXPECT_EQ(Rows(s, "SELECT ObjektNaz FROM PristupObj WHERE ObjektID = 17"), QStringList{"Přístupy uživatelů"});
    // Only Kniha comes from the provider registered above; the other two are present without this
    // test's help.
    EXPECT_EQ(Rows(s, "SELECT Sestava, Nazev, Hlavni FROM Predlohy ORDER BY Sestava"),
              QStringList({"Kniha|Standard|true", "Uziv|Standard|true", "UzivKn|Standard|true"}));
    engine::Database& y = e.OpenDatabase("data", dir + "/data/ROK.001");
    // KontaOzn and Lide exist because of the two creators; the remaining tables are made for every
    // year.
    EXPECT_EQ(y.TableNames(), QStringList({"DMParametry", "KontaOzn", "Lide", "PRPodm", "PRPodmElement"}));

    TDM_Login login;
    // Replaces the wait after a wrong password, so the failed login below does not slow the test
    // down.
    FailedAttemptDelay() = [](int) {};
    // Differs from the real password only in its first letter, so case has to count.
    EXPECT_ANY_THROW(login.Login("tajne-123"));
    ASSERT_TRUE(login.Login("Tajne-123"));
    EXPECT_EQ(login.UserId, 1);
    EXPECT_EQ(login.UserName, "Správce");
    TDM_UserAccess access(&login);
    // The login reads back 0 for each object although the stored rows have 2, so the two numbers
    // must not be compared directly.
    for (const TAccessObject& o : AccessObjects())
        EXPECT_EQ(access.GetAccess(o.Id), 0) << o.Id;

    // An existing data set is never overwritten.
    EXPECT_ANY_THROW(CreateDataDirectory(dir, "jine"));
    // The refused call must also leave the existing users as they were.
    EXPECT_EQ(Rows(s, "SELECT COUNT(*) FROM DbUsers"), QStringList{"1"});
    // The default engine outlives the test, so the databases opened here are taken out before the
    // directory disappears.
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
    // The path is stored with the separators of the platform, so the expected value needs the same
    // conversion.
    EXPECT_EQ(settings.GetRootDataDir(), QDir::toNativeSeparators(dir));
    EXPECT_EQ(settings.GetOrganization(), "Aeroklub Test");
    EXPECT_EQ(settings.GetFirstOpenDate().date(), QDate(Today().year(), 1, 1));
    PrepareWorkstation(program, dir, "Jiný"); // a second run keeps what is there
    EXPECT_EQ(settings.GetOrganization(), "Aeroklub Test");
}

TEST(NewDataSet, GeneratesAPasswordAndLeavesNothingBehindOnFailure)
{
    vltest::TempDir tmp;
    const QString password = CreateDataDirectory(tmp.File("A"), QString());
    EXPECT_EQ(password.size(), 12);
    EXPECT_NE(CreateDataDirectory(tmp.File("B"), QString()), password);

    TRegistrations registered;
    // Throws while the year tables are being made, when part of the directory already exists; the
    // check below shows that the whole directory is removed again.
    registered.Creators << RegisterYearTableCreator(900, "Broken", [](engine::Database&) { throw Exception("rozbito"); });
    EXPECT_ANY_THROW(CreateDataDirectory(tmp.File("C"), "x1"));
    EXPECT_FALSE(QDir(tmp.File("C")).exists());
}

TEST(NewDataSet, FilesOfANewDirectoryAreTheOwnersOrTheSharingGroups)
{
    vltest::TempDir tmp;
    // Under mask 022 a file requested as 0660 would end up as 0640 and a folder as 0750, so the
    // group case passes only if creation deals with the mask itself.
    const mode_t oldMask = ::umask(022);
    // File is the upper limit for files, while Folder has to match exactly.
    struct Case { fileaccess::Sharing Sharing; mode_t File; mode_t Folder; };
    const Case cases[] = {{fileaccess::Sharing::Owner, 0600, 0700}, {fileaccess::Sharing::Group, 0660, 0770}};
    int n = 0;
    for (const Case& c : cases) {
        const QString base = tmp.File(QString::number(++n));
        fileaccess::Apply(c.Sharing);
        // The registry is placed under the same base, so its files are covered by the walk below.
        registry::SetLocation(base + "/reg");
        CreateDataDirectory(base + "/Klub", "Tajne-1");
        PrepareWorkstation(base + "/bin", base + "/Klub", "Aeroklub");
        registry::SetLocation(QString());
        ZipCreate(base + "/zaloha.zip", {{base + "/Klub/data/Podpora/" + engine::TablesFileName, "Podpora/Tables.vldb"}});
        EXPECT_TRUE(QFileInfo::exists(base + "/zaloha.zip"));

        // Named checks make sure that these two files are among those walked.
        EXPECT_TRUE(QFileInfo::exists(base + "/Klub/data/Podpora/DbUsers.key"));
        EXPECT_TRUE(QFileInfo::exists(base + "/reg/machine.reg"));
        int files = 0;
        QDirIterator it(base, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            struct stat st {};
            // lstat looks at the entry itself, so a link is not judged by the permissions of its
            // target.
            ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
            const mode_t mode = st.st_mode & 0777;
            if (S_ISDIR(st.st_mode)) {
                EXPECT_EQ(mode, c.Folder) << path.toStdString() << " " << std::oct << mode;
            } else {
                ++files;
                // No bit outside the limit may be set: with 0660, mode 0644 leaves 0004 and fails,
                // while 0600 passes. The next check requires that the owner can still read and
                // write.
                EXPECT_EQ(mode & ~c.File, 0u) << path.toStdString() << " " << std::oct << mode;
                EXPECT_EQ(mode & 0600, 0600u) << path.toStdString();
            }
        }
        // Guards against a walk that finds almost nothing and so passes without checking.
        EXPECT_GE(files, 6);
        // The key of the login index is never readable by others.
        EXPECT_EQ(QFileInfo(base + "/Klub/data/Podpora/DbUsers.key").permissions() & QFileDevice::ReadOther, 0);
    }
    // The sharing mode applies to the whole process, so later tests need it set back.
    fileaccess::Apply(fileaccess::Sharing::Owner);
    ::umask(oldMask);
}
