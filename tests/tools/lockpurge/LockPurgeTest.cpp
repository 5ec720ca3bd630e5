/*
 * Checks the lock file purge on real folders: which folders are searched, which files go, what the
 * boxes say and which exit code results. The fixture builds a data directory and program folders
 * below a temporary folder; the tests then drive TLockPurge itself, often through Make, or the
 * whole program through Run. Prompts replaces the global LockPurgePrompter for the length of each
 * test and records the boxes. Folder order matters, since the expected lists and the point where a
 * run stops follow from it.
 */
#include "tools/lockpurge/LockPurge.h"
#include "core/Databases.h"
#include "framework/NewDataSet.h"
#include "tests/support/AgendaRegistration.h"
#include "tests/support/TestSupport.h"
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

struct Box {
    TLockPurgeBox Kind;
    QString Text;
};

// Records every box; the warning is answered with Answer.
struct RecordPrompter {
    QList<Box> Boxes;
    bool Answer = true;
    // Copied by the member initializer, before the constructor body installs the recording lambda.
    // That lambda holds this, so the object must not be moved or copied while it is installed.
    TLockPurgePrompter Saved = LockPurgePrompter();
    RecordPrompter()
    {
        LockPurgePrompter() = [this](TLockPurgeBox k, const QString& t) {
            Boxes.append({k, t});
            return Answer;
        };
    }
    ~RecordPrompter() { LockPurgePrompter() = Saved; }
};

// Makes missing folders too, so a test can name a file anywhere below Tmp. A failed ASSERT_TRUE
// leaves only this helper: the calling test is marked as failed but goes on.
void Touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("lock");
}

QString Native(const QString& p) { return QDir::toNativeSeparators(p); }

// A data directory with two years and the program's folders.
class LockPurgeFixture : public ::testing::Test {
protected:
    // The utility's own rule for its folders: no folder set by the environment.
    vltest::ScopedEnv NoWorkstationSetting{"VOLARION_WORKSTATION_DIR", QString()};
    vltest::TempDir Tmp;
    QString Data, Prog;
    RecordPrompter Prompts;

    // The data directory as VolarionData makes it (data/ROK.001, data/Podpora), a second
    // year beside it as the year closing adds it.
    void SetUp() override
    {
        Data = Tmp.File("club");
        Prog = Tmp.File("bin");
        vltest::RegisterAgendas();
        CreateDataDirectory(Data, QStringLiteral("heslo-spravce"));
        for (const char* d : {"data/ROK.002", "data/Archiv"})
            QDir().mkpath(Data + "/" + d);
        for (const char* d : {"Priv", "Temp", "Nastaveni"})
            QDir().mkpath(Prog + "/" + d);
        Touch(Data + "/data/Archiv/Paradox.lck");       // not a year directory
        Touch(Data + "/data/ROK.001/Paradox.lck.old");  // not a lock file
    }
    // Passes the data directory with a trailing slash, while Run passes it without one. The
    // expected paths have a single slash in both cases.
    std::unique_ptr<TLockPurge> Make(bool infoOnly = false)
    {
        auto p = std::make_unique<TLockPurge>(Data + "/", Prog);
        p->SetInfoOnly(infoOnly);
        return p;
    }
    // LockPurgeRun gets a factory instead of a finished object, so it decides when the TLockPurge
    // is made and can report an exception thrown while making it.
    int Run(const QStringList& args)
    {
        return LockPurgeRun(args, [this] { return std::make_unique<TLockPurge>(Data, Prog); });
    }
    // The whole text of an info-only box, and the part after the count sentence when files were
    // deleted. Each path ends with a newline, so the one before the closing hint leaves an empty
    // line.
    QString ListText(const QStringList& files)
    {
        QString list;
        for (const QString& f : files)
            list += Native(f) + "\n";
        return "Seznam souborů:\n" + list + "\nZprávu uložíte do schránky stiskem Ctrl+C.";
    }
};

