/*
 * Turns a report template into XML bytes and back. Save walks the page setup, the bands and their
 * elements in order, leaving out most optional settings that are empty or at their default, and
 * Load fills those gaps from freshly constructed objects. Both directions share the same name
 * tables, so a name changed there changes what is written and what is accepted. Load builds a
 * separate template and assigns it only after the whole input has been read without error.
 */
#include "platform/report/Predloha.h"
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

struct KindName { TBandKind Kind; const char* Name; };
// Each band kind needs a row here: without one, Save would write an empty kind, which Load
// rejects.
constexpr KindName KindNames[] = {
    {TBandKind::Title, "title"},           {TBandKind::PageHeader, "pageHeader"},
    {TBandKind::ColumnHeader, "columnHeader"}, {TBandKind::GroupHeader, "groupHeader"},
    {TBandKind::Master, "master"},         {TBandKind::Detail, "detail"},
    {TBandKind::GroupFooter, "groupFooter"}, {TBandKind::Summary, "summary"},
    {TBandKind::PageFooter, "pageFooter"}, {TBandKind::DetailHeader, "detailHeader"},
};
// Indexed by TReportElement::Kind, so the order must follow that enum; Load turns the index back
// into the kind and repeats the count 4.
const char* ElementTags[] = {"text", "line", "box", "image"};
// Indexed by TReportElement::Alignment in the same way, with the count 3 repeated in Load.
const char* AlignNames[] = {"left", "center", "right"};

// Twelve significant digits hide binary rounding noise: 0.1 + 0.2 is written as 0.3.
QString Num(double v) { return QString::number(v, 'g', 12); }

void WriteElement(QXmlStreamWriter& w, const TReportElement& e)
{
    // Source of the defaults to compare with: a FontSize of 9 writes no attribute, 10 writes
    // size="10". Changing a default in the header therefore changes how stored templates without
    // that attribute read.
    const TReportElement def;
    w.writeStartElement(ElementTags[e.ElementKind]);
    w.writeAttribute("x", Num(e.X));
    w.writeAttribute("y", Num(e.Y));
    w.writeAttribute("w", Num(e.W));
    w.writeAttribute("h", Num(e.H));
    if (e.ElementKind == TReportElement::TextElement) {
        if (!e.Format.isEmpty()) w.writeAttribute("format", e.Format);
        if (!e.FontFamily.isEmpty()) w.writeAttribute("font", e.FontFamily);
        if (e.FontSize != def.FontSize) w.writeAttribute("size", Num(e.FontSize));
        if (e.Bold) w.writeAttribute("bold", "true");
        if (e.Italic) w.writeAttribute("italic", "true");
        if (e.Align != def.Align) w.writeAttribute("align", AlignNames[e.Align]);
        if (e.Wrap) w.writeAttribute("wrap", "true");
        // Content comes after the last attribute, because the writer closes the start tag here and
        // can add no more attributes to it.
        w.writeCharacters(e.Text);
    } else if (e.ElementKind == TReportElement::ImageElement) {
        w.writeCharacters(QString::fromLatin1(e.ImageData.toBase64()));
    } else if (e.LineWidth != def.LineWidth) {
        w.writeAttribute("width", Num(e.LineWidth));
    }
    w.writeEndElement();
}

// Returns false so that a check in Load can set the message and leave in one statement; error may
// be null.
bool Fail(QString* error, const QString& text)
{
    if (error) *error = text;
    return false;
}

// def applies only when the attribute is missing; text that is no number gives 0.
double Attr(const QXmlStreamAttributes& a, const char* name, double def)
{
    const auto v = a.value(QLatin1String(name));
    return v.isNull() ? def : v.toDouble();
}

} // namespace

QString TPredloha::KindName(TBandKind kind)
{
    for (const auto& k : KindNames)
        if (k.Kind == kind) return QString::fromLatin1(k.Name);
    return {};
}

// An unknown name leaves kind unchanged.
bool TPredloha::KindFromName(const QString& name, TBandKind& kind)
{
    for (const auto& k : KindNames)
        if (name == QLatin1String(k.Name)) { kind = k.Kind; return true; }
    return false;
}

void TPredloha::Clear()
{
    *this = TPredloha();
}

