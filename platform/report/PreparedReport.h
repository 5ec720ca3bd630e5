#pragma once
// A laid-out report: pages of positioned items, in millimetres, and their output.
#include <QFont>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>

class QPainter;
class QPagedPaintDevice;

struct TReportItem {
    enum Kind { TextItem, LineItem, BoxItem, ImageItem };
    Kind ItemKind = TextItem;
    QRectF Rect;                           // millimetres from the page's top left corner
    QString Text;
    int Font = 0;                          // index into TPreparedReport::Fonts
    int Align = 0;                         // TReportElement::Alignment
    double LineWidth = 0.3;
    int ImageIndex = -1;
    // Set when the text did not fit its cell even in the smallest font and was
    // shortened with "…": the value as it should have printed.
    QString FullText;
};

struct TPreparedPage {
    QList<TReportItem> Items;
};

struct TPreparedReport {
    double PageWidth = 210, PageHeight = 297;   // millimetres
    QList<TPreparedPage> Pages;
    QList<QFont> Fonts;                    // point sizes at 72 points per inch
    QList<QImage> Images;
    QString Title;                         // the template's title as printed
};

// Width of a text in millimetres in one of the report's fonts, as the page writers draw it.
double ReportTextWidth(const QFont& font, const QString& text);
// Height of one line of text in millimetres.
double ReportLineHeight(const QFont& font);
// The text broken at blanks into lines no wider than width millimetres (a word wider than
// that keeps a line of its own); line breaks of the text stay.
QString ReportWrappedText(const QFont& font, const QString& text, double width);
// The text cut at the right with "…" to the width in millimetres.
QString ReportElidedText(const QFont& font, const QString& text, double width);
// pxPerMm: device pixels per millimetre of the painter's device.
void PaintReportPage(QPainter& painter, const TPreparedReport& report, int page, double pxPerMm);
// Paints the pages on a paged device (PDF writer or printer) set to the page size.
void PaintReportPages(QPagedPaintDevice& device, const TPreparedReport& report, const QList<int>& pages);
// One page as a white image at the given resolution.
QImage RenderReportPage(const TPreparedReport& report, int page, double dpi);
