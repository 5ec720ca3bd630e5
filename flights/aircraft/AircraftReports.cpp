/*
 * Builds the built-in layouts of the aircraft reports as serialized templates, each stored under
 * its report key. The plain lists go through TListReportBuilder, while the hand-over protocol is
 * laid out element by element with the small Prot helpers. AircraftDefaultTemplates collects both
 * kinds in one map, and RegisterAircraftTemplates hands that function over as a template provider.
 * No data is read here: field names and parameters stay as placeholders in square brackets, so
 * they have to agree with the data sets and parameters used when the report is printed.
 */
#include "flights/aircraft/AircraftReports.h"
#include "flights/records/LtdBook_DM.h"
#include "framework/print/DefaultTemplates.h"
#include "framework/print/ReportBuilder.h"

QMap<QString, QByteArray> AircraftDefaultTemplates()
{
    using A = TReportElement;
    QMap<QString, QByteArray> out;
    // The fixed widths alone add up to 228, so the sheet is set to landscape; the lessor is the
    // one column left at width 0. The times use the "hmm" format and the account balances "money".
    out.insert(QStringLiteral("LtdKn"), TListReportBuilder(QStringLiteral("Letadla"))
                                            .Landscape()
                                            .Column("Indx", QStringLiteral("Imatrikulace"), 22)
                                            .Column("Oznaceni", QStringLiteral("Typ"), 22)
                                            .Column("Pronajim", QStringLiteral("Pronajímatel"), 0)
                                            .Column("Druh_Pron", QStringLiteral("Druh pronájmu"), 32)
                                            .Column("Vztah_k_letadlu", QStringLiteral("Vztah"), 24)
                                            .Column("Vyr_cis_draku", QStringLiteral("Výr. čís. draku"), 28)
                                            .Column("LetosPStartu", QStringLiteral("Letos - startů"), 22, "n0", A::Right)
                                            .Column("LetosPHodin", QStringLiteral("Letos - hodin"), 22, "hmm", A::Right)
                                            .Column("Stav_Poc", QStringLiteral("Konto - počátek"), 28, "money", A::Right)
                                            .Column("Stav_Akt", QStringLiteral("Konto - aktuální"), 28, "money", A::Right)
                                            .Total()
                                            .CountNoun(QStringLiteral("letadel"))
                                            .Bytes());
    // The order of the calls matters: columns named before Detail belong to the aircraft's line,
    // those after it to the rows of DS_DenikPoc, the initial states of the aircraft's books.
    // Moving a column across that call would look for its field in the other data set.
    out.insert(QStringLiteral("KartaLtd"), TListReportBuilder(QStringLiteral("Karta letadla"))
                                               .Group("Indx", QStringLiteral("Letadlo [Indx] [Oznaceni]"))
                                               .Column("Pronajim", QStringLiteral("Pronajímatel"), 0)
                                               .Column("Druh_Pron", QStringLiteral("Druh pronájmu"), 32)
                                               .Column("Vyr_cis_draku", QStringLiteral("Výr. čís. draku"), 30)
                                               .Column("Vyr_cis_motoru", QStringLiteral("Výr. čís. motoru"), 30)
                                               .Column("Stav_Akt", QStringLiteral("Konto - aktuální"), 32, "money", A::Right)
                                               .Detail(QStringLiteral("DS_DenikPoc"))
                                               .Column("Nazev", QStringLiteral("Kniha letadla"), 0)
                                               .Column("ZarazeniNazev", QStringLiteral("Zařazení"), 40)
                                               .Column("StartDat", QStringLiteral("Platnost od"), 24, "date", A::Center)
                                               .Column("PStartu", QStringLiteral("Poč. startů"), 22, "n0", A::Right)
                                               .Column("PHodin", QStringLiteral("Poč. hodin"), 22, "hmm", A::Right)
                                               .Column("PStartuCelkem", QStringLiteral("Poč. startů celkem"), 24, "n0", A::Right)
                                               .Column("PHodinCelkem", QStringLiteral("Poč. hodin celkem"), 24, "hmm", A::Right)
                                               .CountNoun(QStringLiteral("letadel"))
                                               .Bytes());
    // The title takes its range from the parameter Obdobi, so the caller has to supply it. Total
    // stands before Detail and thus goes with the aircraft columns; the consumption rows per stock
    // type come from DS_KNSKTypSpotr and have quantities with two decimals.
    out.insert(QStringLiteral("StatLtd"),
               TListReportBuilder(QStringLiteral("Nálety a spotřeba letadel [Param(Obdobi)]"))
                   .Column("Indx", QStringLiteral("Imatrikulace"), 24)
                   .Column("Oznaceni", QStringLiteral("Typ"), 0)
                   .Column("Prum_spotreba_paliva", QStringLiteral("Norm. spotřeba"), 26, "n0", A::Right)
                   .Column("LetosPStartu", QStringLiteral("Startů"), 22, "n0", A::Right)
                   .Column("LetosAkrobPHodin", QStringLiteral("Akrobacie"), 24, "hmm", A::Right)
                   .Column("LetosPHodin", QStringLiteral("Hodin"), 24, "hmm", A::Right)
                   .Total()
                   .Detail(QStringLiteral("DS_KNSKTypSpotr"))
                   .Column("TypZasNazev", QStringLiteral("Spotřeba - typ zásoby"), 0)
                   .Column("Mnozstvi", QStringLiteral("Množství"), 26, "n2", A::Right)
                   .Column("PrumSpotreba", QStringLiteral("Na letovou hodinu"), 30, "n2", A::Right)
                   .CountNoun(QStringLiteral("letadel"))
                   .Bytes());
    // the board logs: the caption names the aircraft; crew, tasks and remarks go on over lines
    out.insert(QStringLiteral("DenMotLt"), TListReportBuilder(QStringLiteral("[Param(1)]"))
                                               .Landscape()
                                               .Column("Datum", QStringLiteral("Datum"), 18, "date", A::Center)
                                               .Column("Posadka", QStringLiteral("Posádka"), 0).Wrap()
                                               .Column("DruhLetu", QStringLiteral("Druh letu"), 24).Wrap()
                                               .Column("MistVzletu", QStringLiteral("Odlet"), 12)
                                               .Column("MistPrist", QStringLiteral("Přílet"), 12)
                                               .Column("CasStartu", QStringLiteral("Hod. odletu"), 14, "hmm", A::Right)
                                               .Column("CasPrist", QStringLiteral("Hod. příletu"), 14, "hmm", A::Right)
                                               .Column("PocStartu", QStringLiteral("Startů"), 12, "n0", A::Right)
                                               .Column("CasLetu", QStringLiteral("Doba letu"), 14, "hmm", A::Right)
                                               .Column("PStartu", QStringLiteral("Poč. st."), 13, "n0", A::Right)
                                               .Column("PHodin", QStringLiteral("Poč. hod."), 16, "hmm", A::Right)
                                               .Column("NaletAkrob", QStringLiteral("Akrobacie"), 16, "hmm", A::Right)
                                               .Column("Poznamka", QStringLiteral("Poznámka"), 40).Wrap()
                                               .CountNoun(QStringLiteral("řádků"))
                                               .Bytes());
    // Differs from the aeroplane log in splitting the launches over three columns by launch method
    // and in carrying two running totals, the overall one (PStartuCel, PHodinCel) and the one
    // counted from GO (PStartuOdGO, PHodinOdGO). The fixed widths come to 192, with the crew
    // taking the column of width 0.
    out.insert(QStringLiteral("DenKluLt"), TListReportBuilder(QStringLiteral("[Param(1)]"))
                                               .Landscape()
                                               .Column("Datum", QStringLiteral("Datum"), 18, "date", A::Center)
                                               .Column("Posadka", QStringLiteral("Posádka"), 0).Wrap()
                                               .Column("MistVzletu", QStringLiteral("Vzlet"), 12)
                                               .Column("MistPrist", QStringLiteral("Přistání"), 12)
                                               .Column("PStNavijak", QStringLiteral("Naviják"), 12, "n0", A::Right)
                                               .Column("PStAerovlek", QStringLiteral("Aerovlek"), 12, "n0", A::Right)
                                               .Column("PStMotKluz", QStringLiteral("Mot. kluz"), 12, "n0", A::Right)
                                               .Column("CasLetu", QStringLiteral("Doba letu"), 14, "hmm", A::Right)
                                               .Column("PStartuCel", QStringLiteral("Celkem st."), 14, "n0", A::Right)
                                               .Column("PHodinCel", QStringLiteral("Celkem hod."), 16, "hmm", A::Right)
                                               .Column("PStartuOdGO", QStringLiteral("Od GO st."), 14, "n0", A::Right)
                                               .Column("PHodinOdGO", QStringLiteral("Od GO hod."), 16, "hmm", A::Right)
                                               .Column("Poznamka", QStringLiteral("Poznámka"), 40).Wrap()
                                               .CountNoun(QStringLiteral("řádků"))
                                               .Bytes());
    // The day's hours are the field PocHodin here, as in the book reports below, whereas the board
    // logs show the counter PHodin; the two names are not interchangeable.
    out.insert(QStringLiteral("KnihyLtd"), TListReportBuilder(QStringLiteral("Kniha letadla"))
                                               .Column("Datum", QStringLiteral("Datum"), 22, "date", A::Center)
                                               .Column("PStartu", QStringLiteral("Poč. startů"), 22, "n0", A::Right)
                                               .Column("PocHodin", QStringLiteral("Poč. hodin"), 24, "hmm", A::Right)
                                               .Column("AkrobHodin", QStringLiteral("Akrobacie"), 22, "hmm", A::Right)
                                               .Column("Poznamka", QStringLiteral("Poznámka"), 0)
                                               .CountNoun(QStringLiteral("řádků"))
                                               .Bytes());
    // The last limit columns serve starts and days alike, as their headings say, so one row's
    // figure has to be read together with its limit text. The limits themselves are printed as
    // plain text without a format, and only the hour figures use "hmm".
    out.insert(QStringLiteral("AgregKn"), TListReportBuilder(QStringLiteral("Stav agregátů, servisu, omezení"))
                                              .Landscape()
                                              .Column("Imatrikulace", QStringLiteral("Imatrikulace"), 20)
                                              .Column("Nazev", QStringLiteral("Název"), 0)
                                              .Column("Datum", QStringLiteral("Datum"), 20, "date", A::Center)
                                              .Column("OmezeniHod", QStringLiteral("Omezení hod."), 26)
                                              .Column("PHodin", QStringLiteral("Počet hodin"), 20, "hmm", A::Right)
                                              .Column("PHodinNal", QStringLiteral("Nálet hod."), 20, "hmm", A::Right)
                                              .Column("OmezeniSt", QStringLiteral("Omezení st./dnů"), 26)
                                              .Column("PStartu", QStringLiteral("Počet st./dnů"), 20, "n0", A::Right)
                                              .Column("PStartuNal", QStringLiteral("Nálet st./dnů"), 20, "n0", A::Right)
                                              .Column("Prosly", QStringLiteral("Prošlý"), 14)
                                              .CountNoun(QStringLiteral("položek"))
                                              .Bytes());
    // the books' own reports: the day's figures and the book's counters by position
    const auto book = [&](const char* key, int counters, bool wide, double counterWidth) {
        // Parameter 1 is the whole caption, so one layout can be printed for any book. The four
        // fixed columns take 20 + 14 + 18 + 18 = 70 of the width before the first counter.
        TListReportBuilder b(QStringLiteral("[Param(1)]"));
        b.Landscape(wide)
            .Column("Datum", QStringLiteral("Datum"), 20, "date", A::Center)
            .Column("PStartu", QString::fromUtf8("Startů"), 14, "n0", A::Right)
            .Column("PocHodin", QString::fromUtf8("Poč. hodin"), 18, "hmm", A::Right)
            .Column("AkrobHodin", QStringLiteral("Akrobacie"), 18, "hmm", A::Right);
        // Counters are matched by position: i = 1 gives the field Pocitadlo1 under the heading
        // [Param(Nazev1)]. The data set needs fields 1 to counters and the caller as many Nazev
        // parameters. With DrakKn that is 1 to 4.
        for (int i = 1; i <= counters; ++i)
            b.Column(QStringLiteral("Pocitadlo%1").arg(i), QStringLiteral("[Param(Nazev%1)]").arg(i), counterWidth, {}, A::Right);
        // Added after the loop so that the remark stays the last column however many counters a
        // book has.
        b.Column("Poznamka", QString::fromUtf8("Poznámka"), 0).CountNoun(QString::fromUtf8("řádků"));
        out.insert(QString::fromLatin1(key), b.Bytes());
    };
    // The counter width is chosen against the number of counters: four of 22 bring DrakKn to 70 +
    // 88 = 158 and two of 30 bring MotorKn to 130, both upright. VseKn with eight of 22 reaches
    // 246 and is therefore wide. When a count is raised, the width and the orientation have to be
    // looked at again.
    book("DrakKn", 4, false, 22);
    book("MotorKn", 2, false, 30);
    book("VrtuleKn", 2, false, 30);
    book("VseKn", 8, true, 22);
    // The count is the shared constant BookReportCounters rather than a number, so this layout
    // grows with it; the narrower width of 17 makes room for the additional columns.
    book("AllCount", BookReportCounters, true, 17);
    // Both protocols come from one function and differ in the rows for the second engine and
    // propeller. Which key is printed is the caller's decision.
    out.insert(QStringLiteral("LtdProt"), HandOverProtocolTemplate(false));
    out.insert(QStringLiteral("LtdProt2"), HandOverProtocolTemplate(true));
    return out;
}

