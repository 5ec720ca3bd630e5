/*
 * Describes the built-in layouts of three aircraft reports in code and hands them over as bytes,
 * each under its own key. Each layout comes from a separate chain of TListReportBuilder calls
 * ending in Bytes, so the reports share no builder state. RegisterAircraftTemplates passes the
 * function itself to the template registry, not a finished map, so the layouts are built when the
 * provider is called.
 */
#include "flights/AircraftReports.h"
#include "framework/print/DefaultTemplates.h"
#include "framework/print/ReportBuilder.h"

// Returns a new map on each call. A QMap holds one value per key, so inserting a key twice would
// silently replace the earlier report. Column takes a field name, a heading and a width, and some
// columns add a format and an alignment; the field name has to match the data, while the heading
// is just text.
QMap<QString, QByteArray> AircraftDefaultTemplates()
{
    using A = TReportElement;
    QMap<QString, QByteArray> out;
    // The fixed widths add up to 228 here, against 120 in StatLtd, which has no Landscape call.
    // Count them again when adding or widening a column.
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
    // The order of the chain matters: the columns before Detail describe the aircraft, those after
    // it the rows of DS_DenikPoc. A column moved across that call would change its dataset.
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
                                               .CountNoun(QStringLiteral("letadel"))
                                               .Bytes());
    // The period in the title comes from the report parameters DatumOd and DatumDo, so the code
    // that prints this report has to supply both under these names.
    out.insert(QStringLiteral("StatLtd"),
               TListReportBuilder(QStringLiteral("Nálety a spotřeba letadel [Param(DatumOd)] - [Param(DatumDo)]"))
                   .Column("Indx", QStringLiteral("Imatrikulace"), 24)
                   .Column("Oznaceni", QStringLiteral("Typ"), 0)
                   .Column("Prum_spotreba_paliva", QStringLiteral("Norm. spotřeba"), 26, "n0", A::Right)
                   .Column("LetosPStartu", QStringLiteral("Startů"), 22, "n0", A::Right)
                   .Column("LetosAkrobPHodin", QStringLiteral("Akrobacie"), 24, "hmm", A::Right)
                   .Column("LetosPHodin", QStringLiteral("Hodin"), 24, "hmm", A::Right)
                   .Total()
                   .CountNoun(QStringLiteral("letadel"))
                   .Bytes());
    return out;
}

// There is no guard against a second call here; RegisterFlightModules calls it behind its own
// once-per-process flag.
void RegisterAircraftTemplates() { RegisterTemplateProvider(&AircraftDefaultTemplates); }
