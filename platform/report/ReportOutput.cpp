// Painting prepared pages and the report's outputs.
#include "platform/report/PreparedReport.h"
#include "platform/report/PrintKit.h"
#include "platform/report/ReportDataSource.h"
#include "platform/report/ReportDesigner.h"
#include "platform/report/ReportPreview.h"
#include "platform/report/Sestava.h"
#include <QDir>
#include <algorithm>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

namespace {
// Text is measured at the resolution of the PDF writer.
constexpr double MeasureDpi = 300;

// The metrics come from a 1×1 image whose sole purpose is its resolution: 300 / 0.0254 rounds to
// 11811 dots per metre, which Qt reads back as 300 dpi. Results are therefore pixels at 300 dpi
// whatever the screen, and the callers turn them into millimetres with 25.4 / MeasureDpi. The
// image is static because the device is the same for all fonts.
QFontMetricsF Metrics(const QFont& font)
{
    static QImage device = [] {
        QImage img(1, 1, QImage::Format_RGB32);
        img.setDotsPerMeterX(qRound(MeasureDpi / 0.0254));
        img.setDotsPerMeterY(qRound(MeasureDpi / 0.0254));
        return img;
    }();
    return QFontMetricsF(font, &device);
}
} // namespace

// Returns millimetres: the widest of the text's lines counts, so a line of 600 pixels gives 600 *
// 25.4 / 300 = 50.8. Empty text gives 0.
double ReportTextWidth(const QFont& font, const QString& text)
{
    const QFontMetricsF m = Metrics(font);
    double widest = 0;
    for (const QString& line : text.split(u'\n'))
        widest = std::max(widest, m.horizontalAdvance(line));
    return widest * 25.4 / MeasureDpi;
}

double ReportLineHeight(const QFont& font) { return Metrics(font).lineSpacing() * 25.4 / MeasureDpi; }

// Greedy wrapping: words are added to a line until the next one would pass the width in
// millimetres. Line breaks already in the text stay, while runs of spaces shrink to one. If "aa
// bb" fits and "aa bb cc" does not, the result is "aa bb", a break, and "cc".
QString ReportWrappedText(const QFont& font, const QString& text, double width)
{
    QStringList lines;
    for (const QString& paragraph : text.split(u'\n')) {
        QString line;
        for (const QString& word : paragraph.split(u' ', Qt::SkipEmptyParts)) {
            const QString longer = line.isEmpty() ? word : line + u' ' + word;
            // A word wider than the column gets a line to itself and is not split; without the
            // isEmpty test it would be preceded by an empty line.
            if (!line.isEmpty() && ReportTextWidth(font, longer) > width) {
                lines << line;
                line = word;
            } else {
                line = longer;
            }
        }
        // Also runs for a paragraph without words, which keeps blank lines in the result.
        lines << line;
    }
    return lines.join(u'\n');
}

QString ReportElidedText(const QFont& font, const QString& text, double width)
{
    const QFontMetricsF m = Metrics(font);
    QStringList lines = text.split(u'\n');
    // Lines are shortened one by one, so the number of lines stays. The width goes from
    // millimetres to the metrics' pixels: 25.4 mm is 300.
    for (QString& line : lines) line = m.elidedText(line, Qt::ElideRight, width * MeasureDpi / 25.4);
    return lines.join(u'\n');
}

