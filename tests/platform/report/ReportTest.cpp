/*
 * Follows a report from template to output: saving and loading templates, formatting values,
 * laying out pages, then writing PDF, SVG and HTML, previewing and designing. Layout is checked in
 * two ways, on the items of the prepared pages and on the text that pdftotext extracts from a
 * finished PDF, so that tool must be installed. Most tests start from the club fixture and change
 * a band, a page range or a handler. The window tests need a running QApplication and drive it
 * with simulated input or timers.
 */
#include "platform/report/PreparedReport.h"
#include "platform/report/PrintKit.h"
#include "platform/report/ReportDesigner.h"
#include "platform/report/ReportFormat.h"
#include "platform/report/ReportCheck.h"
#include "platform/report/ReportPreview.h"
#include "platform/ui/Translations.h"
#include "tests/platform/report/ReportFixture.h"
#include "tests/support/RecordingPrompter.h"
#include "tests/support/TestSupport.h"
#include <QApplication>
#include <QBuffer>
#include <QFileDialog>
#include <QHeaderView>
#include <QTreeView>
#include <QPainter>
#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace reporttest;

namespace {

// Extracts text with the page layout kept, so rows come out in printed order. The tool ends each
// page with a form feed, which is why tests count '\f' to get the number of pages. EXPECT is used
// because ASSERT cannot leave a function that returns a value.
QString PdfText(const QString& path)
{
    QProcess p;
    p.start("pdftotext", {"-layout", path, "-"});
    EXPECT_TRUE(p.waitForFinished(20000));
    EXPECT_EQ(p.exitCode(), 0);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The page index starts at 0. An entry is the whole text of one item, so contains() on the result
// needs the full text and not a part of it.
QStringList PageTexts(const TPreparedReport& r, int page)
{
    QStringList out;
    for (const TReportItem& i : r.Pages[page].Items)
        if (i.ItemKind == TReportItem::TextItem) out << i.Text;
    return out;
}

// Members A (2 flights) and B (2 flights) in one centre, C in another.
void SmallClub(TClubData& d)
{
    // A raw amount counts ten-thousandths: 12345000 / 10000 is 1234.50.
    d.AddMember("001", "Jan", "Novák", "Brno", 95, Currency::FromRaw(12345000));   // 1 234,50
    d.AddMember("002", "Eva", "Svobodová", "Brno", 30, Currency::FromInt(500), false);
    d.AddMember("003", "Petr", "Dvořák", "Zlín", 1441, Currency::FromRaw(-2500));    // -0,25
    // Flights are added out of member order on purpose; printing must still put them under their
    // own member.
    d.AddFlight("002", QDate(2024, 5, 3), "OK-2201", 20);
    d.AddFlight("001", QDate(2024, 5, 1), "OK-1101", 60);
    d.AddFlight("001", QDate(2024, 5, 2), "OK-1102", 35);
    d.AddFlight("002", QDate(2024, 5, 4), "OK-2202", 10);
}

// Numbers run from "001" up, and the first half goes to Brno and the rest to Zlín, so the rows
// arrive already sorted by group: with 100 members there are two groups of 50.
void ManyMembers(TClubData& d, int n)
{
    for (int i = 1; i <= n; ++i)
        d.AddMember(QString("%1").arg(i, 3, 10, QChar('0')), "Člen", QString("Příjmení%1").arg(i),
                    i <= n / 2 ? "Brno" : "Zlín", i, Currency::FromInt(i));
}

} // namespace

TEST(ReportTemplate, SavedBytesRoundTripUnchanged)
{
    TPredloha t = ClubTemplate();
    t.Page.Landscape = true;
    t.Page.Left = 12.5;
    TReportElement img;
    img.ElementKind = TReportElement::ImageElement;
    QImage pic(4, 3, QImage::Format_RGB32);
    pic.fill(Qt::red);
    // The buffer writes straight into the element's ImageData, so the picture has to be saved
    // before the element is copied into the band.
    QBuffer buf(&img.ImageData);
    buf.open(QIODevice::WriteOnly);
    pic.save(&buf, "PNG");
    TReportElement box;
    box.ElementKind = TReportElement::BoxElement;
    box.LineWidth = 0.75;
    // Collects what XML tends to lose or change: outer spaces, markup characters, quotes,
    // brackets, a line break and fractional sizes.
    TReportElement odd = Txt(1.25, 33.3, "  <a> & \"b\" 'c' ]] [[\nřádek 2 ", TReportElement::Center, "n2", 7.5);
    odd.Italic = true;
    odd.FontFamily = "DejaVu Serif";
    t.Bands.append(Band(TBandKind::Title, 20, {img, box, odd}));

    const QByteArray bytes = t.Save();
    TPredloha loaded;
    QString error;
    ASSERT_TRUE(loaded.Load(bytes, &error)) << error.toStdString();
    EXPECT_EQ(loaded, t);
    // Equal objects are not enough; saving again must give the same bytes, so the output has one
    // fixed form.
    EXPECT_EQ(loaded.Save(), bytes);
    EXPECT_TRUE(bytes.contains("<band kind=\"groupFooter\" height=\"9\" field=\"Stredisko\">"));
}

TEST(ReportTemplate, HandWrittenCanonicalTextReadsAndWritesBack)
{
    // Saving must reproduce this exactly, so attribute order and indentation are fixed and values
    // left at their defaults are not written: the text element, for example, has no font size.
    const QByteArray text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<template version=\"1\" font=\"DejaVu Sans\">\n"
        "  <page size=\"A4\" orientation=\"portrait\" left=\"15\" top=\"10\" right=\"10\" bottom=\"10\"/>\n"
        "  <band kind=\"master\" height=\"5\">\n"
        "    <text x=\"0\" y=\"0\" w=\"40\" h=\"5\" format=\"money\" align=\"right\">[Castka]</text>\n"
        "    <line x=\"0\" y=\"4.5\" w=\"185\" h=\"0\" width=\"0.5\"/>\n"
        "  </band>\n"
        "  <band kind=\"detail\" height=\"4\" name=\"repdDS_Lety\"/>\n"
        "</template>\n";
    TPredloha t;
    ASSERT_TRUE(t.Load(text));
    ASSERT_EQ(t.Bands.size(), 2);
    EXPECT_EQ(t.Bands[0].Elements[0].Format, "money");
    EXPECT_EQ(t.Bands[0].Elements[1].LineWidth, 0.5);
    EXPECT_EQ(t.Bands[1].Name, "repdDS_Lety");
    EXPECT_EQ(t.Save(), text);
}

TEST(ReportTemplate, FaultyBytesAreRefusedAndLeaveAnEmptyTemplate)
{
    // In order: no content, no XML, a foreign root element, an unsupported version, an unknown
    // band kind and a tag that is not closed.
    const QList<QByteArray> cases = {
        "", "not xml", "<other version=\"1\"/>", "<template version=\"2\"/>",
        "<template version=\"1\"><band kind=\"footer\" height=\"3\"/></template>",
        "<template version=\"1\"><band kind=\"master\" height=\"3\"><text>x</band></template>",
    };
    for (const QByteArray& c : cases) {
        // Starts from a filled template, so the final check proves that a failed load clears the
        // old bands instead of leaving them or a partial result.
        TPredloha t = ClubTemplate();
        QString error;
        EXPECT_FALSE(t.Load(c, &error)) << c.toStdString();
        EXPECT_FALSE(error.isEmpty());
        EXPECT_TRUE(t.IsEmpty());
    }
}

TEST(ReportFormat, DisplayFormats)
{
    struct Case { QVariant Value; const char* Format; const char* Text; };
    // Edge cases matter most here: raw -40 is -0.004 and rounds to "0,00" without a minus sign,
    // -75 minutes carry one sign before the hours, a null value prints nothing, and text that is
    // no number passes through the money format unchanged.
    const Case cases[] = {
        {"T", "bool", "Ano"}, {"F", "bool", "Ne"}, {true, "", "Ano"},
        {95, "hmm", "1:35"}, {-75, "hmm", "-1:15"}, {0, "hmm", "0:00"}, {1441, "hmm", "24:01"},
        {QVariant::fromValue(Currency::FromRaw(12345678900)), "money", "1 234 567,89"},
        {QVariant::fromValue(Currency::FromRaw(-2500)), "money", "-0,25"},
        {QVariant::fromValue(Currency::FromRaw(-40)), "money", "0,00"},
        {QVariant::fromValue(Currency::FromInt(1000)), "", "1 000,00"},
        {1234.5, "money", "1 234,50"}, {999, "n0", "999"}, {-1234.567, "n1", "-1 234,6"},
        {QDate(2024, 3, 7), "", "7.3.2024"}, {QVariant(), "money", ""}, {"abc", "money", "abc"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatReportValue(c.Value, c.Format).toStdString(), c.Text) << c.Format;
}

TEST(ReportRender, DetailRowsFollowTheirMasterOnThePdf)
{
    vltest::TempDir dir;
    TClubData d;
    SmallClub(d);
    const QString pdf = dir.File("seznam.pdf");
    d.Report.SavePdf(pdf);
    const QString text = PdfText(pdf);
    const QStringList order = {"Aeroklub Javorník", "Konto", "Středisko: Brno", "Novák Jan", "OK-1101", "OK-1102",
                               "Svobodová Eva", "OK-2201", "OK-2202", "Celkem středisko Brno", "Středisko: Zlín",
                               "Dvořák Petr", "Celkem za klub", "Strana 1 z 1"};
    // Starting at -1 makes the first search begin at position 0; each later one begins after the
    // previous match, so the strings must appear in this order.
    qsizetype at = -1;
    for (const QString& s : order) {
        const qsizetype next = text.indexOf(s, at + 1);
        EXPECT_GT(next, at) << s.toStdString() << "\n" << text.toStdString();
        // A miss returns -1; keeping the old position lets the remaining strings still be checked
        // from the right place.
        at = std::max(at, next);
    }
}

TEST(ReportRender, GroupAndReportTotals)
{
    TClubData d;
    SmallClub(d);
    const auto r = d.Report.Prepare();
    // In minutes, Brno has 95 + 30 = 125, or 2:05, and the club 125 + 1441 = 1566, or 26:06. The
    // amounts give 1734.50 - 0.25 = 1734.25. "0:35" comes from a single flight and not from a
    // total.
    const QStringList t = PageTexts(*r, 0);
    // Brno: 95 + 30 minutes, 1234,50 + 500; Zlín: 1441 minutes, -0,25; club: all three.
    for (const char* s : {"Celkem středisko Brno: 2 členů", "2:05", "1 734,50", "Celkem středisko Zlín: 1 členů",
                          "24:01", "-0,25", "Celkem za klub: 3 členů", "26:06", "1 734,25", "Ano", "Ne", "0:35"})
        EXPECT_TRUE(t.contains(s)) << s << "\n" << t.join(" | ").toStdString();
}

TEST(ReportRender, DetailCountsAndSumsPerMaster)
{
    TClubData d;
    SmallClub(d);
    // Adds to the group footer a sum and a count over the detail source. They share one text
    // because the flights total 20 + 60 + 35 + 10 = 125 minutes, the same 2:05 the members' column
    // already shows; only the count tells them apart.
    d.Report.Predloha.Bands[5].Elements.append(Txt(60, 40, "[Sum(DS_Lety.Doba)|hmm] [Count(DS_Lety.Doba)]"));
    // Element 0 is the rule, so index 1 is the label; it is shortened because the new text starts
    // within its width.
    d.Report.Predloha.Bands[5].Elements[1].Text = "Celkem [Stredisko]";
    const auto r = d.Report.Prepare();
    const QStringList t = PageTexts(*r, 0);
    EXPECT_TRUE(t.contains("2:05 4")) << t.join(" | ").toStdString();   // the four Brno flights
    EXPECT_TRUE(t.contains("0:00 0")) << t.join(" | ").toStdString();   // Zlín has none
}

TEST(ReportRender, PageNumbersAndCountOnEveryPage)
{
    vltest::TempDir dir;
    TClubData d;
    ManyMembers(d, 100);
    const auto r = d.Report.Prepare();
    ASSERT_EQ(r->Pages.size(), 3);
    for (int p = 0; p < 3; ++p) {
        const QStringList t = PageTexts(*r, p);
        EXPECT_TRUE(t.contains(QString("Strana %1 z 3").arg(p + 1))) << p;
        EXPECT_TRUE(t.contains("Aeroklub Javorník"));
        EXPECT_TRUE(t.contains("Částka Kč"));                            // column header on every page
        for (const TReportItem& i : r->Pages[p].Items) {                 // nothing runs into the footer
            if (!i.Text.startsWith("Strana") && !i.Text.startsWith("Vytištěno") && i.ItemKind == TReportItem::TextItem) {
                // Body text must end at 279 mm: the A4 height of 297 less the 10 mm bottom margin
                // and the 8 mm footer band. The tiny allowance absorbs floating-point rounding.
                EXPECT_LE(i.Rect.bottom(), 297 - 10 - 8 + 1e-6) << i.Text.toStdString();
            }
        }
    }
    EXPECT_TRUE(PageTexts(*r, 2).contains("Celkem za klub: 100 členů"));
    d.Report.SavePdf(dir.File("a.pdf"));
    const QString text = PdfText(dir.File("a.pdf"));
    EXPECT_EQ(text.count('\f'), 3);
    EXPECT_TRUE(text.contains("Strana 2 z 3"));
}

TEST(ReportRender, PageRangeIsHonoured)
{
    vltest::TempDir dir;
    TClubData d;
    ManyMembers(d, 100);
    struct Case { int First, Last; QStringList Pages; };
    // A range picks finished pages without renumbering them, so page 2 still says 2 of 3. A last
    // page beyond the end, such as 9999, simply means up to the last one.
    const Case cases[] = {{2, 3, {"Strana 2 z 3", "Strana 3 z 3"}}, {1, 9999, {"Strana 1 z 3", "Strana 2 z 3", "Strana 3 z 3"}},
                          {3, 3, {"Strana 3 z 3"}}};
    for (const Case& c : cases) {
        d.Report.FirstPage = c.First;
        d.Report.LastPage = c.Last;
        const QString pdf = dir.File(QString("r%1-%2.pdf").arg(c.First).arg(c.Last));
        d.Report.SavePdf(pdf);
        // The form feed after the last page would leave an empty final part, hence SkipEmptyParts.
        const QStringList pages = PdfText(pdf).split('\f', Qt::SkipEmptyParts);
        ASSERT_EQ(pages.size(), c.Pages.size()) << c.First;
        for (int i = 0; i < pages.size(); ++i)
            EXPECT_TRUE(pages[i].contains(c.Pages[i])) << c.Pages[i].toStdString();
    }
    // The printer path takes the same range.
    d.Report.FirstPage = 2;
    d.Report.LastPage = 2;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.File("printer.pdf"));
    d.Report.PrintTo(printer);
    const QString printed = PdfText(dir.File("printer.pdf"));
    EXPECT_EQ(printed.count('\f'), 1);
    EXPECT_TRUE(printed.contains("Strana 2 z 3"));
}

TEST(ReportExport, PageFilesAreNumberedWithoutGaps)
{
    vltest::TempDir dir;
    TClubData d;
    ManyMembers(d, 100);
    // The export starts at report page 2, yet its files are numbered from 1: the first file holds
    // "Strana 2 z 3".
    d.Report.FirstPage = 2;
    // Left over from an earlier, longer export under the same name.
    for (const char* stale : {"Zapisnik001_str3.svg", "Zapisnik001_str4.svg"}) {
        QFile f(dir.File(stale));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // Format 2 writes SVG whatever extension the given name has, so ".wmf" is replaced. Files with
    // higher numbers from an earlier export must go, or they would look like pages of this one.
    const QStringList svg = d.Report.ExportPages(dir.Path(), "Zapisnik001_str.wmf", 2);
    EXPECT_EQ(svg, QStringList({dir.File("Zapisnik001_str1.svg"), dir.File("Zapisnik001_str2.svg")}));
    EXPECT_FALSE(QFile::exists(dir.File("Zapisnik001_str3.svg")));
    EXPECT_FALSE(QFile::exists(dir.File("Zapisnik001_str4.svg")));
    QFile first(svg[0]);
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    const QByteArray svgText = first.readAll();
    EXPECT_TRUE(svgText.contains("<svg"));
    EXPECT_TRUE(svgText.contains("Strana 2 z 3"));

    d.Report.FirstPage = 1;
    // Format 3 writes one HTML file per page, which shows a PNG of the same name with an
    // underscore added.
    const QStringList html = d.Report.ExportPages(dir.Path(), "Zapisnik001_str.html", 3);
    ASSERT_EQ(html.size(), 3);
    for (int n = 1; n <= 3; ++n) {
        EXPECT_EQ(html[n - 1], dir.File(QString("Zapisnik001_str%1.html").arg(n)));
        QImage img(dir.File(QString("Zapisnik001_str%1_.png").arg(n)));
        // The A4 width of 210 mm at 96 dots per inch is 210 / 25.4 * 96 = 793.7, rounded to 794
        // pixels.
        EXPECT_EQ(img.width(), 794);
        QFile f(html[n - 1]);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_TRUE(f.readAll().contains(QString("<img src=\"Zapisnik001_str%1_.png\"").arg(n).toUtf8()));
    }
    // Format 4 puts all pages into one PDF under the given name, so the returned list has a single
    // entry.
    EXPECT_EQ(d.Report.ExportPages(dir.Path(), "Zapisnik.pdf", 4), QStringList{dir.File("Zapisnik.pdf")});
    EXPECT_EQ(PdfText(dir.File("Zapisnik.pdf")).count('\f'), 3);
    try {
        d.Report.ExportPages(dir.Path(), "x", 7);
        ADD_FAILURE();
    } catch (const EReportError& e) {
        EXPECT_EQ(e.Message(), "Neznámý formát exportu tiskové sestavy");
    }
}

// The kit writes SVG pages (false where the file cannot be written) and prints on A4 in the
// orientation asked.
TEST(ReportExport, ThePrintKitWritesSvgPagesAndPrintsLandscape)
{
    vltest::TempDir dir;
    const TPrintKit& kit = PrintKit();
    const auto paint = [](QPainter& p) { p.drawText(QPointF(20, 40), QString("Strana 1")); };
    const QString svg = dir.File("a.svg");
    ASSERT_TRUE(kit.WriteSvg(svg, QSize(300, 200), 96, "Zápisník", paint));
    QFile f(svg);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    EXPECT_TRUE(text.contains("Zápisník")) << text.left(400).toStdString();
    EXPECT_TRUE(text.contains("Strana 1"));
    // The folder "neni" does not exist, so the file cannot be created and the result must be
    // false.
    EXPECT_FALSE(kit.WriteSvg(dir.File("neni/x.svg"), QSize(300, 200), 96, "x", paint));

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString pdf = dir.File("a.pdf");
    printer.setOutputFileName(pdf);
    // The orientation is set before the callback runs, so the painter inside already sees a page
    // wider than it is high.
    kit.PrintTo(printer, true, [](QPagedPaintDevice& device) {
        QPainter p(&device);
        EXPECT_GT(device.width(), device.height()); // landscape A4
        p.drawText(QPointF(200, 400), QString("Strana 2"));
    });
    EXPECT_TRUE(PdfText(pdf).contains("Strana 2"));
}

TEST(ReportRender, EventsRunAroundOutputAlsoOnFailure)
{
    vltest::TempDir dir;
    TClubData d;
    SmallClub(d);
    QStringList log;
    // Adds a row inside the handler, which proves that it runs before the data are read.
    d.Report.BeforePrint = [&] { log << "before"; d.AddMember("004", "Nový", "Člen", "Zlín", 1, Currency()); };
    d.Report.AfterPrint = [&] { log << "after"; };
    d.Report.SavePdf(dir.File("e.pdf"));
    EXPECT_EQ(log, QStringList({"before", "after"}));
    EXPECT_TRUE(PdfText(dir.File("e.pdf")).contains("Člen Nový"));   // rows filled by the handler are printed

    log.clear();
    // Band 3 is the master row. The unknown field makes the output fail after the first handler
    // has run, and the second handler must run all the same.
    d.Report.Predloha.Bands[3].Elements[0].Text = "[Neexistuje]";
    try {
        d.Report.SavePdf(dir.File("f.pdf"));
        ADD_FAILURE();
    } catch (const EReportError& e) {
        EXPECT_EQ(e.Message(), "Neznámé pole \"Neexistuje\" v předloze");
    }
    EXPECT_EQ(log, QStringList({"before", "after"}));
}

// The fields a template names that its sources lack are named, each once, without a row read;
// printing refuses the template with the first of them.
TEST(ReportRender, FieldsTheSourcesLackAreNamedUpFront)
{
    // Neither source gets a row, so the check can rely on the column names alone.
    TMemoryDataSource src("DS_Read", {"A", "B"});
    TMemoryDataSource detail("DS_Payments", {"Indx", "Cena"});
    TSestava r;
    r.MasterSource = &src;
    r.AddDetail(&detail);
    r.Predloha.Bands = {Band(TBandKind::GroupHeader, 5, {Txt(0, 50, "[Skupina]")}, "Skupina"),
                        Band(TBandKind::Master, 5, {Txt(0, 50, "[A] [CisDokl] [B + Clen1Ozn] [cisdokl]"),
                                                    Txt(50, 50, "[DS_Payments.Cena] [DS_Payments.Podil] [Sum(Chybi)]")}),
                        Band(TBandKind::Detail, 5, {Txt(0, 50, "[Indx] [Cena] [Oznaceni]")}, {}, "repdDS_Payments")};
    // Names come in template order. "Skupina" is both the group field and a text but is listed
    // once, "cisdokl" counts as CisDokl, and fields inside a sum or with a source prefix are
    // checked too. Indx is accepted because a detail band looks into its own source.
    EXPECT_EQ(ReportMissingFields(r), QStringList({"Skupina", "CisDokl", "Clen1Ozn", "DS_Payments.Podil", "Chybi", "Oznaceni"}));
    try {
        r.Prepare();
        ADD_FAILURE() << "printed";
    } catch (const EReportError& e) {
        EXPECT_EQ(e.Message(), "Neznámé pole \"Skupina\" v předloze");
    }
    r.Predloha.Bands = {Band(TBandKind::Master, 5, {Txt(0, 50, "[A] [B]")})};
    EXPECT_TRUE(ReportMissingFields(r).isEmpty());
}

// Qt's file chooser of "Tisk do souboru" shows its size, type and date columns whole.
TEST(ReportRender, ThePrintToFileChooserShowsItsColumnsWhole)
{
    vltest::TempDir dir;
    InstallFileDialogFit(*qApp);
    for (const char* name : {"Seznam členů 2026-12-16.pdf", "Kniha letů.pdf"}) {
        QFile f(dir.File(QString::fromUtf8(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(123456, 'x'));
    }
    TMemoryDataSource src("DS_Read", {"A"});
    src.AddRow({1});
    TSestava r;
    r.MasterSource = &src;
    r.Predloha.Bands = {Band(TBandKind::Master, 5, {Txt(0, 50, "[A]")})};
    r.PrintToFile = true;
    r.OutputFolder = dir.Path();
    QString title;
    QStringList cut;
    // Print blocks in the dialog's own event loop, so the inspection is queued first and runs once
    // that loop has started.
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(d);
        title = d->windowTitle();
        auto* tree = d->findChild<QTreeView*>(QStringLiteral("treeView"));
        ASSERT_TRUE(tree);
        d->setViewMode(QFileDialog::Detail);
        (void)QTest::qWaitFor([&] { return tree->model()->rowCount(tree->rootIndex()) >= 2; }, 5000);
        // The file model fills in the background, so the rows were awaited above; this lets the
        // pending layout work finish before widths are measured.
        QApplication::processEvents();
        QHeaderView* h = tree->header();
        // Begins at 1 to leave out the name column, as only size, type and date have to fit.
        for (int i = 1; i < h->count(); ++i) {
            if (h->isSectionHidden(i)) continue;
            const QString label = tree->model()->headerData(i, Qt::Horizontal).toString();
            // The width needed is the larger of the header label and the widest cell text in the
            // column.
            int need = h->fontMetrics().horizontalAdvance(label);
            for (int row = 0; row < tree->model()->rowCount(tree->rootIndex()); ++row)
                need = std::max(need, tree->fontMetrics().horizontalAdvance(
                                          tree->model()->index(row, i, tree->rootIndex()).data().toString()));
            if (h->sectionSize(i) < need) cut << QStringLiteral("%1 %2 of %3 px").arg(label).arg(h->sectionSize(i)).arg(need);
            if (h->sectionViewportPosition(i) + h->sectionSize(i) > tree->viewport()->width()) cut << label + QStringLiteral(" out of view");
        }
        // Closes the dialog so that Print returns.
        d->reject();
    });
    r.Print(nullptr);
    // Also proves that the queued inspection ran; without it the list of cut columns would be
    // empty for the wrong reason.
    EXPECT_EQ(title, "Tisk do souboru");
    EXPECT_TRUE(cut.isEmpty()) << cut.join(" | ").toStdString();
}

TEST(ReportRender, ExpressionsAndParameters)
{
    TMemoryDataSource src("DS_Read", {"A", "B", "Flag"});
    // With A = 2 and B = 3.5 the first text gives 21 and 7, then "ano" for the flag and "y"
    // because 2 > 2 is false. Param(2) takes the second parameter by position, double brackets
    // print literal ones, and (2 + 1) * 2 is 6.
    src.AddRow({2, 3.5, "T"});
    TSestava r;
    r.MasterSource = &src;
    r.Parameters = {"Od=1.1.2024", "Do=31.12.2024"};
    r.Predloha.Bands = {Band(TBandKind::Master, 5, {
        Txt(0, 100, "[A * 10 + 1] [B * 2] [If(Flag, 'ano', 'ne')] [If(A > 2, 'x', 'y')] [Param(Od)]-[Param(2)] [[A]] [(A+1)*2]"),
        Txt(100, 50, "[Param(Chybi)]"), Txt(150, 30, "[A / 0]")})};
    const auto p = r.Prepare();
    // The list has exactly one entry, so the missing parameter and the division by zero put no
    // text on the page and raise no error.
    EXPECT_EQ(PageTexts(*p, 0), QStringList{"21 7 ano y 1.1.2024-31.12.2024 [A] 6"});
    // Syntax errors, unlike missing values, must throw: an incomplete expression, a sum without an
    // argument, an unclosed bracket, an unknown function and an unclosed quote.
    for (const char* bad : {"[A +]", "[Sum()]", "[A", "[Foo(1)]", "['x]"}) {
        r.Predloha.Bands[0].Elements[0].Text = bad;
        EXPECT_THROW(r.Prepare(), EReportError) << bad;
    }
}

TEST(ReportPreview, NavigatesPagesAndZooms)
{
    TClubData d;
    ManyMembers(d, 100);
    TReportPreview preview(d.Report.Prepare());
    preview.show();
    QApplication::setActiveWindow(&preview);
    // Key presses further down need an active window, so the test waits for it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&preview));
    EXPECT_EQ(preview.PageCount(), 3);
    EXPECT_EQ(preview.CurrentPage(), 0);
    const QImage first = preview.PageImage();
    EXPECT_FALSE(first.isNull());
    preview.ShowPage(2);
    EXPECT_EQ(preview.CurrentPage(), 2);
    EXPECT_NE(preview.PageImage(), first);
    // Pages are counted from 0, so 7 is past the end, and the preview must stay on the last page.
    preview.ShowPage(7);
    EXPECT_EQ(preview.CurrentPage(), 2);
    QTest::keyClick(&preview, Qt::Key_PageUp);
    EXPECT_EQ(preview.CurrentPage(), 1);
    preview.SetZoom(1.0);
    const int width = preview.PageImage().width();
    preview.SetZoom(2.0);
    // Widths are whole pixels, so doubling a rounded width can be off by a pixel or two.
    EXPECT_NEAR(preview.PageImage().width(), 2 * width, 2);
}

TEST(ReportDesigner, EditsAndSavesThroughTheHandlers)
{
    TClubData d;
    SmallClub(d);
    d.Report.Predloha.Clear();
    QByteArray saved, savedAs;
    // The returned value tells the designer whether saving succeeded; comparing the name also
    // checks that the report's own name is passed.
    d.Report.UlozPredlohu = [&](const QString& name, const TPredloha& t) { saved = t.Save(); return name == "Seznam"; };
    // Renames the report while saving, which the window title must show afterwards.
    d.Report.UlozPredlohuJako = [&](const QString&, const TPredloha& t) {
        savedAs = t.Save();
        d.Report.ReportName = "Kopie";
        return true;
    };
    TReportDesigner des(d.Report);
    des.resize(1200, 900);
    des.show();
    const int band = des.AddBand(TBandKind::Master);
    // The page header is put before the master band, so the master moves from index 0 to 1 and the
    // index returned above no longer points to it.
    des.AddBand(TBandKind::PageHeader);
    EXPECT_EQ(des.Template().Bands[0].Kind, TBandKind::PageHeader);   // kept in page order
    // An element index of -1 selects the band itself; the element added next goes into the
    // selected band.
    des.Select(1, -1);
    ASSERT_EQ(des.AddElement(TReportElement::TextElement), 0);
    EXPECT_EQ(des.SelectedBand(), 1);
    (void)band;

    // Drag the element 10 mm right, then its corner 5 mm wider.
    QWidget* canvas = des.Canvas();
    const QPoint from = des.CanvasPoint(1, 5, 2);
    QTest::mousePress(canvas, Qt::LeftButton, {}, from);
    // The event is built by hand to state that the left button is held during the move, which is
    // what makes it a drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(from + QPoint(35, 0)), canvas->mapToGlobal(QPointF(from + QPoint(35, 0))),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(canvas, &move);
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, from + QPoint(35, 0));
    // The result is exactly 10 although the move was given in pixels. The later drag of 17 pixels
    // gives exactly 5, which no single scale allows together with 35 for 10, so positions are
    // rounded.
    EXPECT_EQ(des.Template().Bands[1].Elements[0].X, 10);
    // The element now starts at 10 and is 30 wide and 5 high; stepping one pixel back keeps the
    // press inside its corner.
    const QPoint corner = des.CanvasPoint(1, 10 + 30, 5) - QPoint(1, 1);
    QTest::mousePress(canvas, Qt::LeftButton, {}, corner);
    QMouseEvent grow(QEvent::MouseMove, QPointF(corner + QPoint(17, 0)), canvas->mapToGlobal(QPointF(corner + QPoint(17, 0))),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(canvas, &grow);
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, corner + QPoint(17, 0));
    EXPECT_EQ(des.Template().Bands[1].Elements[0].W, 35);

    EXPECT_TRUE(des.IsModified());
    ASSERT_TRUE(des.Save());
    EXPECT_FALSE(des.IsModified());
    EXPECT_EQ(saved, des.Template().Save());
    // Saving also hands the edited template back to the report, not just to the handler.
    EXPECT_EQ(d.Report.Predloha, des.Template());

    des.Select(0, -1);
    des.DeleteSelected();
    // Deleting with no element selected removes the whole band, here the page header.
    EXPECT_EQ(des.Template().Bands.size(), 1);
    ASSERT_TRUE(des.SaveAs());
    EXPECT_EQ(savedAs, des.Template().Save());
    EXPECT_TRUE(des.windowTitle().contains("Kopie"));
}

// Closing a changed template asks through the prompter: Abort keeps the designer open, No
// closes it unsaved, Yes saves and closes.
TEST(ReportDesigner, ClosingAChangedTemplateAsksWhetherToSave)
{
    // The first two fields are the prompter's replies, the last two the expected outcome. In the
    // first case Answer is true as well, so it shows that Abort takes precedence.
    struct TCase { bool Answer; bool Abort; bool Saved; bool Open; };
    for (const TCase c : {TCase{true, true, false, true}, TCase{false, false, false, false},
                          TCase{true, false, true, false}}) {
        TClubData d;
        SmallClub(d);
        bool saved = false;
        d.Report.UlozPredlohu = [&](const QString&, const TPredloha&) { saved = true; return true; };
        vltest::TRecordingPrompter prompts;
        prompts.Answer = c.Answer;
        prompts.AnswerAbort = c.Abort;
        SetPrompter(&prompts);
        TReportDesigner des(d.Report);
        des.show();
        des.AddBand(TBandKind::PageFooter);
        ASSERT_TRUE(des.IsModified());
        // a message box of its own would wait for a click: close it so the test fails instead
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] { if (QWidget* w = QApplication::activeModalWidget()) w->close(); });
        guard.start(2000);
        QTest::keyClick(&des, Qt::Key_Escape);
        // The prompter is global and prompts is local to this loop, so it is unset before prompts
        // goes away.
        SetPrompter(nullptr);
        // Comparing the whole list also checks that the question was asked exactly once.
        EXPECT_EQ(prompts.Messages, QStringList{"Předloha byla změněna. Uložit změny?"});
        EXPECT_EQ(saved, c.Saved);
        EXPECT_EQ(des.isVisible(), c.Open);
    }
}

