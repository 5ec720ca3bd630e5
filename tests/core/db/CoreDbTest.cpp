/*
 * Tests how a data directory is opened, how its periods are switched and how a failure in either
 * is undone. MakeDataSet writes the support tables and a ROK folder for each period, the CoreDb
 * fixture points the registry and the workstation folder into the same temporary tree, and Start
 * builds the TMain under test. The tests then act through Main, DM_Term and DM_Data and read the
 * result back from engine aliases, recorded prompts and the Log of directory callbacks. Data sets
 * and registry values have to be in place before the directory is opened, because opening picks
 * the period, the version check and the currency from them.
 */
#include "core/Databases.h"
#include "core/Konstanty.h"
#include "core/Settings.h"
#include "core/Term_DM.h"
#include "core/WorkingDate.h"
#include "core/u_FileUtils.h"
#include "core/u_Main.h"
#include "core/Exceptions.h"
#include "core/PomProc.h"
#include "platform/engine/BDERun.h"
#include "platform/data/DbExceptions.h"
#include "platform/engine/Engine.h"
#include "platform/engine/LockFile.h"
#include "platform/engine/PgStore.h"
#include "platform/registry/Registry.h"
#include "tests/core/shell/ShellTestSupport.h"
#include "tests/support/TestSupport.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <stdexcept>
#include <memory>

using engine::Engine;

