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

QString Expr(const QString& field) { return field.contains(u'[') ? field : u'[' + field + u']'; }

constexpr double Gap = 3;         // between columns
constexpr double DetailIndent = 8;
} // namespace

TListReportBuilder::TListReportBuilder(const QString& title) : Title(title) {}

TListReportBuilder& TListReportBuilder::Landscape(bool on) { Wide = on; return *this; }

TListReportBuilder& TListReportBuilder::Column(const QString& field, const QString& label, double width,
                                               const QString& format, TReportElement::Alignment align)
{
    Current().append({field, label, format, width, align, false});
    return *this;
}

TListReportBuilder& TListReportBuilder::Total()
{
    if (!Current().isEmpty()) Current().last().Total = true;
    return *this;
}

TListReportBuilder& TListReportBuilder::Total(const QString& sumOf)
{
    Total();
    if (!Current().isEmpty()) Current().last().SumOf = sumOf;
    return *this;
}

TListReportBuilder& TListReportBuilder::Group(const QString& field, const QString& caption)
{
    GroupField = field;
    GroupCaption = caption;
    return *this;
}

TListReportBuilder& TListReportBuilder::Detail(const QString& sourceName)
{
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
    // A column is at least as wide as its label needs in a slightly shrunk header font.
    QFont label(QStringLiteral("DejaVu Sans"));
    label.setPointSizeF(8.5 * 0.8);
    label.setBold(true);
    // ... as far as the columns that share the rest keep 30 mm each.
    const auto wanted = [&](const TColumn& c) {
        return c.Width <= 0 ? 0.0 : std::max(c.Width, ReportTextWidth(label, c.Label) + Gap + 0.3);
    };
    double given = 0, extra = 0;
    int open = 0;
    for (const TColumn& c : cols) {
        given += std::max(c.Width, 0.0);
        extra += wanted(c) - std::max(c.Width, 0.0);
        open += c.Width <= 0 ? 1 : 0;
    }
    const double room = available - given - open * 30.0;
    const double part = extra <= 0 ? 0 : std::clamp(room / extra, 0.0, 1.0);
    const auto width = [&](const TColumn& c) { return c.Width <= 0 ? 0.0 : c.Width + (wanted(c) - c.Width) * part; };
    QList<double> w;
    double fixed = 0;
    for (const TColumn& c : cols) fixed += width(c);
    const double share = open ? std::max(15.0, (available - fixed) / open) : 0;
    for (const TColumn& c : cols) w << (c.Width > 0 ? width(c) : share);
    const double total = std::accumulate(w.begin(), w.end(), 0.0);
    if (total > available)
        for (double& x : w) x = x * available / total;
    return w;
}

TPredloha TListReportBuilder::Build() const
{
    TPredloha t;
    t.Page.Landscape = Wide;
    const double width = t.Page.Width() - t.Page.Left - t.Page.Right;

    // Page header: the club's name, the report's title, a rule.
    t.Bands << Band(TBandKind::PageHeader, 13,
                    {Text(0, 0, width * 0.55, 6, QStringLiteral("[Param(Organizace)]"), A::Left, {}, 12, true),
                     Text(width * 0.55, 0.5, width * 0.45, 6, Title, A::Right, {}, 11, true),
                     Rule(0, 8, width, 0.5)});

    const QList<double> w = Fit(Columns, width);
    QList<double> x;
    for (double at = 0; const double cw : w) { x << at; at += cw; }

    QList<TReportElement> head;
    for (int i = 0; i < Columns.size(); ++i)
        head << Text(x[i], 0.5, w[i] - Gap, 4.5, Columns[i].Label, Columns[i].Align, {}, 8.5, true);
    head << Rule(0, 5.8, width, 0.3);
    t.Bands << Band(TBandKind::ColumnHeader, 7, head);

    if (!GroupField.isEmpty())
        t.Bands << Band(TBandKind::GroupHeader, 7, {Text(0, 1.5, width, 5, GroupCaption, A::Left, {}, 9.5, true)},
                        GroupField);

    QList<TReportElement> row;
    for (int i = 0; i < Columns.size(); ++i)
        row << Text(x[i], 0.2, w[i] - Gap, 4.5, Expr(Columns[i].Field), Columns[i].Align, Columns[i].Format, 9, false);
    double masterHeight = 5;
    const auto place = [&](const QList<TColumn>& cols, QList<double>& dw, QList<double>& dx) {
        dw = Fit(cols, width - DetailIndent);
        dx.clear();
        for (double at = DetailIndent; const double cw : dw) { dx << at; at += cw; }
    };
    if (!Details.isEmpty() && !Details.first().Columns.isEmpty()) {
        // Labels of the detail rows under the master row.
        const QList<TColumn>& first = Details.first().Columns;
        QList<double> dw, dx;
        place(first, dw, dx);
        for (int i = 0; i < first.size(); ++i)
            row << Text(dx[i], 5.6, dw[i] - Gap, 4, first[i].Label, first[i].Align, {}, 8, true);
        row << Rule(DetailIndent, 9.8, width - DetailIndent, 0.2);
        masterHeight = 10.5;
    }
    t.Bands << Band(TBandKind::Master, masterHeight, row);

    for (const TDetail& d : Details) {
        if (d.Columns.isEmpty()) continue;
        QList<double> dw, dx;
        place(d.Columns, dw, dx);
        QList<TReportElement> det;
        for (int i = 0; i < d.Columns.size(); ++i)
            det << Text(dx[i], 0.2, dw[i] - Gap, 4, Expr(d.Columns[i].Field), d.Columns[i].Align, d.Columns[i].Format,
                        8.5, false);
        t.Bands << Band(TBandKind::Detail, 4.5, det, {}, QStringLiteral("repd") + d.Source);
    }

    auto totals = [&](const QString& caption, double size) {
        QList<TReportElement> els{Rule(0, 0.6, width, 0.3)};
        int firstTotal = int(Columns.size());
        for (int i = 0; i < Columns.size(); ++i)
            if (Columns[i].Total) {
                firstTotal = std::min(firstTotal, i);
                els << Text(x[i], 1.5, w[i] - Gap, 5, QStringLiteral("[Sum(%1)]").arg(Columns[i].SumOf.isEmpty() ? Columns[i].Field : Columns[i].SumOf),
                            Columns[i].Align, Columns[i].Format, size, true);
            }
        const double captionWidth = firstTotal < Columns.size() ? std::max(x[firstTotal] - Gap, 40.0) : width;
        els << Text(0, 1.5, captionWidth, 5, caption, A::Left, {}, size, true);
        return els;
    };
    const QString count = QStringLiteral("[Count()] [Plural(Count(), '%1', '%2', '%3')]").arg(One, Few, Many);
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
