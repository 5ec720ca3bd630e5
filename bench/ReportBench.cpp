// A 200-page list report to PDF against the same text lines painted straight to a PDF writer.
#include "bench/BenchSize.h"
#include "platform/data/Currency.h"
#include "platform/report/PreparedReport.h"
#include "platform/report/ReportDataSource.h"
#include "platform/report/Sestava.h"
#include <QFileInfo>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Compares the report engine with bare text painting, both writing A4 lists to PDF from the rows
// that Row generates. The first benchmark lays the rows out through page header, master and footer
// bands; the second formats them to strings before timing and only paints them. Both take their
// length from Pages, and both report a page counter so that the amounts of work can be compared.
const int Pages = BenchN(200, 2);
constexpr int LinesPerPage = 52;

// Values depend on i alone, so both benchmarks see the same data: row 1 gives "001", "T", 7 and a
// raw amount of 98765431. The cast to qint64 comes before the multiplication because the product
// would exceed an int from i = 22 on.
QList<QVariant> Row(int i)
{
    return {QString("%1").arg(i % 1000, 3, 10, QChar('0')), QString("Příjmení%1 Jméno").arg(i), i % 2 ? "T" : "F",
            i * 7 % 6000, QVariant::fromValue(Currency::FromRaw(qint64(i) * 98765431 % 500000000))};
}

TReportElement Text(double x, double w, const QString& text, TReportElement::Alignment a, const QString& format = {})
{
    TReportElement e;
    e.X = x; e.Y = 0; e.W = w; e.H = 5; e.Text = text; e.Align = a; e.Format = format;
    return e;
}

} // namespace

static void BM_ReportListToPdf(benchmark::State& state)
{
    QTemporaryDir dir;
    // The field names stand in the order in which Row returns its values, and the bands below
    // refer to them by name.
    TMemoryDataSource src("DS_Read", {"Indx", "Jmeno", "Aktivni", "Naletano", "Castka"});
    // Page body: 297 - 10 - 10 margins, page header 12, footer 8: 257 mm, 5 mm lines.
    const int rows = Pages * 51 - 1;
    // 257 mm hold 51 whole lines of 5 mm. For 200 pages that makes 10,199 rows: 199 full pages and
    // 50 lines on the last, one short of full, so no extra page is begun.
    for (int i = 0; i < rows; ++i) src.AddRow(Row(i));
    TSestava r;
    r.MasterSource = &src;
    r.Parameters = {"Organizace=Aeroklub Javorník"};
    using A = TReportElement;
    TReportBand header{TBandKind::PageHeader, 12, {}, {}, {Text(0, 100, "[Param(Organizace)]", A::Left)}};
    // Each column starts where the one before ends: 0 + 18, 18 + 62, 80 + 20, 100 + 40, 140 + 45.
    // Widening one means moving all to its right.
    TReportBand master{TBandKind::Master, 5, {}, {}, {Text(0, 18, "[Indx]", A::Left), Text(18, 62, "[Jmeno]", A::Left),
        Text(80, 20, "[Aktivni|bool]", A::Center), Text(100, 40, "[Naletano|hmm]", A::Right),
        Text(140, 45, "[Castka|money]", A::Right)}};
    TReportBand footer{TBandKind::PageFooter, 8, {}, {}, {Text(95, 90, "Strana [Page] z [Pages]", A::Right)}};
    r.Predloha.Bands = {header, master, footer};
    for (auto _ : state) {
        r.SavePdf(dir.filePath("list.pdf"));
        benchmark::DoNotOptimize(QFileInfo(dir.filePath("list.pdf")).size());
    }
    state.counters["pages"] = double(r.Prepare()->Pages.size());
}
BENCHMARK(BM_ReportListToPdf)->Unit(benchmark::kMillisecond);

static void BM_RawPdfTextLines(benchmark::State& state)
{
    QTemporaryDir dir;
    QStringList lines;
    for (int i = 0; i < Pages * LinesPerPage; ++i) {
        const QList<QVariant> row = Row(i);
        lines << QStringLiteral("%1  %2  %3  %4  %5").arg(row[0].toString(), row[1].toString(), row[2].toString(),
                                                         row[3].toString(), row[4].value<Currency>().ToString(2));
    }
    for (auto _ : state) {
        QPdfWriter w(dir.filePath("raw.pdf"));
        w.setResolution(300);
        w.setPageSize(QPageSize(QPageSize::A4));
        w.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter p(&w);
        QFont f("DejaVu Sans");
        f.setPointSizeF(9);
        p.setFont(f);
        // Device units per millimetre at the 300 dpi set above, about 11.8. The last baseline of a
        // page lies at 25 + 51 * 5 = 280 mm, within the 297 mm of A4.
        const double k = 300 / 25.4;
        for (int page = 0; page < Pages; ++page) {
            // The writer already has its first page when painting begins; a call for page 0 would
            // leave a blank one in front.
            if (page) w.newPage();
            for (int l = 0; l < LinesPerPage; ++l)
                p.drawText(QPointF(15 * k, (25 + l * 5) * k), lines[page * LinesPerPage + l]);
        }
        p.end();
    }
    state.counters["pages"] = Pages;
}
BENCHMARK(BM_RawPdfTextLines)->Unit(benchmark::kMillisecond);