namespace {

// One row of Obdobi.DB together with the currency of its year folder. Currency has three cases:
// nullptr writes no table, "" writes a row with an empty code, and other text is the code itself.
// The brace lists below depend on the field order.
struct TPeriod {
    int Number;
    const char* Name;
    bool Open;
    const char* Currency; // nullptr: the year has no DMParametry.DB
};

// canonicalFilePath resolves links and gives an empty string for a path that does not exist, so a
// missing expected folder shows up as a mismatch against the engine's path.
QString Canon(const QString& dir) { return QFileInfo(dir).canonicalFilePath(); }

// ASSERT_TRUE needs a function returning void, and it leaves just this helper: the calling test
// runs on after a failure.
void SetMachineValue(const QString& name, const QString& value)
{
    TRegistry reg(RegRootKey::LocalMachine);
    ASSERT_TRUE(reg.OpenKey(ProductKey, true));
    reg.WriteString(name, value);
}

// The stored number picks the period a directory opens in, so call this before OpenDataDir. The
// text has three digits with leading zeros, as in "002".
void SetWorkingNumber(const QString& text)
{
    TRegistry reg(RegRootKey::CurrentUser);
    ASSERT_TRUE(reg.OpenKey(UserProductKey, true));
    reg.WriteString("Workingnumb", text);
}

// Returns a value, so it cannot use ASSERT_TRUE; a key that does not open gives an empty string,
// which then fails the caller's comparison.
QString WorkingNumber()
{
    TRegistry reg(RegRootKey::CurrentUser);
    return reg.OpenKey(UserProductKey, true) ? reg.ReadString("Workingnumb") : QString();
}

// A data directory with its central tables and year directories.
void MakeDataSet(const QString& dataDir, const QList<TPeriod>& periods, const QString& version = "1.0")
{
    const QString support = GetSupportDir(dataDir);
    QDir().mkpath(support);
    Engine& e = Engine::Default();
    // The fixture works under its own alias and removes it again below, so the program later opens
    // the same folder under "Support" with nothing left over from here.
    e.AddDatabase("FxSupport", {"PATH=" + support});
    CreateCentralTables("FxSupport");
    engine::Database& s = e.GetDatabase("FxSupport");
    for (const TPeriod& p : periods)
        s.Exec("INSERT INTO Obdobi.DB (Obdobi, ObdNazev, Otevreno) VALUES (:N, :Name, :O)",
               {{"N", p.Number}, {"Name", QString(p.Name)}, {"O", QString(p.Open ? "T" : "F")}});
    // An empty version leaves Verze.DB without a row, which is how the version test gets data of
    // unknown version.
    if (!version.isEmpty())
        s.Exec("INSERT INTO Verze.DB (Verze) VALUES (:V)", {{"V", version}});
    e.RemoveDatabase("FxSupport");
    for (const TPeriod& p : periods) {
        // The folder name carries the number padded to three digits: period 2 becomes ROK.002.
        const QString year = dataDir + "/data/ROK." + PadLeftZeros(QString::number(p.Number), 3);
        QDir().mkpath(year);
        // The folder has been made by now, so a period without a currency still has its directory
        // and lacks just the table.
        if (!p.Currency)
            continue;
        e.AddDatabase("FxYear", {"PATH=" + year});
        TDM_DualCurrencyParams::CreateParamsTable("FxYear");
        e.GetDatabase("FxYear").Exec("INSERT INTO DMParametry.DB (KodMeny, ModZaokrouhleni) VALUES (:K, 0)",
                                     {{"K", QString(p.Currency)}});
        // The alias goes at the end of the pass so that the next period can add it for its own
        // folder.
        e.RemoveDatabase("FxYear");
    }
}

// The three currencies differ on purpose: GetCurrencyString alone then tells which year's settings
// are loaded.
const QList<TPeriod> ThreeYears{{1, "2024", true, "Kč"}, {2, "2025", true, "Sk"}, {3, "2026", true, "Eur"}};

// Gives a test its own registry, workstation folder and data path under Tmp. Main is declared
// last, so it is destroyed before the prompter, the log and the temporary folder that it may still
// use.
class CoreDb : public ::testing::Test {
protected:
    void SetUp() override
    {
        registry::SetLocation(Tmp.File("reg"));
        SetWorkstationDir(Tmp.File("ws"));
        // Just the path is set here; MakeDataSet creates the folder, so a test can also run
        // without any data.
        Club = Tmp.File("club");
    }
    void TearDown() override
    {
        // Main goes first, while the registry and the workstation folder still point into Tmp, so
        // whatever its destruction writes stays inside the temporary tree.
        Main.reset();
        SetWorkstationDir(QString());
        registry::SetLocation(QString());
    }
    // Starts the program without opening a data directory; the test calls OpenDataDir itself.
    void Start(const QStringList& args = {})
    {
        // The new TMain is built before the assignment destroys an old one. Tests that start twice
        // therefore call Main.reset() first, so that two never live at once.
        Main = std::make_unique<TMain>();
        Main->SetProgramDir(Tmp.File("program"));
        Main->Init(args);
        // GetDataDir is read when the callback runs, so "before" logs the directory being left and
        // "after" the one in force at the end, which is the old one again when opening failed.
        Main->OnBeforeDataDirChange = [this] { Log << "before " + Main->GetDataDir(); };
        Main->OnAfterDataDirChange = [this] { Log << "after " + Main->GetDataDir(); };
        Main->Startup();
    }
    QString YearDir(const QString& dataDir, int n) { return Canon(dataDir + "/data/ROK." + PadLeftZeros(QString::number(n), 3)); }
    QString PathOf(const QString& alias) { return Engine::Default().GetDatabase(alias).Path(); }

    vltest::TempDir Tmp;
    TRecordingPrompter Prompts;
    QString Club;
    QStringList Log;
    std::unique_ptr<TMain> Main;
};

} // namespace

TEST(CommandLine, SwitchesAndDataDirectory)
{
    // The keywords match in any case and as whole words: "bdeshare2" and "dat=" do nothing. When
    // the directory is given twice the last one wins, so "data=/a" followed by "Data=/B/c" yields
    // "/B/c".
    struct {
        QStringList Args;
        QString Dir;
        bool Share;
    } cases[] = {
        {{"DATA=D:\\Klub"}, "D:\\Klub", false},
        {{"data="}, "", false},
        {{"BdeShare"}, "", true},
        {{"data=/a", "other", "Data=/B/c", "bdeshare"}, "/B/c", true},
        {{"dat=/x", "bdeshare2"}, "", false},
    };
    for (const auto& c : cases) {
        // A new TMain for each case, so that a directory or switch from the case before cannot
        // carry over.
        TMain m;
        m.ParseCommandLine(c.Args);
        EXPECT_EQ(m.GetCommandLineDataDir(), c.Dir) << c.Args.join(' ').toStdString();
        EXPECT_EQ(m.IsBdeShare(), c.Share) << c.Args.join(' ').toStdString();
    }
}

