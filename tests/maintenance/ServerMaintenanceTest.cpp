// Backup, restore, verification and repair of a data set on the test server.
#include "core/Konstanty.h"
#include "maintenance/Survey_u.h"
#include "maintenance/dbFixer_u.h"
#include "maintenance/logger_u.h"
#include "maintenance/u_Archive.h"
#include "maintenance/u_BackUpAndRestore.h"
#include "platform/archive/Zip.h"
#include "platform/engine/PgStore.h"
#include "tests/maintenance/MaintenanceFixture.h"
#include <libpq-fe.h>

namespace {

// Runs backup, restore, verification and repair against a PostgreSQL data set and compares
// complete row listings taken before and after each step. SetUp switches the fixture to the server
// and names the archive, which every object from Object() then uses. AllRows() reads through the
// engine, while Server() opens its own libpq connection, so a test can damage data or look at
// schemas without the engine's checks. The tests work in stages on one data set, and later
// expectations rest on the rows that earlier stages left.
class OnTheServer : public MaintenanceTest {
protected:
    void SetUp() override
    {
        OnServer = true;
        MaintenanceTest::SetUp();
        // A skip raised in the base SetUp only returns from that function, so this one has to stop
        // by itself before it touches a data set that was not made.
        if (IsSkipped())
            return;
        Archive = Tmp.File("zalohy/klub.zip");
        QDir().mkpath(Tmp.File("zalohy"));
    }
    // Each call gives a fresh object with the same root, registry key and archive, so a restore
    // can rely only on what an earlier backup stored outside its own object.
    std::unique_ptr<TBackupAndRestore> Object()
    {
        auto o = std::make_unique<TBackupAndRestore>();
        o->SetRootDir(GetWorkstationDir());
        o->SetRegistryKey(QString(ProductKey) + "\\Components Data\\BackUp");
        o->SetFileName(Archive);
        return o;
    }
    // Every row of every table of both directories, in the order of all their fields.
    static QStringList AllRows()
    {
        QStringList out;
        for (engine::Database* db : {&Year(), &Support()})
            for (const QString& t : db->TableNames()) {
                QStringList fields;
                // Field names are quoted because some are reserved words or contain a space, such
                // as "Index" or "Typ sazby".
                for (const engine::FieldDef& f : db->GetTableDef(t).Fields)
                    fields << '"' + f.Name + '"';
                // The same field list serves as the sort key, so two listings are equal whenever
                // the rows are equal, whatever order the storage returns them in.
                for (const QString& row : Rows(*db, QString("SELECT %1 FROM %2 ORDER BY %1").arg(fields.join(','), t)))
                    out << db->Alias() + '.' + t + ':' + row;
            }
        return out;
    }
    // A plain statement on the server, past the engine (as an administrator would).
    static QStringList Server(const QString& sql)
    {
        // The connection lives for one call only. A session setting must therefore travel in the
        // same string as the statement that needs it, as the orphan insert below does with
        // vl.replay.
        PGconn* c = engine::ConnectServer(QString::fromLatin1(ServerDataDirName));
        PGresult* r = PQexec(c, sql.toUtf8().constData());
        QStringList out;
        // EXPECT is used because ASSERT cannot stand in a function that returns a value; the
        // clean-up below also runs after a failed statement.
        EXPECT_TRUE(PQresultStatus(r) == PGRES_TUPLES_OK || PQresultStatus(r) == PGRES_COMMAND_OK)
            << PQresultErrorMessage(r);
        // Only the first column is collected, and a command without a result set gives an empty
        // list. Of several statements in one string, PQexec returns the result of the last.
        for (int i = 0; PQresultStatus(r) == PGRES_TUPLES_OK && i < PQntuples(r); ++i)
            out << QString::fromUtf8(PQgetvalue(r, i, 0));
        PQclear(r);
        PQfinish(c);
        return out;
    }
    QString Archive;
};

// Fails inside the server's swap once the directory given has taken the old one's place.
class TFailingServerArchive : public TArchive {
public:
    using TArchive::TArchive;
    // Compared for equality with the directory handed to the hook; swaps of other directories go
    // on undisturbed.
    QString FailAfter;
protected:
    void ServerDirectorySwapped(const QString& dir) override
    {
        if (dir == FailAfter)
            throw Exception("spojení přerušeno");
    }
};

} // namespace

