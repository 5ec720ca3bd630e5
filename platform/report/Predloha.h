#pragma once
// A report template: page setup, bands and their elements, kept as XML bytes.
#include <QByteArray>
#include <QList>
#include <QString>

enum class TBandKind {
    Title, PageHeader, ColumnHeader, GroupHeader, Master, Detail, GroupFooter, Summary, PageFooter,
    DetailHeader                           // before the first row of the detail band of its name only
};

struct TReportElement {
    enum Kind { TextElement, LineElement, BoxElement, ImageElement };
    enum Alignment { Left, Center, Right };
    Kind ElementKind = TextElement;
    double X = 0, Y = 0, W = 30, H = 5;   // millimetres within the band
    QString Text;                          // literal text with [expressions]
    QString Format;                        // display format of the values in Text
    QString FontFamily;                    // empty: the report's default font
    double FontSize = 9;                   // points
    bool Bold = false;
    bool Italic = false;
    Alignment Align = Left;
    bool Wrap = false;                     // a long text goes on over further lines; the band grows
    double LineWidth = 0.3;                // millimetres, lines and boxes
    QByteArray ImageData;                  // PNG bytes of an image
    bool operator==(const TReportElement&) const = default;
};

struct TReportBand {
    TBandKind Kind = TBandKind::Master;
    double Height = 6;                     // millimetres
    QString Field;                         // group bands: the field whose change starts a group
    QString Name;                          // detail bands: "repd" + the data source's name
    QList<TReportElement> Elements;
    bool operator==(const TReportBand&) const = default;
};

struct TPageSetup {
    bool Landscape = false;                // A4 portrait or landscape
    double Left = 15, Top = 10, Right = 10, Bottom = 10;   // margins, millimetres
    double Width() const { return Landscape ? 297 : 210; }
    double Height() const { return Landscape ? 210 : 297; }
    bool operator==(const TPageSetup&) const = default;
};

class TPredloha {
public:
    static constexpr int Version = 1;

    TPageSetup Page;
    QString FontFamily = QStringLiteral("DejaVu Sans");
    QString Title;                         // the report's title, [expressions] of parameters allowed
    QList<TReportBand> Bands;

    // Reads template bytes; on failure keeps the template empty and returns false
    // with a message in error.
    bool Load(const QByteArray& bytes, QString* error = nullptr);
    // Canonical bytes: Load(Save()) followed by Save() gives the same bytes.
    QByteArray Save() const;
    void Clear();
    bool IsEmpty() const { return Bands.isEmpty(); }

    static QString KindName(TBandKind kind);
    static bool KindFromName(const QString& name, TBandKind& kind);
    bool operator==(const TPredloha&) const = default;
};