TEST_F(LockPurgeFixture, DeletesStaleLocksOfTwoYearsInFolderOrder)
{
    // Listed in the order of the search: the years ascending, then the program's folders. The
    // upper-case name checks that letter case does not hide a lock file, and the five entries give
    // the count in the message below.
    const QStringList locks = {Data + "/data/ROK.001/Paradox.lck", Data + "/data/ROK.001/Pdoxusrs.lck",
                               Data + "/data/ROK.002/PDOXUSRS.LCK", Prog + "/Priv/Paradox.lck",
                               Prog + "/Nastaveni/Pdoxusrs.lck"};
    for (const QString& f : locks)
        Touch(f);

    auto p = Make();
    p->Execute();

    QStringList expected;
    for (const QString& f : locks)
        expected << Native(f);
    EXPECT_EQ(p->Files(), expected);
    for (const QString& f : locks)
        EXPECT_FALSE(QFileInfo::exists(f)) << f.toStdString();
    EXPECT_TRUE(QFileInfo::exists(Data + "/data/Archiv/Paradox.lck"));
    EXPECT_TRUE(QFileInfo::exists(Data + "/data/ROK.001/Paradox.lck.old"));
    EXPECT_FALSE(QDir(Data + "/data/ROK.001").entryList(QDir::Files).isEmpty()); // the year's data stay

    // ASSERT, not EXPECT, because the lines below index the first box.
    ASSERT_EQ(Prompts.Boxes.size(), 1);
    EXPECT_EQ(Prompts.Boxes[0].Kind, TLockPurgeBox::Information);
    EXPECT_EQ(Prompts.Boxes[0].Text, "Bylo smazáno 5 souborů. " + ListText(locks));
}

TEST_F(LockPurgeFixture, InfoOnlyListsWithoutDeleting)
{
    Touch(Data + "/data/ROK.002/Paradox.lck");
    Touch(Data + "/data/Podpora/Pdoxusrs.lck");
    auto p = Make(true);
    p->Execute();
    EXPECT_TRUE(QFileInfo::exists(Data + "/data/ROK.002/Paradox.lck"));
    EXPECT_TRUE(QFileInfo::exists(Data + "/data/Podpora/Pdoxusrs.lck"));
    ASSERT_EQ(Prompts.Boxes.size(), 1);
    EXPECT_EQ(Prompts.Boxes[0].Text,
              ListText({Data + "/data/ROK.002/Paradox.lck", Data + "/data/Podpora/Pdoxusrs.lck"}));
}

TEST_F(LockPurgeFixture, NothingFound)
{
    // Boxes is not cleared between the two runs, so the single box counted below must come from
    // the second one.
    Make(true)->Execute();
    EXPECT_TRUE(Prompts.Boxes.isEmpty()) << "info-only with no files shows nothing";
    Make(false)->Execute();
    ASSERT_EQ(Prompts.Boxes.size(), 1);
    EXPECT_EQ(Prompts.Boxes[0].Text, "Žádné soubory se zámky nebyly nalezeny.");
}

TEST_F(LockPurgeFixture, MissingDataDirectoryStillSearchesProgramFolders)
{
    // Without a data directory there are no year folders to find, yet data/Podpora is listed
    // whether it exists or not. Only an empty path drops it.
    const QStringList progFolders = {Prog + "/Priv", Prog + "/Temp", Prog + "/Nastaveni"};
    EXPECT_EQ(TLockPurge(Tmp.File("nowhere"), Prog).Folders(),
              QStringList({Tmp.File("nowhere") + "/data/Podpora"}) + progFolders);
    // An empty data directory must not turn into the root's "/Data".
    EXPECT_EQ(TLockPurge(QString(), Prog).Folders(), progFolders);

    for (const QString& dataDir : {Tmp.File("nowhere"), QString()}) {
        // Made anew in each round, since the run before has deleted it.
        Touch(Prog + "/Temp/Paradox.lck");
        TLockPurge p(dataDir, Prog);
        p.Execute();
        EXPECT_EQ(p.Files(), QStringList({Native(Prog + "/Temp/Paradox.lck")}));
        EXPECT_FALSE(QFileInfo::exists(Prog + "/Temp/Paradox.lck"));
    }
}

