/*
 * Supplies the list windows of both summary patterns, the menu commands that open them and the
 * default print forms. The two windows share their base class and differ in name and title. Both
 * forms come from one builder function, whose detail columns take the rows written by the data
 * modules' WritePrintRows.
 */
#include "flights/summaries/SummaryView_f.h"
#include "core/Dizizave_f.h"
#include "framework/print/DefaultTemplates.h"
#include "framework/print/ReportBuilder.h"
#include "framework/u_TaskManager.h"
#include <QAction>

namespace {
constexpr int AgendaSummaries = 20;
} // namespace

TSummaryView::TSummaryView(QWidget* parent) : TRecordView(parent)
{
    // one summary is printed as its form, the list as the forms of its rows
    pmnuPrintItem->setText(QStringLiteral("přehledu"));
    mnuPrintList->setText(QStringLiteral("všech přehledů"));
    resize(620, 420);
}

TSummaryP1View::TSummaryP1View(QWidget* parent) : TSummaryView(parent)
{
    setObjectName(QStringLiteral("SummaryP1View"));
    setWindowTitle(QStringLiteral("Přehledy - Vzor 1"));
}

TSummaryP2View::TSummaryP2View(QWidget* parent) : TSummaryView(parent)
{
    setObjectName(QStringLiteral("SummaryP2View"));
    setWindowTitle(QStringLiteral("Přehledy - Vzor 2"));
}

// Both patterns use the same agenda number; the class name alone decides which window is meant.
QWidget* OpenSummaryP1Agenda() { return ShowAgendaWindow(AgendaSummaries, 2, QStringLiteral("TSummaryP1View")); }
QWidget* OpenSummaryP2Agenda() { return ShowAgendaWindow(AgendaSummaries, 2, QStringLiteral("TSummaryP2View")); }

void PlugSummaryMenu(THlavni& main)
{
    main.SetMenuHandler(QStringLiteral("mnuVzor1"), [] { OpenSummaryP1Agenda(); });
    main.SetMenuHandler(QStringLiteral("mnuVzor2"), [] { OpenSummaryP2Agenda(); });
}

namespace {
// Columns before Detail describe the summary, those after it the rows of DS_PrehledTisk. Pattern 2
// heads the value column with Do součtu because its rows carry Ano or Ne there.
QByteArray SummaryForm(bool flightsOnly)
{
    using A = TReportElement;
    TListReportBuilder b(flightsOnly ? QStringLiteral("Přehledy - Vzor 2") : QStringLiteral("Přehledy - Vzor 1"));
    b.Column("Nazev", QStringLiteral("Název přehledu"), 0)
        .Column("Rok", QStringLiteral("Rok"), 12, {}, A::Center)
        .Column("Organizace", QStringLiteral("Organizace"), 44)
        .Column("EvidencniCis", QStringLiteral("Evidenční číslo"), 32)
        .Column("Sestavil", QStringLiteral("Připravil"), 34)
        .Detail(QStringLiteral("DS_PrehledTisk"))
        .Column("Blok", QStringLiteral("Oddíl"), 0)
        .Column("Polozka", QStringLiteral("Položka"), 46)
        .Column("Hodnota", flightsOnly ? QStringLiteral("Do součtu") : QStringLiteral("Hodnota"), 30, {}, A::Right)
        .Column("Starty", QStringLiteral("Startů"), 18, {}, A::Right)
        .Column("Hodiny", QStringLiteral("Hodin"), 20, {}, A::Right);
    return b.CountNoun(QStringLiteral("přehledů")).Bytes();
}

QMap<QString, QByteArray> SummaryDefaultTemplates()
{
    return {{QStringLiteral("PrVzor1"), SummaryForm(false)}, {QStringLiteral("PrVzor2"), SummaryForm(true)}};
}
} // namespace

// Only the function's address is registered, so no form is built at this point.
void RegisterSummaryTemplates() { RegisterTemplateProvider(&SummaryDefaultTemplates); }
