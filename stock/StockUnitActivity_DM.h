#pragma once
// Activity of the selected stock units (CESkladyVyb) over a date range: an opening row per
// supply, then every document side on a unit under the selection.
#include "core/u_Time.h"
#include "framework/Read_DM.h"

class TQuery;

class TDM_StockUnitActivity : public TDM_Read {
    Q_OBJECT
public:
    explicit TDM_StockUnitActivity(QObject* owner = nullptr);

    TQuery* Q_SkZasNaSkSum;   // opening sums of the selection per supply
    TQuery* Q_DatedSum;       // the same from the states at the day before the start
    TQuery* Q_SkJedAktivita;  // the activity rows

    QString GetCaption() override { return QString::fromUtf8("Aktivita skladových jednotek"); }
    QString GetDocumentReportName() override { return QStringLiteral("SkAktiv"); }
    QString GetListReportName() override { return QStringLiteral("SkAktiv"); }

    // Sets the "DateTo" parameters to the maximum and the "DateFrom" ones to the minimum,
    // each when it is set.
    void SetRange(const TDateTimeRange& range);
    // Fills SkZasNaSkSum and SkJedAktivita of "Temp"; with a start date the opening states
    // are those at the end of the day before it, computed into "Temp" (SkZasNaSkK): the
    // current supplies are never rewritten.
    void Compute();
    // The report parameters: the start and the end date as texts, empty when open.
    QStringList ReportParameters() const;

private:
    void ComputeStatement(bool start);
    TDateTimeRange Range;
};