TEST_F(CoreDb, OpensTheDirectoryOfTheCommandLineOrTheSettings)
{
    MakeDataSet(Club, ThreeYears);
    SetWorkingNumber("002");
    // The slash at the end is dropped on opening: the checks below expect the plain Club path. The
    // stored "002" selects period 2, hence its folder and "Sk".
    Start({"data=" + Club + "/"});
    Main->OpenDataDir();
    EXPECT_TRUE(Main->IsDataDirOpen());
    EXPECT_EQ(Main->GetDataDir(), Club);
    EXPECT_EQ(PathOf("Support"), Canon(Club + "/data/Podpora"));
    EXPECT_EQ(PathOf("data"), YearDir(Club, 2));
    EXPECT_EQ(GetCurrencyString(), "Sk");
    // Nothing was open before, so the first entry ends right after the space.
    EXPECT_EQ(Log, QStringList({"before ", "after " + Club}));
    // The same directory again reopens nothing.
    Main->OpenDataDir(Club);
    EXPECT_EQ(Log.size(), 2);

    // "data=" alone: "RootDataDir" is used.
    Main.reset();
    // Written while no TMain exists, so the next Start meets the setting as a fresh run would.
    TMainSettings().SetRootDataDir(Club);
    Start({"data="});
    Main->OpenDataDir();
    EXPECT_EQ(Main->GetDataDir(), Club);
}

TEST_F(CoreDb, FailedOpenRestoresThePreviousDirectory)
{
    MakeDataSet(Club, ThreeYears);
    const QString noSupport = Tmp.File("empty");
    QDir().mkpath(noSupport);
    const QString noTables = Tmp.File("notables");
    QDir().mkpath(GetSupportDir(noTables));
    // Three depths of failure: no support folder, a support folder without tables, and a server
    // that cannot be reached. An empty Error means that any exception will do and its text is not
    // compared.
    struct {
        QString Dir;
        QString Error;
    } cases[] = {
        {noSupport, Format(SDatabaseOpenError, GetSupportDir(noSupport))},
        {noTables, ""}, // the version table is missing: the engine's error
        // a server that does not run: the reason follows
        {"pg:nikde", Format(SDatabaseOpenError, GetSupportDir("pg:nikde")) + "\nK databázovému serveru "
                         + Tmp.File("zadny-server") + " se nelze připojit: server není dostupný."},
    };
    engine::ServerSettings away;
    // Names a path under Tmp that nothing creates, so the connection is bound to fail. The same
    // path has to appear in the expected message.
    away.Host = Tmp.File("zadny-server");
    away.DatabaseName = "klub";
    engine::SetServer("nikde", away);
    Start();
    Main->OpenDataDir(Club);
    for (const auto& c : cases) {
        Log.clear();
        try {
            Main->OpenDataDir(c.Dir);
            ADD_FAILURE() << "opened " << c.Dir.toStdString();
        } catch (const std::exception& e) {
            if (!c.Error.isEmpty()) {
                EXPECT_EQ(ErrorText(e), c.Error);
            }
        }
        EXPECT_EQ(Main->GetDataDir(), Club);
        EXPECT_TRUE(Main->IsDataDirOpen());
        EXPECT_EQ(PathOf("Support"), Canon(GetSupportDir(Club)));
        // No working number is stored, so Club opened in period 1, and the failed attempt has to
        // bring back that year as well as the support tables.
        EXPECT_EQ(PathOf("data"), YearDir(Club, 1));
        // Both callbacks run even for a failed open, and both name Club: the old directory is
        // already back when "after" is called.
        EXPECT_EQ(Log, QStringList({"before " + Club, "after " + Club}));
    }
}

