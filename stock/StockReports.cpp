/*
 * Builds the default templates of the stock reports and hands them to the template registry as a
 * map from report key to bytes. Each template is a chain of calls on TListReportBuilder, and the
 * order of the calls is the layout: columns follow one another as added, and those after Detail
 * belong to the detail rows. The three unit lists and the three unit cards share a function each,
 * while the levy report is altered after building to carry extra lines. Names of columns and names
 * in brackets have to match the fields of the data the report is run on.
 */
#include "stock/StockReports.h"
#include "framework/print/DefaultTemplates.h"
#include "framework/print/ReportBuilder.h"

namespace {
using A = TReportElement;

// A list of units of one level: its parents first.
QByteArray UnitList(const QString& title, int level)
{
    // Kept in a variable, not one chain, because the parent columns depend on the level.
    TListReportBuilder b(title);
    // The two conditions add up: level 1 has no parent column, level 2 gets Sklad, and level 3
    // gets Sklad and Skladove_misto, which makes four, five and six columns in all.
    if (level >= 2) b.Column("Sklad", QStringLiteral("Sklad"), 40);
    if (level >= 3) b.Column("Skladove_misto", QStringLiteral("Skladové místo"), 40);
    b.Column("Nazev", QStringLiteral("Název"), 0)
        .Column("Den_zavedeni", QStringLiteral("Den zavedení"), 26, "date", A::Center)
        .Column("Den_ukonceni", QStringLiteral("Den ukončení"), 26, "date", A::Center)
        .Column("Nabizet", QStringLiteral("Nabízet"), 16, "bool", A::Center)
        .CountNoun(QStringLiteral("jednotek"));
    return b.Bytes();
}

// A card per unit with its current supplies.
QByteArray UnitCard(const QString& title, const QString& caption)
{
    // Grouping by JedID gives each unit its own caption. Columns before Detail describe the unit,
    // those after it the rows of DS_SupplyOnStock, so Nazev means the unit in the caption but the
    // supply in the detail; moving a column across Detail changes what it reads.
    return TListReportBuilder(title)
        .Group("JedID", caption)
        .Column("Den_zavedeni", QStringLiteral("Den zavedení"), 30, "date", A::Center)
        .Column("Den_ukonceni", QStringLiteral("Den ukončení"), 30, "date", A::Center)
        .Column("Nabizet", QStringLiteral("Nabízet"), 20, "bool", A::Center)
        .Detail(QStringLiteral("DS_SupplyOnStock"))
        .Column("Nazev", QStringLiteral("Zásoba"), 0)
        .Column("Evidencni", QStringLiteral("Mimo SpD"), 22, "bool", A::Center)
        .Column("StavSeSPD", QStringLiteral("Stav se SPD"), 30, "n2", A::Right)
        .Column("StavBezSPD", QStringLiteral("Stav bez SPD"), 30, "n2", A::Right)
        .CountNoun(QStringLiteral("jednotek"))
        .Bytes();
}
// The levy per supply with the period, rate, totals and payment of the last computation
// (parameters 1 to 5) under the list.
QByteArray ConTaxReport()
{
    // Build is used here in place of Bytes, since the bands must still be open to change before
    // Save. The parameters go by position: period, rate, quantity outside aerial work, that
    // quantity in thousands, and the levy in total, so whoever runs the report must fill them in
    // this order. The fixed widths add up to 234, against 148 in the widest unit list, hence the
    // landscape page.
    TPredloha p = TListReportBuilder(QString::fromUtf8("Odvod spotřební daně za období [Param(1)]"))
                      .Landscape()
                      .Column("Nazev", QString::fromUtf8("Zásoba"), 0)
                      .Column("Pocatecni_stav", QString::fromUtf8("Poč. stav"), 20, "n1", A::Right)
                      .Column("Nakoupeno_bez_SPD", QString::fromUtf8("Nákup"), 18, "n0", A::Right)
                      .Column("Tankovano_do_letadel", QString::fromUtf8("Do letadel"), 24, "n0", A::Right)
                      .Column("Tankovano_pro_LP", QString::fromUtf8("Pro LP"), 18, "n0", A::Right)
                      .Column("Tankovano_mimo_LP", QString::fromUtf8("Mimo LP"), 20, "n2", A::Right)
                      .Column("Prodano_bez_SPD", QString::fromUtf8("Prod. bez"), 22, "n0", A::Right)
                      .Column("Prodano_se_SPD", QString::fromUtf8("Prod. se"), 22, "n0", A::Right)
                      .Column("Konecny_stav", QString::fromUtf8("Kon. stav"), 22, "n0", A::Right)
                      .Column("Sazba_SPD", QString::fromUtf8("Sazba SPD"), 22, "money", A::Right)
                      .Column("Prepocet_mimo_LP", QString::fromUtf8("Přepočet"), 22, "n2", A::Right)
                      .Column("Dluzna_SPD", QString::fromUtf8("Dlužná SPD"), 24, "money", A::Right)
                      .Total()
                      .CountNoun(QString::fromUtf8("zásob"))
                      .Build();
    // Taken by reference, so that the added elements end up in p and not in a copy.
    for (TReportBand& band : p.Bands) {
        // Without a summary band the loop adds nothing, and the rate and totals would be missing
        // from the report.
        if (band.Kind != TBandKind::Summary) continue;
        // The old height is where the builder's own content ends; the new lines are placed below
        // it so that they don't cover it.
        const double top = band.Height;
        // The order counts in two ways: it sets the position on the page, and the fourth line is
        // the one printed bold.
        const char* const lines[] = {"Sazba spotřební daně: [Param(2)]", "Množství mimo letecké práce celkem: [Param(3)]",
                                     "Množství v tisících: [Param(4)]", "Odvod celkem: [Param(5)]"};
        int n = 0;
        for (const char* l : lines) {
            TReportElement e;
            e.Text = QString::fromUtf8(l);
            e.X = 0;
            // The counter is raised after use, so the lines are 5 apart and start 1 below the old
            // content: with top 10 they stand at 11, 16, 21 and 26.
            e.Y = top + 1 + 5 * n++;
            e.W = 180;
            e.H = 5;
            // The counter was already raised above, so 4 means the last line, the total levy. When
            // a line is added or moved, this number has to change with it.
            e.Bold = n == 4;
            band.Elements.append(e);
        }
        // Leaves 1 free under the last line. With top 10 and four lines the band becomes 32 high,
        // and the last line ends at 31; without this the lines would reach beyond the band.
        band.Height = top + 2 + 5 * n;
    }
    return p.Save();
}
} // namespace

