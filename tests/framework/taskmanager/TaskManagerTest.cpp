/*
 * Runs the task manager on an engine database in a temporary directory. Windows are opened through
 * CreateTask, resized, finished through FinishTask and opened again, then the sizes and the rows
 * of TTASKS and TTASKSTATES are compared. The window classes copy their properties to and from the
 * node they are handed, so a size outlives its window through those tables. The tables must exist
 * before the first manager is activated, and the tests that point process-wide state at the
 * fixture's manager clear it again before TearDown destroys it.
 */
#include "core/Prompter.h"
#include "core/SingeltonForm_f.h"
#include "core/u_GenericPropertiesParamsConvertor.h"
#include "core/u_InstanceParams.h"
#include "framework/TaskManager_DM.h"
#include "framework/u_TaskManager.h"
#include "platform/Exception.h"
#include "platform/engine/Engine.h"
#include "tests/core/shell/ShellTestSupport.h"
#include "tests/support/TestSupport.h"
#include <QDir>
#include <gtest/gtest.h>

namespace {

// A window that keeps its size through the task manager.
class TBookWindow : public QWidget, public ITaskManagerClient {
    Q_OBJECT
public:
    // The size a window has when nothing is stored for it; the tests take 300 x 200 as the sign
    // that no layout was restored.
    TBookWindow() { resize(300, 200); }
    // The counter belongs to the whole process and also counts derived windows, so a test compares
    // it with a value read just before.
    ~TBookWindow() override { ++Destroyed; }
    void LoadState(TInstanceParams& node) override { TGenericPropertiesParamsConvertor(&node, this).RestoreProperties(); }
    void SaveState(TInstanceParams& node) override { TGenericPropertiesParamsConvertor(&node, this).SaveProperties(); }
    // metaObject() is that of the run-time class, so a derived window with its own Q_OBJECT gets
    // its own name here without an override.
    QString GetStateName() const override { return QString::fromLatin1(metaObject()->className()); }
    static inline int Destroyed = 0;
};

class TOtherWindow : public TBookWindow {
    Q_OBJECT
};

class TCodeList : public TSingeltonForm {
    Q_OBJECT
public:
    TCodeList(QWidget* parent = nullptr) : TSingeltonForm(parent) { resize(320, 240); }
    void LoadState(TInstanceParams& node) override { TGenericPropertiesParamsConvertor(&node, this).RestoreProperties(); }
    void SaveState(TInstanceParams& node) override { TGenericPropertiesParamsConvertor(&node, this).SaveProperties(); }
};

class TaskManagerTest : public ::testing::Test {
protected:
    // Declared first and so destroyed last: the directory outlasts the manager, which works on
    // files inside it.
    vltest::TempDir Tmp;
    engine::Database* Db = nullptr;
    std::unique_ptr<TTaskManager> Tm;
    TRecordingPrompter Prompts;

    void SetUp() override
    {
        engine::Engine& e = engine::Engine::Default();
        QDir().mkpath(Tmp.File("Net"));
        QDir().mkpath(Tmp.File("Nastaveni"));
        e.GetSession().SetNetDir(Tmp.File("Net"));
        Db = &e.OpenDatabase("ClientSettings", Tmp.File("Nastaveni"));
        CreateTaskManagerTables(*Db);
        Tm = NewManager("1");
    }
    void TearDown() override
    {
        // The manager goes first, while the database it was given by name is still registered.
        Tm.reset();
        engine::Engine::Default().RemoveDatabase("ClientSettings");
    }
    std::unique_ptr<TTaskManager> NewManager(const QString& user)
    {
        auto tm = std::make_unique<TTaskManager>();
        tm->SetDatabase("ClientSettings");
        tm->SetUserName(user);
        tm->SetActive(true);
        return tm;
    }
    template <class W> W* Open(TTaskManager& tm, int mode = 2)
    {
        // CreateTask hands the window back through a QWidget pointer passed by reference, so a W
        // pointer cannot be passed directly; the cast is valid because the factory makes exactly a
        // W.
        QWidget* w = nullptr;
        tm.CreateTask([] { return new W; }, w, mode);
        return static_cast<W*>(w);
    }
    template <class W> void Close(TTaskManager& tm, W*& w)
    {
        // FinishTask takes a QWidget pointer by reference as well. It gets a copy, so the caller's
        // own pointer has to be cleared by hand.
        QWidget* q = w;
        tm.FinishTask(q);
        w = nullptr;
    }
    int Count(const QString& sql)
    {
        engine::Cursor c = Db->Query(sql);
        // A COUNT(*) query yields one row even for an empty table, so -1 stands for no row at all
        // and cannot pass for a real count.
        return c.Next() ? int(c.Int(0)) : -1;
    }
};

} // namespace

