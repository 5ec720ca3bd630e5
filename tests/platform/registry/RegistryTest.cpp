/*
 * Exercises the file-backed registry through its public calls and checks the results both by
 * reading back and by looking at the hive files on disk. The fixture points the store at a
 * temporary folder before a test and clears that setting afterwards, so the tests share
 * process-wide state in the location and in the list of damage reports. Several cases change the
 * hive behind the store's back, by rename, by an edit in place or through a second TRegistry, and
 * expect the next access to notice. The date cases at the end need no files and run without the
 * fixture.
 */
#include "platform/registry/Registry.h"
#include "tests/support/TestSupport.h"
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <cstdio>
#include <tuple>
#include <gtest/gtest.h>

namespace {

// Gives a test its own hive folder. Dir is a member, so it outlives TearDown and the location is
// cleared before the folder object is destroyed.
class Registry : public ::testing::Test {
protected:
    void SetUp() override { registry::SetLocation(Dir.Path()); }
    void TearDown() override { registry::SetLocation(QString()); }
    // Returns an empty array when the hive cannot be opened, so a check that some text is absent
    // also passes on a missing file.
    QByteArray HiveText(RegRootKey root)
    {
        QFile f(registry::HiveFile(root));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    vltest::TempDir Dir;
};

TEST_F(Registry, TypedValuesRoundTripThroughTheFile)
{
    // The explicit length of 5 is needed because the first byte is zero; without it the array
    // would end before its first character.
    const QByteArray bin("\x00\x01\xff\"\n", 5);
    const QDateTime when(QDate(2026, 1, 1), QTime(6, 0));
    {
        // The writer lives in its own block, so the reads below come from a second object and not
        // from the one that wrote.
        TRegistry reg(RegRootKey::LocalMachine);
        ASSERT_TRUE(reg.OpenKey("Software\\Velmora\\Volarion\\Options", true));
        reg.WriteString("RootDataDir", "D:\\Data \"klub\"\nřádek 2");
        reg.WriteInteger("VATRateBasic", 21);
        reg.WriteInteger("Negative", -5);
        reg.WriteBool("Flag", true);
        reg.WriteBinary("Blob", bin);
        reg.WriteFloat("Rate", 0.1);
        reg.WriteDateTime("FirstOpenDate", when);
    }
    TRegistry reg(RegRootKey::LocalMachine);
    // The leading backslash starts at the root of the hive; the write above used the same path
    // without it, which is equivalent while no key is open.
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\Software\\Velmora\\Volarion\\Options"));
    EXPECT_EQ(reg.ReadString("RootDataDir"), "D:\\Data \"klub\"\nřádek 2");
    EXPECT_EQ(reg.ReadInteger("VATRateBasic"), 21);
    EXPECT_EQ(reg.ReadInteger("Negative"), -5);
    EXPECT_TRUE(reg.ReadBool("Flag"));
    EXPECT_EQ(reg.ReadBinary("Blob"), bin);
    // Compared for exact equality, so the stored form must keep enough of 0.1 to give back the
    // same double.
    EXPECT_EQ(reg.ReadFloat("Rate"), 0.1);
    EXPECT_EQ(reg.ReadDateTime("FirstOpenDate"), when);
    EXPECT_EQ(reg.GetDataType("VATRateBasic"), RegDataType::DWord);
    EXPECT_EQ(reg.GetDataType("FirstOpenDate"), RegDataType::Binary);
    // The file is text a person can read.
    EXPECT_TRUE(HiveText(RegRootKey::LocalMachine).contains("[Software\\Velmora\\Volarion\\Options]"));
    // The number after dword: is decimal: 21 is stored as 21 and not as hexadecimal 15. Files
    // written by hand in the tests below depend on this.
    EXPECT_TRUE(HiveText(RegRootKey::LocalMachine).contains("\"VATRateBasic\"=dword:21"));
    // The user hive is another file.
    EXPECT_FALSE(TRegistry(RegRootKey::CurrentUser).KeyExists("Software"));
}

TEST_F(Registry, KeysAndValueNamesIgnoreLetterCase)
{
    TRegistry reg(RegRootKey::LocalMachine);
    ASSERT_TRUE(reg.OpenKey("Software\\Velmora\\Volarion\\Components data\\BackUp", true));
    reg.WriteString("TempDir", "C:\\Tmp");
    // Opens with create set to false, so success proves that the differently spelled path found
    // the existing key.
    ASSERT_TRUE(reg.OpenKey("\\software\\VELMORA\\Volarion\\Components Data\\backup", false));
    EXPECT_EQ(reg.ReadString("tempdir"), "C:\\Tmp");
    reg.WriteString("TEMPDIR", "E:\\Tmp");
    EXPECT_EQ(reg.GetValueNames(), QStringList{"TempDir"}); // one value, first spelling kept
    EXPECT_EQ(reg.ReadString("TempDir"), "E:\\Tmp");
    // Relative paths start at the open key; parents exist.
    ASSERT_TRUE(reg.OpenKey("\\Software\\Velmora\\Volarion", false));
    EXPECT_TRUE(reg.KeyExists("components DATA"));
    ASSERT_TRUE(reg.OpenKey("Components data", false));
    // Key names keep their first spelling as value names do: the later open as "backup" did not
    // rename the child.
    EXPECT_EQ(reg.GetKeyNames(), QStringList{"BackUp"});
}

TEST_F(Registry, MissingValuesWrongTypesAndRefusedWrites)
{
    TRegistry reg(RegRootKey::CurrentUser);
    // Both failed opens leave the object without a current key, which is why the write after them
    // throws.
    EXPECT_FALSE(reg.OpenKey("Software\\Velmora", false));
    EXPECT_FALSE(reg.OpenKeyReadOnly("Software\\Velmora"));
    EXPECT_THROW(reg.WriteString("X", "1"), ERegistryException); // no key open
    ASSERT_TRUE(reg.OpenKey("Software\\Velmora", true));
    reg.WriteString("Text", "12");
    // A missing string reads as an empty one, while the integer, binary and date reads below
    // throw. Callers can tell a missing string from an empty one through ValueExists.
    EXPECT_EQ(reg.ReadString("Missing"), QString());
    EXPECT_THROW(reg.ReadInteger("Missing"), ERegistryException);
    EXPECT_THROW(reg.ReadBinary("Missing"), ERegistryException);
    EXPECT_THROW(reg.ReadDateTime("Missing"), ERegistryException);
    // The stored text "12" is not converted to a number; the value's type has to match the read.
    EXPECT_THROW(reg.ReadInteger("Text"), ERegistryException);
    // Without a leading "\" the path is below the open key.
    EXPECT_FALSE(reg.OpenKeyReadOnly("Software\\Velmora"));
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\Software\\Velmora"));
    EXPECT_THROW(reg.WriteString("Text", "13"), ERegistryException);
    EXPECT_EQ(reg.ReadString("Text"), "12");
    // A key removed meanwhile is not silently brought back by a write.
    ASSERT_TRUE(reg.OpenKey("\\Software\\Velmora", false));
    // Deletes the parent through another object while reg still has the child open, so reg is left
    // holding a key that no longer exists.
    ASSERT_TRUE(TRegistry(RegRootKey::CurrentUser).DeleteKey("Software"));
    EXPECT_THROW(reg.WriteString("Text", "14"), ERegistryException);
    EXPECT_FALSE(reg.KeyExists("\\Software\\Velmora"));
}

TEST_F(Registry, WritersKeepEachOthersChanges)
{
    TRegistry a(RegRootKey::LocalMachine), b(RegRootKey::LocalMachine);
    ASSERT_TRUE(a.OpenKey("K", true));
    ASSERT_TRUE(b.OpenKey("K", false));
    // The writes alternate on purpose. If an object saved its own earlier picture of the hive, b
    // would drop "A" or a would drop "B".
    a.WriteString("A", "1");
    b.WriteString("B", "2");
    a.WriteString("C", "3");
    EXPECT_EQ(b.ReadString("A") + b.ReadString("B") + b.ReadString("C"), "123");

    // Several writers at once: every value arrives.
    const int writers = 4, each = 15;
    // Every thread opens its own TRegistry and writes its own names, w0_0 to w3_14, so a lost
    // value can only come from one save overwriting another.
    QList<QThread*> threads;
    for (int w = 0; w < writers; ++w)
        threads << QThread::create([w] {
            TRegistry reg(RegRootKey::LocalMachine);
            reg.OpenKey("K", false);
            for (int i = 0; i < each; ++i)
                reg.WriteInteger(QString("w%1_%2").arg(w).arg(i), i);
        });
    for (QThread* t : threads)
        t->start();
    // A QThread must have finished before it is deleted, hence the wait first.
    for (QThread* t : threads) {
        t->wait();
        delete t;
    }
    // The 3 values A, B and C plus 4 * 15 from the threads make 63.
    EXPECT_EQ(a.GetValueNames().size(), 3 + writers * each);
}

// A hive is read once and kept while its file stays the same; what another process writes
// (a new file renamed over it, or an edit in place) is read at the next access, and a write
// of what the file holds already leaves the file as it is.
TEST_F(Registry, ChangesByOthersAreSeenAndUnchangedWritesLeaveTheFile)
{
    const QString file = registry::HiveFile(RegRootKey::LocalMachine);
    // A file renamed over the old one shows in the inode, an edit in place in the size or the
    // modification time, so together they reveal either kind of write.
    const auto fileState = [&] {
        struct stat st {};
        ::stat(QFile::encodeName(file).constData(), &st);
        return std::make_tuple(st.st_ino, st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    };
    TRegistry reg(RegRootKey::LocalMachine);
    ASSERT_TRUE(reg.OpenKey("Software\\Velmora", true));
    reg.WriteString("Dir", "/data/klub");
    reg.WriteInteger("Number", 1);
    EXPECT_EQ(reg.ReadString("Dir"), "/data/klub");

    // Taken after the first writes; the same two values and an open with create on an existing key
    // must then leave inode, size and time alone.
    const auto before = fileState();
    reg.WriteString("Dir", "/data/klub");
    reg.WriteInteger("Number", 1);
    EXPECT_TRUE(reg.OpenKey("\\Software\\Velmora", true));
    EXPECT_EQ(fileState(), before);
    reg.WriteInteger("Number", 2); // a new value is written
    EXPECT_NE(fileState(), before);
    EXPECT_EQ(reg.ReadInteger("Number"), 2);

    // another process replaces the file as this one does
    {
        // The block closes the file before the rename, so the complete contents are on disk when
        // it takes the hive's place.
        QFile f(file + ".other");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Software\\Velmora]\n\"Dir\"=string:\"/jinam\"\n\"Number\"=dword:3\n");
    }
    ASSERT_EQ(::rename(QFile::encodeName(file + ".other").constData(), QFile::encodeName(file).constData()), 0);
    EXPECT_EQ(reg.ReadString("Dir"), "/jinam");
    EXPECT_EQ(reg.ReadInteger("Number"), 3);
    // a person edits it in place
    {
        QFile f(file);
        // Truncating keeps the inode, so this change can be noticed only by size or time. The new
        // text also drops "Number", which must vanish from later reads.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("[Software\\Velmora]\n\"Dir\"=string:\"/ruka\"\n");
    }
    EXPECT_EQ(reg.ReadString("Dir"), "/ruka");
    EXPECT_FALSE(reg.ValueExists("Number"));
    // and a write keeps that edit
    reg.WriteInteger("Number", 4);
    EXPECT_EQ(reg.ReadString("Dir") + QString::number(reg.ReadInteger("Number")), "/ruka4");
}

TEST_F(Registry, DamagedHiveIsKeptAsideReportedOnceAndNeverLosesReadableLines)
{
    const QString file = registry::HiveFile(RegRootKey::CurrentUser);
    // An ASSERT inside a lambda leaves the lambda only, not the test that called it.
    const auto put = [&](const QByteArray& bytes) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    };
    const auto copyOf = [&](const QString& name) {
        QFile f(name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    // Empties the process-wide list first, so reports left by earlier activity do not spoil the
    // counts below.
    registry::TakeDamagedHives();

    // Two of these lines are unreadable, the dword with "x1" and "garbage"; the valid line after
    // them must still be read, so parsing has to go on past an error.
    const QByteArray damaged("[Software]\n\"Good\"=string:\"ok\"\n\"Bad\"=dword:x1\ngarbage\n\"Num\"=dword:7\n");
    put(damaged);
    TRegistry reg(RegRootKey::CurrentUser);
    ASSERT_TRUE(reg.OpenKey("Software", false));
    EXPECT_EQ(reg.ReadString("Good"), "ok");
    EXPECT_EQ(reg.ReadInteger("Num"), 7);
    EXPECT_FALSE(reg.ValueExists("Bad"));
    // The copy must match byte for byte, including the lines the parser gave up on.
    EXPECT_EQ(copyOf(file + ".damaged"), damaged);
    const QList<registry::DamagedHive> reports = registry::TakeDamagedHives();
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports[0].File, file);
    EXPECT_EQ(reports[0].KeptAs, file + ".damaged");
    EXPECT_EQ(reports[0].BadLines, 2);
    const QString message = registry::DamagedHiveMessage(reports[0]);
    EXPECT_TRUE(message.contains(QDir::toNativeSeparators(file))) << message.toStdString();
    EXPECT_TRUE(message.contains(QDir::toNativeSeparators(file + ".damaged"))) << message.toStdString();

    // The hive now holds what could be read; further reads and writes report nothing more.
    reg.WriteString("Added", "1");
    EXPECT_EQ(reg.ReadString("Good") + reg.ReadString("Added"), "ok1");
    EXPECT_TRUE(registry::TakeDamagedHives().isEmpty());
    EXPECT_FALSE(HiveText(RegRootKey::CurrentUser).contains("garbage"));

    // Random bytes and text that is no UTF-8 are damage too (not a first start); an earlier
    // copy with other bytes is kept beside the new one.
    QByteArray noise(512, Qt::Uninitialized);
    // A fixed formula instead of real randomness makes a failure repeatable. As 131 is odd, the
    // 512 bytes run through all 256 values twice, zero and line breaks included.
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 131 + 7) % 256);
    // In UTF-8 the byte e8 starts a three-byte sequence, and the "e" after it cannot continue one.
    // The literal is split there because the compiler would otherwise read that "e" as another hex
    // digit.
    const QByteArray latin = QByteArray("[Software]\n\"Name\"=string:\"") + "\xe8" + "e\"\n";
    int copies = 1;
    for (const QByteArray& bytes : {noise, latin}) {
        put(bytes);
        // A plain read is enough to have the damaged file copied aside and reported.
        EXPECT_EQ(TRegistry(RegRootKey::CurrentUser).KeyExists("Software\\Nothing"), false);
        // Counting starts from the copy named ".damaged", so the noise goes to ".damaged.2" and
        // the Latin text to ".damaged.3".
        ++copies;
        EXPECT_EQ(copyOf(file + QString(".damaged.%1").arg(copies)), bytes) << copies;
        EXPECT_EQ(registry::TakeDamagedHives().size(), 1) << copies;
    }
    EXPECT_EQ(copyOf(file + ".damaged"), damaged);
}

