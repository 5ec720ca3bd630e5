/*
 * Builds the default layouts of four printed reports: the list of drops, a single drop, a receipt
 * and the list of receipts. Each builder function describes its columns in a chain of calls, and
 * ParaDefaultTemplates turns the four builders into bytes under their template names.
 * RegisterParaTemplates passes that function to the report framework, so it has to run before
 * these templates can be found there. Field names in the chains are plain strings, so a renamed
 * dataset field is not noticed by the compiler.
 */
#include "flights/para/ParaReports.h"
#include "framework/print/DefaultTemplates.h"
#include "framework/print/ReportBuilder.h"

namespace {
using PA = TReportElement;

// One line per drop on a landscape page. The fixed widths add up to 162, with the price column
// declared as 0 beside them; a new column takes its width on top of that sum.
TListReportBuilder DropList()
{
    TListReportBuilder b(QStringLiteral("Para kniha"));
    b.Landscape()
        .Column("CisDokl", QStringLiteral("Doklad"), 24)
        .Column("Datum", QStringLiteral("Datum"), 20, "date", PA::Center)
        .Column("Imatrikulace", QStringLiteral("Imatr."), 14)
        .Column("CasStartu", QStringLiteral("Start"), 12, "hmm", PA::Right)
        .Column("CasPrist", QStringLiteral("Přist."), 12, "hmm", PA::Right)
        .Column("CasLetu", QStringLiteral("Čas letu"), 14, "hmm", PA::Right)
        .Column("PocStartu", QStringLiteral("Startů"), 12, "n0", PA::Right)
        .Column("PocMHod", QStringLiteral("Mhod"), 12, "n2", PA::Right)
        .Column("CisDoklMoKn", QStringLiteral("Let"), 24)
        .Column("PocetPara", QStringLiteral("Parašutistů"), 18, "n0", PA::Right)
        .Column("Cena", QStringLiteral("Cena"), 0, "money", PA::Right)
        .Total();
    return b;
}

// A header row for the drop followed by a table of its jumpers.
TListReportBuilder OneDrop()
{
    TListReportBuilder b(QStringLiteral("Výsadek"));
    // The order of the chain matters: columns before Detail belong to the drop, those after it are
    // read from DS_Para. Cena after Detail is therefore the price of one jumper, not of the drop.
    b.Column("CisDokl", QStringLiteral("Číslo dokladu"), 26)
        .Column("Datum", QStringLiteral("Datum"), 20, "date", PA::Center)
        .Column("Imatrikulace", QStringLiteral("Imatrikulace"), 20)
        .Column("CasLetu", QStringLiteral("Čas letu"), 16, "hmm", PA::Right)
        .Column("PocStartu", QStringLiteral("Startů"), 14, "n0", PA::Right)
        .Column("PocMHod", QStringLiteral("Mhod"), 14, "n2", PA::Right)
        .Detail(QStringLiteral("DS_Para"))
        .Column("Indx", QStringLiteral("Parašutista"), 16)
        .Column("IndxOzn", QStringLiteral("Jméno"), 0)
        .Column("Vyska", QStringLiteral("Výška"), 14, "n0", PA::Right)
        .Column("Koef", QStringLiteral("Koef"), 14, "n3", PA::Right)
        .Column("Sazba", QStringLiteral("Saz."), 10)
        .Column("Cenik", QStringLiteral("Ceník"), 20)
        .Column("Cena", QStringLiteral("Cena"), 24, "money", PA::Right)
        .Column("ZaSesk", QStringLiteral("Za seskok"), 22, "money", PA::Right);
    return b;
}

// One receipt with two tables below it, first the jumps and then the other charges.
TListReportBuilder Receipt()
{
    TListReportBuilder b(QStringLiteral("Para účtenka"));
    // Each Detail call starts a new table, so Datum, SazbaDPH and Cena may repeat with a different
    // source. The address expression adds its separators only after a filled part: street "Ulice
    // 1", code "10000" and town "Obec" print as "Ulice 1, 10000 Obec", and without the street just
    // "10000 Obec", with no stray comma.
    b.Column("CisDokl", QStringLiteral("Číslo dokladu"), 24)
        .Column("Datum", QStringLiteral("Datum"), 18, "date", PA::Center)
        .Column("Prijmeni", QStringLiteral("Příjmení"), 26)
        .Column("Jmeno", QStringLiteral("Jméno"), 20)
        .Column("[Byd_Ul][If(Byd_Ul <> '' , ', ', '')][PSC][If(PSC <> '', ' ', '')][Byd_Mes]", QStringLiteral("Bydliště"), 0).Wrap()
        .Column("ObdobiOd", QStringLiteral("Období od"), 18, "date", PA::Center)
        .Column("ObdobiDo", QStringLiteral("Období do"), 18, "date", PA::Center)
        .Column("Cena", QStringLiteral("Celkem"), 24, "money", PA::Right)
        .Detail(QStringLiteral("DS_PaUcetSesk"))
        .Column("Datum", QStringLiteral("Datum"), 18, "date", PA::Center)
        .Column("Imatrikulace", QStringLiteral("Imatr."), 14)
        .Column("Vyska", QStringLiteral("Výška"), 12, "n0", PA::Right)
        .Column("ZaklCena", QStringLiteral("Zákl. cena"), 22, "money", PA::Right)
        .Column("ZaSesk", QStringLiteral("Za seskok"), 20, "money", PA::Right)
        .Column("SazbaDPH", QStringLiteral("DPH %"), 12, "n0", PA::Right)
        .Column("CenaBezDPH", QStringLiteral("Bez DPH"), 22, "money", PA::Right)
        .Column("Celkem", QStringLiteral("Celkem"), 0, "money", PA::Right)
        .Detail(QStringLiteral("DS_PaUcetSluz"))
        .Column("Popis", QStringLiteral("Jiné poplatky"), 0)
        .Column("SazbaDPH", QStringLiteral("DPH %"), 12, "n0", PA::Right)
        .Column("CenaBezDPH", QStringLiteral("Bez DPH"), 22, "money", PA::Right)
        .Column("Cena", QStringLiteral("Cena vč. DPH"), 24, "money", PA::Right);
    return b;
}

// Unlike the single receipt, this list has no detail tables and closes with Total, as the list of
// drops does.
TListReportBuilder ReceiptList()
{
    TListReportBuilder b(QStringLiteral("Para účtenky"));
    b.Column("CisDokl", QStringLiteral("Doklad"), 24)
        .Column("Datum", QStringLiteral("Datum"), 20, "date", PA::Center)
        .Column("Prijmeni", QStringLiteral("Příjmení"), 30)
        .Column("Jmeno", QStringLiteral("Jméno"), 22)
        .Column("ObdobiOd", QStringLiteral("Období od"), 20, "date", PA::Center)
        .Column("ObdobiDo", QStringLiteral("Období do"), 20, "date", PA::Center)
        .Column("Vystavil", QStringLiteral("Vystavil"), 0)
        .Column("Cena", QStringLiteral("Cena"), 26, "money", PA::Right)
        .Total();
    return b;
}
} // namespace

QMap<QString, QByteArray> ParaDefaultTemplates()
{
    // The keys are the names by which the templates are looked up, so they must stay in step with
    // the callers. The nouns are Czech genitive plurals, the form that follows a count such as 5.
    // Every call builds the four layouts anew; nothing is cached here.
    QMap<QString, QByteArray> out;
    out.insert(QStringLiteral("PaKn"), DropList().CountNoun(QStringLiteral("výsadků")).Bytes());
    out.insert(QStringLiteral("PaKnDet"), OneDrop().CountNoun(QStringLiteral("výsadků")).Bytes());
    out.insert(QStringLiteral("PaUcet"), Receipt().CountNoun(QStringLiteral("účtenek")).Bytes());
    out.insert(QStringLiteral("PaUcetKn"), ReceiptList().CountNoun(QStringLiteral("účtenek")).Bytes());
    return out;
}

// Passes the function itself rather than its result, so this line builds no template.
void RegisterParaTemplates() { RegisterTemplateProvider(&ParaDefaultTemplates); }
