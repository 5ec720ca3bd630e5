/*
 * Exercises the user rights editor on a real "Support" database in a temporary directory. The
 * fixture creates the tables, a root user 1 with code 2 on the access objects and an ordinary user
 * 2 with code 1, then opens the editor's data module over them. Tests drive the module and its
 * dialog as a user would, by locating, editing and clicking, and then mostly read the tables back
 * with SQL, so that they see what was stored and not just what a form shows. The engine, the
 * prompter and the access rights are process-wide, so the setup installs them and the teardown
 * takes them back out.
 */
#include "core/CentralTables.h"
#include "core/DBUser_DM.h"
#include "core/Exceptions.h"
#include "core/Dizizave_f.h"
#include "core/Konstanty.h"
#include "core/Prompter.h"
#include "framework/ModuleHooks.h"
#include "framework/UserAccessDef_DM.h"
#include "framework/UserAccessDef_f.h"
#include "framework/u_TFilterQuery.h"
#include "framework/u_TTableCopy.h"
#include "framework/u_TaskManager.h"
#include "framework/print/DefaultTemplates.h"
#include "framework/print/Print_DM.h"
#include "platform/report/PreparedReport.h"
#include "platform/report/Sestava.h"
#include "platform/Exception.h"
#include "platform/engine/Engine.h"
#include "platform/engine/TableDef.h"
#include "platform/ui/DBControls.h"
#include "tests/support/TestSupport.h"
#include "tests/support/RecordingPrompter.h"
#include "tests/support/TaskManagerScope.h"
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QPixmap>
#include <QButtonGroup>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>
#include <ostream>

namespace {
using TTestPrompter = vltest::TRecordingPrompter;

// Turns the outcome of a call into text: the message of a standard exception, or an empty string
// when the call returns normally. Comparing the result with "" is therefore how a test checks for
// success.
QString EditorMessageOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return ErrorText(e);
    }
    return QString();
}
} // namespace

// The central tables on "Support" of the process's engine (the database users' module
// reads that engine) and the rights editor's module over them.
class RightsEditorTest : public ::testing::Test {
protected:
    vltest::TempDir Tmp;
    // Points at the database the engine keeps under the name "Support"; the fixture does not
    // delete it but has the engine remove it in TearDown.
    engine::Database* Support = nullptr;
    TTestPrompter Prompts;
    TClosedPeriodRights Rights;
    std::unique_ptr<TDM_UserAccessDef> M;

    // The steps build on each other: tables before rows, access objects and users before the
    // module, so that its first read of the list already finds both users.
    void SetUp() override
    {
        engine::Engine& e = engine::Engine::Default();
        QDir().mkpath(Tmp.File("Net"));
        QDir().mkpath(Tmp.File("Podpora"));
        e.GetSession().SetNetDir(Tmp.File("Net"));
        Support = &e.OpenDatabase("Support", Tmp.File("Podpora"));
        for (const engine::TableDef& d : {UzivateleTableDef(), DbUsersTableDef(), PristupyTableDef(), PristupObjTableDef()})
            Support->CreateTable(d);
        for (const TAccessObject& o : AccessObjects())
            Support->InsertRow("PristupObj", {"ObjektID", "ObjektNaz"}, {o.Id, QString::fromUtf8(o.Name)});
        // From here on messages go to the recorder instead of a message box, and a test can
        // compare Prompts.Messages with what it expects.
        SetPrompter(&Prompts);
        SetAccessRights(&Rights);
        AddUser(1, "Správce", "koren", true, 2);
        AddUser(2, "Pokladní", "pokladna", false, 1);
        M.reset(NewDataModule<TDM_UserAccessDef>());
        M->OpenDatasets(true);
        M->Q_Read->ReopenWithSQL(true);
    }
    void TearDown() override
    {
        // The module goes first because its datasets stand on Support, which is removed below. The
        // prompter and rights pointers are cleared because both objects are members of this
        // fixture and die with it.
        M.reset();
        SetPrompter(nullptr);
        SetAccessRights(nullptr);
        engine::Engine& e = engine::Engine::Default();
        if (e.FindDatabase("Support")) e.RemoveDatabase("Support");
    }

