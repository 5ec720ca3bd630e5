/*
 * Builds a complete report in memory, from template to data, so that tests need no template file
 * or database. Small helpers create elements and bands, ClubTemplate assembles them into a page
 * layout, and TClubData ties that layout to two linked in-memory sources. A test adds rows,
 * changes the template if it needs to, and then runs Report. Tests address bands and elements by
 * index and by exact text, so reordering or rewording the template affects them.
 */
#pragma once
// A club list report for the tests: members grouped by centre, their flights as detail rows.
#include "platform/data/Currency.h"
#include "platform/report/Predloha.h"
#include "platform/report/ReportDataSource.h"
#include "platform/report/Sestava.h"
#include <QDate>
#include <memory>

namespace reporttest {

// Y and H are fixed here because most texts share one line height; callers that need other values
// overwrite them on the returned element.
inline TReportElement Txt(double x, double w, const QString& text, TReportElement::Alignment a = TReportElement::Left,
                          const QString& format = {}, double size = 9, bool bold = false)
{
    TReportElement e;
    e.X = x; e.Y = 0.5; e.W = w; e.H = 4.5;
    e.Text = text; e.Align = a; e.Format = format; e.FontSize = size; e.Bold = bold;
    return e;
}

// The width of 185 equals the sum of the five columns below, 18 + 62 + 20 + 40 + 45, so the line
// spans the table.
inline TReportElement Rule(double y, double width = 0.3)
{
    TReportElement e;
    e.ElementKind = TReportElement::LineElement;
    e.X = 0; e.Y = y; e.W = 185; e.H = 0; e.LineWidth = width;
    return e;
}

// Field carries the grouping field of group bands, and name ties a detail band to its source, as
// in "repdDS_Lety" for DS_Lety.
inline TReportBand Band(TBandKind kind, double height, QList<TReportElement> els, const QString& field = {},
                        const QString& name = {})
{
    TReportBand b;
    b.Kind = kind; b.Height = height; b.Elements = std::move(els); b.Field = field; b.Name = name;
    return b;
}

// Returns a fresh template by value, so a test can alter its copy freely. The order of the bands
// matters to tests: index 3 is the master row and index 5 the group footer.
inline TPredloha ClubTemplate()
{
    using A = TReportElement;
    TPredloha t;
    TReportElement org = Txt(0, 110, "[Param(Organizace)]", A::Left, {}, 13, true);
    // Text of 13 points is about 4.6 mm high, more than the 4.5 mm Txt gives, hence the taller
    // box.
    org.H = 6;
    TReportElement title = Txt(110, 75, "[Param(Nazev)]", A::Right, {}, 11);
    title.H = 6;
    t.Bands = {
        Band(TBandKind::PageHeader, 12, {org, title, Rule(9, 0.5)}),
        Band(TBandKind::ColumnHeader, 7, {Txt(0, 18, "Konto", A::Left, {}, 9, true),
                                          Txt(18, 62, "Jméno", A::Left, {}, 9, true),
                                          Txt(80, 20, "Aktivní", A::Center, {}, 9, true),
                                          Txt(100, 40, "Nalétáno", A::Right, {}, 9, true),
                                          Txt(140, 45, "Částka Kč", A::Right, {}, 9, true), Rule(6)}),
        Band(TBandKind::GroupHeader, 7, {Txt(0, 120, "Středisko: [Stredisko]", A::Left, {}, 10, true)}, "Stredisko"),
        Band(TBandKind::Master, 5, {Txt(0, 18, "[Indx]"), Txt(18, 62, "[Prijmeni] [Jmeno]"),
                                    Txt(80, 20, "[Aktivni]", A::Center, "bool"),
                                    Txt(100, 40, "[Naletano]", A::Right, "hmm"),
                                    Txt(140, 45, "[Castka]", A::Right, "money")}),
        Band(TBandKind::Detail, 4.5, {Txt(22, 25, "[Datum]", A::Left, {}, 8), Txt(47, 30, "[Letadlo]", A::Left, {}, 8),
                                      Txt(100, 40, "[Doba|hmm]", A::Right, {}, 8)}, {}, "repdDS_Lety"),
        Band(TBandKind::GroupFooter, 9, {[] { auto r = Rule(0.5); r.X = 100; r.W = 85; return r; }(),
                                         Txt(18, 82, "Celkem středisko [Stredisko]: [Count()] členů", A::Left, {}, 9, true),
                                         Txt(100, 40, "[Sum(Naletano)|hmm]", A::Right, {}, 9, true),
                                         Txt(140, 45, "[Sum(Castka)|money]", A::Right, {}, 9, true)}, "Stredisko"),
        Band(TBandKind::Summary, 10, {Rule(1, 0.5), Txt(0, 100, "Celkem za klub: [Count()] členů", A::Left, {}, 10, true),
                                      Txt(100, 40, "[Sum(Naletano)|hmm]", A::Right, {}, 10, true),
                                      Txt(140, 45, "[Sum(Castka)|money]", A::Right, {}, 10, true)}),
        Band(TBandKind::PageFooter, 8, {Rule(1), Txt(0, 90, "Vytištěno [Date]", A::Left, {}, 8),
                                        Txt(95, 90, "Strana [Page] z [Pages]", A::Right, {}, 8)}),
    };
    // Data rows are lower than the heading bands, so their texts move up to 0.2; in the 5 mm
    // master band they then end at 4.7.
    for (TReportBand& b : t.Bands)
        if (b.Kind == TBandKind::Master || b.Kind == TBandKind::Detail)
            for (TReportElement& e : b.Elements) e.Y = 0.2;
    return t;
}

// Members in centres; each member gets `flights` detail rows.
struct TClubData {
    // The column order here is the order in which AddMember and AddFlight pass their values;
    // change both together.
    TMemoryDataSource Members{"DS_Read", {"Indx", "Jmeno", "Prijmeni", "Stredisko", "Naletano", "Castka", "Aktivni"}};
    TMemoryDataSource Flights{"DS_Lety", {"Indx", "Datum", "Letadlo", "Doba"}};
    // Declared after the sources it points to, so it is destroyed before them.
    TSestava Report;

    TClubData()
    {
        // Links the sources by the member number, so a member's row brings only the flights that
        // carry the same Indx.
        Flights.SetMasterLink(&Members, "Indx", "Indx");
        Report.Predloha = ClubTemplate();
        Report.ReportName = "Seznam";
        // The report keeps the address of this object's own member, so the object must stay in
        // place while the report is used.
        Report.MasterSource = &Members;
        Report.AddDetail(&Flights);
        // Written as name=value; the template reads them by name, for example [Param(Nazev)].
        Report.Parameters = {"Organizace=Aeroklub Javorník", "Nazev=Nálety členů"};
    }
    // Takes the first name before the surname, while the template prints the surname first.
    // Minutes stay a plain integer and active becomes "T" or "F"; the template's formats turn them
    // into hours and Ano or Ne.
    void AddMember(const QString& indx, const QString& first, const QString& last, const QString& centre,
                   int minutes, Currency amount, bool active = true)
    {
        Members.AddRow({indx, first, last, centre, minutes, QVariant::fromValue(amount), active ? "T" : "F"});
    }
    void AddFlight(const QString& indx, QDate day, const QString& plane, int minutes)
    {
        Flights.AddRow({indx, day, plane, minutes});
    }
};

} // namespace reporttest
