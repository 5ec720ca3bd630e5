/*
 * Builds a list report's template in code, without a stored design. The chained calls gather
 * columns, details, a group and the counted noun, and Build then turns them into bands from the
 * page header down to the page footer. Column widths come from Fit, and labels, cells and totals
 * of a column all use the same positions, so they stand under each other. The bands hold bracketed
 * expressions that are worked out when the report is prepared; the club's name comes from the
 * parameter Organizace, which TDM_Print adds before loading a template.
 */
#include "framework/print/ReportBuilder.h"
#include "platform/report/PreparedReport.h"
#include <QHash>
#include <algorithm>
#include <numeric>

namespace {
using A = TReportElement;

TReportElement Text(double x, double y, double w, double h, const QString& text, A::Alignment align,
                    const QString& format, double size, bool bold)
{
    TReportElement e;
    e.X = x; e.Y = y; e.W = w; e.H = h;
    e.Text = text; e.Align = align; e.Format = format; e.FontSize = size; e.Bold = bold;
    return e;
}

TReportElement Rule(double x, double y, double w, double width)
{
    TReportElement e;
    e.ElementKind = A::LineElement;
    e.X = x; e.Y = y; e.W = w; e.H = 0; e.LineWidth = width;
    return e;
}

TReportBand Band(TBandKind kind, double height, QList<TReportElement> els, const QString& field = {},
                 const QString& name = {})
{
    TReportBand b;
    b.Kind = kind; b.Height = height; b.Elements = std::move(els); b.Field = field; b.Name = name;
    return b;
}

// A bare field name such as Nazev becomes [Nazev]; text that already has a bracket is taken as a
// finished expression and left as it is.
QString Expr(const QString& field) { return field.contains(u'[') ? field : u'[' + field + u']'; }

constexpr double Gap = 3;         // between columns
constexpr double DetailIndent = 8;
constexpr double HeadSize = 8.5, RowSize = 9, DetailHeadSize = 8, DetailSize = 8.5;

QFont ReportFont(double size, bool bold)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPointSizeF(size);
    f.setBold(bold);
    return f;
}

// The widest value a column of the format shows, for its width.
QString WidestValue(const QString& format)
{
    if (format == QLatin1String("date")) return QStringLiteral("28.12.2026");
    if (format == QLatin1String("hmm")) return QStringLiteral("999:59");
    if (format == QLatin1String("money")) return QStringLiteral("99 999,00");
    // Any other format asks for no width of its own, so the column rests on its given width and
    // its label.
    return {};
}

// A label too wide for its column goes on over further lines.
QString Label(const QString& label, double width, double size, int& lines)
{
    const QFont f = ReportFont(size, true);
    const QString text = ReportTextWidth(f, label) <= width ? label : ReportWrappedText(f, label, width);
    // The caller passes the same counter for all labels of a row, starting at 1, and so ends with
    // the line count of the tallest label.
    lines = std::max(lines, int(text.count(u'\n')) + 1);
    return text;
}
} // namespace

TListReportBuilder::TListReportBuilder(const QString& title) : Title(title) {}

TListReportBuilder& TListReportBuilder::Landscape(bool on) { Wide = on; return *this; }

// A width of 0 marks an open column: Fit gives it a share of the space that the columns with a
// width leave. Total and Wrap act on the column added last, so they have to follow this call.
TListReportBuilder& TListReportBuilder::Column(const QString& field, const QString& label, double width,
                                               const QString& format, TReportElement::Alignment align)
{
    Current().append({field, label, format, width, align, false});
    return *this;
}

TListReportBuilder& TListReportBuilder::Total()
{
    // Called before any column, this does nothing.
    if (!Current().isEmpty()) Current().last().Total = true;
    return *this;
}

// Sums another expression than the column shows: Build puts sumOf inside Sum() in place of the
// column's field.
TListReportBuilder& TListReportBuilder::Total(const QString& sumOf)
{
    Total();
    if (!Current().isEmpty()) Current().last().SumOf = sumOf;
    return *this;
}

TListReportBuilder& TListReportBuilder::Wrap()
{
    if (!Current().isEmpty()) Current().last().Wrap = true;
    return *this;
}