TEST_F(CoreDb, FailedFirstOpenLeavesNoDirectoryOpen)
{
    Start();
    const QString bad = Tmp.File("nothing");
    // Opening the directory that is already open is skipped, so a failed one must not be
    // remembered as current, or the second attempt would return without an error.
    for (int attempt = 0; attempt < 2; ++attempt) { // a second try really tries again
        EXPECT_THROW(Main->OpenDataDir(bad), Exception);
        EXPECT_FALSE(Main->IsDataDirOpen());
        EXPECT_EQ(Main->GetDataDir(), "");
    }
    EXPECT_EQ(Log.last(), "after ");
}

TEST_F(CoreDb, DataVersionAgainstTheProgram)
{
    // The message names the program's version first and the data's second. Without a "Version"
    // value the program counts as 1.0, so data of version 2.1 gives the pair 1.0 and 2.1.
    struct {
        QString Machine; // "" = no value "Version"
        QString Data;
        QString Error;
    } cases[] = {
        {"", "2.1", Format(SDataVersionMismatch, "1.0", "2.1")},
        {"2.1", "1.0", Format(SDataVersionMismatch, "2.1", "1.0")},
        {"", "", SDataVersionUnknown},
        {"2.1", "2.1", ""},
    };
    int i = 0;
    for (const auto& c : cases) {
        // Each case gets its own directory, v0 to v3, so no version row is left from the case
        // before.
        const QString dir = Tmp.File(QString("v%1").arg(i++));
        MakeDataSet(dir, ThreeYears, c.Data);
        if (!c.Machine.isEmpty())
            SetMachineValue("Version", c.Machine);
        Start();
        if (c.Error.isEmpty()) {
            EXPECT_NO_THROW(Main->OpenDataDir(dir));
        } else {
            try {
                Main->OpenDataDir(dir);
                ADD_FAILURE() << "no error for " << c.Data.toStdString();
            } catch (const Exception& e) {
                EXPECT_EQ(e.Message(), c.Error);
            }
        }
        Main.reset();
        // Deleted after every case, because the third expects no value while the second has just
        // written "2.1".
        TRegistry reg(RegRootKey::LocalMachine);
        if (reg.OpenKey(ProductKey, false))
            reg.DeleteValue("Version");
    }
}

TEST_F(CoreDb, AddedConnectionsAndAttachesFollowASwitch)
{
    MakeDataSet(Club, ThreeYears);
    Start();
    Main->OpenDataDir(Club);
    int changes = 0;
    // Counts notifications: one switch has to report once, however many connections it moves.
    DM_Term->OnTermChange = [&] { ++changes; };
    EXPECT_EQ(DM_Data->AddYearDatabase(), "data1");
    EXPECT_EQ(DM_Data->AddYearDatabase(), "data2");
    EXPECT_EQ(PathOf("data2"), YearDir(Club, 1));
    // A statement on "Temp" reaching the year table through its alias.
    auto currencyThroughTemp = [] {
        // The SQL text names the alias, not a folder. The same statement must read "Kč" before the
        // switch and "Eur" after it, which holds only if the attachment behind "Temp" moves along
        // with data2.
        engine::Cursor c = Engine::Default().GetDatabase("Temp").Query("SELECT KodMeny FROM \":data2:DMParametry.DB\"");
        return c.Next() ? c.Value(0).toString() : QString();
    };
    EXPECT_EQ(currencyThroughTemp(), "Kč");
    DM_Term->SwitchTerm(3);
    for (const char* alias : {"data", "data1", "data2"})
        EXPECT_EQ(PathOf(alias), YearDir(Club, 3)) << alias;
    EXPECT_EQ(currencyThroughTemp(), "Eur");
    EXPECT_EQ(GetCurrencyString(), "Eur");
    EXPECT_EQ(DM_Term->GetCurrentTerm().GetNumber(), 3);
    EXPECT_TRUE(DM_Term->GetCurrentTerm().IsLast());
    EXPECT_EQ(changes, 1);
    // A name in the middle freed: the next one never clashes with a live one.
    DM_Data->RemoveDatabase("data1");
    // With data2 still live, counting the added connections (one) and adding one would give
    // "data2" again; the expected name is data3. It opens in period 3, the current one, not where
    // data1 began.
    EXPECT_EQ(DM_Data->AddYearDatabase(), "data3");
    EXPECT_EQ(PathOf("data3"), YearDir(Club, 3));
    DM_Data->RemoveDatabase("data2");
    DM_Data->RemoveDatabase("data3");
    // Removing a name that was not added must pass without an error.
    DM_Data->RemoveDatabase("unknown");
}

