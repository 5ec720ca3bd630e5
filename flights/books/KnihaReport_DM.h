#pragma once
// The cumulative book: the summary book of a book's list (or of its selected flights) as
// a list with the type name, printed as "PlKnSest" / "MoKnSest".
#include "framework/Read_DM.h"

class TDM_Kniha;

class TDM_KnihaReport : public TDM_Read {
    Q_OBJECT
public:
    TDM_KnihaReport(QObject* owner, bool glider);

    QString GetCaption() override;
    QString GetListReportName() override { return Glider ? QStringLiteral("PlKnSest") : QStringLiteral("MoKnSest"); }
    // Builds the summary book over the book's list: the selected flights when more than
    // one is selected, else the whole list; then opens the list.
    void Build(TDM_Kniha& book);
    // The list report with the book's title and period.
    void PrintSummary();
    bool IsGlider() const { return Glider; }

private:
    void ReadAfterOpen(TDataSet& ds);
    bool Glider;
};

class TDM_PlKnReport : public TDM_KnihaReport {
    Q_OBJECT
public:
    explicit TDM_PlKnReport(QObject* owner = nullptr) : TDM_KnihaReport(owner, true) {}
};

class TDM_MoKnReport : public TDM_KnihaReport {
    Q_OBJECT
public:
    explicit TDM_MoKnReport(QObject* owner = nullptr) : TDM_KnihaReport(owner, false) {}
};

// The title parameters of a book print: "Nadpis" (organisation - caption r. period) and "Obdobi".
QStringList BookPrintParameters(const QString& caption);