// k is the number of device units per millimetre, and it scales positions, line widths and fonts
// alike, which lets screen, PDF and printer share this code. The page is a 0-based index and must
// exist, as it is not checked here.
void PaintReportPage(QPainter& p, const TPreparedReport& r, int page, double k)
{
    // Qt sizes a point by the device's own dpi, but the page is drawn at k * 25.4 dpi. The
    // quotient makes up the difference: drawn at 192 dpi on a device that reports 96, a 10 point
    // font is set to 20.
    const double fontScale = k * 25.4 / p.device()->logicalDpiY();
    QList<QFont> fonts;
    fonts.reserve(r.Fonts.size());
    // Scaled copies keep the order of r.Fonts, so item.Font indexes both lists. The fonts must be
    // sized in points, since pointSizeF gives -1 for one sized in pixels.
    for (const QFont& f : r.Fonts) {
        QFont g(f);
        g.setPointSizeF(f.pointSizeF() * fontScale);
        fonts.append(g);
    }
    // No item's font matches -1, so the first text sets its font; later texts set it again just
    // when it changes.
    int font = -1;
    QPen pen(Qt::black);
    p.setBrush(Qt::NoBrush);
    for (const TReportItem& item : r.Pages[page].Items) {
        const QRectF rect(item.Rect.x() * k, item.Rect.y() * k, item.Rect.width() * k, item.Rect.height() * k);
        switch (item.ItemKind) {
        case TReportItem::TextItem: {
            if (item.Font != font) { font = item.Font; p.setFont(fonts[font]); }
            const int h = item.Align == 2 ? Qt::AlignRight : (item.Align == 1 ? Qt::AlignHCenter : Qt::AlignLeft);
            // a text of several lines (a header that wraps) keeps its line breaks
            const int lines = item.Text.contains(u'\n') ? 0 : Qt::TextSingleLine;
            p.drawText(rect, h | Qt::AlignVCenter | lines, item.Text);
            break;
        }
        case TReportItem::LineItem:
        case TReportItem::BoxItem:
            pen.setWidthF(item.LineWidth * k);
            p.setPen(pen);
            // A line is the diagonal of its rectangle, so a horizontal one has zero height and a
            // vertical one zero width.
            if (item.ItemKind == TReportItem::LineItem) p.drawLine(rect.topLeft(), rect.bottomRight());
            else p.drawRect(rect);
            break;
        case TReportItem::ImageItem:
            if (item.ImageIndex >= 0 && !r.Images[item.ImageIndex].isNull()) {
                const QImage& img = r.Images[item.ImageIndex];
                // The image is fitted into the rectangle with its proportions kept and sits at the
                // top left: 200×100 in a 100×100 rectangle becomes 100×50.
                QSizeF s = img.size().scaled(rect.size().toSize(), Qt::KeepAspectRatio);
                p.drawImage(QRectF(rect.topLeft(), s), img);
            }
            break;
        }
    }
}

// Pages are 0-based and painted in list order; a page listed twice is painted twice, which is how
// Print makes copies in a file.
void PaintReportPages(QPagedPaintDevice& device, const TPreparedReport& r, const QList<int>& pages)
{
    QPainter p;
    if (!p.begin(&device))
        throw EReportError(QStringLiteral("Tiskovou sestavu nelze vytisknout"));
    const double k = device.logicalDpiX() / 25.4;
    bool first = true;
    for (int page : pages) {
        // begin() has already opened the first page, so a new one is started just between pages;
        // otherwise the output would begin with a blank sheet.
        if (!first) device.newPage();
        first = false;
        PaintReportPage(p, r, page, k);
    }
    p.end();
}

// The size follows from the page's millimetres: 210 × 297 at 96 dpi gives 794 × 1123 pixels.
QImage RenderReportPage(const TPreparedReport& r, int page, double dpi)
{
    const double k = dpi / 25.4;
    QImage img(qRound(r.PageWidth * k), qRound(r.PageHeight * k), QImage::Format_RGB32);
    img.setDotsPerMeterX(qRound(dpi / 0.0254));
    img.setDotsPerMeterY(qRound(dpi / 0.0254));
    // A new QImage holds uninitialised memory, and the page painter draws no background.
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    PaintReportPage(p, r, page, k);
    p.end();
    return img;
}