// A column too narrow for its values: every text of its row takes one smaller font, never
// below 7 points, and nothing else is cut; a value that even that font cannot hold is
// shortened and keeps its text.
TEST(ReportRender, NarrowColumnsShrinkTheirRowsFontOrMarkWhatWasCut)
{
    vltest::TempDir dir;
    TClubData d;
    d.AddMember("001", "Jan", "Novák", "Brno", 635, Currency::FromInt(1));          // 10:35
    d.AddMember("002", "Eva", "Svobodová", "Brno", 30, Currency::FromInt(2));
    d.AddFlight("001", QDate(2026, 12, 16), "OKNOB", 20);
    d.AddFlight("001", QDate(2026, 12, 17), "OK-1101 s velmi dlouhým názvem letadla", 20);
    for (TReportBand& b : d.Report.Predloha.Bands)
        for (TReportElement& e : b.Elements) {
            // The flight totals keep their width of 40, so the width of 8 later identifies this
            // narrowed column.
            if (e.Text == "[Naletano]") { e.X = 130; e.W = 8; }             // "10:35" needs about 10 mm
            if (e.Text == "[Datum]") e.W = 14.5;                             // "16.12.2026" about 16 mm
        }
    const auto r = d.Report.Prepare();
    // Maps a printed text to its index in the report's font list; equal indexes mean the same
    // font.
    QHash<QString, int> fontOf;
    QStringList cut;
    for (const TReportItem& i : r->Pages[0].Items) {
        if (i.ItemKind != TReportItem::TextItem) continue;
        // FullText is filled only for a shortened item and holds its complete text. Items without
        // it must fit their box.
        if (!i.FullText.isEmpty()) cut << i.FullText;
        else EXPECT_LE(ReportTextWidth(r->Fonts[i.Font], i.Text), i.Rect.width()) << i.Text.toStdString();
        if (i.Text.contains(':') && i.Rect.width() == 8) fontOf.insert(i.Text, i.Font);
        if (i.Text.startsWith("16.12.") || i.Text.startsWith("17.12.") || i.Text == "OKNOB" || i.Text == "Novák Jan")
            fontOf.insert(i.Text, i.Font);
        EXPECT_GE(r->Fonts[i.Font].pointSizeF(), 7 - 1e-6) << i.Text.toStdString();
    }
    EXPECT_EQ(cut, QStringList{"OK-1101 s velmi dlouhým názvem letadla"});
    ASSERT_TRUE(fontOf.contains("10:35") && fontOf.contains("0:30"));
    // "0:30" would fit at the normal size, yet it takes the smaller font too, so the column looks
    // even.
    EXPECT_EQ(fontOf["10:35"], fontOf["0:30"]);                              // one font for the column
    EXPECT_LT(r->Fonts[fontOf["10:35"]].pointSizeF(), 9);
    EXPECT_EQ(fontOf["16.12.2026"], fontOf["17.12.2026"]);
    EXPECT_EQ(fontOf["16.12.2026"], fontOf["OKNOB"]);                         // one font for the row
    // The shrinking covers the whole row: the name has plenty of room but follows the time beside
    // it.
    EXPECT_EQ(fontOf["10:35"], fontOf["Novák Jan"]);
    const QString pdf = dir.File("uzke.pdf");
    d.Report.SavePdf(pdf);
    const QString text = PdfText(pdf);
    // The last string is only the beginning of the long aircraft name, which is printed shortened.
    for (const char* s : {"10:35", "16.12.2026", "OKNOB", "OK-1101 s velmi"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(s))) << s << "\n" << text.toStdString();
}

