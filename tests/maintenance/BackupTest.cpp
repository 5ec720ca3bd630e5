// Backup of the data set into one archive and its restore.
#include "core/DBUser_DM.h"
#include "core/Konstanty.h"
#include "core/Term_DM.h"
#include "platform/engine/LockFile.h"
#include "platform/engine/RestoreSwap.h"
#include "maintenance/Survey_u.h"
#include "maintenance/u_Archive.h"
#include "maintenance/u_BackUpAndRestore.h"
#include "maintenance/u_Restore.h"
#include "platform/archive/Zip.h"
#include "tests/maintenance/MaintenanceFixture.h"
#include <QDirIterator>
#include <QTemporaryDir>
#include <sys/wait.h>
#include <unistd.h>
#include "platform/Clock.h"

namespace {

// Fixture for backups and restores of a data set kept in folders. A test usually takes State(),
// makes a backup, alters the data with ChangeData(), restores, then compares State() again and
// expects Leftovers() to be empty. Archive is the file that both MakeBackup() and RestoreError()
// work with, so a test chooses another archive by assigning it.
class Backup : public MaintenanceTest {
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp at once, so neither the base set-up below nor the test
        // body runs.
        if (OnServer)
            GTEST_SKIP() << "the files a folder's backup and restore stage, move and leave on disk; "
                            "OnTheServer backs up and restores a data set on the server";
        MaintenanceTest::SetUp();
        Archive = Tmp.File("zalohy/klub.zip");
        QDir().mkpath(Tmp.File("zalohy"));
    }
    // The object as the window sets it up.
    std::unique_ptr<TBackupAndRestore> Object()
    {
        // A new object for each call: whatever it knows about the last archive must come from
        // stored settings, not from an earlier object's memory.
        auto o = std::make_unique<TBackupAndRestore>();
        o->SetRootDir(GetWorkstationDir());
        o->SetRegistryKey(QString(ProductKey) + "\\Components Data\\BackUp");
        return o;
    }
    void MakeBackup()
    {
        auto o = Object();
        o->SetFileName(Archive);
        o->Execute();
    }
    // The restore's message, empty when it succeeded.
    QString RestoreError()
    {
        // Turns an exception into its text so that tests can compare messages. An empty string
        // means that Restore() returned normally.
        try {
            auto o = Object();
            o->SetFileName(Archive);
            o->Restore();
        } catch (const std::exception& e) {
            return ErrorText(e);
        }
        return {};
    }
    // The state of the data that a restore must bring back or leave alone.
    QStringList State()
    {
        // Joins rows of the year and of the central directory in a fixed order, so one comparison
        // notices when just one of the two databases was put back.
        return Rows(Year(), "SELECT Indx, Oznaceni FROM KontaOzn ORDER BY Indx")
               + Rows(Support(), "SELECT Obdobi, ObdNazev FROM Obdobi ORDER BY Obdobi");
    }
    // Alters both databases: some account names are changed, one account is removed and period 1
    // gets another name. Each part shows up in State(), so a restore that brings back only one
    // file is noticed.
    void ChangeData()
    {
        Year().Exec("UPDATE KontaOzn SET Oznaceni = 'Změněno' WHERE Indx <= '010'");
        DeleteClubAccount(Year(), "020");
        Support().Exec("UPDATE Obdobi SET ObdNazev = 'Jiný' WHERE Obdobi = 1");
    }
    // Files that a restore or backup may leave behind: safety archives and staged files.
    QStringList Leftovers()
    {
        QStringList out;
        // Both places are searched with hidden entries included, since staging folders begin with
        // a dot. The whole path is matched, so a file inside a staging folder is listed too. A
        // .zip counts just when its name starts with "tmp", which leaves the tests' own archives
        // out.
        for (const QString& root : {GetWorkstationDir() + "/Temp", Data}) {
            QDirIterator it(root, QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString f = it.next();
                if (f.contains(".vlobnova") || (f.endsWith(".zip") && QFileInfo(f).fileName().startsWith("tmp"))
                    || f.contains("obnova-") || f.contains("vlzaloha-"))
                    out << f;
            }
        }
        return out;
    }
    void AddPeriod(int n, const QString& name)
    {
        // A period needs both its row in the central directory and its folder with a database;
        // this makes the two together, and RemovePeriod() takes both away.
        Support().Exec("INSERT INTO Obdobi.DB (Obdobi, ObdNazev, Otevreno) VALUES (:N, :Nazev, 'T')",
                       {{"N", n}, {"Nazev", name}});
        QDir().mkpath(YearDir(n));
        engine::Database& y = engine::Engine::Default().OpenDatabase("Rok2", YearDir(n));
        y.Exec("CREATE TABLE Poznamky (Text TEXT)");
        y.Exec("INSERT INTO Poznamky VALUES ('rok " + QString::number(n) + "')");
        // Takes the alias away again, so the name is free for the next use and the year's folder
        // can be removed or replaced.
        engine::Engine::Default().RemoveDatabase("Rok2");
    }
    void RemovePeriod(int n)
    {
        Support().Exec("DELETE FROM Obdobi.DB WHERE Obdobi = :N", {{"N", n}});
        QDir(YearDir(n)).removeRecursively();
    }
    QString Archive;
};