namespace {

void WritePng(const TPreparedReport& r, int page, const QString& path)
{
    if (!RenderReportPage(r, page, 96).save(path, "PNG"))
        throw EReportError(QStringLiteral("Soubor \"%1\" nelze zapsat").arg(path));
}

void WriteSvg(const TPreparedReport& r, int page, const QString& path, const QString& title)
{
    // The same 96 dpi serves the canvas size, the scale k and the resolution handed to PrintKit;
    // they must change together.
    const double dpi = 96, k = dpi / 25.4;
    const QSize size(qRound(r.PageWidth * k), qRound(r.PageHeight * k));
    if (!PrintKit().WriteSvg(path, size, int(dpi), title, [&](QPainter& p) { PaintReportPage(p, r, page, k); }))
        throw EReportError(QStringLiteral("Soubor \"%1\" nelze zapsat").arg(path));
}

void WriteHtml(const QString& path, const QString& title, const QString& image, int n, int count,
               const QString& base, const QSize& size)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EReportError(QStringLiteral("Soubor \"%1\" nelze zapsat").arg(path));
    const QString t = title.toHtmlEscaped();
    // A target outside 1..count gives an empty string, so the first page has no link back and the
    // last none forward. Page 2 of 3 with base "x" links to x1.html and x3.html.
    auto link = [&](int to, const char* text) {
        return to < 1 || to > count ? QString()
            : QStringLiteral(" <a href=\"%1\">%2</a>").arg((base + QString::number(to) + ".html").toHtmlEscaped(), text);
    };
    const QString html = QStringLiteral(
        "<!DOCTYPE html>\n<html lang=\"cs\">\n<head><meta charset=\"utf-8\"><title>%1</title></head>\n"
        "<body>\n<p>%1 – strana %2 z %3%4%5</p>\n<img src=\"%6\" width=\"%7\" height=\"%8\" alt=\"Strana %2\">\n"
        "</body>\n</html>\n")
        .arg(t).arg(n).arg(count).arg(link(n - 1, "Předchozí"), link(n + 1, "Další"))
        .arg(image.toHtmlEscaped()).arg(size.width()).arg(size.height());
    f.write(html.toUtf8());
}

QPageLayout::Orientation Orientation(const TPredloha& t)
{
    return t.Page.Landscape ? QPageLayout::Landscape : QPageLayout::Portrait;
}

} // namespace

TSestava::TSestava() = default;
TSestava::~TSestava() = default;

// Runs work between the two handlers, either of which may be unset. When work throws, after still
// runs and the exception goes on to the caller; when before throws, neither work nor after runs. A
// return inside the work lambda leaves the lambda alone, so after follows it too.
template <class F>
void TSestava::Around(const std::function<void()>& before, const std::function<void()>& after, F&& work)
{
    if (before) before();
    try {
        work();
    } catch (...) {
        if (after) after();
        throw;
    }
    if (after) after();
}

// The source must not be null, as its name is read here. The returned reference points into
// Details and may become invalid with the next AddDetail or ClearDetails.
TSestDetail& TSestava::AddDetail(TReportDataSource* source)
{
    Details.append(TSestDetail{QStringLiteral("repd") + source->Name(), this, source});
    return Details.last();
}

bool TSestava::LoadTemplate()
{
    Predloha.Clear();
    if (NactiPredlohu && NactiPredlohu(ReportName, Predloha)) return true;
    // A handler that answers false may have filled part of the template, so it is emptied again.
    Predloha.Clear();
    return false;
}

// Turns the 1-based bounds into indexes: FirstPage 2 and LastPage 9999 on a report of 5 pages give
// 1, 2, 3, 4. A FirstPage below 1 counts as 1, and a range past the end gives an empty list.
QList<int> TSestava::PagesInRange(const TPreparedReport& report) const
{
    QList<int> pages;
    const int last = std::min<qsizetype>(LastPage, report.Pages.size());
    for (int i = std::max(FirstPage, 1); i <= last; ++i) pages.append(i - 1);
    return pages;
}