    // Writes a complete user: the Uzivatele row, the database user whose login is the id as text
    // (2 becomes "2"), and one Pristupy row per access object, each with the same code. The
    // password goes through TDM_DBUser so that it is stored in the form which Verifies reads back.
    void AddUser(int id, const QString& name, const QString& password, bool root, int code)
    {
        Support->InsertRow("Uzivatele", {"UzivId", "Jmeno", "Konfig"}, {id, name, "konf" + QString::number(id)});
        TDM_DBUser dm;
        TDBUser u;
        u.SetLogin(QString::number(id));
        u.SetPassword(password);
        u.Root = root;
        dm.SaveUser(u);
        for (const TAccessObject& o : AccessObjects())
            Support->InsertRow("Pristupy", {"UzivId", "ObjektID", "KodPrist"}, {id, o.Id, code});
    }
    int Count(const QString& table, const QString& where = "1=1")
    {
        engine::Cursor c = Support->Query("SELECT COUNT(*) FROM " + table + " WHERE " + where);
        c.Next();
        return int(c.Int(0));
    }
    // Gives the first column of the first row, or an invalid QVariant when the query finds
    // nothing. The latter converts to 0, false or an empty string, so a caller that must tell a
    // missing row apart needs a further check.
    QVariant Value(const QString& sql)
    {
        engine::Cursor c = Support->Query(sql);
        return c.Next() ? c.Value(0) : QVariant();
    }
    // Loads the user afresh through a module of its own, so the answer depends on what is stored
    // and not on what the editor holds in memory.
    bool Verifies(int id, const QString& password)
    {
        TDM_DBUser dm;
        TDBUser u;
        u.SetLogin(QString::number(id));
        dm.LoadUser(u);
        return u.VerifyPassword(password);
    }
    // A record dialog over the module, shown, as the list window opens it.
    std::unique_ptr<TUserAccessDef> Dialog()
    {
        auto d = std::make_unique<TUserAccessDef>();
        d->SetDataModule(M.get());
        d->show();
        return d;
    }
    // Has to return void, because a failing ASSERT_TRUE leaves the function with a plain return.
    void Edit(int id)
    {
        ASSERT_TRUE(M->LocateKey(id));
        M->EditCurrent();
    }
};

TEST_F(RightsEditorTest, ListShowsUsersWithTheirDatabaseUsers)
{
    ASSERT_EQ(M->Q_Read->RecordCount(), 2);
    EXPECT_EQ(M->Q_Read->FieldByName("Jmeno").AsString(), "Správce");
    EXPECT_TRUE(M->Q_Read->FieldByName("Root").AsBoolean());
    EXPECT_EQ(M->Q_Read->FieldByName("Root").DisplayLabel(), "Základní uživatel");
    EXPECT_EQ(M->GetCaption(), "Přístupy uživatelů");
    // The same id 17 stands for the rights editor in the access code cases further down.
    EXPECT_EQ(M->AccessObject, 17);
}

TEST_F(RightsEditorTest, NewUserGetsNoAccessAndAHashedPassword)
{
    M->InsertRecord();
    auto d = Dialog();
    d->dedtKey->setText("Nový");
    // Text set by the test is not typed in, so the data link is told here that the field has
    // changed, before OK stores the record.
    d->dedtKey->DataLink().Modified();
    d->edtHeslo->setText("tajne");
    d->edtPotvrzeni->setText("tajne");
    d->btnOK->click();
    ASSERT_TRUE(d->ClosedByOK()) << Prompts.Messages.join('|').toStdString();
    EXPECT_FALSE(M->InTransaction());
    const int id = Value("SELECT UzivId FROM Uzivatele WHERE Jmeno = 'Nový'").toInt();
    // Ids 1 and 2 belong to the fixture's users. The check also stops the test when no row was
    // found, since the missing value would convert to 0.
    ASSERT_GT(id, 2);
    EXPECT_EQ(Count("Pristupy", QString("UzivId = %1").arg(id)), AccessObjects().size());
    // Together with the count above this shows that the new user has a row for each access object
    // and that the level in each is 0.
    EXPECT_EQ(Count("Pristupy", QString("UzivId = %1 AND KodPrist <> 0").arg(id)), 0);
    EXPECT_NE(Value(QString("SELECT Pswd FROM DbUsers WHERE Login = '%1'").arg(id)).toString(), "tajne");
    EXPECT_TRUE(Verifies(id, "tajne"));
    // the module's detail shows the new rows, all without a level
    M->T_Pristupy->First();
    EXPECT_EQ(M->T_Pristupy->RecordCount(), AccessObjects().size());
    EXPECT_EQ(M->T_Pristupy->FieldByName("KodPristNaz").AsString(), "");
    EXPECT_EQ(M->T_Pristupy->FieldByName("ObjektNaz").AsString(), "Lidé");
}