// Fails when the archived file of one directory is to take its place.
class TFailingArchive : public TArchive {
public:
    using TArchive::TArchive;
    // Start of the target path whose replacement is to fail, normally a whole data directory.
    QString FailOn;
protected:
    void ReplaceFile(const QString& from, const QString& to) override
    {
        // Both conditions are needed: a move whose source lies outside a staging folder, such as
        // setting the current file aside, still goes to the base class. The failure therefore
        // strikes when the new file is about to take its place.
        if (from.contains(".vlobnova") && to.startsWith(FailOn))
            throw Exception("disk plný");
        TArchive::ReplaceFile(from, to);
    }
};

} // namespace

TEST_F(Backup, RestoreBringsBackTheArchivedData)
{
    {
        // Before any backup there is a default file name to offer but no date.
        auto o = Object();
        EXPECT_EQ(o->GetLastArchiveFile(), QDir::toNativeSeparators(GetWorkstationDir() + "/Záloha.zip"));
        EXPECT_FALSE(o->GetLastArchiveDate().isValid());
    }
    const QStringList before = State();
    MakeBackup();
    QStringList names;
    for (const ZipEntry& e : ZipList(Archive))
        names << e.Name;
    // The order matters as well: years come first and the central directory last, with names
    // relative to the data set and always using forward slashes.
    EXPECT_EQ(names, QStringList({"data/ROK.001/Tables.vldb", "data/Podpora/Tables.vldb"}));
    {
        auto o = Object();
        EXPECT_EQ(o->GetLastArchiveFile(), Archive);
        EXPECT_EQ(o->GetLastArchiveDate().date(), Today());
    }

    ChangeData();
    // Makes sure that the change took effect; otherwise the equality after the restore would prove
    // nothing.
    ASSERT_NE(State(), before);
    EXPECT_EQ(RestoreError(), "");
    EXPECT_EQ(State(), before);
    EXPECT_EQ(DM_Term->GetCurrentTerm().GetName(), QString::number(Today().year()))
        << "the periods are read again";
    EXPECT_EQ(Leftovers(), QStringList());
    // A write after the restore shows that the open connection works on the restored file and not
    // on the one that was set aside.
    Year().Exec("UPDATE KontaOzn SET Oznaceni = 'Po obnově' WHERE Indx = '001'");
    EXPECT_EQ(Rows(Year(), "SELECT Oznaceni FROM KontaOzn WHERE Indx = '001'"), QStringList{"Po obnově"});

    // A second backup to the same file: the first one goes to the recycle bin.
    MakeBackup();
    const QStringList trashed = QDir(Tmp.File("xdg/Trash/files")).entryList(QDir::Files);
    EXPECT_TRUE(trashed.contains("klub.zip")) << trashed.join(',').toStdString();
    EXPECT_TRUE(QFile::exists(Archive));
}

TEST_F(Backup, ArchiveWithMorePeriodsAddsThem)
{
    AddPeriod(2, "2099");
    MakeBackup();
    // Neither the row nor the folder of period 2 is left on disk, so both must come out of the
    // archive.
    RemovePeriod(2);
    EXPECT_EQ(RestoreError(), "");
    // Rows are ordered by period number and their columns joined with "|", so index 1 is the
    // second period.
    EXPECT_EQ(Rows(Support(), "SELECT Obdobi, ObdNazev FROM Obdobi ORDER BY Obdobi").value(1), "2|2099");
    engine::Database& y = engine::Engine::Default().OpenDatabase("Rok2", YearDir(2));
    EXPECT_EQ(Rows(y, "SELECT Text FROM Poznamky"), QStringList{"rok 2"});
    engine::Engine::Default().RemoveDatabase("Rok2");
}