TEST_F(TaskManagerTest, LayoutIsStoredUnderTheDefaultTaskAndRestored)
{
    Tm->setAgenda(5);
    TBookWindow* w = Open<TBookWindow>(*Tm);
    EXPECT_EQ(w->size(), QSize(300, 200)); // first opening: the design layout
    EXPECT_EQ(Tm->RegisteredCount(), 1);
    w->resize(640, 480);
    Close(*Tm, w);
    EXPECT_EQ(Tm->RegisteredCount(), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM TTASKS WHERE NAME = '[Základní]' AND AGENDA_ID = 5 "
                    "AND USERNAME = '1' AND IS_DEFAULT = 1"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM TTASKSTATES WHERE RES_TYPE = 'TBookWindow'"), 1);

    w = Open<TBookWindow>(*Tm);
    EXPECT_EQ(w->size(), QSize(640, 480));
    w->resize(500, 400);
    Close(*Tm, w);
    // The second closing must overwrite the first layout: still one task and one state, not two.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM TTASKS"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM TTASKSTATES"), 1);

    // Another agenda has tasks of its own.
    Tm->setAgenda(4);
    w = Open<TBookWindow>(*Tm);
    EXPECT_EQ(w->size(), QSize(300, 200));
    Close(*Tm, w);
    Tm->setAgenda(5);
    w = Open<TBookWindow>(*Tm);
    EXPECT_EQ(w->size(), QSize(500, 400));
    Close(*Tm, w);
}

TEST_F(TaskManagerTest, UsersKeepTheirOwnLayouts)
{
    auto other = NewManager("2");
    Tm->setAgenda(1);
    other->setAgenda(1);
    TBookWindow* a = Open<TBookWindow>(*Tm);
    a->resize(700, 500);
    Close(*Tm, a);
    TBookWindow* b = Open<TBookWindow>(*other);
    EXPECT_EQ(b->size(), QSize(300, 200));
    b->resize(410, 310);
    Close(*other, b);
    a = Open<TBookWindow>(*Tm);
    // Both users' windows are open together here, so neither manager may pick up the other's row.
    b = Open<TBookWindow>(*other);
    EXPECT_EQ(a->size(), QSize(700, 500));
    EXPECT_EQ(b->size(), QSize(410, 310));
    Close(*Tm, a);
    Close(*other, b);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM TTASKS WHERE AGENDA_ID = 1"), 2);
}

TEST_F(TaskManagerTest, DamagedStateFailsOnceThenTheDesignLayoutOpens)
{
    Tm->setAgenda(5);
    TBookWindow* w = Open<TBookWindow>(*Tm);
    w->resize(640, 480);
    Close(*Tm, w);
    // Without a WHERE clause the update hits the one row stored above. The explicit length 9 takes
    // the two control bytes and the seven letters but not the terminating zero.
    Db->Exec("UPDATE TTASKSTATES SET RESDATA = :b", {{"b", QByteArray("\x01\x02garbage", 9)}});
    const int destroyed = TBookWindow::Destroyed;
    QWidget* q = nullptr;
    EXPECT_ANY_THROW(Tm->CreateTask([] { return new TBookWindow; }, q, 2));
    EXPECT_EQ(q, nullptr);
    EXPECT_EQ(TBookWindow::Destroyed, destroyed + 1); // the new window was freed
    EXPECT_EQ(Tm->RegisteredCount(), 0);
    // The failed opening also deletes the unreadable state, which is why the next one finds
    // nothing stored and gets 300 x 200.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM TTASKSTATES"), 0);
    w = Open<TBookWindow>(*Tm);
    EXPECT_EQ(w->size(), QSize(300, 200));
    Close(*Tm, w);
}

TEST_F(TaskManagerTest, SwitchingAgendaSavesTheOpenWindowsAndUnknownAgendaFails)
{
    Tm->setAgenda(5);
    TBookWindow* w = Open<TBookWindow>(*Tm);
    w->resize(610, 410);
    // Changing the agenda stores the layout of a window that stays open; the count below is taken
    // before any closing.
    Tm->setAgenda(4);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM TTASKSTATES S, TTASKS T WHERE S.TASK_ID = T.ID AND T.AGENDA_ID = 5"), 1);
    // Closing later still saves under agenda 5, where the window was made.
    w->resize(620, 420);
    Close(*Tm, w);
    // No window was opened while agenda 4 was set, so the late closing must not have made a task
    // there.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM TTASKS WHERE AGENDA_ID = 4"), 0);
    Tm->setAgenda(5);
    w = Open<TBookWindow>(*Tm);
    EXPECT_EQ(w->size(), QSize(620, 420));
    Close(*Tm, w);

    try {
        Tm->setAgenda(99);
        FAIL();
    } catch (const EAgendaNotFound& e) {
        EXPECT_EQ(e.Message(), QString("TTaskManager.setAgenda"));
    }
    // The refused change leaves the previous agenda in force.
    EXPECT_EQ(Tm->GetAgenda(), 5);
    THashList<int> list;
    int one = 1;
    list.Add(&one, "Klic");
    // Keys are found regardless of case, and the list returns the very pointer it was given.
    EXPECT_EQ(list.Find("KLIC"), &one);
    try {
        list.Remove("jiny");
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QString("Record with then key jiny Not Found."));
    }
}