TListReportBuilder& TListReportBuilder::Group(const QString& field, const QString& caption)
{
    // There is one group at most, and a second call replaces the first. An empty field leaves out
    // both group bands; the caption serves as the header's text and again in the footer.
    GroupField = field;
    GroupCaption = caption;
    return *this;
}

TListReportBuilder& TListReportBuilder::Detail(const QString& sourceName)
{
    // The name is given without the prefix "repd", which Build puts in front.
    Details.append({sourceName, {}});
    return *this;
}

TListReportBuilder& TListReportBuilder::CountNoun(const QString& many)
{
    // 1, 2-4 and 5+ of the nouns counted on the reports
    static const QHash<QString, std::pair<QString, QString>> forms{
        {QStringLiteral("adres"), {QStringLiteral("adresa"), QStringLiteral("adresy")}},
        {QStringLiteral("dokladů"), {QStringLiteral("doklad"), QStringLiteral("doklady")}},
        {QStringLiteral("faktur"), {QStringLiteral("faktura"), QStringLiteral("faktury")}},
        {QStringLiteral("jednotek"), {QStringLiteral("jednotka"), QStringLiteral("jednotky")}},
        {QStringLiteral("kont"), {QStringLiteral("konto"), QStringLiteral("konta")}},
        {QStringLiteral("letadel"), {QStringLiteral("letadlo"), QStringLiteral("letadla")}},
        {QStringLiteral("letů"), {QStringLiteral("let"), QStringLiteral("lety")}},
        {QStringLiteral("organizací"), {QStringLiteral("organizace"), QStringLiteral("organizace")}},
        {QStringLiteral("osob"), {QStringLiteral("osoba"), QStringLiteral("osoby")}},
        {QStringLiteral("pohybů"), {QStringLiteral("pohyb"), QStringLiteral("pohyby")}},
        {QStringLiteral("položek"), {QStringLiteral("položka"), QStringLiteral("položky")}},
        {QStringLiteral("pracovníků"), {QStringLiteral("pracovník"), QStringLiteral("pracovníci")}},
        {QStringLiteral("přehledů"), {QStringLiteral("přehled"), QStringLiteral("přehledy")}},
        {QStringLiteral("uživatelů"), {QStringLiteral("uživatel"), QStringLiteral("uživatelé")}},
        {QStringLiteral("výsadků"), {QStringLiteral("výsadek"), QStringLiteral("výsadky")}},
        {QStringLiteral("zásob"), {QStringLiteral("zásoba"), QStringLiteral("zásoby")}},
        {QStringLiteral("záznamů"), {QStringLiteral("záznam"), QStringLiteral("záznamy")}},
        {QStringLiteral("účtenek"), {QStringLiteral("účtenka"), QStringLiteral("účtenky")}},
        {QStringLiteral("řádků"), {QStringLiteral("řádek"), QStringLiteral("řádky")}},
    };
    // The noun is looked up by its form for 5 and more: "letů" gives 1 let, 3 lety, 5 letů. A noun
    // outside the table is used unchanged for all counts.
    const auto it = forms.constFind(many);
    return it == forms.cend() ? CountNoun(many, many, many) : CountNoun(it->first, it->second, many);
}

TListReportBuilder& TListReportBuilder::CountNoun(const QString& one, const QString& few, const QString& many)
{
    One = one;
    Few = few;
    Many = many;
    return *this;
}