TEST_F(Backup, RefusedRestoreLeavesTheDataAsTheyAre)
{
    MakeBackup();
    const QString good = Archive;
    // An archive without the central directory.
    const QString noSupport = Tmp.File("zalohy/bez-podpory.zip");
    {
        QTemporaryDir x;
        // Takes out just the year's file, so the new archive is a readable zip that lacks Podpora.
        ZipExtract(good, x.path(), {"data/ROK.001/Tables.vldb"});
        ZipCreate(noSupport, {{x.filePath("data/ROK.001/Tables.vldb"), "data/ROK.001/Tables.vldb"}});
    }
    ChangeData();
    const QStringList changed = State();

    struct Case {
        const char* Name;
        std::function<void()> Arrange;
        // A function rather than a text, so the message is put together when it is compared, after
        // Arrange has run.
        std::function<QString()> Expected;
        std::function<void()> Undo;
    } cases[] = {
        {"other version", [] { SetMachineValue("Version", "2.0"); },
         [] { return Format(SBackupVersionMismatch, "2.0", "1.0"); }, [] { SetMachineValue("Version", "1.0"); }},
        {"fewer periods", [this] { AddPeriod(2, "2099"); },
         [] { return Format(SBackupFewerPeriods, 1, 2); }, [this] { RemovePeriod(2); }},
        {"no central directory", [&] { Archive = noSupport; },
         [] { return QString("Nepodařilo se rozbalit tabulku Verze z archivu"); }, [&] { Archive = good; }},
        {"another session", [] {},
         [] { return QString::fromUtf8(SRestoreDataInUse); }, [] {}},
    };
    for (Case& c : cases) {
        c.Arrange();
        std::unique_ptr<engine::Engine> other;
        // A second engine on the same Net directory stands for another running program that has
        // the central directory open. It must live through the restore attempt and be closed
        // before State() is compared.
        if (std::string(c.Name) == "another session") {
            other = std::make_unique<engine::Engine>();
            other->GetSession().SetNetDir(Data + "/Net");
            other->OpenDatabase("jinde", SupportDir());
        }
        // Taken after Arrange, because the case with fewer periods adds a row of its own; the
        // refused restore has to leave that row in place too.
        const QStringList periods = Rows(Support(), "SELECT Obdobi, ObdNazev FROM Obdobi ORDER BY Obdobi");
        const QString error = RestoreError();
        EXPECT_TRUE(error.startsWith(c.Expected())) << c.Name << ": " << error.toStdString();
        EXPECT_EQ(Rows(Support(), "SELECT Obdobi, ObdNazev FROM Obdobi ORDER BY Obdobi"), periods) << c.Name;
        other.reset();
        c.Undo();
        EXPECT_EQ(State(), changed) << c.Name;
        EXPECT_EQ(Leftovers(), QStringList()) << c.Name;
    }
}

TEST_F(Backup, FailedRestoreKeepsTheCurrentData)
{
    MakeBackup();
    ChangeData();
    const QStringList changed = State();

    // A damaged entry: the test of the archive stops the restore before anything changed, and
    // the safety archive made for it goes again.
    const QString damaged = Tmp.File("zalohy/poskozena.zip");
    {
        QFile in(Archive);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        QByteArray bytes = in.readAll();
        // The first occurrence of the name is in the entry's local header, followed by its data.
        // Starting 200 bytes further skips the 24 characters of the name, so the 60 inverted bytes
        // fall into the content while the archive's directory stays readable.
        const qsizetype at = bytes.indexOf("data/ROK.001/Tables.vldb");
        ASSERT_GT(at, 0);
        for (qsizetype i = at + 200; i < at + 260; ++i)
            bytes[i] = char(bytes[i] ^ 0x55);
        QFile out(damaged);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }
    // TRestore is used directly here because the test looks at SafetyFile, which RestoreError()
    // does not show.
    TRestore restore;
    restore.FileName = damaged;
    restore.TempDir = GetWorkstationDir() + "/Temp";
    try {
        restore.Execute();
        ADD_FAILURE() << "restored from a damaged archive";
    } catch (const std::exception& e) {
        EXPECT_TRUE(ErrorText(e).startsWith("Došlo k chybě: ")) << ErrorText(e).toStdString();
        EXPECT_TRUE(ErrorText(e).endsWith("současná data zůstala beze změny.")) << ErrorText(e).toStdString();
    }
    EXPECT_EQ(restore.SafetyFile, "");
    EXPECT_EQ(State(), changed);
    EXPECT_EQ(Leftovers(), QStringList());

    // A failure while the files are replaced: the year already replaced gets its own file back.
    TSurvey inventory;
    // The groups are in the order year, then central directory. With FailOn set to the central
    // one, the failure comes after the year was replaced, which is the situation that needs
    // undoing.
    inventory.AddGroup(YearDir(1), "ROK.001", 0);
    inventory.AddGroup(SupportDir(), "Podpora", 1);
    TFailingArchive archive(Archive, &inventory, restore.TempDir, false, {});
    archive.BaseDir = Data;
    archive.FailOn = SupportDir();
    EXPECT_THROW(archive.Restore(), Exception);
    EXPECT_EQ(State(), changed);
    EXPECT_EQ(Leftovers(), QStringList());
    // Equal rows do not prove a sound file, so the tables of the year put back are verified as
    // well.
    for (const engine::TableCheck& c : Year().Verify())
        EXPECT_EQ(c.Level, 0) << c.Table.toStdString();
}

namespace {

// An archive like the given one with one entry's file changed (or replaced) by edit.
void RewriteEntry(const QString& from, const QString& to, const QString& entry,
                  const std::function<void(const QString& file)>& edit)
{
    // Unpacks the entries one at a time into a temporary folder and packs them again under the
    // same names and in the same order. The edit must be complete when it returns, because
    // ZipCreate reads the files afterwards, while the folder still exists.
    QTemporaryDir x;
    QList<ZipSource> sources;
    for (const ZipEntry& e : ZipList(from)) {
        ZipExtract(from, x.path(), {e.Name});
        sources << ZipSource{x.filePath(e.Name), e.Name};
        if (e.Name == entry)
            edit(x.filePath(e.Name));
    }
    ZipCreate(to, sources);
}

// Sets the declared size of every entry named name (local and central headers) to size.
void DeclareSize(const QString& zip, const QByteArray& name, quint32 size)
{
    QFile f(zip);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray b = f.readAll();
    // Writes the number with its lowest byte first. For 1u << 30 the four bytes are 00 00 00 40.
    const auto put = [&](qsizetype at) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = char((size >> (8 * i)) & 0xFF);
    };
    // In a local header the name starts at offset 30 and the unpacked size is at 22. The search
    // goes on 4 bytes later, past the signature just found.
    for (qsizetype at = b.indexOf("PK\x03\x04"); at >= 0; at = b.indexOf("PK\x03\x04", at + 4))
        if (b.mid(at + 30, name.size()) == name)
            put(at + 22);
    // The central directory repeats the size, at offset 24 with the name at 46. Both copies are
    // changed so that they agree.
    for (qsizetype at = b.indexOf("PK\x01\x02"); at >= 0; at = b.indexOf("PK\x01\x02", at + 4))
        if (b.mid(at + 46, name.size()) == name)
            put(at + 24);
    // Bytes were replaced in place and the length is unchanged, so writing from the start covers
    // the whole file without truncating it.
    f.seek(0);
    f.write(b);
}

} // namespace