TEST_F(OnTheServer, BackupAndRestoreKeepEveryRowAndAFailedSwapKeepsTheOldData)
{
    const QStringList before = AllRows();
    ASSERT_GT(before.size(), 40);
    // Work of a transaction still open is not part of the backup.
    Year().StartTransaction();
    Year().Exec("UPDATE KontaOzn SET Oznaceni = 'Rozepsáno' WHERE Indx = '001'");
    // The backup runs while the update of account 001 is still uncommitted, and the commit follows
    // it. The live data then hold 'Rozepsáno', but the restored rows must equal the listing taken
    // before the transaction.
    Object()->Execute();
    Year().Commit();
    QStringList names;
    for (const ZipEntry& e : ZipList(Archive))
        names << e.Name;
    EXPECT_EQ(names, QStringList({"data/ROK.001/Tables.vldb", "data/Podpora/Tables.vldb"}));

    // Both directories are altered, the year by an update and a deletion and the central one by a
    // new period name, so a restore of only one of them would show in the listing.
    Year().Exec("UPDATE KontaOzn SET Oznaceni = 'Změněno' WHERE Indx <= '010'");
    DeleteClubAccount(Year(), "020");
    Support().Exec("UPDATE Obdobi SET ObdNazev = 'Jiný' WHERE Obdobi = 1");
    const QStringList changed = AllRows();
    ASSERT_NE(changed, before);

    // A failure after the year is in place, before the central directory: nothing changes.
    {
        TSurvey inventory;
        inventory.AddGroup(YearDir(1), "ROK.001", 0);
        inventory.AddGroup(SupportDir(), "Podpora", 1);
        TFailingServerArchive archive(Archive, &inventory, GetWorkstationDir() + "/Temp", false, {});
        archive.BaseDir = Data;
        archive.FailAfter = SupportDir();
        EXPECT_THROW(archive.Restore(), Exception);
    }
    EXPECT_EQ(AllRows(), changed);
    // The doubled backslash reaches the server as \_, which LIKE takes as a literal underscore
    // rather than any character. An empty result means that no schema with either working prefix
    // was left behind.
    EXPECT_EQ(Server("SELECT nspname FROM pg_namespace WHERE nspname LIKE '\\_vl\\_obnova%' OR nspname LIKE '\\_vl\\_stara%'"),
              QStringList());

    auto o = Object();
    EXPECT_NO_THROW(o->Restore());
    EXPECT_EQ(AllRows(), before);
    EXPECT_EQ(Server("SELECT nspname FROM pg_namespace WHERE nspname LIKE '\\_vl\\_obnova%' OR nspname LIKE '\\_vl\\_stara%'"),
              QStringList());
    // The restored tables keep their keys, links and undo.
    EXPECT_THROW(Year().Exec("INSERT INTO KontaOzn (Indx) VALUES ('001')"), engine::EEngineError);
    for (engine::Database* db : {&Year(), &Support()})
        for (const engine::TableCheck& c : db->Verify())
            EXPECT_EQ(c.Level, 0) << c.Table.toStdString() << ": " << c.Detail.toStdString();
    Year().StartTransaction();
    Year().Exec("UPDATE KontaOzn SET Oznaceni = 'Vráceno' WHERE Indx = '002'");
    Year().Rollback();
    EXPECT_EQ(AllRows(), before);

    // Another program on the server: the restore is refused before anything is written.
    {
        // A second engine in this process plays the other program. It has its own net directory
        // and opens only Temp, which is not among the restored directories, and that alone must be
        // enough for the refusal.
        engine::Engine other;
        other.GetSession().SetNetDir(Tmp.File("net2"));
        other.OpenDatabase("Temp", Data + "/Temp");
        try {
            Object()->Restore();
            ADD_FAILURE() << "restored while another program works";
        } catch (const std::exception& e) {
            // The exact text is compared, so a restore that fails for another reason does not pass
            // as a refusal.
            EXPECT_EQ(ErrorText(e), QString::fromUtf8(SRestoreDataInUse));
        }
    }
    EXPECT_EQ(AllRows(), before);
}

