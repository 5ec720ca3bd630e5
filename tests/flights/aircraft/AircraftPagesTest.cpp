// The printed pages of the aircraft list's "Tisk" menu from a small club: the board log of a
// tow plane with a busy day and the consumption report, against the expected text in pages/.
#include "accounts/common/AllItemsFlt_f.h"
#include "flights/aircraft/AircraftReports.h"
#include "flights/aircraft/LtdView_f.h"
#include "flights/aircraft/Ltd_DM.h"
#include "framework/ModuleHooks.h"
#include "framework/u_TFilterQuery.h"
#include "platform/registry/Registry.h"
#include "maintenance/demo/DemoClub.h"
#include "tests/fixtures/ReportCapture.h"
#include "tests/fixtures/PagesFixture.h"
#include <QAction>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

class AircraftPagesTest : public PagesFixture {
protected:
    std::unique_ptr<TDM_Ltd> Aircraft;
    std::unique_ptr<TLtdView> View;

    void SetUp() override
    {
        SetUpClub(3, 0, AircraftDefaultTemplates());
        Aircraft = Opened(std::make_unique<TDM_Ltd>());
        View = std::make_unique<TLtdView>();
        View->SetDataModule(Aircraft.get());
    }
    void TearDown() override
    {
        View.reset();
        Aircraft.reset();
        PagesFixture::TearDown();
    }
};
} // namespace

// Three tows of one morning and a flight with an instructor: the log names its aircraft,
// and each row lists its whole crew, comma after comma, over as many lines as it needs.
TEST_F(AircraftPagesTest, TheBoardLogNamesItsAircraftAndPrintsTheWholeCrew)
{
    Db().Exec("UPDATE MoKn SET Datum = :D WHERE Imatrikulace = 'OKMUA' AND Datum < :To",
              {{"D", QDate(2026, 3, 2)}, {"To", QDate(2026, 5, 1)}});
    Db().Exec("UPDATE MoKn SET Clen2 = '007', Clen2Ozn = 'Kučera Jiří', PilotMod = 1 WHERE Imatrikulace = 'OKMUA' "
              "AND CasStartu = (SELECT MIN(CasStartu) FROM MoKn WHERE Imatrikulace = 'OKMUA')");
    ASSERT_TRUE(Aircraft->Q_Read->Locate("Indx", "OKMUA"));
    View->mnuPrintBoardLog->trigger();
    EXPECT_TRUE(Prompts.Messages.isEmpty()) << Prompts.Messages.join('|').toStdString();
    EXPECT_EQ(Capture->ReportName, "DenMotLt");
    ExpectReportPages(*Capture, ExpectedPageFile(__FILE__, "DenMotLt"));
    const QString page = PdfPageText(Capture->Pdf);
    EXPECT_TRUE(page.contains(QString::fromUtf8("Palubní deník letounu OK - OKMUA"))) << page.toStdString();
}

// Without a period the title ends with its words; aircraft without consumption rows get no
// consumption labels.
TEST_F(AircraftPagesTest, TheConsumptionReportTitlesItsPeriodAndLabelsOnlyConsumption)
{
    View->AskRange = [](TAllItemsFlt&) { return true; };
    View->mnuPrintConsumption->trigger();
    EXPECT_TRUE(Prompts.Messages.isEmpty()) << Prompts.Messages.join('|').toStdString();
    EXPECT_EQ(Capture->ReportName, "StatLtd");
    ExpectReportPages(*Capture, ExpectedPageFile(__FILE__, "StatLtd"));
    const QString page = PdfPageText(Capture->Pdf);
    EXPECT_FALSE(page.contains(QString::fromUtf8("letadel -"))) << page.toStdString();
    EXPECT_FALSE(page.contains(QString::fromUtf8("Spotřeba - typ zásoby"))) << page.toStdString();
}
