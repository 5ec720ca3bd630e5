#pragma once
// "Přehled náletů podle kategorií": the members' flight totals per aircraft kind and period
// (starting totals shown as "A", then "B" and "C") of the selected persons.
#include "framework/Read_DM.h"

class TTable;

class TDM_PilotFlights : public TDM_Read {
    Q_OBJECT
public:
    explicit TDM_PilotFlights(QObject* owner = nullptr);
    QString GetCaption() override { return QString::fromUtf8("Přehled náletů podle kategorií"); }
    QString GetListReportName() override { return QStringLiteral("PilLety"); }
    // Copies the totals of the persons of Temp CEKontaVyb into Temp ScNalObd and opens the list.
    void Build();
    static QString PeriodText(const QString& code);
    // The work table (kind index Druh) as the condition master of the category filter.
    TTable* T_Condition;
    TFilterClass GetFilterClass() override;

private:
    void ReadAfterOpen(TDataSet& ds);
};