TEST_F(Registry, FailedWriteSaysWhyAtOnceAndKeepsTheOldHive)
{
    TRegistry reg(RegRootKey::LocalMachine);
    ASSERT_TRUE(reg.OpenKey("Software\\Velmora", true));
    reg.WriteString("Kept", "old");
    const QByteArray before = HiveText(RegRootKey::LocalMachine);

    // A file size limit makes the write fail as a full disk does.
    struct rlimit old {};
    getrlimit(RLIMIT_FSIZE, &old);
    // The default action of SIGXFSZ ends the process. When it is ignored, the oversized write
    // returns an error that the store can report.
    const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Leaves room for the old hive and 16 bytes more, so adding a value of 400 characters must
    // fail. Only the soft limit is lowered, so it can be raised again without privileges.
    small.rlim_cur = rlim_t(before.size() + 16);
    setrlimit(RLIMIT_FSIZE, &small);
    QString error;
    try {
        reg.WriteString("Long", QString(400, 'x'));
    } catch (const ERegistryException& e) {
        error = e.Message();
    }
    // Limit and signal are restored before the checks, since they apply to the whole process, test
    // output included.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldSignal);

    EXPECT_TRUE(error.contains("se nepodařilo uložit: soubor by překročil povolenou velikost")) << error.toStdString();
    // The message must name the real cause and not blame a lock.
    EXPECT_FALSE(error.contains("zamčen")) << error.toStdString();
    EXPECT_EQ(HiveText(RegRootKey::LocalMachine), before);
    // No half-written ".new" file may stay beside the hive after the failure.
    EXPECT_FALSE(QFile::exists(registry::HiveFile(RegRootKey::LocalMachine) + ".new"));
    EXPECT_EQ(reg.ReadString("Kept"), "old");
}