TEST_F(TaskManagerTest, SingleInstanceWindowsUseTheCodeListAgendaAndItsFirstTask)
{
    SetSingeltonFormTaskManager(Tm.get());
    Tm->setAgenda(5);
    TCodeList* a = AcquireSingeltonForm<TCodeList>(nullptr, 13);
    EXPECT_EQ(Tm->GetShownAgenda(), 13);
    EXPECT_EQ(Tm->GetAgenda(), 5);
    TCodeList* b = AcquireSingeltonForm<TCodeList>(nullptr, 13);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->RefCount, 2);
    a->resize(333, 222);
    ReleaseSingeltonForm(b);
    EXPECT_EQ(SingeltonFormCount(), 1);
    // The first release just lowers the count from 2 to 1; the layout is written when the last
    // holder lets go.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM TTASKSTATES"), 0);
    ReleaseSingeltonForm(a);
    EXPECT_EQ(SingeltonFormCount(), 0);
    EXPECT_EQ(Tm->GetShownAgenda(), 5); // the agenda is back
    EXPECT_EQ(Count("SELECT COUNT(*) FROM TTASKSTATES S, TTASKS T WHERE S.TASK_ID = T.ID AND T.AGENDA_ID = 13 "
                    "AND S.RES_TYPE = 'TCodeList'"), 1);

    a = AcquireSingeltonForm<TCodeList>(nullptr, 13);
    EXPECT_EQ(a->size(), QSize(333, 222));
    ReleaseSingeltonForm(a);
    // The pointer must be cleared before TearDown destroys the manager, or it would be left
    // dangling for later tests.
    SetSingeltonFormTaskManager(nullptr);
}

TEST_F(TaskManagerTest, AgendaWindowsComeFromRegisteredFactories)
{
    RegisterAgendaWindow(2, "TOtherWindow", [] { return new TOtherWindow; });
    QWidget* w = Tm->OpenAgendaWindow(2, 2);
    ASSERT_NE(w, nullptr);
    EXPECT_STREQ(w->metaObject()->className(), "TOtherWindow");
    EXPECT_EQ(Tm->GetAgenda(), 2);
    Tm->FinishTask(w);
    EXPECT_EQ(w, nullptr);
    EXPECT_THROW(Tm->OpenAgendaWindow(3, 2), EAgendaNotFound);
}

TEST_F(TaskManagerTest, RenewedAgendaWindowsAreMadeAnewInTheirPlacesAndOneThatFailsIsNamed)
{
    TaskManager = Tm.get();
    // A destructor does the clean-up so that it also runs when an ASSERT leaves the test early,
    // still ahead of TearDown, which destroys the manager.
    struct TReset { ~TReset() { FinishAgendaWindows(); TaskManager = nullptr; } } reset;
    int prepared = 0;
    bool failNext = false;
    RegisterAgendaWindow(4, "TBookWindow", [] { return new TBookWindow; }, [&](QWidget&) { ++prepared; });
    RegisterAgendaWindow(5, "TOtherWindow", [] { return new TOtherWindow; }, [&](QWidget&) {
        if (failNext) throw Exception(QStringLiteral("Tabulka KontaOzn neexistuje."));
    });
    QWidget* book = ShowAgendaWindow(4, 2);
    book->setGeometry(120, 140, 410, 230);
    ShowAgendaWindow(5, 2);
    // Agenda 5 was shown last, so 4 is set on purpose: the final check then proves that the
    // renewal, which goes through both agendas, puts the current one back.
    Tm->setAgenda(4);
    // TOtherWindow derives from TBookWindow, so the windows of both agendas are counted here.
    const int destroyed = TBookWindow::Destroyed;

    failNext = true;
    RenewAgendaWindows();
    QWidget* renewed = OpenAgendaWindowOf(4);
    ASSERT_NE(renewed, nullptr);
    EXPECT_EQ(TBookWindow::Destroyed, destroyed + 3); // both old windows, and the new one that failed
    EXPECT_EQ(prepared, 2);                           // the new one got its module
    EXPECT_TRUE(renewed->isVisible());
    EXPECT_EQ(renewed->geometry(), QRect(120, 140, 410, 230));
    EXPECT_EQ(OpenAgendaWindowOf(5), nullptr);
    // The failure of one window does not leave RenewAgendaWindows as an exception; its text
    // reaches the prompter and the other window is still renewed.
    EXPECT_EQ(Prompts.Texts, QStringList{"Tabulka KontaOzn neexistuje."});
    EXPECT_EQ(Tm->GetAgenda(), 4);
}

#include "TaskManagerTest.moc"