TEST_F(RightsEditorTest, NewUserWithoutPasswordCannotLogIn)
{
    M->InsertRecord();
    auto d = Dialog();
    d->btnOK->click();
    ASSERT_TRUE(d->ClosedByOK()) << Prompts.Messages.join('|').toStdString();
    // No name was entered, so the new user is found by the highest id.
    const int id = Value("SELECT MAX(UzivId) FROM Uzivatele").toInt();
    EXPECT_EQ(Count("DbUsers", QString("Login = '%1'").arg(id)), 1);
    EXPECT_EQ(Value(QString("SELECT Pswd FROM DbUsers WHERE Login = '%1'").arg(id)).toString(), "");
    TDM_DBUser dm;
    // The stored password is empty, yet looking a user up by an empty password must not find this
    // one.
    EXPECT_THROW(dm.FindByPassword(QString()), EDBUserNotFound);
    EXPECT_FALSE(Verifies(id, "x"));
}

TEST_F(RightsEditorTest, PasswordBoxesOnEdit)
{
    struct Case { const char* what; const char* typed; const char* confirmed; bool closes; const char* valid; const char* invalid; };
    // The cases build on one another, as all edit user 2: the first leaves "pokladna", the second
    // replaces it with "nove", and the third, being refused, must leave "nove" valid. Their order
    // matters.
    const Case cases[] = {
        {"empty boxes keep the stored password", "", "", true, "pokladna", "nove"},
        {"a typed password replaces it", "nove", "nove", true, "nove", "pokladna"},
        {"mismatch keeps the dialog open", "jine", "jina", false, "nove", "jine"},
    };
    for (const Case& c : cases) {
        Prompts.Messages.clear();
        Edit(2);
        auto d = Dialog();
        EXPECT_TRUE(d->edtHeslo->text().isEmpty()) << c.what;
        EXPECT_EQ(d->edtHeslo->echoMode(), QLineEdit::Password);
        d->edtHeslo->setText(c.typed);
        d->edtPotvrzeni->setText(c.confirmed);
        d->btnOK->click();
        EXPECT_EQ(d->ClosedByOK(), c.closes) << c.what;
        if (!c.closes) {
            EXPECT_TRUE(d->isVisible()) << c.what;
            EXPECT_EQ(Prompts.Messages, QStringList{QString::fromUtf8(Konstanty::SPasswordMismatch)});
            // The refused OK leaves the record in edit. Storno then has to end the transaction, or
            // the next use of the module would start inside it.
            EXPECT_EQ(M->T_Master->State(), dsEdit);
            d->btnStorno->click();
            EXPECT_FALSE(M->InTransaction());
        }
        EXPECT_TRUE(Verifies(2, c.valid)) << c.what;
        EXPECT_FALSE(Verifies(2, c.invalid)) << c.what;
    }
    // User 2 was created without the root flag, and saving passwords must not have changed that.
    EXPECT_FALSE(Value("SELECT Root FROM DbUsers WHERE Login = '2'").toBool());
}

TEST_F(RightsEditorTest, EditOfAUserWithoutDatabaseUserIsRefused)
{
    // The row is located while the user is still whole, so the refusal checked below comes from
    // EditCurrent. It must also leave no open edit or transaction behind.
    ASSERT_TRUE(M->LocateKey(2));
    Support->Exec("DELETE FROM DbUsers WHERE Login = '2'");
    EXPECT_EQ(EditorMessageOf([&] { M->EditCurrent(); }), QString::fromUtf8(Konstanty::SUserNotDBUser));
    EXPECT_EQ(M->T_Master->State(), dsBrowse);
    EXPECT_FALSE(M->InTransaction());
}