// Owners that share "OldYear": the alias stays while one that pointed it lives.
TEST_F(CoreDb, ThePreviousYearAliasStaysWhileAnOwnerHoldsIt)
{
    MakeDataSet(Club, ThreeYears);
    Start();
    Main->OpenDataDir(Club);
    auto closing = std::make_unique<TDM_PreviousData>();
    closing->SetYearDirectory("001");
    {
        // Points the shared alias from 001 on to 002 while closing still holds it. At the end of
        // the block unused is destroyed first, then journal, and the alias must outlast both.
        TDM_PreviousData journal;
        journal.SetYearDirectory("002");
        EXPECT_EQ(PathOf("OldYear"), YearDir(Club, 2));
        TDM_PreviousData unused; // never pointed the alias: never removes it
    }
    // Fatal on failure, as the next line needs the alias. The table check then shows that the
    // alias still works and not just that its name is there.
    ASSERT_NE(Engine::Default().FindDatabase("OldYear"), nullptr);
    EXPECT_TRUE(Engine::Default().GetDatabase("OldYear").TableExists("DMParametry"));
    closing.reset();
    EXPECT_EQ(Engine::Default().FindDatabase("OldYear"), nullptr);
}

// A switch to another year moves the working date into it, so that new documents are dated
// in their period; the status bar hears of it.
TEST_F(CoreDb, TheWorkingDateFollowsTheSwitch)
{
    MakeDataSet(Club, ThreeYears);
    Start();
    Main->OpenDataDir(Club);
    // Installed after the directory was opened, so that the calls counted below come from the two
    // switches alone.
    TWorkingDate wd(QDate(2026, 12, 16));
    QList<QDate> seen;
    wd.SetOnChange([&](const QDate& d) { seen << d; });
    // WorkingDate is a global pointer and wd is local, so the old pointer is put back before wd
    // goes out of scope.
    TWorkingDate* saved = WorkingDate;
    WorkingDate = &wd;
    DM_Term->SwitchTerm(3);
    EXPECT_EQ(wd.GetDate(), QDate(2026, 12, 16));
    DM_Term->SwitchTerm(1);
    EXPECT_EQ(wd.GetDate().year(), 2024);
    // Two calls for two switches: the first one reports too, although the date was already in 2026
    // and stayed 16 December.
    EXPECT_EQ(seen.size(), 2);
    WorkingDate = saved;
}

// Opening the data directory (the start) puts a working date of another year into the
// period's year as well.
TEST_F(CoreDb, TheWorkingDateStartsInTheOpenedPeriodsYear)
{
    MakeDataSet(Club, ThreeYears);
    Start();
    // 2023 belongs to none of the three periods, so the date has to change whichever of them is
    // opened.
    TWorkingDate wd(QDate(2023, 12, 17));
    TWorkingDate* saved = WorkingDate;
    WorkingDate = &wd;
    Main->OpenDataDir(Club);
    WorkingDate = saved;
    EXPECT_EQ(wd.GetDate().year(), DM_Term->GetCurrentTerm().GetYear());
}

