/*
 * Builds the default report templates of the flight books and offers them to the template registry
 * as a map from template name to template bytes. The helpers fill a TListReportBuilder with a
 * title, columns and, where wanted, a group, a detail or a total; FlightBookDefaultTemplates adds
 * the noun for the row count and turns each builder into bytes. No flight data is read here: field
 * names and bracketed expressions such as [Param(Nadpis)] are stored as plain text, so they have
 * to match what is supplied when the report is printed.
 */
#include "flights/books/FlightReports.h"
#include "framework/print/DefaultTemplates.h"
#include "framework/print/ReportBuilder.h"

namespace {
using A = TReportElement;

// Serves both PlKn (glider true) and MoKn (glider false), so a column added here appears in both
// templates. Apart from Oznaceni_1, which is given width 0, the widths add up to 243 for gliders
// and 235 for the motor book; keep that sum in mind when widening a column.
TListReportBuilder FlightList(const QString& title, bool glider)
{
    TListReportBuilder b(title);
    b.Landscape()
        .Column("Cislo_dokladu", QStringLiteral("Doklad"), 22)
        .Column("Datum", QStringLiteral("Datum"), 18, "date", A::Center)
        .Column("Imatrikulace", QStringLiteral("Imatr."), 15)
        .Column("Typ", QStringLiteral("Typ"), 18)
        .Column("Clen_1", QStringLiteral("1. člen"), 13)
        .Column("Oznaceni_1", QStringLiteral("Jméno"), 0)
        .Column("Clen_2", QStringLiteral("2. člen"), 13)
        .Column("Ukol", QStringLiteral("Úkol"), 20);
    // The call chain is broken off here because this column in the middle of the row is optional.
    // The empty braces fill the format parameter, which has to be passed before an alignment can
    // be given.
    if (glider) b.Column("Zpusob_vzletu", QStringLiteral("Vzl."), 8, {}, A::Center);
    // Continues the same builder, so in the motor book these columns follow Ukol directly. For the
    // linked document, field and caption are both picked by the glider flag: a glider flight shows
    // its tow, a motor flight shows its glider. Change the two choices together, or the caption
    // will stand over the wrong number.
    b.Column("Misto_vzletu", QStringLiteral("Odkud"), 12)
        .Column("Cas_startu", QStringLiteral("Start"), 12, "hmm", A::Right)
        .Column("Misto_pristani", QStringLiteral("Kam"), 12)
        .Column("Cas_pristani", QStringLiteral("Přist."), 12, "hmm", A::Right)
        .Column("Pocet_startu", QStringLiteral("Startů"), 12, "n0", A::Right)
        .Column(glider ? "Cis_dokl_vleku" : "Cis_dokl_kluzaku", glider ? QStringLiteral("Vlek") : QStringLiteral("Kluzák"), 20)
        .Column("Cena", QStringLiteral("Cena"), 20, "money", A::Right)
        .Column("Cas_letuM", QStringLiteral("Čas letu"), 16, "hmm", A::Right)
        .Total();
    return b;
}

// Layout of a single flight with its payers, used for both books with only the title differing.
// Unlike the book lists it asks for neither landscape nor a total.
TListReportBuilder OneFlight(const QString& title)
{
    TListReportBuilder b(title);
    // The order of calls matters: the columns before Detail() describe the flight, those after it
    // the rows of DS_Payments. That is why Cena can appear twice, first as the price of the flight
    // and then as the amount of one payer. A new flight column must therefore go above Detail().
    b.Column("CisDokl", QStringLiteral("Číslo dokladu"), 26)
        .Column("Datum", QStringLiteral("Datum"), 20, "date", A::Center)
        .Column("Imatrikulace", QStringLiteral("Imatrikulace"), 20)
        .Column("Clen1Ozn", QStringLiteral("1. člen"), 0)
        .Column("Clen2Ozn", QStringLiteral("2. člen"), 30)
        .Column("CasLetu", QStringLiteral("Čas letu"), 16, "hmm", A::Right)
        .Column("PocStartu", QStringLiteral("Startů"), 14, "n0", A::Right)
        .Column("Cena", QStringLiteral("Cena"), 26, "money", A::Right)
        .Detail(QStringLiteral("DS_Payments"))
        .Column("Indx", QStringLiteral("Plátce"), 16)
        .Column("Oznaceni", QStringLiteral("Označení"), 0)
        .Column("Podil", QStringLiteral("Podíl %"), 20, "n3", A::Right)
        .Column("Cena", QStringLiteral("Částka"), 30, "money", A::Right);
    return b;
}

// Lists the rent owed for aircraft, grouped by lessor. Both books use the same layout and title,
// so the fields named here must exist in the data of either one.
TListReportBuilder RentalLevy(const QString& title)
{
    TListReportBuilder b(title);
    // The lessor field is named twice, once as the group key and once in brackets inside the
    // header text; renaming it means changing both. Lessor has no column of its own, since the
    // group header already shows it.
    b.Landscape()
        .Group("Pronajimatel", QStringLiteral("Pronajímatel [Pronajimatel]"))
        .Column("Typ", QStringLiteral("Typ"), 20)
        .Column("Imatrikulace", QStringLiteral("Imatr."), 16)
        .Column("Cislo_dokladu", QStringLiteral("Doklad"), 24)
        .Column("Datum", QStringLiteral("Datum"), 20, "date", A::Center)
        .Column("Sazba_pronajmu", QStringLiteral("Sazba pronájmu"), 0)
        .Column("Pronajem_hod", QStringLiteral("Za hodinu"), 22, "money", A::Right)
        .Column("Pronajem_start", QStringLiteral("Za start"), 22, "money", A::Right)
        .Column("DPH_za_sport_cin", QStringLiteral("DPH sport"), 16, {}, A::Center)
        .Column("Cas_letuM", QStringLiteral("Čas letu"), 18, "hmm", A::Right)
        .Column("Pocet_startu", QStringLiteral("Startů"), 14, "n0", A::Right)
        .Column("Cena_pronajmu", QStringLiteral("Nájem"), 26, "money", A::Right)
        .Total();
    return b;
}
// Gives the summary book in two variants. Gliders get the launch method, 8 wide; the motor book
// gets day and night landings instead, 9 each. Without the zero-width Oznaceni_1 the widths come
// to 195 for gliders and 205 for the motor book.
TListReportBuilder SummaryBook(const QString& title, bool glider)
{
    TListReportBuilder b(title);
    b.Landscape()
        .Column("Datum", QStringLiteral("Datum"), 18, "date", A::Center)
        .Column("Typ", QStringLiteral("Typ"), 16)
        .Column("Pozn_zn", QStringLiteral("Imatr."), 13)
        .Column("Oznaceni_1", QStringLiteral("1. člen"), 0)
        .Column("Oznaceni_2", QStringLiteral("2. člen"), 30)
        .Column("Pilotni_funkce", QStringLiteral("Funkce"), 22)
        .Column("Ukol", QStringLiteral("Úkol"), 20);
    if (glider) b.Column("Zpusob_vzletu", QStringLiteral("Vzl."), 8, {}, A::Center);
    b.Column("Odlet_misto", QStringLiteral("Odkud"), 11)
        .Column("Odlet_cas", QStringLiteral("Start"), 11, "hmm", A::Right)
        .Column("Prilet_misto", QStringLiteral("Kam"), 11)
        .Column("Prilet_cas", QStringLiteral("Přist."), 11, "hmm", A::Right)
        .Column("Pocet_startu", QStringLiteral("Startů"), 10, "n0", A::Right);
    // Day and night landings follow the count of take-offs, so they have to be added before the
    // flight time column closes the row.
    if (!glider)
        b.Column("Pristani_den", QStringLiteral("Den"), 9, "n0", A::Right).Column("Pristani_noc", QStringLiteral("Noc"), 9, "n0", A::Right);
    b.Column("Celkova_doba", QStringLiteral("Čas letu"), 14, "hmm", A::Right).Total();
    return b;
}
// Pilot's log for motor flights, one group per pilot. The title comes from a parameter called 1,
// whereas the book lists use one called Nadpis, so the two kinds of report need their parameters
// supplied differently.
TListReportBuilder MotorPilotLog()
{
    TListReportBuilder b(QStringLiteral("[Param(1)]"));
    // Grouping is by Indx alone; surname and first name only decorate the header. The same caption
    // "Čas" is used for departure and arrival, and only its place after the airfield column tells
    // the two apart, so keep each pair together.
    b.Landscape()
        .Group("Indx", QStringLiteral("Pilot [Indx] [Prijmeni] [Jmeno]"))
        .Column("Datum", QStringLiteral("Datum"), 20, "date", A::Center)
        .Column("Odlet_misto", QStringLiteral("Odlet"), 12)
        .Column("Odlet_cas", QStringLiteral("Čas"), 11, "hmm", A::Right)
        .Column("Prilet_misto", QStringLiteral("Přílet"), 12)
        .Column("Prilet_cas", QStringLiteral("Čas"), 11, "hmm", A::Right)
        .Column("Typ", QStringLiteral("Typ"), 16)
        .Column("Pozn_znacka", QStringLiteral("Značka"), 14)
        .Column("Jmeno_a_prijmeni_PIC", QStringLiteral("PIC"), 0)
        .Column("Prist_Den", QStringLiteral("Př. den"), 10, "n0", A::Right)
        .Column("Prist_Noc", QStringLiteral("Př. noc"), 10, "n0", A::Right)
        .Column("Doba_Noc", QStringLiteral("Noc"), 10, "hmm", A::Right)
        .Column("Doba_IFR", QStringLiteral("IFR"), 10, "hmm", A::Right)
        .Column("Doba_vicepilotni", QStringLiteral("Vícepil."), 11, "hmm", A::Right)
        .Column("Velici", QStringLiteral("Velící"), 11, "hmm", A::Right)
        .Column("Druhy_pilot", QStringLiteral("2. pilot"), 11, "hmm", A::Right)
        .Column("Dvoji", QStringLiteral("Dvojí"), 11, "hmm", A::Right)
        .Column("Instruktor", QStringLiteral("Instr."), 11, "hmm", A::Right)
        .Column("Celk_doba_letu", QStringLiteral("Celkem"), 12, "hmm", A::Right)
        .Total();
    return b;
}

// The glider counterpart of MotorPilotLog, with the same title parameter and pilot group but its
// own fields. Flight time is split by glider or motor glider and by instructor or command, and
// launches are counted separately by winch, aerotow and motor glider.
TListReportBuilder GliderPilotLog()
{
    TListReportBuilder b(QStringLiteral("[Param(1)]"));
    // Times use the "hmm" format and launch counts "n0", while kilometres use "n1". A new column
    // needs the format that suits its kind of value, because nothing here derives it from the
    // field.
    b.Landscape()
        .Group("Indx", QStringLiteral("Pilot [Indx] [Prijmeni] [Jmeno]"))
        .Column("Datum", QStringLiteral("Datum"), 20, "date", A::Center)
        .Column("Typ", QStringLiteral("Typ"), 16)
        .Column("Pozn_znacka", QStringLiteral("Značka"), 14)
        .Column("Pilot", QStringLiteral("Pilot"), 0)
        .Column("Instruktor", QStringLiteral("Instruktor"), 30)
        .Column("Druh_letu", QStringLiteral("Druh letu"), 18)
        .Column("Pocet_Km", QStringLiteral("Km"), 10, "n1", A::Right)
        .Column("Kluz_s_instr", QStringLiteral("Kl. s instr."), 12, "hmm", A::Right)
        .Column("Kluz_jako_vel", QStringLiteral("Kl. velitel"), 12, "hmm", A::Right)
        .Column("Mot_kluz_s_instr", QStringLiteral("MK s instr."), 12, "hmm", A::Right)
        .Column("Mot_kluz_jako_vel", QStringLiteral("MK velitel"), 12, "hmm", A::Right)
        .Column("P_st_navijak", QStringLiteral("Naviják"), 10, "n0", A::Right)
        .Column("P_st_aerovlek", QStringLiteral("Aerovlek"), 10, "n0", A::Right)
        .Column("P_st_mot_kluz", QStringLiteral("Mot. kl."), 10, "n0", A::Right)
        .Column("Jako_instr", QStringLiteral("Jako instr."), 12, "hmm", A::Right)
        .Column("Podle_pris", QStringLiteral("Přístroje"), 12, "hmm", A::Right)
        .Total();
    return b;
}
// Sums of flight time by category, grouped by Incl. No total is requested here, in contrast to the
// two pilot logs.
TListReportBuilder FlightCategories()
{
    TListReportBuilder b(QStringLiteral("Přehled náletů podle kategorií"));
    // Solo, second pilot and dual each take two columns, the time and then the matching count in a
    // field ending in PS. The count columns all carry the caption "st.", so each must stay
    // directly behind its time to be understood.
    b.Landscape()
        .Group("Incl", QStringLiteral("[Incl] [Oznaceni]"))
        .Column("DruhNazev", QStringLiteral("Druh"), 0)
        .Column("Obdobi", QStringLiteral("Nálet"), 24)
        .Column("Solo", QStringLiteral("Sólo"), 13, "hmm", A::Right)
        .Column("SoloPS", QStringLiteral("st."), 9, "n0", A::Right)
        .Column("DruhyPilot", QStringLiteral("2. pilot"), 13, "hmm", A::Right)
        .Column("DruhyPilotPS", QStringLiteral("st."), 9, "n0", A::Right)
        .Column("Dvoji", QStringLiteral("Dvojí"), 13, "hmm", A::Right)
        .Column("DvojiPS", QStringLiteral("st."), 9, "n0", A::Right)
        .Column("Instruktor", QStringLiteral("Instr."), 13, "hmm", A::Right)
        .Column("Pristroje", QStringLiteral("Přístr."), 13, "hmm", A::Right)
        .Column("Akrobacie", QStringLiteral("Akro"), 13, "hmm", A::Right)
        .Column("VNoci", QStringLiteral("Noc"), 13, "hmm", A::Right)
        .Column("IFR", QStringLiteral("IFR"), 13, "hmm", A::Right)
        .Column("CelkemPS", QStringLiteral("Startů"), 11, "n0", A::Right)
        .Column("Celkem", QStringLiteral("Celkem"), 14, "hmm", A::Right);
    return b;
}
} // namespace

