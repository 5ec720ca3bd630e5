/*
 * Shows and prints the cumulative flight book of a glider or motor book. The constructor only
 * prepares a query over the summary table in Temp; Build fills that table through TDM_KnihaSummary
 * and then opens the query, so it has to run before there is anything to show. Opening leads to
 * ReadAfterOpen, which gives the columns their Czech labels and turns minutes, codes and flags
 * into text. Glider, fixed at construction, picks the table, the caption and the columns that
 * differ between the books.
 */
#include "flights/books/KnihaReport_DM.h"
#include "framework/ModuleHooks.h"
#include "core/PomProc.h"
#include "core/Settings.h"
#include "flights/books/FlightPrice.h"
#include "flights/books/KnihaSummary_DM.h"
#include "flights/books/Kniha_DM.h"
#include "framework/u_TFilterQuery.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"

TDM_KnihaReport::TDM_KnihaReport(QObject* owner, bool glider) : TDM_Read(owner), Glider(glider)
{
    const QString table = glider ? QStringLiteral("PlKnSest") : QStringLiteral("MoKnSest");
    QString sql = QStringLiteral(
        "SELECT S.Datum AS Datum, S.MistVzletu AS Odlet_misto, S.CasStartu AS Odlet_cas, S.MistPrist AS Prilet_misto, "
        "S.CasPrist AS Prilet_cas, T.Nazev AS Typ, S.Imatrikulace AS Pozn_zn, S.Clen1 AS Clen_1, K1.Oznaceni AS Oznaceni_1, "
        "S.Clen2 AS Clen_2, K2.Oznaceni AS Oznaceni_2, S.PilotMod AS Pilotni_funkce, S.Ukol AS Ukol, S.Trat AS Trat, "
        "S.CasLetu AS Celkova_doba, S.PocStartu AS Pocet_startu, S.Poznamka AS Poznamka, S.PocetKm AS Pocet_Km, "
        "S.NocniLet AS Nocni_let, S.NocniDoba AS Doba_noc, S.AkrobLet AS Akrobat_let, S.AkrobDoba AS Doba_akrobacie, "
        "S.Pristroje AS Podle_pristroju, S.PristrojeDoba AS Podle_prist_doba");
    // Only the glider table has ZpusVzlet and only the motor table has IFR. Flights with different
    // NocniLet are not merged, so the landings of a row fall wholly on one side: 4 starts with
    // NocniLet 'T' give Pristani_den 0 and Pristani_noc 4.
    if (glider) sql += QStringLiteral(", S.ZpusVzlet AS Zpusob_vzletu");
    else
        sql += QStringLiteral(", S.PocStartu * (1 - CASE WHEN S.NocniLet = 'T' THEN 1 ELSE 0 END) AS Pristani_den, "
                              "S.PocStartu * CASE WHEN S.NocniLet = 'T' THEN 1 ELSE 0 END AS Pristani_noc, "
                              "S.IFR AS IFR, S.IFRDoba AS Doba_IFR");
    // The outer joins keep a summary row whose aircraft, type or member has no match; the type or
    // member name is then null. A type is matched by both its Index and Vytvoreno.
    sql += QStringLiteral(" FROM :Temp:%1 S LEFT OUTER JOIN Letadla L ON (L.Imatrikulace = S.Imatrikulace) "
                          "LEFT OUTER JOIN TypyLtd T ON (T.\"Index\" = L.Typ AND T.Vytvoreno = L.TypVytvoreno) "
                          "LEFT OUTER JOIN KontaOzn K1 ON (K1.Indx = S.Clen1) LEFT OUTER JOIN KontaOzn K2 ON (K2.Indx = S.Clen2) "
                          "ORDER BY S.Datum, S.CasStartu")
               .arg(table);
    Q_Read->SetSQL(sql);
    Q_Read->AfterOpen = [this](TDataSet& ds) { ReadAfterOpen(ds); };
}

QString TDM_KnihaReport::GetCaption()
{
    return Glider ? QString::fromUtf8("Sestava plachtařské knihy") : QString::fromUtf8("Sestava motorové knihy");
}

