/*
 * Builds the default print template of the work records list and offers it through a provider
 * function. The columns are named by dataset fields, and the result is a map with the single entry
 * BHKn.
 */
#include "accounts/JobsReports.h"
#include "framework/print/DefaultTemplates.h"
#include "framework/print/ReportBuilder.h"

QMap<QString, QByteArray> JobsDefaultTemplates()
{
    using A = TReportElement;
    TListReportBuilder b(QStringLiteral("Evidence pracovních činností"));
    // The result of this chain is dropped; the columns reach the template because the calls change
    // b itself, which is used again below.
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
    QMap<QString, QByteArray> out;
    // Bytes comes last, once the columns, the total and the noun are set.
    out.insert(QStringLiteral("BHKn"), b.CountNoun(QStringLiteral("záznamů")).Bytes());
    return out;
}

void RegisterJobsTemplates() { RegisterTemplateProvider(&JobsDefaultTemplates); }