TEST_F(RightsEditorTest, DeletingUsers)
{
    struct Case { const char* what; int id; const char* message; };
    // Sets up three situations: user 1 is root, user 2 has lost his database user, and user 3 is
    // an ordinary one who can be deleted. The rows are changed past the module, hence the master
    // is opened again before deleting.
    Support->Exec("DELETE FROM DbUsers WHERE Login = '2'");
    AddUser(3, "Host", "host", false, 0);
    M->OpenMaster(false);
    const Case refused[] = {
        {"basic user", 1, Konstanty::SBaseUserDelete},
        {"no database user", 2, Konstanty::SUserNotDBUser},
    };
    for (const Case& c : refused) {
        EXPECT_EQ(EditorMessageOf([&] { M->DeleteByKey(c.id); }), QString::fromUtf8(c.message)) << c.what;
        EXPECT_EQ(Count("Uzivatele", QString("UzivId = %1").arg(c.id)), 1) << c.what;
        EXPECT_EQ(Count("Pristupy", QString("UzivId = %1").arg(c.id)), AccessObjects().size()) << c.what;
    }
    EXPECT_EQ(EditorMessageOf([&] { M->DeleteByKey(3); }), "");
    // A count cannot be negative, so a sum of 0 means that the user is gone from all three tables.
    EXPECT_EQ(Count("Uzivatele", "UzivId = 3") + Count("Pristupy", "UzivId = 3") + Count("DbUsers", "Login = '3'"), 0);
}

TEST_F(RightsEditorTest, BasicUserKeepsFullAccessOnTheRightsEditor)
{
    struct Case { const char* what; int id; int object; int code; int stored; bool message; };
    // User 1 starts with code 2 everywhere and user 2 with code 1. A stored 2 in the first two
    // cases thus means that the change was turned down, while a stored 0 in the others is a real
    // change, from 2 and from 1.
    const Case cases[] = {
        {"user 1, rights editor, none", 1, 17, 0, 2, true},
        {"user 1, rights editor, read only", 1, 17, 1, 2, true},
        {"user 1, another object", 1, 7, 0, 0, false},
        {"another user, rights editor", 2, 17, 0, 0, false},
    };
    for (const Case& c : cases) {
        Prompts.Messages.clear();
        Edit(c.id);
        auto d = Dialog();
        // SetAccessCode takes just the code, so the detail has to stand on the wanted object
        // first.
        ASSERT_TRUE(M->T_Pristupy->Locate("ObjektID", c.object)) << c.what;
        d->SetAccessCode(c.code);
        EXPECT_EQ(M->T_Pristupy->FieldByName("KodPrist").AsInteger(), c.stored) << c.what;
        // The button ids equal the access codes. After a refused change the button must be back on
        // 2, in step with the row.
        EXPECT_EQ(d->NastaveniButtons->checkedId(), c.stored) << c.what;
        const QStringList expected = c.message
            ? QStringList{QString::fromUtf8("Základnímu uživateli není možno odebrat plný přístup na Přístupy uživatelů")}
            : QStringList{};
        EXPECT_EQ(Prompts.Messages, expected) << c.what;
        d->btnOK->click();
        ASSERT_TRUE(d->ClosedByOK()) << c.what;
        // Reads the table once OK has closed the dialog, to show that the value was stored and not
        // merely held by the dataset.
        EXPECT_EQ(Value(QString("SELECT KodPrist FROM Pristupy WHERE UzivId = %1 AND ObjektID = %2").arg(c.id).arg(c.object)).toInt(),
                  c.stored) << c.what;
    }
}

TEST_F(RightsEditorTest, ListWindowAndDialogDraw)
{
    TUserAccessDefView view;
    view.SetDataModule(M.get());
    view.resize(640, 360);
    view.show();
    EXPECT_EQ(view.windowTitle(), "Přístupy uživatelů");
    EXPECT_EQ(view.pmnuPrintItem->text(), "záznamu");
    Edit(1);
    auto d = Dialog();
    EXPECT_EQ(d->windowTitle(), "Vložení/Oprava přístupu uživatele");
    const QPixmap list = view.grab(), dialog = d->grab();
    EXPECT_FALSE(list.isNull());
    EXPECT_FALSE(dialog.isNull());
    // The pictures are written to disk when this variable names a directory; otherwise the test
    // just checks that both windows can be drawn.
    const QString dir = QString::fromLocal8Bit(qgetenv("VL_SCREENSHOT_DIR"));
    if (!dir.isEmpty()) {
        list.save(dir + "/rights_list.png");
        dialog.save(dir + "/rights_dialog.png");
    }
    d->btnStorno->click();
}

