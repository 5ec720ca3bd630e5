// The options dialog's page "Měna" through the menu of the running program: what is chosen
// there is the current period's stored row and currency.
#include "apps/volarion/VolarionApp.h"
#include "core/Databases.h"
#include "core/Dizizave_f.h"
#include "core/DualCurrencySettings_f.h"
#include "core/Term_DM.h"
#include "core/Volby_f.h"
#include "core/u_Main.h"
#include "framework/NewDataSet.h"
#include "maintenance/DirectoryFiles.h"
#include "tests/support/AgendaRegistration.h"
#include "platform/engine/Engine.h"
#include "platform/registry/Registry.h"
#include "tests/support/TestSupport.h"
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Runs work on the next modal dialog once it is shown.
void OcOnModal(std::function<void(QWidget*)> work)
{
    // The timer fires inside the event loop that a modal dialog runs, so the work must be queued
    // before the call that opens the dialog. If no modal widget is up yet, the same work is queued
    // again for another 50 ms later.
    QTimer::singleShot(50, [work] {
        QWidget* dlg = QApplication::activeModalWidget();
        if (!dlg) {
            OcOnModal(work);
            return;
        }
        work(dlg);
    });
}

// Puts the same password into each line edit of the dialog, then clicks the default button. Queue
// it before Start, which shows the login modally and returns only when that is closed.
void OcAnswerLogin(const QString& password)
{
    OcOnModal([password](QWidget* dlg) {
        for (QLineEdit* e : dlg->findChildren<QLineEdit*>()) e->setText(password);
        for (QPushButton* b : dlg->findChildren<QPushButton*>())
            if (b->isDefault()) b->click();
    });
}

// Asks the default engine for "data", so the answer follows whichever data set the program has
// open. Rows are joined by '|', so a second row would give a text like "0|0" and fail the
// comparison with a single digit.
QString OcStoredRounding()
{
    engine::Cursor c = engine::Engine::Default().GetDatabase("data").Query("SELECT ModZaokrouhleni FROM DMParametry");
    QStringList rows;
    while (c.Next()) rows << c.Text(0);
    return rows.join('|');
}

} // namespace

TEST(OptionsCurrency, TheRoundingChosenOnThePageIsStoredAndShownAgain)
{
    vltest::TempDir tmp;
    registry::SetLocation(tmp.File("registry"));
    SetWorkstationDir(tmp.File("workstation"));
    const QString data = tmp.File("Klub");
    vltest::RegisterAgendas();
    CreateDataDirectory(data, "Heslo-42");
    PrepareWorkstation(GetWorkstationDir(), data, "Aeroklub Dolní Lhota");
    TVolarionApp app;
    OcAnswerLogin("Heslo-42");
    ASSERT_TRUE(app.Start({}));
    EXPECT_EQ(OcStoredRounding(), "0");

    QString shown;
    // The lambda may write to the local variable shown because trigger() returns only after the
    // dialog is closed, while the test's locals are still alive.
    OcOnModal([&](QWidget* w) {
        auto* d = qobject_cast<TVolby*>(w);
        ASSERT_NE(d, nullptr);
        d->pgcSettings->setCurrentWidget(d->tabDualCurrency);
        auto* page = d->findChild<TDualCurrencySettings*>();
        ASSERT_NE(page, nullptr);
        shown = page->cmbRoundingMode->currentText();
        page->cmbRoundingMode->setCurrentIndex(page->cmbRoundingMode->findText("jednotky"));
        d->Button1->click();
    });
    app.Window()->MenuItem("mnuVolby")->trigger();
    EXPECT_EQ(shown, "setiny");
    // "jednotky" is the fourth rounding text and is kept as 3; "setiny", shown before, is the
    // first and is kept as 0.
    EXPECT_EQ(OcStoredRounding(), "3");
    EXPECT_EQ(DM_Term->GetCurrentTerm().GetCurrencyParams().RoundingMode, 3);

    // opened again, the page shows what was stored; "Zpět" keeps it
    OcOnModal([&](QWidget* w) {
        auto* d = qobject_cast<TVolby*>(w);
        ASSERT_NE(d, nullptr);
        d->pgcSettings->setCurrentWidget(d->tabDualCurrency);
        auto* page = d->findChild<TDualCurrencySettings*>();
        shown = page->cmbRoundingMode->currentText();
        // Another choice is made before leaving, so the check has something to catch: had Button2
        // stored it, the row would hold 1 instead of 3.
        page->cmbRoundingMode->setCurrentIndex(page->cmbRoundingMode->findText("desetiny"));
        d->Button2->click();
    });
    app.Window()->MenuItem("mnuVolby")->trigger();
    EXPECT_EQ(shown, "jednotky");
    EXPECT_EQ(OcStoredRounding(), "3");
    app.Window()->close();
}