TEST(ReportFormat, CzechPluralOfCounts)
{
    // The first form goes with 1, the second with 2 to 4, the third with everything else, 0
    // included. Czech uses the third for 11 and 21 as well, so the last digit does not decide, and
    // -1 goes by its magnitude.
    const struct { qint64 N; const char* Flights; const char* Rows; } cases[] = {
        {0, "0 letů", "0 řádků"}, {1, "1 let", "1 řádek"}, {2, "2 lety", "2 řádky"}, {4, "4 lety", "4 řádky"},
        {5, "5 letů", "5 řádků"}, {11, "11 letů", "11 řádků"}, {21, "21 letů", "21 řádků"}, {-1, "-1 let", "-1 řádek"}};
    for (const auto& c : cases) {
        EXPECT_EQ(CzechCount(c.N, "let", "lety", "letů"), QString::fromUtf8(c.Flights));
        EXPECT_EQ(CzechCount(c.N, QString::fromUtf8("řádek"), QString::fromUtf8("řádky"), QString::fromUtf8("řádků")),
                  QString::fromUtf8(c.Rows));
    }
    // the same forms in a template's summary: 3 members, then 1 in the group of Zlín
    TClubData d;
    SmallClub(d);
    for (TReportBand& b : d.Report.Predloha.Bands)
        for (TReportElement& e : b.Elements)
            e.Text.replace(QString::fromUtf8("[Count()] členů"),
                           QString::fromUtf8("[Count()] [Plural(Count(), 'člen', 'členové', 'členů')]"));
    // The prepared report is a temporary that lives until this statement ends; PageTexts returns
    // copies, so the list stays valid afterwards.
    const QStringList t = PageTexts(*d.Report.Prepare(), 0);
    for (const char* s : {"Celkem středisko Brno: 2 členové", "Celkem středisko Zlín: 1 člen", "Celkem za klub: 3 členové"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(s))) << s << "\n" << t.join(" | ").toStdString();
}
