// The main program's start-up on a new data set: login, status bar, rights, task manager.
#include "apps/volarion/VolarionApp.h"
#include "core/CellStatusBar.h"
#include "core/Databases.h"
#include "core/Dizizave_f.h"
#include "framework/NewDataSet.h"
#include "maintenance/ModuleTables.h"
#include "platform/engine/Engine.h"
#include "platform/registry/Registry.h"
#include "tests/support/TestSupport.h"
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Types the password into the login dialog once it is shown and presses OK.
void AnswerLogin(const QString& password)
{
    QTimer::singleShot(50, [password] {
        QWidget* dlg = QApplication::activeModalWidget();
        if (!dlg) {
            AnswerLogin(password);
            return;
        }
        for (QLineEdit* e : dlg->findChildren<QLineEdit*>())
            e->setText(password);
        for (QPushButton* b : dlg->findChildren<QPushButton*>())
            if (b->isDefault())
                b->click();
    });
}

} // namespace

TEST(Startup, LogsInOnANewDataSetAndShowsTheShell)
{
    vltest::TempDir tmp;
    registry::SetLocation(tmp.File("registry"));
    SetWorkstationDir(tmp.File("workstation"));
    const QString data = tmp.File("Klub");
    RegisterAgendaModules();
    CreateDataDirectory(data, "Heslo-42");
    PrepareWorkstation(GetWorkstationDir(), data, "Aeroklub Dolní Lhota");

    TVolarionApp app;
    AnswerLogin("Heslo-42");
    ASSERT_TRUE(app.Start({}));
    THlavni* w = app.Window();
    ASSERT_TRUE(w->isVisible());
    EXPECT_EQ(w->stbMain->PanelText(0), "Aeroklub Dolní Lhota");
    EXPECT_EQ(w->stbMain->PanelText(1), QString::number(QDate::currentDate().year()));
    EXPECT_EQ(w->stbMain->PanelText(3), "Správce");
    // The administrator may run the year closing (object -32).
    ASSERT_NE(w->MenuItem("mnuUzaverka"), nullptr);
    EXPECT_TRUE(w->MenuItem("mnuUzaverka")->isEnabled());
    // The year's tables of the agendas were made with the data set.
    EXPECT_TRUE(engine::Engine::Default().GetDatabase("data").TableExists("KontaOzn"));
    w->close();
}