void TSestava::PrintTo(QPrinter& printer)
{
    Around(BeforePrint, AfterPrint, [&] {
        // Prepared inside Around, so that what BeforePrint sets is there before the layout.
        const auto r = Prepare();
        PrintKit().PrintTo(printer, Predloha.Page.Landscape,
                           [&](QPagedPaintDevice& device) { PaintReportPages(device, *r, PagesInRange(*r)); });
    });
}

QString ReportFileName(const QString& title, const QDate& day)
{
    // simplified() also turns line breaks and tabs into single spaces, so a title of several lines
    // fits a file name. "A/B: 1" then becomes "A-B- 1".
    QString name = title.simplified();
    for (QChar& c : name)
        if (QStringView(u"/\\:*?\"<>|").contains(c)) c = u'-';
    if (name.isEmpty()) name = QStringLiteral("Sestava");
    return name + u' ' + day.toString(Qt::ISODate) + QStringLiteral(".pdf");
}

namespace {
void WritePdf(const QString& path, const TPreparedReport& r, const TPredloha& t, const QString& title, const QList<int>& pages)
{
    QPdfWriter w(path);
    w.setResolution(300);
    w.setPageSize(QPageSize(QPageSize::A4));
    w.setPageOrientation(Orientation(t));
    // Without margins the painter's origin is the corner of the sheet, from which the items'
    // positions are measured.
    w.setPageMargins(QMarginsF(0, 0, 0, 0));
    w.setTitle(title);
    w.setCreator(QStringLiteral("Volarion"));
    PaintReportPages(w, r, pages);
}

QString AskReportFile(QWidget* parent, const QString& proposal)
{
    return QFileDialog::getSaveFileName(parent, QStringLiteral("Tisk do souboru"), proposal,
                                        QStringLiteral("Dokument PDF (*.pdf)"));
}
} // namespace

QString TSestava::TitleOf(const TPreparedReport& r) const
{
    if (!r.Title.trimmed().isEmpty()) return r.Title.trimmed();
    return Key.isEmpty() ? ReportName : Key;
}

void TSestava::Print(QWidget* parent)
{
    Around(BeforePrint, AfterPrint, [&] {
        const auto r = Prepare();
        const QDate day = (PrintedAt.isValid() ? PrintedAt : QDateTime::currentDateTime()).date();
        const QString name = ReportFileName(TitleOf(*r), day);
        if (PrintToFile) {
            const QDir folder(OutputFolder.isEmpty() ? QDir::homePath() : OutputFolder);
            // filePath leaves an absolute OutputFile as it is and puts a relative one into the
            // folder.
            QString file = folder.filePath(OutputFile);
            if (OutputFile.trimmed().isEmpty()) {
                const QString proposal = folder.filePath(name);
                file = AskOutputFile ? AskOutputFile(parent, proposal) : AskReportFile(parent, proposal);
            }
            // Empty means the question was cancelled; AfterPrint still runs.
            if (file.isEmpty()) return;
            QList<int> pages;
            // Copies are whole sets one after another: two copies of pages 0 and 1 give 0, 1, 0,
            // 1.
            for (int copy = 0; copy < std::max(Copies, 1); ++copy) pages += PagesInRange(*r);
            WritePdf(file, *r, Predloha, TitleOf(*r), pages);
            OutputFolder = QFileInfo(file).absolutePath();
            return;
        }
        TPrintJob job;
        job.DocName = name;
        job.PrinterName = PrinterName;
        job.Copies = std::max(Copies, 1);
        job.Landscape = Predloha.Page.Landscape;
        job.PageCount = int(r->Pages.size());
        const QList<int> range = PagesInRange(*r);
        // The job gets a range just when it is narrower than the report. With 5 pages and
        // FirstPage..LastPage of 2..4, the indexes are 1..3 and the job carries 2 and 4, 1-based
        // again.
        if (!range.isEmpty() && (range.first() > 0 || range.last() < r->Pages.size() - 1)) {
            job.FromPage = range.first() + 1;
            job.ToPage = range.last() + 1;
        }
        const auto dialog = PrintDialog ? PrintDialog : decltype(PrintDialog)(PrintKit().PrintWithDialog);
        dialog(job, parent, [&](QPagedPaintDevice& printer, int from, int to) {
            QList<int> pages = range;
            // A positive from is a 1-based range that replaces the report's own, cut at the last
            // page: 2..9 of 5 pages gives indexes 1..4. Otherwise the report's range is painted.
            if (from > 0) {
                pages.clear();
                for (int i = from; i <= std::min<int>(to, int(r->Pages.size())); ++i)
                    pages.append(i - 1);
            }
            PaintReportPages(printer, *r, pages);
        });
    });
}