TEST_F(OnTheServer, VerifyFindsOrphansAndLostIndexesAndRepairMendsThem)
{
    engine::TableDef owners;
    owners.Name = "Vlastnici";
    owners.Fields = {{"Indx", engine::FieldType::String, 5, true}, {"Jmeno", engine::FieldType::String, 30}};
    owners.PrimaryKey = {"Indx"};
    // The owners' table is made first because the link of Stroje refers to it.
    Year().CreateTable(owners);
    engine::TableDef planes;
    planes.Name = "Stroje";
    planes.Fields = {{"Znacka", engine::FieldType::String, 6, true}, {"Vlastnik", engine::FieldType::String, 5}};
    planes.PrimaryKey = {"Znacka"};
    planes.Links = {{"Vlastnik", {"Vlastnik"}, "Vlastnici", false}};
    Year().CreateTable(planes);
    Year().Exec("INSERT INTO Vlastnici (Indx, Jmeno) VALUES ('001', 'Novák')");
    Year().Exec("INSERT INTO Stroje (Znacka, Vlastnik) VALUES ('OK-ABC', '001')");
    // An aircraft without an owner is no orphan: the first verification passes with this row
    // present, and the repair keeps it.
    Year().Exec("INSERT INTO Stroje (Znacka, Vlastnik) VALUES ('OK-DEF', NULL)");

    TSurvey s;
    s.AddGroup(YearDir(1), "ROK.001", 0);
    s.AddGroup(SupportDir(), "Podpora", 1);
    TDBFixer fixer(nullptr, &s);
    fixer.Params = {"allDB"};
    EXPECT_TRUE(fixer.Execute(false)) << "a sound data set";

    // Rows written past the engine's checks: an orphan, and a duplicate once the key is gone.
    Server("SET vl.replay = '1'; INSERT INTO \"rok.001\".stroje (znacka, vlastnik) VALUES ('OK-XYZ', '999')");
    // The index goes first, as the key would refuse a second '001'.
    Server("DROP INDEX \"rok.001\".\"vlastnici$primarykey\"; INSERT INTO \"rok.001\".vlastnici (indx, jmeno) VALUES ('001', 'Dvojník')");
    TTableFixer& table = *fixer.GetTableFixer();
    // The orphan raises Stroje to level 4 and the lost key raises Vlastnici to level 3; a table
    // without findings has level 0.
    EXPECT_EQ(table.Verify(YearDir(1), "Stroje"), 4);
    EXPECT_EQ(table.Verify(YearDir(1), "Vlastnici"), 3);
    fixer.Params = {"workingDB", "ROK.001", "Stroje"};
    EXPECT_FALSE(fixer.Execute(false));
    QStringList texts;
    for (const TLogEntry& e : ReadLogFile(TDBFixer::LogFile()))
        texts << e.Text;
    EXPECT_TRUE(texts.contains(Format(SFixerCannotRepair, QDir::toNativeSeparators(YearDir(1) + "/Stroje"))))
        << texts.join('\n').toStdString();

    // Another program using the year: the repair is refused and nothing moves.
    {
        engine::Engine other;
        other.GetSession().SetNetDir(Tmp.File("net2"));
        // The use is held until ReleaseTable, which must come before the real repair below, or
        // that one would be refused too.
        const int use = other.OpenDatabase("jinde", YearDir(1)).UseTable("Stroje");
        EXPECT_THROW(table.Repair(YearDir(1), "Stroje"), ERepairError);
        other.GetDatabase("jinde").ReleaseTable(use);
    }
    // OK-ABC, OK-DEF and the orphan OK-XYZ are all still there, so the refused repair removed
    // nothing.
    EXPECT_EQ(Count(Year(), "Stroje"), 3);

    // Only Vlastnici is named, yet the result also lists Stroje: the rebuild reaches the table
    // linked to it and rejects its orphan as well.
    const TRepairResult r = table.Repair(YearDir(1), "Vlastnici");
    EXPECT_TRUE(r.Rebuilt);
    QStringList rejected;
    for (const engine::RebuildResult& t : r.Tables)
        for (const engine::RejectedRow& row : t.Rejected)
            rejected << t.Table + ':' + row.Key + ':' + row.Reason;
    EXPECT_EQ(rejected, QStringList({"Stroje:'OK-XYZ':vazba Vlastnik na tabulku Vlastnici",
                                     "Vlastnici:'001':klíč: PrimaryKey"}));
    EXPECT_EQ(Rows(Year(), "SELECT Znacka FROM Stroje ORDER BY Znacka"), QStringList({"OK-ABC", "OK-DEF"}));
    // Of the two owners with key 001 the earlier one stays and 'Dvojník' is rejected.
    EXPECT_EQ(Rows(Year(), "SELECT Jmeno FROM Vlastnici"), QStringList({"Novák"}));
    // Rejected rows are kept in a table of the year's schema: one orphan and one duplicate make 2.
    EXPECT_EQ(Server("SELECT count(*) FROM \"rok.001\"._vl_rejected"), QStringList({"2"}));
    for (const engine::TableCheck& c : Year().Verify())
        EXPECT_EQ(c.Level, 0) << c.Table.toStdString() << ": " << c.Detail.toStdString();
    // The key and the link refuse again.
    EXPECT_THROW(Year().Exec("INSERT INTO Vlastnici (Indx) VALUES ('001')"), engine::EEngineError);
    EXPECT_THROW(Year().Exec("INSERT INTO Stroje (Znacka, Vlastnik) VALUES ('OK-QQQ', '999')"), engine::EEngineError);
}