QList<double> TListReportBuilder::Fit(const QList<TColumn>& cols, double available)
{
    // A column is at least as wide as the widest word of its label (the label wraps) and the
    // widest value of its format need; the columns that share the rest keep 30 mm each, and
    // when the page is still too narrow every given column gives up its part.
    const QFont label = ReportFont(HeadSize, true), value = ReportFont(RowSize, false);
    const auto wanted = [&](const TColumn& c) {
        // Values and labels are measured in the fonts of the main rows. Detail columns pass
        // through here as well, and their smaller fonts then need a little less than was reckoned.
        double need = ReportTextWidth(value, WidestValue(c.Format));
        // A label with a bracket is an expression whose printed text is not known yet, so its
        // words are not measured.
        if (!c.Label.contains(u'['))
            for (const QString& word : c.Label.split(u' ', Qt::SkipEmptyParts))
                need = std::max(need, ReportTextWidth(label, word));
        // Build takes Gap and 0.3 off the width again before it wraps a label, so they are added
        // here. A given width of 15 with a need of 18 thus becomes 21.3.
        return std::max(c.Width, need + Gap + 0.3);
    };
    double fixed = 0;
    int open = 0;
    for (const TColumn& c : cols) {
        if (c.Width > 0) fixed += wanted(c);
        else ++open;
    }
    constexpr double LeastShare = 30;
    const double rest = available - open * LeastShare;
    // Example with 190 available, given columns needing 200 and one open column: rest is 160, so
    // part is 0.8 and the given columns shrink to 160, leaving 30 for the open one. The test for
    // fixed above 0 prevents a division by zero.
    const double part = fixed > rest && fixed > 0 ? std::max(rest, 0.0) / fixed : 1.0;
    // With room to spare the open columns divide all that is left: of 180, given columns of 40 and
    // 20 leave 120 for a single open one.
    const double share = open ? std::max(LeastShare, (available - fixed * part) / open) : 0;
    QList<double> w;
    for (const TColumn& c : cols) w << (c.Width > 0 ? wanted(c) * part : share);
    const double total = std::accumulate(w.begin(), w.end(), 0.0);
    // Many open columns can still exceed the page through their least share. Seven of 30 make 210,
    // and on 180 each is scaled down to about 25.7.
    if (total > available)
        for (double& x : w) x = x * available / total;
    return w;
}

