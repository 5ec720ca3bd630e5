// The options dialog's page "Měna" through the menu of the running program: what is chosen
// there is the current period's stored row and currency.
#include "apps/volarion/VolarionApp.h"
#include "core/Databases.h"
#include "core/Dizizave_f.h"
#include "core/DualCurrencySettings_f.h"
#include "core/Term_DM.h"
#include "core/Volby_f.h"
#include "framework/NewDataSet.h"
#include "maintenance/ModuleTables.h"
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
    QTimer::singleShot(50, [work] {
        QWidget* dlg = QApplication::activeModalWidget();
        if (!dlg) {
            OcOnModal(work);
            return;
        }
        work(dlg);
    });
}

void OcAnswerLogin(const QString& password)
{
    OcOnModal([password](QWidget* dlg) {
        for (QLineEdit* e : dlg->findChildren<QLineEdit*>()) e->setText(password);
        for (QPushButton* b : dlg->findChildren<QPushButton*>())
            if (b->isDefault()) b->click();
    });
}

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
    RegisterAgendaModules();
    CreateDataDirectory(data, "Heslo-42");
    PrepareWorkstation(GetWorkstationDir(), data, "Aeroklub Dolní Lhota");
    TVolarionApp app;
    OcAnswerLogin("Heslo-42");
    ASSERT_TRUE(app.Start({}));
    EXPECT_EQ(OcStoredRounding(), "0");

    QString shown;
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
    EXPECT_EQ(OcStoredRounding(), "3");
    EXPECT_EQ(DM_Term->GetCurrentTerm().GetCurrencyParams().RoundingMode, 3);

    // opened again, the page shows what was stored; "Zpět" keeps it
    OcOnModal([&](QWidget* w) {
        auto* d = qobject_cast<TVolby*>(w);
        ASSERT_NE(d, nullptr);
        d->pgcSettings->setCurrentWidget(d->tabDualCurrency);
        auto* page = d->findChild<TDualCurrencySettings*>();
        shown = page->cmbRoundingMode->currentText();
        page->cmbRoundingMode->setCurrentIndex(page->cmbRoundingMode->findText("desetiny"));
        d->Button2->click();
    });
    app.Window()->MenuItem("mnuVolby")->trigger();
    EXPECT_EQ(shown, "jednotky");
    EXPECT_EQ(OcStoredRounding(), "3");
    app.Window()->close();
}