QMap<QString, QByteArray> StockDefaultTemplates()
{
    // The keys must differ from each other, as a second insert under the same key would replace
    // the first template without a word.
    QMap<QString, QByteArray> out;
    // The number is the depth of the unit and must fit the title, since it alone decides which
    // parents are printed.
    out.insert(QStringLiteral("SkJedKn"), UnitList(QStringLiteral("Sklady"), 1));
    out.insert(QStringLiteral("SkMisKn"), UnitList(QStringLiteral("Skladová místa"), 2));
    out.insert(QStringLiteral("SkEvidKn"), UnitList(QStringLiteral("Skladová evidenční místa"), 3));
    // The captions follow the depth too: a stock names itself only, a stock place adds [Sklad],
    // and a register place adds [Sklad] and [Skladove_misto]. The data behind each card must offer
    // those fields.
    out.insert(QStringLiteral("SkJed"), UnitCard(QStringLiteral("Karta skladu"), QStringLiteral("Sklad [Nazev]")));
    out.insert(QStringLiteral("SkMis"),
               UnitCard(QStringLiteral("Karta skladového místa"), QStringLiteral("Skladové místo [Nazev] (sklad [Sklad])")));
    out.insert(QStringLiteral("SkEvid"),
               UnitCard(QStringLiteral("Karta evidenčního místa"),
                        QStringLiteral("Evidenční místo [Nazev] (sklad [Sklad], skladové místo [Skladove_misto])")));
    // One row per supply and no groups; the rate is shown as money beside the flag that says
    // whether the levy is kept at all.
    out.insert(QStringLiteral("SkZasKn"), TListReportBuilder(QStringLiteral("Skladové zásoby"))
                                              .Landscape()
                                              .Column("Nazev", QStringLiteral("Název"), 0)
                                              .Column("Typ_zasoby", QStringLiteral("Typ zásoby"), 50)
                                              .Column("Jednotka", QStringLiteral("Jednotka"), 20)
                                              .Column("Den_zavedeni", QStringLiteral("Den zavedení"), 26, "date", A::Center)
                                              .Column("Den_ukonceni", QStringLiteral("Den ukončení"), 26, "date", A::Center)
                                              .Column("Evidovat_SPD", QStringLiteral("Evidovat SPD"), 24, "bool", A::Center)
                                              .Column("Sazba_SPD", QStringLiteral("Sazba SPD"), 28, "money", A::Right)
                                              .CountNoun(QStringLiteral("zásob"))
                                              .Bytes());
    // Nazev is used twice with different meanings: the supply in the caption, and the name of the
    // price type after Detail, where the rows come from DS_SupplyPrice. The closing noun speaks of
    // supplies, thus of the groups and not of the price rows. CenaOzn is given {} as its format
    // only because the alignment comes after it in the argument list.
    out.insert(QStringLiteral("SkZas"), TListReportBuilder(QStringLiteral("Karta zásoby"))
                                            .Group("ZasID", QStringLiteral("Zásoba [Nazev] ([Jednotka])"))
                                            .Column("Typ_zasoby", QStringLiteral("Typ zásoby"), 0)
                                            .Column("Evidovat_SPD", QStringLiteral("Evidovat SPD"), 24, "bool", A::Center)
                                            .Column("Sazba_SPD", QStringLiteral("Sazba SPD"), 28, "money", A::Right)
                                            .Detail(QStringLiteral("DS_SupplyPrice"))
                                            .Column("CenaOzn", QStringLiteral("Typ"), 14, {}, A::Center)
                                            .Column("Nazev", QStringLiteral("Označení"), 0)
                                            .Column("CenaJed", QStringLiteral("Jedn. cena"), 30, "money", A::Right)
                                            .Column("Hlavni", QStringLiteral("Nabízet"), 20, "bool", A::Center)
                                            .CountNoun(QStringLiteral("zásob"))
                                            .Bytes());
    // Total takes no column name and is called straight after Cena, just as the other reports here
    // call it straight after their last column, so a new column belongs before Cena and not
    // between the two. The quantities get no total: rows may be in different units, and their sum
    // would mean nothing.
    out.insert(QStringLiteral("SkPohKn"), TListReportBuilder(QStringLiteral("Skladové pohyby"))
                                              .Landscape()
                                              .Column("CisDokl", QStringLiteral("Číslo dokladu"), 24)
                                              .Column("Typ_dokladu", QStringLiteral("Typ dokladu"), 20)
                                              .Column("Datum", QStringLiteral("Datum"), 22, "date", A::Center)
                                              .Column("Evidencni_misto", QStringLiteral("Evidenční místo"), 0)
                                              .Column("Zasoba", QStringLiteral("Zásoba"), 0)
                                              .Column("Mnozstvi", QStringLiteral("Množství"), 22, "n2", A::Right)
                                              .Column("Jednotka", QStringLiteral("Jedn."), 12)
                                              .Column("CenaJedn", QStringLiteral("Jednotková cena"), 26, "money", A::Right)
                                              .Column("Cena", QStringLiteral("Cena"), 26, "money", A::Right)
                                              .Total()
                                              .CountNoun(QStringLiteral("dokladů"))
                                              .Bytes());
    // The number, type and date of the document stand once in the caption of its group, so they
    // are left out of the columns and each row shows only what differs within the document.
    out.insert(QStringLiteral("SkPohyb"), TListReportBuilder(QStringLiteral("Skladový doklad"))
                                              .Group("CisDokl", QStringLiteral("Doklad [CisDokl] ([Typ_dokladu]) ze dne [Datum]"))
                                              .Column("Evidencni_misto", QStringLiteral("Evidenční místo"), 0)
                                              .Column("Zasoba", QStringLiteral("Zásoba"), 0)
                                              .Column("Mnozstvi", QStringLiteral("Množství"), 24, "n2", A::Right)
                                              .Column("Jednotka", QStringLiteral("Jedn."), 12)
                                              .Column("Cena", QStringLiteral("Cena"), 28, "money", A::Right)
                                              .Column("Prevod_na", QStringLiteral("Převod na"), 36)
                                              .CountNoun(QStringLiteral("dokladů"))
                                              .Bytes());
    // Zasoba is both the grouping field and the caption, so it has no column. The field names
    // differ from those of the movement reports above: Cislo_dokladu and Evid_misto here, CisDokl
    // and Evidencni_misto there, so a column can't simply be copied from one to the other.
    out.insert(QStringLiteral("SkAktiv"), TListReportBuilder(QString::fromUtf8("Aktivita skladových jednotek"))
                                              .Landscape()
                                              .Group("Zasoba", QString::fromUtf8("Zásoba [Zasoba]"))
                                              .Column("Datum", QStringLiteral("Datum"), 22, "date", A::Center)
                                              .Column("Cislo_dokladu", QString::fromUtf8("Číslo dokladu"), 24)
                                              .Column("Typ_dokladu", QStringLiteral("Typ"), 10, {}, A::Center)
                                              .Column("Sklad", QStringLiteral("Sklad"), 0)
                                              .Column("Sklad_misto", QString::fromUtf8("Skladové místo"), 0)
                                              .Column("Evid_misto", QString::fromUtf8("Evidenční místo"), 0)
                                              .Column("Zasoba_bez_SPD", QStringLiteral("SPD"), 16, {}, A::Center)
                                              .Column("Cena", QStringLiteral("Cena"), 24, "money", A::Right)
                                              .Column("Stav_Se_SPD", QStringLiteral("Stav se SPD"), 24, "n2", A::Right)
                                              .Column("Stav_Bez_SPD", QStringLiteral("Stav bez SPD"), 24, "n2", A::Right)
                                              .Column("Mnozstvi_obrat", QString::fromUtf8("Obrat množství"), 26, "n2", A::Right)
                                              .Total()
                                              .CountNoun(QStringLiteral("řádků"))
                                              .Bytes());
    // The levy itself; the two templates that follow list what it is computed from, the stock
    // movements and the flights.
    out.insert(QStringLiteral("SPDOdvod"), ConTaxReport());
    // Two columns hold an expression in brackets in place of a field name. If turns a flag into
    // words, so a row with Vydej_bez_SPD set prints "bez SPD" and one without it "se SPD"; the
    // quotes and brackets belong to the template's language and must be kept.
    out.insert(QStringLiteral("SPDOdvSk"), TListReportBuilder(QString::fromUtf8("Zdroj výpočtu odvodu SpD - skladové pohyby"))
                                               .Landscape()
                                               .Column("Cislo_dokladu", QString::fromUtf8("Číslo dokladu"), 24)
                                               .Column("Typ_dokladu", QStringLiteral("Typ"), 10, {}, A::Center)
                                               .Column("Datum", QStringLiteral("Datum"), 22, "date", A::Center)
                                               .Column("Evid_misto", QString::fromUtf8("Evidenční místo"), 0)
                                               .Column("Zasoba", QString::fromUtf8("Zásoba"), 0)
                                               .Column("Konto_spotreby", QString::fromUtf8("Konto spotř."), 20)
                                               .Column("[If(Vydej_bez_SPD, 'bez SPD', 'se SPD')]", QString::fromUtf8("Výdej - SPD"), 20, {}, A::Center)
                                               .Column("[If(Prodej, 'Ano', 'Ne')]", QString::fromUtf8("Prodej"), 14, {}, A::Center)
                                               .Column("Mnozstvi", QString::fromUtf8("Množství"), 24, "n2", A::Right)
                                               .Total()
                                               .CountNoun(QString::fromUtf8("pohybů"))
                                               .Bytes());
    // Total follows the fuel used by the flight, which can be added up; the average consumption in
    // the column before it can't. The average also goes without a format, while the fuel used has
    // one with three decimals.
    out.insert(QStringLiteral("SPDOdvLe"), TListReportBuilder(QString::fromUtf8("Zdroj výpočtu odvodu SpD - lety"))
                                               .Landscape()
                                               .Column("Cislo_dokladu", QString::fromUtf8("Číslo dokladu"), 24)
                                               .Column("Datum", QStringLiteral("Datum"), 22, "date", A::Center)
                                               .Column("Imatrikulace", QStringLiteral("Imatrikulace"), 22)
                                               .Column("Typ", QStringLiteral("Typ"), 22)
                                               .Column("Clen_1_oznaceni", QString::fromUtf8("1.člen"), 0)
                                               .Column("Typ_letu", QStringLiteral("Typ letu"), 24)
                                               .Column("Cas_letu", QString::fromUtf8("Čas letu"), 18, "hmm", A::Right)
                                               .Column("Druh_Paliva", QStringLiteral("Palivo"), 0)
                                               .Column("Prum_Spotr_paliva", QString::fromUtf8("Prům. spotř."), 20, {}, A::Right)
                                               .Column("Spotr_paliva_za_let", QString::fromUtf8("Spotř. za let"), 24, "n3", A::Right)
                                               .Total()
                                               .CountNoun(QString::fromUtf8("letů"))
                                               .Bytes());
    return out;
}

// Passes the function and not its result, so the map is built when the provider is called.
void RegisterStockTemplates() { RegisterTemplateProvider(&StockDefaultTemplates); }