TPredloha TListReportBuilder::Build() const
{
    TPredloha t;
    t.Page.Landscape = Wide;
    t.Title = Title;
    // The usable width lies between the margins, so Landscape has to be set on the page before it
    // is taken.
    const double width = t.Page.Width() - t.Page.Left - t.Page.Right;

    // Page header: the club's name, the report's title, a rule.
    t.Bands << Band(TBandKind::PageHeader, 13,
                    {Text(0, 0, width * 0.55, 6, QStringLiteral("[Param(Organizace)]"), A::Left, {}, 12, true),
                     Text(width * 0.55, 0.5, width * 0.45, 6, Title, A::Right, {}, 11, true),
                     Rule(0, 8, width, 0.5)});

    const QList<double> w = Fit(Columns, width);
    QList<double> x;
    // Each column starts where the former one ends: widths 40, 20 and 120 give starts 0, 40 and
    // 60.
    for (double at = 0; const double cw : w) { x << at; at += cw; }

    const double headLine = ReportLineHeight(ReportFont(HeadSize, true));
    QList<TReportElement> head;
    int headLines = 1;
    for (int i = 0; i < Columns.size(); ++i)
        head << Text(x[i], 0.5, w[i] - Gap, 4.5, Label(Columns[i].Label, w[i] - Gap - 0.3, HeadSize, headLines),
                     Columns[i].Align, {}, HeadSize, true);
    // The line count is final only after all labels have been wrapped, so the heights are raised
    // in a second pass. With a tallest label of three lines, the labels, the rule and the band all
    // grow by two line heights.
    const double headExtra = (headLines - 1) * headLine;
    for (TReportElement& e : head) e.H += headExtra;
    head << Rule(0, 5.8 + headExtra, width, 0.3);
    t.Bands << Band(TBandKind::ColumnHeader, 7 + headExtra, head);

    if (!GroupField.isEmpty())
        t.Bands << Band(TBandKind::GroupHeader, 7, {Text(0, 1.5, width, 5, GroupCaption, A::Left, {}, 9.5, true)},
                        GroupField);

    const auto cell = [](double x, double y, double w, double h, const TColumn& c, double size) {
        TReportElement e = Text(x, y, w, h, Expr(c.Field), c.Align, c.Format, size, false);
        // Text knows nothing of wrapping, so the column's flag is carried over here for master and
        // detail cells alike.
        e.Wrap = c.Wrap;
        return e;
    };
    QList<TReportElement> row;
    for (int i = 0; i < Columns.size(); ++i) row << cell(x[i], 0.2, w[i] - Gap, 4.5, Columns[i], RowSize);
    t.Bands << Band(TBandKind::Master, 5, row);

    // Each detail's rows under their labels, which print only when there are rows.
    const double detailLine = ReportLineHeight(ReportFont(DetailHeadSize, true));
    for (const TDetail& d : Details) {
        // A detail without columns gets no bands at all.
        if (d.Columns.isEmpty()) continue;
        const QList<double> dw = Fit(d.Columns, width - DetailIndent);
        QList<double> dx;
        // The starts begin at the indent, and Fit was given the width less that indent, so the
        // detail ends at the same right edge as the page's rules.
        for (double at = DetailIndent; const double cw : dw) { dx << at; at += cw; }
        // Both bands of the detail carry this name, and it must match the name of the detail
        // source, as for example repdPolozky for Polozky.
        const QString name = QStringLiteral("repd") + d.Source;
        QList<TReportElement> labels, det;
        // The counter begins anew for each detail, so a tall label in one does not stretch the
        // header of another.
        int lines = 1;
        for (int i = 0; i < d.Columns.size(); ++i) {
            labels << Text(dx[i], 0.6, dw[i] - Gap, 4, Label(d.Columns[i].Label, dw[i] - Gap - 0.3, DetailHeadSize, lines),
                           d.Columns[i].Align, {}, DetailHeadSize, true);
            det << cell(dx[i], 0.2, dw[i] - Gap, 4, d.Columns[i], DetailSize);
        }
        const double extra = (lines - 1) * detailLine;
        for (TReportElement& e : labels) e.H += extra;
        labels << Rule(DetailIndent, 4.8 + extra, width - DetailIndent, 0.2);
        t.Bands << Band(TBandKind::DetailHeader, 5.5 + extra, labels, {}, name);
        t.Bands << Band(TBandKind::Detail, 4.5, det, {}, name);
    }

    auto totals = [&](const QString& caption, double size) {
        QList<TReportElement> els{Rule(0, 0.6, width, 0.3)};
        // The number of columns stands for "no total found", as no column has that index.
        int firstTotal = int(Columns.size());
        for (int i = 0; i < Columns.size(); ++i)
            if (Columns[i].Total) {
                firstTotal = std::min(firstTotal, i);
                els << Text(x[i], 1.5, w[i] - Gap, 5, QStringLiteral("[Sum(%1)]").arg(Columns[i].SumOf.isEmpty() ? Columns[i].Field : Columns[i].SumOf),
                            Columns[i].Align, Columns[i].Format, size, true);
            }
        // The caption reaches up to the first totalled column: a start of 60 leaves it 57. It gets
        // at least 40, and the full width when nothing is totalled.
        const double captionWidth = firstTotal < Columns.size() ? std::max(x[firstTotal] - Gap, 40.0) : width;
        els << Text(0, 1.5, captionWidth, 5, caption, A::Left, {}, size, true);
        return els;
    };
    // For "letů" this gives [Count()] [Plural(Count(), 'let', 'lety', 'letů')]. The same text goes
    // into the group footer and the summary.
    const QString count = QStringLiteral("[Count()] [Plural(Count(), '%1', '%2', '%3')]").arg(One, Few, Many);
    // The footer names the same field as the group header, which ties the two bands to one group.
    if (!GroupField.isEmpty())
        t.Bands << Band(TBandKind::GroupFooter, 8,
                        totals(QStringLiteral("Celkem %1: %2").arg(GroupCaption, count), 9), GroupField);
    t.Bands << Band(TBandKind::Summary, 9, totals(QStringLiteral("Celkem: %1").arg(count), 9.5));

    t.Bands << Band(TBandKind::PageFooter, 8,
                    {Rule(0, 1, width, 0.3),
                     Text(0, 2, width / 2, 4.5, QStringLiteral("Vytištěno [Date] [Time]"), A::Left, {}, 8, false),
                     Text(width / 2, 2, width / 2, 4.5, QStringLiteral("Strana [Page] z [Pages]"), A::Right, {}, 8, false)});
    return t;
}