void TSestava::Preview(QWidget* parent)
{
    Around(BeforePreview, AfterPreview, [&] {
        TReportPreview dlg(Prepare(), parent);
        dlg.setWindowTitle(QStringLiteral("Náhled - %1").arg(ReportName));
        // Print prepares the report anew and runs BeforePrint and AfterPrint while the preview is
        // still open. Capturing dlg by reference holds because the callback is a member of dlg
        // itself.
        dlg.OnPrint = [this, &dlg] { Print(&dlg); };
        dlg.exec();
    });
}

void TSestava::Design(QWidget* parent)
{
    Around(BeforeEdit, AfterEdit, [&] {
        TReportDesigner dlg(*this, parent);
        dlg.exec();
    });
}

void TSestava::SavePdf(const QString& path)
{
    Around(BeforePrint, AfterPrint, [&] {
        const auto r = Prepare();
        WritePdf(path, *r, Predloha, TitleOf(*r), PagesInRange(*r));
    });
}

QStringList TSestava::ExportPages(const QString& dir, const QString& fileName, int code)
{
    // SavePdf brings its own Around, so this branch stays outside the one below; inside it the
    // print handlers would run twice.
    if (code == 4) {
        const QString path = QDir(dir).filePath(fileName);
        SavePdf(path);
        return {path};
    }
    // Checked before any handler runs or file is written.
    if (code != 2 && code != 3 && code != 5)
        throw EReportError(QStringLiteral("Neznámý formát exportu tiskové sestavy"));
    QStringList files;
    const QString base = QFileInfo(fileName).completeBaseName();
    const QDir d(dir);
    const QString suffix = code == 3 ? QStringLiteral(".html") : QStringLiteral(".svg");
    Around(BeforePrint, AfterPrint, [&] {
        const auto r = Prepare();
        const QList<int> pages = PagesInRange(*r);
        // Files are numbered by their place in the range, not by page: with FirstPage 3 the first
        // file is still number 1.
        int n = 0;
        for (int page : pages) {
            ++n;
            const QString path = d.filePath(base + QString::number(n) + suffix);
            if (code == 3) {
                const QString image = base + QString::number(n) + QStringLiteral("_.png");
                WritePng(*r, page, d.filePath(image));
                const QSize size(qRound(r->PageWidth * 96 / 25.4), qRound(r->PageHeight * 96 / 25.4));
                WriteHtml(path, TitleOf(*r), image, n, int(pages.size()), base, size);
            } else {
                WriteSvg(*r, page, path, TitleOf(*r));
            }
            files.append(path);
        }
        // Pages left by an earlier, longer export would be taken for pages of this one.
        for (int m = n + 1; QFile::exists(d.filePath(base + QString::number(m) + suffix)); ++m) {
            // The cleanup stops at the first number without a file. Three pages exported over five
            // remove numbers 4 and 5, and for HTML their images as well.
            QFile::remove(d.filePath(base + QString::number(m) + suffix));
            if (code == 3) QFile::remove(d.filePath(base + QString::number(m) + QStringLiteral("_.png")));
        }
    });
    return files;
}