// Reads make nothing: no folder, lock file or hive, whether the hive is missing or only
// written by another process.
TEST_F(Registry, ReadsWriteNothing)
{
    // A folder that does not exist yet, so any file or directory made by a read would show.
    const QString dir = Dir.File("settings");
    registry::SetLocation(dir);
    // Turns the four answers into "0" or "1" strings, so one comparison covers them and a failure
    // prints them side by side.
    const auto read = [](RegRootKey root) {
        TRegistry reg(root);
        const bool opened = reg.OpenKey("Software\\Velmora", false);
        return QStringList{QString::number(opened), QString::number(reg.OpenKeyReadOnly("Software\\Velmora")),
                           QString::number(reg.KeyExists("Software")), QString::number(reg.ValueExists("Dir"))};
    };
    for (RegRootKey root : {RegRootKey::LocalMachine, RegRootKey::CurrentUser})
        EXPECT_EQ(read(root), QStringList({"0", "0", "0", "0"}));
    EXPECT_FALSE(QFileInfo::exists(dir));

    QDir().mkpath(dir);
    const QString file = registry::HiveFile(RegRootKey::LocalMachine);
    {
        QFile f(file + ".other");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Software\\Velmora]\n\"Dir\"=string:\"/klub\"\n");
    }
    ASSERT_EQ(::rename(QFile::encodeName(file + ".other").constData(), QFile::encodeName(file).constData()), 0);
    TRegistry reg(RegRootKey::LocalMachine);
    ASSERT_TRUE(reg.OpenKeyReadOnly("Software\\Velmora"));
    EXPECT_EQ(reg.ReadString("Dir"), "/klub");
    EXPECT_TRUE(reg.OpenKey("\\Software\\Velmora", true)); // there already: nothing to write
    // Hidden files are listed too, so a leftover lock file with a leading dot would also fail this
    // check.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList{"machine.reg"});
}