TEST_F(CoreDb, FailedSwitchChangesNothing)
{
    // Period 3 without its currency table, period 4 without its directory.
    MakeDataSet(Club, {{1, "2024", true, "Kč"}, {2, "2025", true, "Sk"}, {3, "2026", true, nullptr}, {4, "2027", true, "Eur"}});
    // Takes the folder away but leaves row 4 in Obdobi.DB, so the period is known and fails only
    // when its data is needed.
    QDir(Club + "/data/ROK.004").removeRecursively();
    Start();
    Main->OpenDataDir(Club);
    DM_Term->SwitchTerm(2);
    // A second connection, so that the test also sees whether added aliases return to period 2 and
    // not just "data".
    DM_Data->AddYearDatabase();
    int changes = 0;
    DM_Term->OnTermChange = [&] { ++changes; };
    // The loop stays on the same Main, so the second failure starts from the state that the first
    // one restored.
    for (int target : {3, 4}) {
        EXPECT_ANY_THROW(DM_Term->SwitchTerm(target)) << target;
        EXPECT_EQ(DM_Term->GetCurrentTerm().GetNumber(), 2);
        EXPECT_EQ(DM_Term->GetCurrentTerm().GetName(), "2025");
        EXPECT_FALSE(DM_Term->GetCurrentTerm().IsLast());
        EXPECT_EQ(PathOf("data"), YearDir(Club, 2));
        EXPECT_EQ(PathOf("data1"), YearDir(Club, 2));
        EXPECT_EQ(GetCurrencyString(), "Sk");
        EXPECT_EQ(DM_Term->GetCurrentTerm().GetCurrencyParams().CurrencyCode, "Sk");
    }
    // While a new year is made, a period that is not there raises instead of falling back.
    DM_Term->SetCreatingNewYear(true);
    // The mode does not nest: turning it on while it is on raises, and it has to be turned off
    // before it can be used again.
    EXPECT_THROW(DM_Term->SetCreatingNewYear(true), ESystemError);
    // There is no row 9 in Obdobi.DB. In this mode the error reaches the caller, and period 2
    // stays open without a prompt.
    EXPECT_THROW(DM_Term->SwitchTerm(9), ESystemError);
    EXPECT_EQ(DM_Term->GetCurrentTerm().GetNumber(), 2);
    EXPECT_EQ(PathOf("data"), YearDir(Club, 2));
    DM_Term->SetCreatingNewYear(false);
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(Prompts.Texts.isEmpty());
    DM_Data->RemoveDatabase("data1");
}

TEST_F(CoreDb, WorkingNumberOfAMissingPeriod)
{
    MakeDataSet(Club, {{1, "2023", false, "Kč"}, {2, "2024", true, "Kč"}, {3, "2025", true, "Kč"}, {4, "2026", true, ""}});
    SetWorkingNumber("005");
    Start();
    EXPECT_TRUE(Prompts.Texts.isEmpty()); // nothing before a directory opens
    Main->OpenDataDir(Club);
    // The stored "005" is reported as the plain number 5. Periods end at 4, so the program tells
    // the user and opens period 4.
    EXPECT_EQ(Prompts.Texts, QStringList{Format(STermSwitchFailed, "5")});
    EXPECT_EQ(Prompts.Kinds, QList<TMsgKind>{TMsgKind::Error});
    EXPECT_EQ(DM_Term->GetCurrentTerm().GetNumber(), 4);
    EXPECT_EQ(PathOf("data"), YearDir(Club, 4));
    // No currency code in the period: the system's currency text.
    EXPECT_EQ(GetCurrencyString(), DM_Term->GetWindowsCurrency());
    Main.reset();
    // The number that was not found has been replaced by the period really opened, again with
    // three digits.
    EXPECT_EQ(WorkingNumber(), "004");
}