TEST_F(Backup, HostileArchivesAreRefusedWithNothingChanged)
{
    MakeBackup();
    const QString good = Archive;
    const QString support = "data/Podpora/Tables.vldb";
    const QString year = "data/ROK.001/Tables.vldb";
    const QString headerOnly = Tmp.File("zalohy/hlavicka.zip");
    RewriteEntry(good, headerOnly, year, [](const QString& file) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The literal's 15 characters and its terminating zero make 16 bytes, and 84 zeros fill
        // them up to 100, the length of an SQLite file header. The signature is right but no page
        // content follows.
        f.write(QByteArray("SQLite format 3", 16) + QByteArray(84, char(0)));
    });
    const QString notDatabase = Tmp.File("zalohy/necentralni.zip");
    RewriteEntry(good, notDatabase, support, [](const QString& file) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray(8192, 'x'));
    });
    const QString bomb = Tmp.File("zalohy/bomba.zip");
    // The content stays as it was; just the declared size grows to 1 GiB, which the expected
    // message gives as 1024 against a limit of 512.
    QFile::copy(good, bomb);
    DeclareSize(bomb, year.toUtf8(), 1u << 30);
    const QString periods = Tmp.File("zalohy/obdobi.zip");
    RewriteEntry(good, periods, support, [](const QString& file) {
        // The unpacked folder is opened as a database of its own under a separate alias, which is
        // removed before the file is packed again.
        engine::Database& db = engine::Engine::Default().OpenDatabase("Cizi", QFileInfo(file).absolutePath());
        db.Exec("INSERT INTO Obdobi.DB (Obdobi, ObdNazev, Otevreno) VALUES (3000000, 'Mnoho', 'T')");
        engine::Engine::Default().RemoveDatabase("Cizi");
    });
    ChangeData();
    const QStringList changed = State();
    // A folder outside the data set with one file in it. The last case links the staging folder's
    // name to it, and the file must still be there at the end.
    const QString victim = Tmp.File("cizi");
    QDir().mkpath(victim);
    {
        QFile f(victim + "/dulezite.txt");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("obsah");
    }

    struct Case {
        const char* Name;
        QString File;
        QString Expected; // a part of the message
        bool AfterSafety; // refused only after the safety archive was written (it goes again)
        // The defaults let the cases that need no preparation be written with four values.
        std::function<void()> Arrange = [] {};
        std::function<void()> Undo = [] {};
    };
    const Case cases[] = {
        {"header-only file", headerOnly, Format(SArchiveFileUnfit, year, QDir::toNativeSeparators(headerOnly), "není to datový soubor"), true},
        {"central file not a database", notDatabase,
         Format(SArchiveFileUnfit, "Podpora/Tables.vldb", QDir::toNativeSeparators(notDatabase), "není to datový soubor"), false},
        {"zero bomb", bomb, Format(SArchiveEntryTooBig, year, QDir::toNativeSeparators(bomb), "1024", "512"), false},
        {"huge period number", periods, Format(SArchiveTooManyPeriods, QDir::toNativeSeparators(periods), 3000000, 1, 999), false},
        {"symlinked staging folder", good, "není pracovní složkou obnovy", true,
         [&] { ASSERT_TRUE(QFile::link(victim, YearDir(1) + "/.vlobnova")); },
         [&] { QFile::remove(YearDir(1) + "/.vlobnova"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        c.Arrange();
        Archive = c.File;
        // A new object for each case, so an empty SafetyFile cannot be left over from the case
        // before.
        TRestore restore;
        restore.FileName = c.File;
        restore.TempDir = GetWorkstationDir() + "/Temp";
        QString error;
        try {
            restore.Execute();
        } catch (const std::exception& e) {
            error = ErrorText(e);
        }
        EXPECT_TRUE(error.contains(c.Expected)) << error.toStdString();
        EXPECT_EQ(State(), changed);
        if (c.AfterSafety) {
            EXPECT_TRUE(error.endsWith("současná data zůstala beze změny.")) << error.toStdString();
        }
        EXPECT_EQ(restore.SafetyFile, "");
        // The link has to go before Leftovers() is asked, since its own name contains .vlobnova
        // and would be listed.
        c.Undo();
        EXPECT_EQ(Leftovers(), QStringList());
    }
    EXPECT_EQ(QDir(victim).entryList(QDir::Files), QStringList{"dulezite.txt"}) << "a link is never followed";
    Archive = good;
}

namespace {

// Marks the entry as a symbolic link in the archive's central directory (Unix attributes).
void MarkAsLink(const QString& zip, const QByteArray& name)
{
    QFile f(zip);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray b = f.readAll();
    // The upper 16 bits hold the Unix mode: 0120777 is a symbolic link with full permissions. The
    // value is 0xA1FF0000, stored as 00 00 FF A1.
    const quint32 attributes = 0120777u << 16;
    for (qsizetype at = b.indexOf("PK\x01\x02"); at >= 0; at = b.indexOf("PK\x01\x02", at + 4))
        if (b.mid(at + 46, name.size()) == name) {
            // The attributes are read as a Unix mode when the entry names Unix as the system it
            // was made on, so both fields have to be set.
            b[at + 5] = char(3); // made on Unix
            for (int i = 0; i < 4; ++i)
                b[at + 38 + i] = char((attributes >> (8 * i)) & 0xFF);
        }
    f.seek(0);
    f.write(b);
}

} // namespace

// An archive holding anything a backup never writes was tampered with: it is refused, naming
// the entry, before the safety copy and before anything is replaced.
TEST_F(Backup, ArchivesWithEntriesABackupNeverWritesAreRefusedFirst)
{
    MakeBackup();
    const QString good = Archive;
    const QString year = "data/ROK.001/Tables.vldb";
    QTemporaryDir x;
    ZipExtract(good, x.path(), {year});
    const QString file = x.filePath(year);
    QList<ZipSource> normal;
    // The same file serves for each entry, because the entries' names and kinds are to be judged
    // before any content is read.
    for (const ZipEntry& e : ZipList(good))
        normal << ZipSource{file, e.Name}; // the content does not matter here
    ChangeData();
    const QStringList changed = State();

    struct Case {
        const char* Name;
        QString Entry;
        const char* Reason;
        bool Link = false;
    };
    const Case cases[] = {
        {"extra file beside a table file", "data/ROK.001/skript.sh", SArchiveEntryOtherFile},
        {"name with ..", "data/ROK.001/../../ROK.002/Tables.vldb", SArchiveEntryBadName},
        {"absolute name", "/tmp/ROK.001/Tables.vldb", SArchiveEntryBadName},
        {"folder that is no year", "data/Cizi/Tables.vldb", SArchiveEntryOtherFolder},
        {"year with a letter", "data/ROK.00a/Tables.vldb", SArchiveEntryOtherFolder},
        {"table file without a folder", "Tables.vldb", SArchiveEntryOtherFolder},
        {"symlink table entry", year, SArchiveEntryLink, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The position in the table numbers the files, so each case gets an archive of its own:
        // cizi-0.zip, cizi-1.zip and so on.
        const QString hostile = Tmp.File(QString("zalohy/cizi-%1.zip").arg(&c - cases));
        QList<ZipSource> sources = normal;
        // The link case adds no entry; it marks the ordinary year entry once the archive has been
        // written.
        if (!c.Link)
            sources << ZipSource{file, c.Entry};
        ZipCreate(hostile, sources);
        if (c.Link)
            MarkAsLink(hostile, c.Entry.toUtf8());
        TRestore restore;
        restore.FileName = hostile;
        restore.TempDir = GetWorkstationDir() + "/Temp";
        QString error;
        try {
            restore.Execute();
        } catch (const std::exception& e) {
            error = ErrorText(e);
        }
        // The whole message is compared, not just a part: it must name the archive, the offending
        // entry and the reason.
        EXPECT_EQ(error, Format(SArchiveEntryForeign, QDir::toNativeSeparators(hostile), c.Entry, QString::fromUtf8(c.Reason)));
        EXPECT_EQ(restore.SafetyFile, "") << "refused before the safety copy";
        EXPECT_EQ(State(), changed);
        EXPECT_EQ(Leftovers(), QStringList());
    }
    // The checked archive itself restores.
    EXPECT_EQ(RestoreError(), "");
    // The archived rows differ from the changed ones, so this shows that the restore really ran
    // and did not just end without a message.
    EXPECT_NE(State(), changed);
}

// A journal of a swap that cannot be read is no reason to stop while no file was moved aside:
// there is nothing to finish or undo.
TEST_F(Backup, AnUnreadableJournalStopsOnlyWhenAFileWasMovedAside)
{
    MakeBackup();
    const QStringList before = State();
    const auto writeJournal = [this] {
        QFile f(TRestoreSwap::JournalOf(Data));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A journal that names no directories, so it does not say what should be finished or
        // undone.
        f.write("{\"dirs\": []}");
    };
    writeJournal();
    ChangeData();
    EXPECT_EQ(RestoreError(), "");
    EXPECT_EQ(State(), before);
    EXPECT_FALSE(QFile::exists(TRestoreSwap::JournalOf(Data)));

    writeJournal();
    const QString old = TRestoreSwap::StageOf(YearDir(1)) + "/old";
    // The "old" folder in the staging area is where a file moved aside would be. Its presence
    // alone is enough to make the restore stop, even though it is empty.
    ASSERT_TRUE(QDir().mkpath(old));
    const QString error = RestoreError();
    EXPECT_TRUE(error.contains(Format(SRestoreJournalDamaged, QDir::toNativeSeparators(TRestoreSwap::JournalOf(Data)))))
        << error.toStdString();
    // The refused restore leaves the staging folder and the journal as they were, so the test
    // clears both before the data are opened again.
    QDir(TRestoreSwap::StageOf(YearDir(1))).removeRecursively();
    QFile::remove(TRestoreSwap::JournalOf(Data));
    engine::Engine::Default().SetDatabasePath("data", YearDir(1)); // the year could not open meanwhile
    // The first restore had already brought the archived rows back and the second was refused, so
    // they are still the ones from the backup.
    EXPECT_EQ(State(), before);
    EXPECT_EQ(Leftovers(), QStringList());
}

TEST_F(Backup, AKillAtAnyRenameOfARestoreLeavesOldOrNewDataAtTheNextStart)
{
    const QStringList archived = State();
    MakeBackup();
    ChangeData();
    const QStringList current = State();
    const QStringList dirs = {YearDir(1), SupportDir()};
    const QStringList entries = {"data/ROK.001/Tables.vldb", "data/Podpora/Tables.vldb"};
    // Starts the program again the way a user would, opening the data directory last. Any recovery
    // still to be done must have happened by the time State() reads the data.
    const auto start = [this] {
        Main = std::make_unique<TMain>();
        Main->SetProgramDir(Tmp.File("program"));
        Main->Init(QStringList{});
        Main->Startup();
        Main->OpenDataDir(Data);
    };
    int completed = 0;
    // Each round stops the swap one rename later than the last. The loop ends with the first round
    // whose child gets through all its renames; 20 is just a bound against running on.
    for (int kill = 1; kill < 20 && !completed; ++kill) {
        SCOPED_TRACE(kill);
        Main.reset(); // every file closed
        // The previous round used up or removed the staged files, so both are unpacked again each
        // time.
        for (int i = 0; i < dirs.size(); ++i)
            ASSERT_EQ(ZipExtract(Archive, TRestoreSwap::PrepareStage(dirs[i]), {entries[i]}, false), 1);
        // The swap runs in a child process so that it can be cut off for real. Main is already
        // gone, so the child inherits no open data files from it.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            int renames = 0;
            TRestoreSwap swap(Data, [&](const QString& from, const QString& to) {
                // _exit ends the child without destructors or exit handlers, much as a kill would,
                // so nothing is tidied up on the way out. Code 3 stands for the planned stop, 4
                // for a failed rename and 5 for an exception; the parent accepts 0 and 3.
                if (++renames == kill)
                    _exit(3); // killed before this rename
                if (!QFile::rename(from, to))
                    _exit(4);
            });
            for (const QString& d : dirs)
                swap.Add(d, false);
            try {
                swap.Run();
            } catch (...) {
                _exit(5);
            }
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        const int code = WEXITSTATUS(status);
        ASSERT_TRUE(code == 0 || code == 3) << code;
        completed = code == 0;
        // A stopped run must leave the journal, even with kill = 1, when not one file was renamed
        // yet; a completed run must have removed it.
        EXPECT_EQ(QFile::exists(TRestoreSwap::JournalOf(Data)), code == 3) << "the journal is there before the first rename";

        {
            // The first to open is a bare engine on one year, as the data-set tool and the
            // purge utilities are: the swap is finished or undone there.
            engine::Engine bare;
            bare.GetSession().SetNetDir(Data + "/Net");
            engine::Database& year = bare.OpenDatabase("rok", YearDir(1));
            EXPECT_TRUE(year.TableExists("KontaOzn"));
            EXPECT_FALSE(QFile::exists(TRestoreSwap::JournalOf(Data)));
        }
        start();
        // Old or new data would both be consistent. As all files were staged before the swap
        // began, the stricter check below expects the new data each time.
        const QStringList now = State();
        EXPECT_TRUE(now == archived || now == current) << now.join('\n').toStdString();
        EXPECT_EQ(now, archived) << "every staged file was there: the swap is finished";
        EXPECT_EQ(Leftovers(), QStringList());
        for (const engine::TableCheck& c : Year().Verify())
            EXPECT_EQ(c.Level, 0) << c.Table.toStdString();
        // Puts the data back into the altered state, so that the next round again starts with old
        // and new data that differ.
        if (now == archived)
            ChangeData();
    }
    EXPECT_TRUE(completed) << "a run without a kill swaps every file";
}

TEST_F(Backup, KilledBackupsLeaveNothingAndTheArchiveIsNeverMissing)
{
    MakeBackup();
    // The bytes of the first archive, to be compared later with the copy that the second backup
    // sets aside.
    const QByteArray first = [&] { QFile f(Archive); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    const QString temp = GetWorkstationDir() + "/Temp";
    // What killed runs leave: their folders beside the archive and a scratch copy in Temp,
    // each with the run's marker and its lock free.
    const QStringList killed = {Archive + ".part-Ab12Cd/klub.zip", Archive + ".part-Ab12Cd/klub.zip.Xy12Zq",
                                Archive + ".part.old/klub.zip", temp + "/vlzaloha-Xy12Zq/1.vldb"};
    // The user's files and folders of every name alike stay as they are: files are never a
    // run's, a folder without the marker is not, nor is one whose run still holds its lock.
    const QStringList user = {Archive + ".part",          Archive + ".part1",         Archive + ".party.txt",
                              Archive + ".part.Ab12Cd",   Archive + ".part-",         Archive + ".Ab12Cd",
                              Archive + ".bak",           Archive + ".1",             Archive + ".part-moje/foto.jpg",
                              Archive + ".part-bezi/klub.zip", temp + "/vlzaloha-moje/foto.jpg"};
    for (const QString& f : killed + user) {
        QDir().mkpath(QFileInfo(f).absolutePath());
        QFile part(f);
        ASSERT_TRUE(part.open(QIODevice::WriteOnly));
        // Each file holds its own path, so the final check can tell an untouched file from one
        // that was replaced.
        part.write(f.toUtf8());
    }
    // All four folders get the marker, but the lock of .part-bezi is taken next. It differs from
    // the others in that alone and must therefore stay.
    for (const QString& d : {Archive + ".part-Ab12Cd", Archive + ".part.old", temp + "/vlzaloha-Xy12Zq", Archive + ".part-bezi"})
        ASSERT_TRUE(TArchive::MarkRunFolder(d));
    engine::LockFile running(Archive + ".part-bezi/" + TArchive::RunLockName);
    ASSERT_TRUE(running.Lock(true));
    // Without a recycle bin the old archive is kept as "name.bak", or the first free
    // "name.n.bak" when the user has a file of that name.
    class TNoTrashArchive : public TArchive {
    public:
        using TArchive::TArchive;
    protected:
        // Stands for a system without a recycle bin, which makes the backup choose a name for the
        // old archive itself.
        bool MoveToTrash(const QString&) override { return false; }
    };
    ChangeData();
    TSurvey inventory;
    inventory.AddGroup(YearDir(1), "ROK.001", 0);
    inventory.AddGroup(SupportDir(), "Podpora", 1);
    TNoTrashArchive archive(Archive, &inventory, temp, false, {});
    archive.BaseDir = Data;
    archive.Backup();
    QStringList listed = QDir(Tmp.File("zalohy")).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    // The user already has klub.zip.bak, so the old archive becomes klub.zip.1.bak. The user's
    // klub.zip.1 is a different name and does not stand in the way.
    QStringList expected = {"klub.zip", "klub.zip.1", "klub.zip.1.bak", "klub.zip.Ab12Cd", "klub.zip.bak", "klub.zip.part",
                            "klub.zip.part-", "klub.zip.part-bezi", "klub.zip.part-moje", "klub.zip.part.Ab12Cd",
                            "klub.zip.part1", "klub.zip.party.txt"};
    listed.sort();
    expected.sort();
    EXPECT_EQ(listed, expected);
    QFile bak(Archive + ".1.bak");
    ASSERT_TRUE(bak.open(QIODevice::ReadOnly));
    EXPECT_EQ(bak.readAll(), first);
    for (const QString& f : killed)
        EXPECT_FALSE(QFileInfo::exists(f)) << f.toStdString();
    for (const QString& f : user) {
        QFile kept(f);
        EXPECT_TRUE(kept.open(QIODevice::ReadOnly) && kept.readAll() == f.toUtf8()) << f.toStdString();
    }
    QStringList left;
    // The user's vlzaloha-moje matches the patterns of Leftovers() but is meant to stay, so it is
    // taken out before the comparison.
    for (const QString& f : Leftovers())
        if (!f.contains("-moje"))
            left << f;
    EXPECT_EQ(left, QStringList());
}

// A table the program makes when it first needs it (a mistyped password makes the failure
// counter) does not make the backups taken before it unrestorable: it is made empty.
TEST_F(Backup, ABackupWithoutATableTheProgramMakesOnDemandIsRestored)
{
    EXPECT_TRUE(Support().TableExists("PrihlChyby")) << "a new data set has it from its creation";
    Support().DeleteTable("PrihlChyby"); // a data set of an older program
    const QStringList before = State();
    MakeBackup();

    TDM_DBUser users;
    users.DatabaseName = "Support";
    // Counting one failure makes the table again, so the current data now have a table that the
    // archive lacks.
    users.CountFailedAttempt(); // a mistyped password, as the login counts it
    ASSERT_TRUE(Support().TableExists("PrihlChyby"));
    ChangeData();

    EXPECT_EQ(RestoreError(), "");
    EXPECT_EQ(State(), before);
    EXPECT_TRUE(Support().TableExists("PrihlChyby"));
    EXPECT_EQ(Count(Support(), "PrihlChyby"), 0) << "the failures counted after the backup are gone with it";
    EXPECT_EQ(Leftovers(), QStringList());

    // Any other table missing in the archive still refuses it.
    engine::TableDef own;
    // A table made after the backup, under a name the program does not make on demand. Restoring
    // would lose it, so the restore has to name it and refuse.
    own.Name = "Vlastni";
    own.Fields = {{"Text", engine::FieldType::String, 20}};
    Support().CreateTable(own);
    const QString refused = RestoreError();
    EXPECT_TRUE(refused.contains("chybí tabulka Vlastni")) << refused.toStdString();
}

// The inventory reads a directory's table names from its file, without the engine's
// connection: the same names as the engine lists, a table just made by the open data too.
TEST_F(Backup, TheInventoryListsTheTablesTheEngineLists)
{
    Year().Exec("CREATE TABLE ZcelaNova (Indx INTEGER)");
    TSurvey inventory;
    for (const QString& dir : {YearDir(1), SupportDir()}) {
        TSurveyedGroup* g = inventory.AddGroup(dir, "Skupina", 0);
        QStringList listed;
        for (const TSurveyedTable* t : g->Tables()) listed << t->FileName();
        engine::Database& db = dir == SupportDir() ? Support() : Year();
        // Comparing the lists demands the same order as well as the same names.
        EXPECT_EQ(listed, db.TableNames()) << dir.toStdString();
    }
    // Looking up a table ignores case: ZcelaNova is found as zcelanova.
    EXPECT_NE(inventory.Groups()[0]->FindTable("zcelanova"), nullptr);
}

// What killed restores and backups left in the temporary folders goes at the next start, once
// the data directory's recovery has run; a safety archive kept for the user (named in the
// message of a failed restore) and the files of a restore still running stay.
TEST_F(Backup, TheNextStartRemovesWhatKilledRestoresAndBackupsLeft)
{
    const QString temp = GetWorkstationDir() + "/Temp";
    const QString own = GetTempDir();
    // Two kinds of remains: archives with a .lck record beside them, and folders that get the
    // marker further down. No lock is held on any of them.
    const QStringList killed = {temp + "/tmpAb12Cd.zip",           temp + "/tmpAb12Cd.zip.lck",
                                temp + "/tmpEf34Gh.zip.part-Gh56Ij/tmpEf34Gh.zip", temp + "/tmpEf34Gh.zip.lck",
                                own + "/obnova-Ij56Kl/Tables.vldb", temp + "/vlzaloha-Mn78Op/1.vldb",
                                temp + "/vlobnova-Qr90St/1/Tables.vldb"};
    // The first archive has no .lck beside it, which is how a safety copy kept for the user looks.
    // The second has a record whose lock is held below, as if its restore were still running.
    const QStringList kept = {temp + "/tmpUv12Wx.zip", temp + "/tmpYz34Ab.zip", temp + "/tmpYz34Ab.zip.lck"};
    // A user's files and folders of names alike, without the program's marker or record, stay
    // whatever they hold.
    const QStringList user = {temp + "/vlzaloha-moje/foto.jpg", temp + "/vlobnova-moje/1/Tables.vldb",
                              own + "/obnova-moje-fotky/foto.jpg", temp + "/tmpMoje.zip", temp + "/tmpMoje.zip.lck",
                              temp + "/tmpEf34Gh.zip.part", temp + "/tmpEf34Gh.zip.party.txt"};
    // The .lck files that get a real run record. tmpMoje.zip.lck is not among them and holds plain
    // text, so it must count as the user's file.
    const QStringList records = {temp + "/tmpAb12Cd.zip.lck", temp + "/tmpEf34Gh.zip.lck", temp + "/tmpYz34Ab.zip.lck"};
    for (const QString& f : killed + kept + user) {
        QDir().mkpath(QFileInfo(f).absolutePath());
        QFile w(f);
        ASSERT_TRUE(w.open(QIODevice::WriteOnly)) << f.toStdString();
        if (records.contains(f))
            ASSERT_TRUE(TArchive::WriteRunRecord(w));
        else
            w.write("zbytek");
    }
    for (const QString& d : {own + "/obnova-Ij56Kl", temp + "/vlzaloha-Mn78Op", temp + "/vlobnova-Qr90St",
                             temp + "/tmpEf34Gh.zip.part-Gh56Ij"})
        ASSERT_TRUE(TArchive::MarkRunFolder(d));
    // Held until the test ends, so the start below finds this restore still running.
    engine::LockFile running(temp + "/tmpYz34Ab.zip.lck");
    ASSERT_TRUE(running.Lock(true));
    Main.reset();
    Start();
    QStringList left;
    // The user's files are checked one by one further down, so here they are left out by their
    // names.
    for (const QString& f : Leftovers())
        if (!f.contains("-moje") && !f.contains("Moje"))
            left << f;
    left.sort();
    EXPECT_EQ(left, QStringList({temp + "/tmpUv12Wx.zip", temp + "/tmpYz34Ab.zip"}));
    for (const QString& f : killed)
        EXPECT_FALSE(QFileInfo::exists(f)) << f.toStdString();
    for (const QString& f : user)
        EXPECT_TRUE(QFileInfo::exists(f)) << f.toStdString();
    EXPECT_TRUE(QFileInfo::exists(temp + "/tmpYz34Ab.zip.lck"));
    // The clean-up removes folders inside the program's temporary directory but must leave the
    // directory itself.
    EXPECT_TRUE(QFileInfo::exists(own));
}