void TDM_KnihaReport::ReadAfterOpen(TDataSet& ds)
{
    static const std::pair<const char*, const char*> labels[] = {
        {"Datum", "Datum"}, {"Odlet_misto", "Místo odletu"}, {"Odlet_cas", "Čas odletu"},
        {"Prilet_misto", "Místo příletu"}, {"Prilet_cas", "Čas příletu"}, {"Typ", "Typ"}, {"Pozn_zn", "Imatrikulace"},
        {"Clen_1", "1. člen"}, {"Oznaceni_1", "Jméno 1. člena"}, {"Clen_2", "2. člen"}, {"Oznaceni_2", "Jméno 2. člena"},
        {"Pilotni_funkce", "Pilotní funkce"}, {"Ukol", "Úkol"}, {"Trat", "Trať"}, {"Celkova_doba", "Čas letu"},
        {"Pocet_startu", "Počet startů"}, {"Poznamka", "Poznámka"}, {"Pocet_Km", "Počet km"}, {"Nocni_let", "Noční let"},
        {"Doba_noc", "Doba v noci"}, {"Akrobat_let", "Akrobacie"}, {"Doba_akrobacie", "Doba akrobacie"},
        {"Podle_pristroju", "Podle přístrojů"}, {"Podle_prist_doba", "Doba podle přístrojů"},
        {"Zpusob_vzletu", "Způsob vzletu"}, {"Pristani_den", "Přistání ve dne"}, {"Pristani_noc", "Přistání v noci"},
        {"IFR", "IFR"}, {"Doba_IFR", "Doba IFR"}};
    // One label table serves both books: FindField gives null for a column the query lacks, such
    // as Doba_IFR in the glider book, and that entry is skipped.
    for (const auto& [name, label] : labels)
        if (TField* f = ds.FindField(QString::fromLatin1(name))) f->SetDisplayLabel(QString::fromUtf8(label));
    // These columns hold minutes, so 95 stands for 1 hour 35 minutes. A null shows as blank,
    // unlike a stored 0.
    for (const char* name : {"Odlet_cas", "Prilet_cas", "Celkova_doba", "Doba_noc", "Doba_akrobacie", "Podle_prist_doba", "Doba_IFR"})
        if (TField* f = ds.FindField(QString::fromLatin1(name)))
            f->OnGetText = [](TField& field, QString& text, bool) {
                text = field.IsNull() ? QString() : MinutesToTimeText(int(field.AsLargeInt()));
            };
    if (TField* f = ds.FindField(QStringLiteral("Pilotni_funkce")))
        f->OnGetText = [](TField& field, QString& text, bool) {
            text = field.IsNull() ? QString() : PilotFunctionText(field.AsInteger());
        };
    for (const char* name : {"Nocni_let", "Akrobat_let", "Podle_pristroju", "IFR"})
        if (TField* f = ds.FindField(QString::fromLatin1(name)))
            f->OnGetText = [](TField& field, QString& text, bool) { text = TFToAnoNe(field.AsString()); };
}

void TDM_KnihaReport::Build(TDM_Kniha& book)
{
    QStringList selected;
    // A single selected row counts as no selection: the key list stays empty, SetKeyFilter ignores
    // it and the whole list is summarised.
    if (book.Selection && book.Selection->Count() > 1) book.GetSelectedKeys(selected, true);
    TDM_KnihaSummary summary(this, Glider);
    summary.Engine = book.Engine ? book.Engine : Engine;
    summary.DatabaseName = book.ModuleDatabaseName;
    summary.AssignBookQuery(*book.Q_Read);
    summary.SetKeyFilter(selected);
    summary.Execute();
    // The query is opened only now because Execute drops and recreates the table it reads.
    OpenDatasets(true);
    Q_Read->ReopenWithSQL(true);
}

QStringList BookPrintParameters(const QString& caption)
{
    QString organisation;
    // A failure to read the organisation does not stop the print; the name just stays empty.
    try {
        organisation = TMainSettings().GetOrganization();
    } catch (const std::exception&) {
    }
    const QString period = CurrentPeriodDescription();
    // without an organisation's name the title starts with the caption
    const QString title = caption.toLower() + QStringLiteral(" r. ") + period;
    // With organisation "Klub", caption "Sestava motorové knihy" and period "2024" the first entry
    // is "Nadpis=Klub - sestava motorové knihy r. 2024". A name of blanks counts as none.
    return {QStringLiteral("Nadpis=") + (organisation.trimmed().isEmpty() ? title : organisation + QStringLiteral(" - ") + title),
            QStringLiteral("Obdobi=") + period};
}

void TDM_KnihaReport::PrintSummary()
{
    const QStringList params = BookPrintParameters(GetCaption());
    Print(GetListReportName(), true, &params);
}