QByteArray TPredloha::Save() const
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(2);
    w.writeStartDocument();
    w.writeStartElement("template");
    w.writeAttribute("version", QString::number(Version));
    w.writeAttribute("font", FontFamily);
    if (!Title.isEmpty()) w.writeAttribute("title", Title);
    w.writeEmptyElement("page");
    w.writeAttribute("size", "A4");
    w.writeAttribute("orientation", Page.Landscape ? "landscape" : "portrait");
    w.writeAttribute("left", Num(Page.Left));
    w.writeAttribute("top", Num(Page.Top));
    w.writeAttribute("right", Num(Page.Right));
    w.writeAttribute("bottom", Num(Page.Bottom));
    for (const TReportBand& b : Bands) {
        w.writeStartElement("band");
        w.writeAttribute("kind", KindName(b.Kind));
        w.writeAttribute("height", Num(b.Height));
        if (!b.Field.isEmpty()) w.writeAttribute("field", b.Field);
        if (!b.Name.isEmpty()) w.writeAttribute("name", b.Name);
        for (const TReportElement& e : b.Elements)
            WriteElement(w, e);
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

bool TPredloha::Load(const QByteArray& bytes, QString* error)
{
    // Clearing first and filling only t means that every early return leaves this template empty,
    // never half read.
    Clear();
    TPredloha t;
    t.FontFamily.clear();
    QXmlStreamReader r(bytes);
    if (!r.readNextStartElement() || r.name() != QLatin1String("template"))
        return Fail(error, QStringLiteral("Soubor není předlohou tiskové sestavy"));
    // A missing or non-numeric version converts to 0 and is refused below.
    const int version = r.attributes().value("version").toInt();
    if (version < 1 || version > Version)
        return Fail(error, QStringLiteral("Nepodporovaná verze předlohy: %1").arg(version));
    t.FontFamily = r.attributes().value("font").toString();
    t.Title = r.attributes().value("title").toString();
    while (r.readNextStartElement()) {
        const auto a = r.attributes();
        if (r.name() == QLatin1String("page")) {
            t.Page.Landscape = a.value("orientation") == QLatin1String("landscape");
            t.Page.Left = Attr(a, "left", t.Page.Left);
            t.Page.Top = Attr(a, "top", t.Page.Top);
            t.Page.Right = Attr(a, "right", t.Page.Right);
            t.Page.Bottom = Attr(a, "bottom", t.Page.Bottom);
            // Moves past the end of the page element; otherwise the next readNextStartElement
            // would meet that end, return false and stop the loop before the bands.
            r.skipCurrentElement();
            continue;
        }
        if (r.name() != QLatin1String("band"))
            return Fail(error, QStringLiteral("Neznámý prvek předlohy: %1").arg(r.name().toString()));
        TReportBand b;
        if (!KindFromName(a.value("kind").toString(), b.Kind))
            return Fail(error, QStringLiteral("Neznámý druh pásu: %1").arg(a.value("kind").toString()));
        b.Height = Attr(a, "height", b.Height);
        b.Field = a.value("field").toString();
        b.Name = a.value("name").toString();
        while (r.readNextStartElement()) {
            const auto ea = r.attributes();
            TReportElement e;
            int kind = -1;
            for (int i = 0; i < 4; ++i)
                if (r.name() == QLatin1String(ElementTags[i])) kind = i;
            if (kind < 0)
                return Fail(error, QStringLiteral("Neznámý prvek předlohy: %1").arg(r.name().toString()));
            e.ElementKind = TReportElement::Kind(kind);
            e.X = Attr(ea, "x", 0);
            e.Y = Attr(ea, "y", 0);
            e.W = Attr(ea, "w", e.W);
            e.H = Attr(ea, "h", e.H);
            e.Format = ea.value("format").toString();
            e.FontFamily = ea.value("font").toString();
            e.FontSize = Attr(ea, "size", e.FontSize);
            e.Bold = ea.value("bold") == QLatin1String("true");
            e.Italic = ea.value("italic") == QLatin1String("true");
            e.Wrap = ea.value("wrap") == QLatin1String("true");
            // An absent or unknown alignment matches nothing and keeps Left.
            for (int i = 0; i < 3; ++i)
                if (ea.value("align") == QLatin1String(AlignNames[i])) e.Align = TReportElement::Alignment(i);
            e.LineWidth = Attr(ea, "width", e.LineWidth);
            // Read for lines and boxes too, since this also consumes the element's end tag and
            // lets the loop reach the next sibling. A nested child element raises a reader error.
            const QString body = r.readElementText();
            if (e.ElementKind == TReportElement::TextElement)
                e.Text = body;
            else if (e.ElementKind == TReportElement::ImageElement)
                e.ImageData = QByteArray::fromBase64(body.toLatin1());
            b.Elements.append(e);
        }
        t.Bands.append(b);
    }
    // Malformed XML only makes readNextStartElement return false, as a normal end does, so the
    // loops finish quietly and the error shows up here.
    if (r.hasError())
        return Fail(error, QStringLiteral("Chybná předloha (řádek %1): %2").arg(r.lineNumber()).arg(r.errorString()));
    *this = t;
    return true;
}
