/*
 * Builds the default print templates for three work-hours reports and offers them to the template
 * registry. One function assembles the layouts with a chained list-report builder and returns them
 * as a map from report name to finished bytes. The registration function passes on that builder
 * function, not a ready map. Nothing is kept between calls, so a second call builds the same
 * templates again.
 */
#include "accounts/workhours/JobsReports.h"
#include "framework/print/DefaultTemplates.h"
#include "framework/print/ReportBuilder.h"

QMap<QString, QByteArray> JobsDefaultTemplates()
{
    using A = TReportElement;
    // A named builder is needed here because the result of the column chain below is discarded.
    // The columns stay in b, and b.CountNoun(...).Bytes() further down turns that same object into
    // the template.
    TListReportBuilder b(QStringLiteral("Evidence pracovních činností"));
    b.Column("Cislo_dokladu", QStringLiteral("Číslo dokladu"), 24)
        .Column("Datum", QStringLiteral("Datum"), 20, "date", A::Center)
        .Column("Konto_brigadnika", QStringLiteral("Konto"), 12)
        .Column("KontoBrigOzn", QStringLiteral("Pracovník"), 36)
        .Column("Popis", QStringLiteral("Popis"), 0)
        .Column("Do_povinnosti_hodin", QStringLiteral("Do povinnosti"), 22, "n1", A::Right)
        .Column("K_proplaceni_hodin", QStringLiteral("K proplacení"), 22, "n1", A::Right)
        .Column("K_proplaceni_bodu", QStringLiteral("Bodů"), 16, "n0", A::Right)
        .Column("Konto_debetni", QStringLiteral("Na vrub"), 14)
        .Column("Cislo_obdobi", QStringLiteral("Období"), 14, "n0", A::Right)
        .Total();
    // The map keys are the report names, so a changed key leaves the old name without a template
    // in this map.
    QMap<QString, QByteArray> out;
    // This finishes the builder filled above. The two bonus reports are built on temporaries
    // instead, so their chains must end in Bytes() within the same statement, before the temporary
    // is destroyed.
    out.insert(QStringLiteral("BHKn"), b.CountNoun(QStringLiteral("záznamů")).Bytes());
    // the bonus reports of a period; parameter Obdobi is "za období nn.yyyy"
    out.insert(QStringLiteral("BHOdmDeb"), TListReportBuilder(QStringLiteral("Odměny z kont [Param(Obdobi)]"))
                                               .Group("Konto_debetni", QStringLiteral("Konto debetní [Konto_debetni] [Konto_debetni_ozn]"))
                                               .Column("Proplatit_kontu", QStringLiteral("Proplatit kontu"), 28)
                                               .Column("Proplatit_kontu_ozn", QStringLiteral("Proplatit kontu - ozn."), 0)
                                               .Column("Proplatit_penez_kontu", QStringLiteral("Proplatit peněz kontu"), 40, "money", A::Right)
                                               .Total()
                                               .CountNoun(QStringLiteral("záznamů"))
                                               .Bytes());
    // This report has no Group call, so it is one flat list of accounts with a closing total. The
    // hours columns use the "n1" format, the points "n0" and the money "money", as in the reports
    // above.
    out.insert(QStringLiteral("BHOdmKrd"), TListReportBuilder(QStringLiteral("Odměny na konta [Param(Obdobi)]"))
                                               .Landscape()
                                               .Column("Konto_brigadnika", QStringLiteral("Konto"), 16)
                                               .Column("Konto_brigadnika_ozn", QStringLiteral("Pracovník"), 0)
                                               .Column("Do_povinnosti_hodin", QStringLiteral("Do povinnosti hodin"), 30, "n1", A::Right)
                                               .Column("K_proplaceni_hodin", QStringLiteral("K proplacení hodin"), 30, "n1", A::Right)
                                               .Column("K_proplaceni_bodu", QStringLiteral("K proplacení bodů"), 30, "n0", A::Right)
                                               .Column("V_obdobi_proplatit_bodu", QStringLiteral("Proplatit bodů"), 26, "n0", A::Right)
                                               .Column("V_obdobi_proplatit_hodin", QStringLiteral("Proplatit hodin"), 26, "n1", A::Right)
                                               .Column("V_obdobi_proplatit_penez", QStringLiteral("Proplatit peněz"), 32, "money", A::Right)
                                               .Total()
                                               .CountNoun(QStringLiteral("pracovníků"))
                                               .Bytes());
    return out;
}

void RegisterJobsTemplates() { RegisterTemplateProvider(&JobsDefaultTemplates); }
