#pragma once
// Writing a list report's template in code: title, columns, groups, a detail band, totals.
// The page gets the club's header, the column header and a footer with date and pages.
#include "platform/report/Predloha.h"

class TListReportBuilder {
public:
    explicit TListReportBuilder(const QString& title);

    TListReportBuilder& Landscape(bool on = true);
    // field: a field name, or a text with [expressions]; width in millimetres, 0 shares
    // what the other columns leave. Columns wider than the page together are narrowed.
    TListReportBuilder& Column(const QString& field, const QString& label, double width,
                               const QString& format = {},
                               TReportElement::Alignment align = TReportElement::Left);
    // The last column's values go on over further lines where they are too long; the row grows.
    TListReportBuilder& Wrap();
    // The last column also gets sums in the group footers and the summary.
    TListReportBuilder& Total();
    // The same with the sum of an expression in place of the column's field
    // ("If(Vyber, -Castka, Castka)": expenses count against receipts).
    TListReportBuilder& Total(const QString& sumOf);
    // Rows grouped by a field: a header with the caption ("[Field]" allowed) and a footer.
    TListReportBuilder& Group(const QString& field, const QString& caption);
    // Following columns belong to the detail rows of the data source (label row under the
    // master row, rows indented; the labels print only over rows). A further Detail adds the
    // rows of another source under its own labels, after those of the first.
    TListReportBuilder& Detail(const QString& sourceName);
    // Count of rows in the summary: "Celkem: n <noun>" with the noun's form for n (1 let,
    // 2 lety, 5 letů). The one-argument form takes the plural of "5 …" and knows the
    // other forms of the nouns the reports count.
    TListReportBuilder& CountNoun(const QString& many);
    TListReportBuilder& CountNoun(const QString& one, const QString& few, const QString& many);

    TPredloha Build() const;
    QByteArray Bytes() const { return Build().Save(); }

private:
    struct TColumn {
        QString Field, Label, Format;
        double Width = 0;
        TReportElement::Alignment Align = TReportElement::Left;
        bool Total = false;
        QString SumOf = {};
        bool Wrap = false;
    };
    struct TDetail {
        QString Source;
        QList<TColumn> Columns;
    };
    QList<TColumn>& Current() { return Details.isEmpty() ? Columns : Details.last().Columns; }
    static QList<double> Fit(const QList<TColumn>& cols, double available);

    QString Title;
    bool Wide = false;
    QList<TColumn> Columns;
    QList<TDetail> Details;
    QString GroupField, GroupCaption;
    QString One = QStringLiteral("záznam"), Few = QStringLiteral("záznamy"), Many = QStringLiteral("záznamů");
};
