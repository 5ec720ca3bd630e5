// The printed pages of the books, the rent levy and the pilot's detailed log from a small
// club, as the menus print them: compared with the expected text in pages/ and checked
// that no value of a column is cut.
#include "flights/books/FlightReports.h"
#include "flights/books/KnihaView_f.h"
#include "flights/books/MoKn_DM.h"
#include "flights/books/PlKn_DM.h"
#include "flights/common/LogListView_f.h"
#include "flights/pilotlogs/LogPrepare_DM.h"
#include "flights/pilotlogs/PilotLog_DM.h"
#include "framework/ModuleHooks.h"
#include "framework/u_TFilterQuery.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/report/ReportFormat.h"
#include "platform/registry/Registry.h"
#include "maintenance/demo/DemoClub.h"
#include "tests/fixtures/ReportCapture.h"
#include "tests/fixtures/PagesFixture.h"
#include <QAction>
#include <QFileInfo>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace {

class BookPagesTest : public PagesFixture {
protected:
    // six gliders, the sixth leased, and a leased ultralight
    void SetUp() override { SetUpClub(6, 1, FlightBookDefaultTemplates()); }
    // The book's window over the module, its print menu item triggered.
    template <class View, class Book> void PrintFromMenu(QAction* TKnihaView::*item)
    {
        auto m = Opened(std::make_unique<Book>());
        View view;
        view.SetDataModule(m.get());
        (view.*item)->trigger();
        EXPECT_TRUE(Prompts.Messages.isEmpty()) << Prompts.Messages.join('|').toStdString();
    }
};
} // namespace

TEST_F(BookPagesTest, MainBooks)
{
    PrintFromMenu<TPlKnView, TDM_PlKn>(&TKnihaView::mnuPrintBook);
    EXPECT_EQ(Capture->ReportName, "PlKn");
    ExpectReportPages(*Capture, ExpectedPageFile(__FILE__, "PlKn"));
    PrintFromMenu<TMoknView, TDM_Mokn>(&TKnihaView::mnuPrintBook);
    EXPECT_EQ(Capture->ReportName, "MoKn");
    ExpectReportPages(*Capture, ExpectedPageFile(__FILE__, "MoKn"));
    // no organisation's name: the title is the caption alone, without a leading "- "
    EXPECT_TRUE(Capture->Printed.contains(QString::fromUtf8("motorová kniha r. 2026"))) << Capture->Printed.join('|').toStdString();
}

// A page text with no expected file fails the check; the file is written only on request.
TEST_F(BookPagesTest, AMissingExpectedPageFailsAndIsWrittenOnlyWhenAsked)
{
    PrintFromMenu<TMoknView, TDM_Mokn>(&TKnihaView::mnuPrintRental);
    const QString missing = Tmp.File("pages/MoKnPron.txt");
    const auto check = [&] {
        ::testing::TestPartResultArray results;
        {
            const ::testing::ScopedFakeTestPartResultReporter reporter(
                ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
            ExpectReportPages(*Capture, missing);
        }
        return results.size() == 1 && results.GetTestPartResult(0).fatally_failed()
                   ? QString::fromUtf8(results.GetTestPartResult(0).message())
                   : QStringLiteral("not one fatal failure");
    };
    for (const QString& value : {QString(), QStringLiteral("0")}) {
        const vltest::ScopedEnv write("VL_WRITE_PAGES", value);
        const QString failure = check();
        EXPECT_TRUE(failure.contains("no expected page text") && failure.contains("VL_WRITE_PAGES=1")) << failure.toStdString();
        EXPECT_FALSE(QFileInfo::exists(missing)) << value.toStdString();
    }
    const vltest::ScopedEnv write("VL_WRITE_PAGES", QStringLiteral("1"));
    const QString written = check();
    EXPECT_TRUE(written.contains("expected page text written to")) << written.toStdString();
    EXPECT_TRUE(QFileInfo::exists(missing));
    ExpectReportPages(*Capture, missing);
}

// Only the flights of leased aircraft, grouped by lessor, each with its rent.
TEST_F(BookPagesTest, RentLevy)
{
    PrintFromMenu<TMoknView, TDM_Mokn>(&TKnihaView::mnuPrintRental);
    EXPECT_EQ(Capture->ReportName, "MoKnPron");
    ExpectReportPages(*Capture, ExpectedPageFile(__FILE__, "MoKnPron"));
    const QString all = Capture->Printed.join('|');
    EXPECT_TRUE(all.contains(QString::fromUtf8("Pronajímatel Letiště Hořovice"))) << all.toStdString();
    const int64_t leased = Count("SELECT COUNT(*) FROM MoKn WHERE Pronajem = :P", {{"P", true}});
    ASSERT_GT(leased, 0);
    EXPECT_LT(leased, Count("SELECT COUNT(*) FROM MoKn"));
    EXPECT_TRUE(Capture->Printed.contains("Celkem: " + CzechCount(leased, "let", "lety", "letů"))) << all.toStdString();
}

TEST_F(BookPagesTest, PilotsDetailedLog)
{
    SelectAccounts(&Eng, {QStringLiteral("002"), QStringLiteral("004")});
    TDM_PilotMotLog log;
    log.Engine = &Eng;
    log.DM_FinEvCreate();
    log.Prepare(QString(), QString());
    log.OpenDatasets(true);
    log.Q_Read->ReopenWithSQL(true);
    log.PrintLog();
    EXPECT_EQ(Capture->ReportName, "ZapMotPl");
    ExpectReportPages(*Capture, ExpectedPageFile(__FILE__, "ZapMotPl"));
}

// "hlavní knihy - kumulované": the window titles its columns by their labels, and its
// print item prints the summary book.
TEST_F(BookPagesTest, CumulativeBookWindowAndPrint)
{
    auto m = Opened(std::make_unique<TDM_Mokn>());
    TMoknView view;
    view.SetDataModule(m.get());
    QStringList titles;
    TKnihaView::CumulativeBookShown = [&](TDataView& w) {
        TDataSet& q = *w.DataModule()->Q_Read;
        for (const char* f : {"Odlet_misto", "Clen_1", "Celkova_doba", "Pristani_noc"})
            titles << q.FieldByName(QString::fromLatin1(f)).DisplayLabel();
        static_cast<TLogListView&>(w).mnuPrintList->trigger();
    };
    struct R { ~R() { TKnihaView::CumulativeBookShown = {}; } } reset;
    view.mnuPrintCumulative->trigger();
    EXPECT_EQ(titles, QStringList({QString::fromUtf8("Místo odletu"), QString::fromUtf8("1. člen"),
                                   QString::fromUtf8("Čas letu"), QString::fromUtf8("Přistání v noci")}));
    EXPECT_EQ(Capture->ReportName, "MoKnSest");
    ExpectReportPages(*Capture, ExpectedPageFile(__FILE__, "MoKnSest"));
}
