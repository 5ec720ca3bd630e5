// The report kit's use of Qt PrintSupport and Qt Svg.
#include "platform/report/PrintKit.h"
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRect>
#include <QSvgGenerator>
#include <algorithm>

namespace {

void SetUpPrinter(QPrinter& printer, bool landscape)
{
    // With the full page the painter's origin is the corner of the paper, not of the printable
    // area, so paint has to leave the margins itself.
    printer.setFullPage(true);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
}

// The job's printer, copies and file.
void SetUpJob(QPrinter& printer, const TPrintJob& job)
{
    SetUpPrinter(printer, job.Landscape);
    printer.setDocName(job.DocName);
    if (!job.PrinterName.isEmpty()) printer.setPrinterName(job.PrinterName);
    printer.setCopyCount(std::max(job.Copies, 1));
    if (!job.OutputFile.isEmpty()) printer.setOutputFileName(job.OutputFile);
}

bool PrintWithDialog(const TPrintJob& job, QWidget* parent,
                     const std::function<void(QPagedPaintDevice&, int, int)>& paint)
{
    QPrinter printer(QPrinter::HighResolution);
    SetUpJob(printer, job);
    QPrintDialog dlg(&printer, parent);
    dlg.setWindowTitle(QStringLiteral("Tisk"));
    dlg.setMinMax(1, job.PageCount);
    dlg.setOption(QAbstractPrintDialog::PrintPageRange);
    // Set before exec, because the dialog opens with the printer's settings; with FromPage 0 no
    // range is preset.
    if (job.FromPage > 0) {
        printer.setPrintRange(QPrinter::PageRange);
        printer.setFromTo(job.FromPage, job.ToPage);
    }
    if (dlg.exec() != QDialog::Accepted)
        return false;
    // The dialog writes the user's choice into printer, so the range is read from there and not
    // from job. Choosing pages 2 to 4 calls paint(printer, 2, 4); without a range the call is
    // paint(printer, 0, 0).
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0)
        paint(printer, printer.fromPage(), printer.toPage());
    else
        paint(printer, 0, 0);
    return true;
}

void PrintTo(QPrinter& printer, bool landscape, const std::function<void(QPagedPaintDevice&)>& paint)
{
    SetUpPrinter(printer, landscape);
    paint(printer);
}

bool WriteSvg(const QString& path, const QSize& size, int dpi, const QString& title,
              const std::function<void(QPainter&)>& paint)
{
    QSvgGenerator gen;
    gen.setFileName(path);
    gen.setResolution(dpi);
    gen.setSize(size);
    // The view box repeats size, so paint draws in the pixels of size and dpi affects only the
    // physical size of the picture.
    gen.setViewBox(QRect(QPoint(0, 0), size));
    gen.setTitle(title);
    QPainter p;
    if (!p.begin(&gen))
        return false;
    paint(p);
    // The generator completes the file when the painter ends.
    p.end();
    return true;
}

QStringList PrinterNames() { return QPrinterInfo::availablePrinterNames(); }
QString DefaultPrinterName() { return QPrinterInfo::defaultPrinterName(); }

bool PrinterProperties(TPrintJob& job, QWidget* parent)
{
    QPrinter printer(QPrinter::HighResolution);
    SetUpJob(printer, job);
    QPrintDialog dlg(&printer, parent);
    dlg.setWindowTitle(QStringLiteral("Vlastnosti tiskárny"));
    dlg.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintCollateCopies);
    if (dlg.exec() != QDialog::Accepted) return false;
    // Taken over even when empty, so a job that went to a file returns to a printer once the user
    // turns that off. While a file is set, PrinterName keeps its earlier value.
    job.OutputFile = printer.outputFileName();
    if (job.OutputFile.isEmpty()) job.PrinterName = printer.printerName();
    job.Copies = printer.copyCount();
    return true;
}

// Filled by position, so the order must follow the members of TPrintKit.
const TPrintKit Kit{PrintWithDialog, PrintTo, WriteSvg, PrinterNames, DefaultPrinterName, PrinterProperties};

} // namespace

const TPrintKit& PrintKit() { return Kit; }
