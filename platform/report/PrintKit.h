#pragma once
// What the report kit needs of Qt PrintSupport and Qt Svg: the printer, its dialog, the
// printers' names and SVG pages.
#include <QString>
#include <QStringList>
#include <functional>

class QPagedPaintDevice;
class QPainter;
class QPrinter;
class QSize;
class QWidget;

struct TPrintJob {
    QString DocName;
    bool Landscape = false;
    int PageCount = 0;   // the dialog offers pages 1..PageCount
    int FromPage = 0;    // the range it starts with (from 1); 0: all pages
    int ToPage = 0;
    QString PrinterName; // empty: the system's printer
    int Copies = 1;
    QString OutputFile;  // set: the dialog starts with printing into this PDF file
};

struct TPrintKit {
    // The system print dialog over parent; once confirmed, paint gets the printer (A4, the
    // full page) and the range chosen in it (from 1), or 0, 0 without a range. False: cancelled.
    bool (*PrintWithDialog)(const TPrintJob& job, QWidget* parent,
                            const std::function<void(QPagedPaintDevice& printer, int from, int to)>& paint);
    // The printer set to A4, the full page and the orientation, then handed to paint.
    void (*PrintTo)(QPrinter& printer, bool landscape, const std::function<void(QPagedPaintDevice& printer)>& paint);
    // One SVG file of size pixels at dpi; false when the file cannot be written.
    bool (*WriteSvg)(const QString& path, const QSize& size, int dpi, const QString& title,
                     const std::function<void(QPainter& painter)>& paint);
    QStringList (*PrinterNames)();
    QString (*DefaultPrinterName)();
    // The printer's own settings (the system print dialog with its properties) for the job's
    // printer and copies; once confirmed, they come back into job. False: cancelled.
    bool (*PrinterProperties)(TPrintJob& job, QWidget* parent);
};

const TPrintKit& PrintKit();