TEST_F(CoreDb, FirstOpenPeriod)
{
    MakeDataSet(Club, {{1, "2024", true, "Kč"}, {2, "2025", true, "Kč"}, {3, "2026", true, "Kč"}});
    SetWorkingNumber("001");
    Start();
    Main->OpenDataDir(Club);
    EXPECT_EQ(DM_Term->GetFirstOpenTerm(), 1);
    EXPECT_TRUE(DM_Term->GetCurrentTerm().IsOpen());
    // Closes the periods before 2 and leaves 2 and 3 open: the rows read 1F, 2T, 3T. The current
    // period is 1, so its copy in memory has to turn closed as well.
    DM_Term->SetFirstOpenTerm(2);
    engine::Cursor c = Engine::Default().GetDatabase("Support").Query("SELECT Obdobi, Otevreno FROM Obdobi.DB ORDER BY Obdobi");
    QStringList rows;
    while (c.Next())
        rows << c.Value(0).toString() + c.Value(1).toString();
    EXPECT_EQ(rows, QStringList({"1F", "2T", "3T"}));
    EXPECT_FALSE(DM_Term->GetCurrentTerm().IsOpen()); // reloaded
    EXPECT_EQ(DM_Term->GetFirstOpenTerm(), 2);
    // The change to the table must not leave a transaction open on "Support".
    EXPECT_FALSE(Engine::Default().GetDatabase("Support").InTransaction());
}

TEST_F(CoreDb, ClosedPeriodFollowsTheNewestPeriodAndTheFirstOpenDate)
{
    MakeDataSet(Club, ThreeYears);
    Start(); // a first start: no "FirstOpenDate", no "RootDataDir"
    EXPECT_FALSE(MainSettings->GetFirstOpenDate().isValid());
    EXPECT_THROW(Main->OpenDataDir(), Exception); // the options dialog asks for the directory
    Main->OpenDataDir(Club);
    DM_Term->SwitchTerm(3);
    const QDate dec31(2025, 12, 31), jan1(2026, 1, 1);
    // With no first open date set nothing counts as closed, even in the newest period.
    EXPECT_FALSE(IsInClosedPeriod(dec31, MainSettings->GetFirstOpenDate(), DM_Term->GetCurrentTerm().IsLast()));
    MainSettings->SetFirstOpenDate(QDateTime(jan1, QTime(0, 0)));
    // A date is closed when it lies before the first open date and the newest period is current.
    // 31.12.2025 is closed in period 3, 1.1.2026 is the limit itself and stays open, and in period
    // 2 the same 31.12.2025 is not closed.
    struct {
        int Term;
        QDate Date;
        bool Closed;
    } cases[] = {{3, dec31, true}, {3, jan1, false}, {2, dec31, false}};
    for (const auto& c : cases) {
        DM_Term->SwitchTerm(c.Term);
        EXPECT_EQ(IsInClosedPeriod(c.Date, MainSettings->GetFirstOpenDate(), DM_Term->GetCurrentTerm().IsLast()), c.Closed)
            << c.Term << " " << c.Date.toString().toStdString();
    }
    EXPECT_EQ(ClosedPeriodMessage(dec31, MainSettings->GetFirstOpenDate()),
              "Datum platnosti dokladu 31.12.2025 spadá do uzavřeného období před datem 1.1.2026");
}

TEST_F(CoreDb, TempFolderPerPrivateDirectory)
{
    MakeDataSet(Club, ThreeYears);
    const QString vl0 = Tmp.File("ws/Priv/VL0");
    QDir().mkpath(vl0);
    // The lock is held until the end of the test, so VL0 looks taken and the program moves on to
    // VL1. The Temp folder has to carry the same number.
    engine::LockFile other(vl0 + "/PDOXUSRS.LCK"); // another running copy
    ASSERT_TRUE(other.Lock(true));
    Start();
    Main->OpenDataDir(Club);
    EXPECT_EQ(PathOf("Temp"), Canon(Tmp.File("ws/Temp/VL1")));
    EXPECT_EQ(PathOf("ClientSettings"), Canon(Tmp.File("ws/Nastaveni")));
    EXPECT_EQ(Main->GetBDERun()->ConfigFile(), QDir(Tmp.File("ws")).filePath("Volarion.cfg"));
}