// Builds the whole map anew on each call. The keys are the names under which templates are looked
// up; QMap::insert replaces an existing entry, so a reused key would silently drop the earlier
// template.
QMap<QString, QByteArray> FlightBookDefaultTemplates()
{
    QMap<QString, QByteArray> out;
    // This tax document is laid out in place as no other template shares its columns. The price
    // runs from net through VAT to gross, and the rate columns before it show the hourly price and
    // the part used for VAT.
    out.insert(QStringLiteral("LetyDPH"), TListReportBuilder(QString::fromUtf8("Daňový doklad z nalétaných hodin [Param(Obdobi)]"))
                                              .Landscape()
                                              .Column("Datum", QStringLiteral("Datum"), 20, "date", TReportElement::Center)
                                              .Column("Cislo_dokladu", QString::fromUtf8("Doklad"), 20)
                                              .Column("Imatrikulace", QStringLiteral("Imatr."), 14)
                                              .Column("Typ", QStringLiteral("Typ"), 18)
                                              .Column("Clen_1_titulek", QString::fromUtf8("1. člen"), 0)
                                              .Column("Cas_letu", QString::fromUtf8("Čas letu"), 16, "hmm", TReportElement::Right)
                                              .Column("Sazba", QStringLiteral("Sazba"), 12, {}, TReportElement::Center)
                                              .Column("Za_let_h", QStringLiteral("Za let. hod."), 22, "money", TReportElement::Right)
                                              .Column("Sazba_pro_DPH", QStringLiteral("Pro DPH"), 14, {}, TReportElement::Center)
                                              .Column("Za_let_h_pro_DPH", QStringLiteral("Za let h. pro DPH"), 24, "money", TReportElement::Right)
                                              .Column("Sazba_DPH", QStringLiteral("DPH %"), 12, "n0", TReportElement::Right)
                                              .Column("Cena_bez_DPH", QStringLiteral("Cena bez DPH"), 24, "money", TReportElement::Right)
                                              .Column("DPH", QStringLiteral("DPH"), 22, "money", TReportElement::Right)
                                              .Column("Cena_s_DPH", QString::fromUtf8("Cena vč. DPH"), 24, "money", TReportElement::Right)
                                              .Total()
                                              .CountNoun(QString::fromUtf8("letů"))
                                              .Bytes());
    // The noun for the row count is added here and not in the helper, so one layout can count
    // different things: flights in this case, rows in the summary books.
    out.insert(QStringLiteral("PlKn"), FlightList(QStringLiteral("[Param(Nadpis)]"), true).CountNoun(QStringLiteral("letů")).Bytes());
    out.insert(QStringLiteral("MoKn"), FlightList(QStringLiteral("[Param(Nadpis)]"), false).CountNoun(QStringLiteral("letů")).Bytes());
    out.insert(QStringLiteral("DoklPlKn"), OneFlight(QStringLiteral("Let kluzáku")).CountNoun(QStringLiteral("letů")).Bytes());
    out.insert(QStringLiteral("DoklMoKn"), OneFlight(QStringLiteral("Let letounu")).CountNoun(QStringLiteral("letů")).Bytes());
    // PlKnPron and MoKnPron get identical content but stay separate entries, so that either book
    // finds a template under its own name.
    out.insert(QStringLiteral("PlKnPron"),
               RentalLevy(QStringLiteral("Odvod nájmu letadel [Param(Obdobi)]")).CountNoun(QStringLiteral("letů")).Bytes());
    out.insert(QStringLiteral("MoKnPron"),
               RentalLevy(QStringLiteral("Odvod nájmu letadel [Param(Obdobi)]")).CountNoun(QStringLiteral("letů")).Bytes());
    out.insert(QStringLiteral("PlKnSest"), SummaryBook(QStringLiteral("[Param(Nadpis)]"), true).CountNoun(QStringLiteral("řádků")).Bytes());
    out.insert(QStringLiteral("MoKnSest"), SummaryBook(QStringLiteral("[Param(Nadpis)]"), false).CountNoun(QStringLiteral("řádků")).Bytes());
    out.insert(QStringLiteral("ZapMotPl"), MotorPilotLog().CountNoun(QStringLiteral("letů")).Bytes());
    out.insert(QStringLiteral("ZapKluPl"), GliderPilotLog().CountNoun(QStringLiteral("letů")).Bytes());
    out.insert(QStringLiteral("PilLety"), FlightCategories().CountNoun(QStringLiteral("řádků")).Bytes());
    return out;
}

// Passes the function itself and not a finished map, which leaves building the templates to the
// registry.
void RegisterFlightBookTemplates() { RegisterTemplateProvider(&FlightBookDefaultTemplates); }