TEST_F(Registry, LocationFromSettingOrEnvironment)
{
    EXPECT_TRUE(registry::HiveFile(RegRootKey::LocalMachine).startsWith(Dir.Path()));
    vltest::TempDir other;
    // The setting wins over the environment, so it has to be cleared before the variable can take
    // effect.
    registry::SetLocation(QString());
    const vltest::ScopedEnv setting("VOLARION_REGISTRY_DIR", other.Path());
    EXPECT_TRUE(registry::HiveFile(RegRootKey::CurrentUser).startsWith(other.Path()));
}

TEST(RegistryDates, DaysSince1899)
{
    // Day 0 is 30 December 1899 and the fraction is the time of day: 0.75 is 18:00. Before day 0
    // the fraction still counts forward, so -1.25 is day -1, the 29th, plus 0.25, at 06:00, and
    // not 18:00 on the 28th.
    struct Case { double days; QDateTime when; } cases[] = {
        {0.0, QDateTime(QDate(1899, 12, 30), QTime(0, 0))},
        {46023.0, QDateTime(QDate(2026, 1, 1), QTime(0, 0))},
        {46023.75, QDateTime(QDate(2026, 1, 1), QTime(18, 0))},
        {-1.25, QDateTime(QDate(1899, 12, 29), QTime(6, 0))},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(registry::DaysToDateTime(c.days), c.when) << c.days;
        EXPECT_DOUBLE_EQ(registry::DateTimeToDays(c.when), c.days) << c.days;
    }
}

} // namespace