TEST_F(CoreDb, YearDirectories)
{
    // Runs without Start, so the data directory that DirectoryMan works in is set by hand, and
    // cleared at the end so that it does not reach the next test.
    SetCurrentDataDir(Club);
    const QString existing = Club + "/data/ROK.002";
    QDir().mkpath(existing);
    // A file in the existing folder shows whether the refused creation left the contents alone.
    QFile f(existing + "/Tables.vldb");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    try {
        DirectoryMan->CreateYearDir("002");
        ADD_FAILURE() << "an existing directory was taken";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), SYearDirCreateFailed);
    }
    EXPECT_TRUE(QFile::exists(existing + "/Tables.vldb"));
    const QString made = DirectoryMan->CreateYearDir("007");
    EXPECT_EQ(Canon(made), Canon(Club + "/data/ROK.007"));
    EXPECT_FALSE(DirectoryMan->DeleteYearDir(""));
    // Takes the folder away together with the file in it, while an empty number is refused with
    // false.
    EXPECT_TRUE(DirectoryMan->DeleteYearDir("002"));
    EXPECT_FALSE(QFileInfo::exists(existing));
    SetCurrentDataDir(QString());
}

TEST_F(CoreDb, GlobalExceptionHandler)
{
    TMain m;
    m.Init({});
    // Pairs an error with the messages the user should see; an empty list means that it passes
    // silently. The first case has the duplicate key code in second place, so the whole error list
    // has to be searched, not just its first entry.
    struct {
        std::exception_ptr Error;
        QStringList Shown;
    } cases[] = {
        {std::make_exception_ptr(engine::EEngineError({{13059, "x"}, {9729, "key"}})), {SDuplicateIndex}},
        {std::make_exception_ptr(engine::EEngineError(13059, "SQL nejde")), {"SQL nejde"}},
        {std::make_exception_ptr(EDatabaseError(QString::fromUtf8(DbText::EmptyDataSet))), {}},
        {std::make_exception_ptr(EDatabaseError("Field 'X' not found")), {"Field 'X' not found"}},
        {std::make_exception_ptr(EAbort()), {}},
        {std::make_exception_ptr(ESystemError("Chyba")), {"Chyba"}},
        // the run time's own errors are shown in Czech too
        {std::make_exception_ptr(std::out_of_range("vector::at")), {"Neočekávaná chyba programu: vector::at"}},
        {std::make_exception_ptr(42), {"Neočekávaná chyba programu."}},
    };
    for (const auto& c : cases) {
        Prompts.Texts.clear();
        // exception_ptr carries any thrown type, even the int 42, which has no text of its own and
        // so gets the general message without a detail.
        m.HandleException(c.Error);
        EXPECT_EQ(Prompts.Texts, c.Shown);
    }
}

TEST(FileRoutines, NamesAndLocator)
{
    // This function cuts at the last dot, so "Lety.2026.dbf" keeps ".2026". The locator below cuts
    // at the first one and turns "Seznam.a.html" into "Seznam".
    EXPECT_EQ(FileNameWithoutExt("/a/b/Lety.2026.dbf"), "Lety.2026");
    EXPECT_EQ(FileNameWithoutExt("C:\\a\\Lety.dbf"), "Lety");
    TFileLocator l;
    l.SetDirectory("/tmp/x/");
    EXPECT_EQ(l.GetDirectory(), "/tmp/x");
    l.SetFileName("Lety");
    l.SetFormat(ffDBase);
    EXPECT_EQ(l.GetFileName(), "Lety.dbf");
    // The refused format must leave the locator as it was: the full name below still ends in .dbf.
    EXPECT_THROW(l.SetFormat(ffHtml), Exception);
    EXPECT_EQ(l.GetFullName(), QString("/tmp/x") + QDir::separator() + "Lety.dbf");
    EXPECT_EQ(l.GetNameWithoutExt(), "Lety");
    l.SetFullName("/srv/d/Seznam.a.html");
    EXPECT_EQ(l.GetDirectory(), "/srv/d");
    EXPECT_EQ(l.GetNameWithoutExt(), "Seznam");
    l.SetFullName("bez");
    // A name without a dot gives an empty string here, not the name itself.
    EXPECT_EQ(l.GetNameWithoutExt(), "");
}