TEST_F(RightsEditorTest, OneUsersReportPrintsHisRightsUnderHim)
{
    CreateLayoutsTable(*Support);
    FillDefaultTemplates(*Support);
    // Leaves user 2 with two rights, so the name of any other access object in the output would
    // show that the report took rows it should not.
    Support->Exec("DELETE FROM Pristupy WHERE UzivId = 2 AND ObjektID NOT IN (5, 35)");
    QStringList printed;
    // The factory hands the module a print module whose dialog is replaced: it prepares the report
    // without showing anything and collects the text items in page order.
    SetReportModuleFactory([&](TDM_Read&) {
        auto print = std::make_unique<TDM_Print>();
        // The lambda is stored inside the object it works on, so it takes a raw pointer. This
        // stays valid when the unique_ptr is moved out on return.
        print->RunPrintDialog = [&, p = print.get()] {
            p->PrintMainLayout();
            p->repMaster->LoadTemplate();
            const auto report = p->repMaster->Prepare();
            for (const TPreparedPage& page : report->Pages)
                for (const TReportItem& i : page.Items)
                    if (i.ItemKind == TReportItem::TextItem) printed << i.Text;
        };
        return std::unique_ptr<TDM_Report>(std::move(print));
    });
    // Takes the factory out on every way out of the test, a failed assertion included, because it
    // refers to the local list of printed texts.
    struct Reset { ~Reset() { SetReportModuleFactory({}); } } reset;
    auto name = [](int id) {
        for (const TAccessObject& o : AccessObjects())
            if (o.Id == id) return QString::fromUtf8(o.Name);
        return QString();
    };
    ASSERT_TRUE(M->LocateKey(2));
    M->PrintDefault(false, nullptr); // the document report "Uziv" of the current row
    EXPECT_TRUE(printed.contains("Pokladní")) << printed.join(" | ").toStdString();
    EXPECT_FALSE(printed.contains("Správce")) << printed.join(" | ").toStdString();
    const qsizetype user = printed.indexOf("Pokladní");
    const qsizetype first = printed.indexOf(name(5)), second = printed.indexOf(name(35));
    // indexOf gives -1 for a text that is not there, so this also fails when the right was not
    // printed at all.
    EXPECT_GT(first, user) << printed.join(" | ").toStdString();
    EXPECT_GT(second, first) << printed.join(" | ").toStdString();
    for (const TAccessObject& o : AccessObjects())
        if (o.Id != 5 && o.Id != 35) {
            EXPECT_FALSE(printed.contains(QString::fromUtf8(o.Name))) << o.Id;
        }

    // the master table has its own links back and the list its rows and position
    EXPECT_EQ(M->T_Master->MasterSource(), nullptr);
    EXPECT_EQ(M->T_Master->RecordCount(), 2);
    EXPECT_EQ(M->Q_Read->RecordCount(), 2);
    EXPECT_EQ(M->GetKeyValues(), "2");
}

// "Přístupová práva" opens the editor as a task of its agenda: one window, and its size
// kept over closing and opening again.
TEST_F(RightsEditorTest, MenuItemOpensTheEditorAsATaskThatKeepsItsSize)
{
    vltest::TTaskManagerScope tasks(Tmp.File("Nastaveni"), "1");
    TTaskManager& tm = tasks.Tm;
    {
        // The inner block ends the life of the main window while the task manager is still there.
        THlavni main;
        RegisterUserAccessDefMenu(main);
        // Clicks the menu item, lets pending events run and returns the agenda's window, or null
        // when there is none or it is of another type.
        const auto open = [&] {
            main.MenuItem("mnuPristupovaPrava")->trigger();
            QApplication::processEvents();
            return qobject_cast<TUserAccessDefView*>(OpenAgendaWindowOf(AgendaUserAccess));
        };
        TUserAccessDefView* w = open();
        ASSERT_TRUE(w);
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(tm.GetAgenda(), AgendaUserAccess);
        EXPECT_EQ(open(), w); // the second click brings it forward
        w->resize(701, 433);
        w->close();
        QApplication::processEvents();
        // The agenda has no window now, so the size checked below belongs to one opened anew and
        // must have been kept outside the closed window.
        EXPECT_EQ(OpenAgendaWindowOf(AgendaUserAccess), nullptr);

        w = open();
        ASSERT_TRUE(w);
        EXPECT_EQ(w->size(), QSize(701, 433));
        EXPECT_GT(w->DataModule()->Q_Read->RecordCount(), 0);
        w->close();
        QApplication::processEvents();
        FinishAgendaWindows();
    }
}