// Changing the data folder in the dialog: the page "Měna" was read from the data set open
// then and is written there, never into the set the dialog switches to; whether the page
// was visited before the folder was typed or after.
TEST(OptionsCurrency, ThePageIsWrittenIntoTheDataSetItWasReadFromWhenTheFolderChanges)
{
    vltest::TempDir tmp;
    registry::SetLocation(tmp.File("registry"));
    SetWorkstationDir(tmp.File("workstation"));
    const QString a = tmp.File("KlubA"), b = tmp.File("KlubB");
    vltest::RegisterAgendas();
    CreateDataDirectory(a, "Heslo-A");
    CreateDataDirectory(b, "Heslo-B");
    PrepareWorkstation(GetWorkstationDir(), a, "Aeroklub Dolní Lhota");
    TVolarionApp app;
    OcAnswerLogin("Heslo-A");
    ASSERT_TRUE(app.Start({}));
    // Opens the year's database by its path, so either set can be read whichever one the program
    // is using. The cursor is declared after the database and is therefore destroyed before it.
    const auto storedIn = [](const QString& dataDir) {
        TDirectoryDatabase year(dataDir + "/data/ROK.001");
        engine::Cursor c = year.Db().Query("SELECT ModZaokrouhleni FROM DMParametry");
        QStringList rows;
        while (c.Next()) rows << c.Text(0);
        return rows.join('|');
    };
    struct TCase { QString To, Password, Rounding; bool PageFirst; };
    // The cases run one after the other in the same program. The first goes from A to B and leaves
    // 3 in A; the second goes back from B to A, expects A still to hold that 3, and leaves 1 in B.
    const QList<TCase> cases = {{b, "Heslo-B", "jednotky", true}, {a, "Heslo-A", "desetiny", false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.PageFirst ? "the page, then the folder" : "the folder, then the page");
        // Taken before the menu is triggered, because the dialog changes the program's data folder
        // to c.To.
        const QString from = Main->GetDataDir();
        OcOnModal([&](QWidget* w) {
            auto* d = qobject_cast<TVolby*>(w);
            ASSERT_NE(d, nullptr);
            const auto page = [&] {
                d->pgcSettings->setCurrentWidget(d->tabDualCurrency);
                auto* p = d->findChild<TDualCurrencySettings*>();
                ASSERT_NE(p, nullptr);
                p->cmbRoundingMode->setCurrentIndex(p->cmbRoundingMode->findText(c.Rounding));
            };
            const auto folder = [&] {
                d->pgcSettings->setCurrentWidget(d->tabData);
                d->bedtRootDataDir->setText(c.To);
                // The two sets were created with different passwords, so the password has to
                // change together with the folder.
                d->edtPassword->setText(c.Password);
            };
            if (c.PageFirst) { page(); folder(); } else { folder(); page(); }
            d->Button1->click();
        });
        // Read before the dialog opens; the work queued above runs only once trigger() starts
        // processing events.
        const QString before = storedIn(c.To);
        app.Window()->MenuItem("mnuVolby")->trigger();
        ASSERT_EQ(Main->GetDataDir(), c.To);
        EXPECT_EQ(storedIn(c.To), before); // the set switched to keeps its own
        EXPECT_EQ(OcStoredRounding(), before);
        // The period held in memory must match too, so that the program does not go on rounding by
        // the settings of the set it left.
        EXPECT_EQ(QString::number(DM_Term->GetCurrentTerm().GetCurrencyParams().RoundingMode), before);
        EXPECT_EQ(storedIn(from), c.Rounding == "jednotky" ? "3" : "1");
    }
    app.Window()->close();
}