// Passes the function itself, not a finished map, so the layouts are built whenever the provider
// is called.
void RegisterAircraftTemplates() { RegisterTemplateProvider(&AircraftDefaultTemplates); }

namespace {
// Makes a text element at a position inside its band; the placeholders in the text are left as
// they are. The defaults are the protocol's body style: size 9, not bold, aligned left. X, Y, W
// and H use the same unit as the page margins, while size is the font's.
TReportElement ProtText(double x, double y, double w, double h, const QString& text, double size = 9, bool bold = false,
                        TReportElement::Alignment align = TReportElement::Left)
{
    TReportElement e;
    e.X = x; e.Y = y; e.W = w; e.H = h;
    e.Text = text; e.FontSize = size; e.Bold = bold; e.Align = align;
    return e;
}
TReportElement ProtRule(double x, double y, double w)
{
    TReportElement e;
    // The kind has to be set here because ProtText relies on the element's default kind. A
    // horizontal rule has no height, its thickness comes from LineWidth.
    e.ElementKind = TReportElement::LineElement;
    e.X = x; e.Y = y; e.W = w; e.H = 0; e.LineWidth = 0.3;
    return e;
}
// Takes the elements by value and moves them into the band, so a caller may pass a braced list or
// keep its own copy. The name ties a detail band to its data; the other bands leave it empty.
TReportBand ProtBand(TBandKind kind, double height, QList<TReportElement> els, const QString& name = {})
{
    TReportBand b;
    b.Kind = kind; b.Height = height; b.Elements = std::move(els); b.Name = name;
    return b;
}
} // namespace

