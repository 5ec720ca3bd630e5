/*
 * Shows real windows, drives them with synthetic keys and clicks, then checks visibility, dialog
 * result and call counts. The base dialog is tested through a subclass that counts its hooks. The
 * login and password dialogs are each built around a lambda that takes the entered passwords and
 * may throw to refuse them. Tests that expect a refusal create a recording prompter before the
 * dialog and read the error text back from it, as the dialog itself has to stay open.
 */
#include "ShellTestSupport.h"
#include "core/AKGeneral_f.h"
#include "core/Dialog_f.h"
#include "core/Login_f.h"
#include "core/PasswordChange_f.h"
#include "platform/Exception.h"
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QTableView>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// A dialog that refuses the text "zle".
class TCheckedDialog : public TAk_dialog {
public:
    TCheckedDialog()
    {
        // Parented to the client area, so Qt deletes the edit with its parent and the raw pointer
        // needs no delete.
        Edit = new QLineEdit(ClientArea());
        Edit->setObjectName("edtValue");
    }
    QLineEdit* Edit;
    int Validations = 0, Commits = 0, Cancels = 0;
    bool FailCancel = false;

protected:
    void DoValidate() override
    {
        // Counted before the check, so refused attempts count as well.
        ++Validations;
        if (Edit->text() == QLatin1String("zle"))
            throw Exception(QStringLiteral("Pole Hodnota nemá korektní hodnotu"));
    }
    void DoCommit() override { ++Commits; }
    void DoCancel() override
    {
        // Counted before the throw, so a failed cancel still shows up as one call.
        ++Cancels;
        if (FailCancel)
            throw Exception(QStringLiteral("Zrušení selhalo"));
    }
};

// ASSERT_TRUE returns from the enclosing function, which must therefore be void. A failure ends
// this helper and is recorded, but the calling test carries on.
void ShowAndWait(QWidget& w)
{
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
}

} // namespace

TEST(DialogBase, FailedValidationKeepsDialogOpenWithEntries)
{
    TRecordingPrompter prompter;
    TCheckedDialog d;
    ShowAndWait(d);
    EXPECT_EQ(d.Button1->text(), QStringLiteral("OK"));
    EXPECT_EQ(d.Button2->text(), QStringLiteral("Zpět"));
    QTest::keyClicks(d.Edit, "zle");
    QTest::mouseClick(d.Button1, Qt::LeftButton);
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(d.Edit->text(), QStringLiteral("zle"));
    // The whole list is compared, so a second message would fail here just as a wrong text would.
    EXPECT_EQ(prompter.Texts, QStringList{"Pole Hodnota nemá korektní hodnotu"});
    EXPECT_EQ(d.Commits, 0);
    QTest::mouseClick(d.Button1, Qt::LeftButton);
    EXPECT_EQ(d.Validations, 2) << "a second OK validates again";

    d.Edit->setText("dobre");
    QTest::keyClick(d.Edit, Qt::Key_Return);   // Enter acts as OK
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), int(QDialog::Accepted));
    // Two refused tries with "zle" and one good one with "dobre" make three validations but a
    // single commit.
    EXPECT_EQ(d.Validations, 3);
    EXPECT_EQ(d.Commits, 1);
    EXPECT_EQ(d.Cancels, 0);
}

TEST(DialogBase, EscapeCancels)
{
    TCheckedDialog d;
    ShowAndWait(d);
    QTest::keyClick(d.Edit, Qt::Key_Escape);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), int(QDialog::Rejected));
    EXPECT_EQ(d.Cancels, 1);
    EXPECT_EQ(d.Validations, 0);
}

TEST(DialogBase, CancelFailurePassesOnFromExecute)
{
    TCheckedDialog d;
    d.FailCancel = true;
    // Queued before Execute, because the call blocks in an event loop and the timer fires from
    // inside it.
    QTimer::singleShot(0, &d, [&] { d.reject(); });
    EXPECT_THROW(d.Execute(), Exception);
    EXPECT_EQ(d.Cancels, 1);
}

TEST(DialogBase, MinimisingOneWindowMinimisesAll)
{
    QWidget other;
    ShowAndWait(other);
    TCheckedDialog d;
    // Qt applies a changed modality when the window is next shown, so this has to come before
    // ShowAndWait.
    d.setModal(false);
    ShowAndWait(d);
    d.showMinimized();
    // Runs the event loop for a moment, so that window state changes arrive before they are read.
    QTest::qWait(50);
    EXPECT_TRUE(d.isMinimized());
    EXPECT_TRUE(other.isMinimized());
}