// Priv, Temp and Nastaveni are searched where the program keeps them: beside it when its
// folder is writable, else in the user's data folder, or where the environment puts them.
TEST_F(LockPurgeFixture, WorkstationFoldersFollowTheProgramsRule)
{
    // Moving XDG_DATA_HOME below Tmp keeps the fallback folder away from the real user data.
    const QString user = Tmp.File("home/share"), elsewhere = Tmp.File("pracoviste");
    const vltest::ScopedEnv home("XDG_DATA_HOME", user);
    // The path does not exist, so writing fails even for root, whom the permissions of an existing
    // folder would not stop.
    const QString missing = Tmp.File("read-only-bin"); // a folder the program cannot write to
    const struct {
        QString Program, Workstation, Setting;
    } cases[] = {{Prog, Prog, QString()}, {missing, user + "/Volarion", QString()}, {Prog, elsewhere, elsewhere}};
    for (const auto& c : cases) {
        // A null Setting unsets the variable, so the first two cases test the choice by
        // writability; the third shows that the environment wins even over a writable program
        // folder.
        const vltest::ScopedEnv ws("VOLARION_WORKSTATION_DIR", c.Setting);
        EXPECT_EQ(QDir::fromNativeSeparators(WorkstationDirOf(c.Program)), c.Workstation);
        EXPECT_EQ(TLockPurge(QString(), c.Program).Folders(),
                  QStringList({c.Workstation + "/Priv", c.Workstation + "/Temp", c.Workstation + "/Nastaveni"}));
    }
    const vltest::ScopedEnv ws("VOLARION_WORKSTATION_DIR", QString());
    Touch(user + "/Volarion/Temp/Paradox.lck");
    TLockPurge p(Data, missing);
    p.Execute();
    EXPECT_EQ(p.Files(), QStringList({Native(user + "/Volarion/Temp/Paradox.lck")}));
}

TEST_F(LockPurgeFixture, ProgramRunByArguments)
{
    struct Case {
        QStringList Args;
        bool Warning;
        bool Deletes;
    };
    // Only the dashed forms switch to info-only. In the last case no argument is the option, so
    // the run warns and deletes as if it had none; stray arguments are not an error.
    const Case cases[] = {
        {{}, true, true},
        {{"-I"}, false, false},
        {{"--INFOONLY"}, false, false},
        {{"--infoonly", "x"}, false, false},
        {{"/I", "InfoOnly", "-x"}, true, true},
    };
    const QString lock = Data + "/data/ROK.001/Paradox.lck";
    for (const Case& c : cases) {
        Touch(lock);
        Prompts.Boxes.clear();
        EXPECT_EQ(Run(c.Args), 0);
        const std::string what = c.Args.join(' ').toStdString();
        ASSERT_FALSE(Prompts.Boxes.isEmpty()) << what;
        EXPECT_EQ(Prompts.Boxes[0].Kind == TLockPurgeBox::Warning, c.Warning) << what;
        if (c.Warning) {
            EXPECT_EQ(Prompts.Boxes[0].Text,
                      "Tento program odstraní soubory se zámky z databáze Volarion.\nPřed dalším pokračováním "
                      "je třeba zajistit, aby s programem nepracovali jiní uživatelé!\n");
        }
        EXPECT_EQ(QFileInfo::exists(lock), !c.Deletes) << what;
        // A normal run shows the warning and then the result; an info-only run shows just the
        // list.
        EXPECT_EQ(Prompts.Boxes.size(), c.Warning ? 2 : 1) << what;
    }
}