// The protocol is a sequence of bands, and their order in t.Bands is the order on paper: page
// header, aircraft data, readings, dated limits, checklist heading, checklist rows, signatures and
// page footer. The detail bands carry names made of "repd" and a data source's name, so renaming a
// source means renaming its band here.
QByteArray HandOverProtocolTemplate(bool twoEngines)
{
    using A = TReportElement;
    TPredloha t;
    // Everything is measured from the printable width, so other margins or another sheet shift the
    // right half by themselves. The readings table still needs well over 144, because its first
    // five columns are fixed.
    const double width = t.Page.Width() - t.Page.Left - t.Page.Right;
    t.Bands << ProtBand(TBandKind::PageHeader, 13,
                        {ProtText(0, 0, width * 0.55, 6, QStringLiteral("[Param(Organizace)]"), 12, true),
                         ProtText(width * 0.55, 0.5, width * 0.45, 6, QString::fromUtf8("Předávací protokol letadla"), 11, true,
                                  A::Right),
                         ProtRule(0, 8, width)});
    const double half = width / 2;
    // The description of the technical state gets a box of 22 from 33 down to 55, and the closing
    // rule at 58 stays clear of it within the band's height of 62.
    t.Bands << ProtBand(TBandKind::Master, 62,
                        {ProtText(0, 0, width, 8, QString::fromUtf8("Předávací protokol letadla [Imatrikulace]"), 14, true),
                         ProtText(0, 10, half, 5, QString::fromUtf8("Typ letadla: [TypNazev]")),
                         ProtText(half, 10, half, 5, QString::fromUtf8("Datum: [Datum|date]   Čas: [Cas]")),
                         ProtText(0, 16, half, 5, QString::fromUtf8("Předávající: [Predavajici]")),
                         ProtText(half, 16, half, 5, QString::fromUtf8("Přejímající: [Prejimajici]")),
                         ProtText(0, 22, width, 5, QString::fromUtf8("Množství paliva při předání: [MnozPaliva]")),
                         ProtText(0, 28, width, 5, QString::fromUtf8("Technický stav letadla při předání:"), 9, true),
                         ProtText(0, 33, width, 22, QStringLiteral("[TechStav]")),
                         ProtRule(0, 58, width)});
    // the readings table
    const QList<double> cw = {28, 26, 30, 26, 34, width - 144};
    // Turns the widths into left edges by adding them up: 28, 26, 30, 26, 34 give the edges 0, 28,
    // 54, 84, 110 and 144. The last column takes what remains, for example 46 of a width of 190.
    QList<double> cx;
    for (double at = 0; const double w : cw) { cx << at; at += w; }
    QList<A> table;
    const QStringList heads = {QString(), QString::fromUtf8("Výrobní číslo"), QString::fromUtf8("Nálet od výroby"),
                               QString::fromUtf8("Nálet od GO"), QString::fromUtf8("Zůstatek do omez."),
                               QString::fromUtf8("Název omezení")};
    // Headings and cells use the same edges and the same test for right alignment, columns 2 to 4
    // being the figures. The 2 taken off each width keeps a right-aligned figure from touching the
    // text of the next column.
    for (int i = 0; i < heads.size(); ++i) table << ProtText(cx[i], 0, cw[i] - 2, 5, heads[i], 8.5, true, i >= 2 && i <= 4 ? A::Right : A::Left);
    table << ProtRule(0, 5.5, width);
    // Group is the number inside the placeholders and Starts chooses between the starts and the
    // hours of that group. The airframe is group 1 and has a row for each, the others have hours
    // only.
    struct TRow { const char* Title; int Group; bool Starts; };
    QList<TRow> rows = {{"Drak - hodiny", 1, false}, {"Drak - starty", 1, true}, {"Motor", 2, false}, {"Vrtule", 3, false}};
    // Groups 4 and 5 are the right engine and propeller. They follow the common rows, so the
    // numbers of groups 1 to 3 are the same in both protocols.
    if (twoEngines) rows << TRow{"Motor - pravý", 4, false} << TRow{"Vrtule - pravá", 5, false};
    // Running top edge of the rows, which starts below the heading rule at 5.5 and grows by 5.5 a
    // row. Four rows end at 28.5 and six at 39.5, and everything below the table is placed
    // relative to it.
    double y = 6.5;
    for (const TRow& r : rows) {
        const QString kind = r.Starts ? QStringLiteral("S") : QStringLiteral("H");
        // The cells follow the order of the headings. For the engine, group 2, they read [V2],
        // [N2VH], [N2GH], [O2H] and [O2HN]; for the airframe's starts [N1VS], [N1GS], [O1S] and
        // [O1SN], with the serial number left out because the hours row above already shows [V1].
        // The data source has to offer exactly these names.
        const QStringList cells = {QString::fromUtf8(r.Title), r.Starts ? QString() : QStringLiteral("[V%1]").arg(r.Group),
                                   QStringLiteral("[N%1V%2]").arg(r.Group).arg(kind), QStringLiteral("[N%1G%2]").arg(r.Group).arg(kind),
                                   QStringLiteral("[O%1%2]").arg(r.Group).arg(kind), QStringLiteral("[O%1%2N]").arg(r.Group).arg(kind)};
        // An empty cell gets no element at all, but i still counts it, so the cells after it keep
        // their columns. Only the row's title is bold.
        for (int i = 0; i < cells.size(); ++i)
            if (!cells[i].isEmpty())
                table << ProtText(cx[i], y, cw[i] - 2, 4.5, cells[i], 9, i == 0, i >= 2 && i <= 4 ? A::Right : A::Left);
        y += 5.5;
    }
    table << ProtRule(0, y, width);
    // The heading of the dated limits is part of the readings band, as the limits' own band is
    // repeated for each of its rows and would print the heading every time.
    table << ProtText(0, y + 3, width, 5, QString::fromUtf8("Další omezení"), 10, true);
    table << ProtText(0, y + 9, 120, 4.5, QString::fromUtf8("Název omezení"), 8.5, true)
          << ProtText(120, y + 9, 40, 4.5, QStringLiteral("Datum"), 8.5, true);
    // The height follows the table: 28.5 + 15 = 43.5 with one engine and 54.5 with two. The 15 has
    // to cover the headings, which reach down to y + 13.5.
    t.Bands << ProtBand(TBandKind::Detail, y + 15, table, QStringLiteral("repdDS_LtdProtNal"));
    // One line per dated limit. Its two columns start at 0 and 120 like the headings at the end of
    // the band before; move them together.
    t.Bands << ProtBand(TBandKind::Detail, 5,
                        {ProtText(0, 0.2, 118, 4.5, QStringLiteral("[Nazev]")), ProtText(120, 0.2, 40, 4.5, QStringLiteral("[Datum|date]"))},
                        QStringLiteral("repdDS_LtdProtOmezDat"));
    // the one readings row once more: the checklist's heading
    t.Bands << ProtBand(TBandKind::Detail, 16,
                        {ProtText(0, 5, width, 5, QString::fromUtf8("S letadlem bylo dodáno"), 10, true),
                         ProtText(0, 11, 120, 4.5, QString::fromUtf8("Název"), 8.5, true),
                         ProtText(120, 11, 20, 4.5, QStringLiteral("Ks"), 8.5, true, A::Right),
                         ProtText(145, 11, 30, 4.5, QString::fromUtf8("Dodáno"), 8.5, true)},
                        QStringLiteral("repdDS_LtdProtNal"));
    // The checklist rows repeat the edges 0, 120 and 145 of the heading band above, and the number
    // of pieces is right-aligned like its heading.
    t.Bands << ProtBand(TBandKind::Detail, 5,
                        {ProtText(0, 0.2, 118, 4.5, QStringLiteral("[Nazev]")),
                         ProtText(120, 0.2, 20, 4.5, QStringLiteral("[PocJedn]"), 9, false, A::Right),
                         ProtText(145, 0.2, 30, 4.5, QStringLiteral("[Dodano]"))},
                        QStringLiteral("repdDS_LtdProtDod"));
    // Two signature blocks side by side, each rule 15 shorter than its half so that a gap remains
    // between them. The names stand above the rules.
    t.Bands << ProtBand(TBandKind::Summary, 30,
                        {ProtText(0, 12, half - 10, 5, QString::fromUtf8("Předal: [Predal]")),
                         ProtText(half, 12, half, 5, QString::fromUtf8("Převzal: [Prevzal]")), ProtRule(0, 24, half - 15),
                         ProtRule(half, 24, half - 15), ProtText(0, 25, half - 15, 4, QStringLiteral("podpis"), 7.5),
                         ProtText(half, 25, half - 15, 4, QStringLiteral("podpis"), 7.5)});
    t.Bands << ProtBand(TBandKind::PageFooter, 8,
                        {ProtRule(0, 1, width), ProtText(0, 2, half, 4, QStringLiteral("[Date]"), 7.5),
                         ProtText(half, 2, half, 4, QString::fromUtf8("Strana [Page] z [Pages]"), 7.5, false, A::Right)});
    return t.Save();
}