// An agenda window is a window of its own: Alt and a letter its controls leave open the main
// window's menu of that mnemonic; a letter no menu has does nothing.
TEST(DialogBase, AgendaWindowPassesMenuKeysToTheMainMenu)
{
    QMainWindow main;
    QMenu* accounts = main.menuBar()->addMenu("&Konta");
    accounts->addAction("Lidé");
    main.menuBar()->addMenu("&Hl. knihy")->addAction("Motorová");
    ShowAndWait(main);
    TAKGeneral agenda(&main);
    auto* grid = new QTableView(&agenda);
    ShowAndWait(agenda);
    grid->setFocus();
    // The mnemonics here are K and H, so Q matches no menu.
    QTest::keyClick(grid, Qt::Key_Q, Qt::AltModifier);
    EXPECT_EQ(main.menuBar()->activeAction(), nullptr);
    QTest::keyClick(grid, Qt::Key_K, Qt::AltModifier);
    EXPECT_EQ(main.menuBar()->activeAction(), accounts->menuAction());
    accounts->close();
    QTest::keyRelease(grid, Qt::Key_Alt); // QTest's release of Alt leaves Alt held in the application
    // The modifier state belongs to the application and outlives this test; a held Alt would reach
    // the tests that follow.
    EXPECT_EQ(QGuiApplication::keyboardModifiers(), Qt::NoModifier);
}

TEST(LoginDialog, FailedLoginKeepsDialogOpen)
{
    TRecordingPrompter prompter;
    QStringList tried;
    TfrmLogin d([&](const QString& password) {
        // Noted before the check, so the refused password is in the list too.
        tried << password;
        if (password != QString::fromUtf8("tajné"))
            throw Exception(QStringLiteral("Uživatel není evidován jako databázový uživatel"));
    });
    ShowAndWait(d);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Volarion"));
    EXPECT_EQ(d.edtPassword->echoMode(), QLineEdit::Password);
    d.edtPassword->setText("spatne");
    QTest::keyClick(d.edtPassword, Qt::Key_Return);
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(prompter.Texts, QStringList{"Uživatel není evidován jako databázový uživatel"});
    EXPECT_EQ(prompter.Kinds.value(0), TMsgKind::Error);

    d.edtPassword->setText("tajné");
    QTest::mouseClick(d.btnOK, Qt::LeftButton);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), int(QDialog::Accepted));
    EXPECT_EQ(tried, QStringList({"spatne", "tajné"}));
}

TEST(LoginDialog, CancelDoesNotLogIn)
{
    int calls = 0;
    TfrmLogin d([&](const QString&) { ++calls; });
    ShowAndWait(d);
    EXPECT_EQ(d.btnCancel->text(), QStringLiteral("Storno"));
    QTest::mouseClick(d.btnCancel, Qt::LeftButton);
    EXPECT_EQ(d.result(), int(QDialog::Rejected));
    EXPECT_EQ(calls, 0);
}

TEST(PasswordChangeDialog, ChecksAndChanges)
{
    TRecordingPrompter prompter;
    QStringList changes;
    TPasswordChange d([&](const QString& oldPassword, const QString& newPassword) {
        if (oldPassword != QLatin1String("stare"))
            throw Exception(QStringLiteral("Staré heslo je chybné"));
        // Reached after the old password has passed, so the list holds accepted changes and stays
        // empty through the failing cases.
        changes << newPassword;
    });
    ShowAndWait(d);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Změna hesla"));
    // Each row trips one check. The second repeats the empty text as confirmation, so the two
    // match and the empty field is what gets reported; the third passes the dialog's own checks
    // and is refused by the callback.
    struct { const char* Old; const char* New; const char* Confirm; const char* Error; } cases[] = {
        {"stare", "nove1", "nove2", "Heslo a potvrzení hesla si neodpovídá"},
        {"stare", "", "", "Hodnota pole \"Nové heslo\" je vyžadována"},
        {"jine", "nove", "nove", "Staré heslo je chybné"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Error);
        // The same dialog serves all rows, so old messages are dropped to leave just the one of
        // this row.
        prompter.Texts.clear();
        d.edtOldPassword->setText(c.Old);
        d.edtPassword->setText(c.New);
        d.edtConfirm->setText(c.Confirm);
        QTest::mouseClick(d.Button1, Qt::LeftButton);
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(prompter.Texts, QStringList{QString::fromUtf8(c.Error)});
        // A refusal leaves the typed text in place.
        EXPECT_EQ(d.edtPassword->text(), QString::fromUtf8(c.New));
    }
    EXPECT_TRUE(changes.isEmpty());
    d.edtOldPassword->setText("stare");
    d.edtPassword->setText("nove");
    d.edtConfirm->setText("nove");
    QTest::mouseClick(d.Button1, Qt::LeftButton);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(changes, QStringList{"nove"});
}