TEST_F(LockPurgeFixture, CancelledWarningAndSettingsFailureEndTheRun)
{
    const QString lock = Data + "/data/ROK.001/Paradox.lck";
    Touch(lock);
    // Declining the warning counts as a normal end: exit code 0, nothing deleted and no second
    // box.
    Prompts.Answer = false;
    EXPECT_EQ(Run({}), 0);
    EXPECT_TRUE(QFileInfo::exists(lock));
    EXPECT_EQ(Prompts.Boxes.size(), 1);

    Prompts.Boxes.clear();
    bool created = false;
    // With -I no warning comes first, so the Answer still set to false cannot end the run before
    // the factory is called. The exception's text becomes the error box and the exit code is 1.
    EXPECT_EQ(LockPurgeRun({"-I"}, [&]() -> std::unique_ptr<TLockPurge> {
                  created = true;
                  throw ELockPurgeError("V registrech chybí hodnota FirstOpenDate");
              }), 1);
    EXPECT_TRUE(created);
    ASSERT_EQ(Prompts.Boxes.size(), 1);
    EXPECT_EQ(Prompts.Boxes[0].Kind, TLockPurgeBox::Error);
    EXPECT_EQ(Prompts.Boxes[0].Text, "V registrech chybí hodnota FirstOpenDate");
}

// A child process that holds the file locked until it is killed: flock(2), or an fcntl
// write or read lock (the engine may use either).
struct Holder {
    // The lock has to be held by another process: fcntl locks belong to a process and never
    // conflict with its own requests, so one taken by the test itself would not show up in an
    // fcntl check.
    QProcess P;
    bool Start(const QString& how, const QString& path)
    {
        if (QStandardPaths::findExecutable("python3").isEmpty())
            return false;
        P.start("python3", {"-c",
                            "import fcntl,sys,time\n"
                            "f=open(sys.argv[1],'r+')\n"
                            "how=sys.argv[2]\n"
                            "if how=='flock': fcntl.flock(f, fcntl.LOCK_SH)\n"
                            "else: fcntl.lockf(f, fcntl.LOCK_SH if how=='fcntl-shared' else fcntl.LOCK_EX)\n"
                            "print('locked', flush=True)\n"
                            "time.sleep(60)\n",
                            path, how});
        QByteArray out;
        // The script prints only after it has the lock, so a true result means the file is held by
        // now. If the script fails, its output ends without the word and Start returns false.
        while (!out.contains("locked") && P.waitForReadyRead(60000))
            out += P.readAll();
        return out.contains("locked");
    }
    ~Holder()
    {
        P.kill();
        // Waits for the process to be gone, and its lock with it, before the next round uses the
        // same paths.
        P.waitForFinished(5000);
    }
};

TEST_F(LockPurgeFixture, HeldLockFileIsRefusedAndStopsTheRun)
{
    // The shared fcntl case matters because a read lock conflicts only with a write lock: a probe
    // asking for a read lock would find the file free.
    for (const QString how : {"flock", "fcntl", "fcntl-shared"}) {
        Holder h;
        const QString stale = Data + "/data/ROK.001/Paradox.lck";
        const QString held = Data + "/data/ROK.002/Paradox.lck";
        const QString after = Data + "/data/ROK.002/Pdoxusrs.lck";
        const QString central = Data + "/data/Podpora/Paradox.lck";
        for (const QString& f : {stale, held, after, central})
            Touch(f);
        if (!h.Start(how, held)) {
            ADD_FAILURE() << "could not hold the file with " << how.toStdString();
            continue;
        }
        EXPECT_TRUE(LockFileHeld(held)) << how.toStdString();
        EXPECT_FALSE(LockFileHeld(after));

        Prompts.Boxes.clear();
        // Search order decides the outcome: ROK.001 is emptied first, the run fails at the first
        // file of ROK.002, and the files after it, Podpora's included, stay.
        EXPECT_EQ(Run({}), 1);
        EXPECT_FALSE(QFileInfo::exists(stale)) << "deleted before the held one";
        EXPECT_TRUE(QFileInfo::exists(held)) << how.toStdString();
        EXPECT_TRUE(QFileInfo::exists(after)) << "the run goes no further";
        EXPECT_TRUE(QFileInfo::exists(central));
        ASSERT_EQ(Prompts.Boxes.size(), 2);
        EXPECT_EQ(Prompts.Boxes[1].Kind, TLockPurgeBox::Error);
        EXPECT_EQ(Prompts.Boxes[1].Text, "Nepodařilo se smazat soubor " + Native(held));
    }
}

} // namespace
