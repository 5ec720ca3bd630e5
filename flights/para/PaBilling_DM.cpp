/*
 * Supplies the list of jumps to be billed, one row for each parachutist payment of a jump, joined
 * from the drops, their jumps and the payer rows. TDM_PaBill copies these rows into a receipt by
 * field name, so the query's aliases are also the interface between the two. A row is shown when
 * it passes the general filter and, once SetDrops has been called, belongs to one of the given
 * drops. The extra tables are there for filter conditions, which refer to them by component.
 */
#include "flights/para/PaBilling_DM.h"
#include "core/PomProc.h"
#include "framework/DataUtils.h"
#include "framework/u_TFilterQuery.h"
#include "platform/data/DBTables.h"

TDM_PaBilling::TDM_PaBilling(QObject* owner) : TDM_Read(owner)
{
    // The inner joins leave out drops without jumps and jumps without a payment of type A. A jump
    // with two such payers appears twice, with the same CisDokl and RecID but a different
    // Hradi_index. The names are fetched by subqueries with MIN because a person may have several
    // entries in KontaOzn; a join would repeat the jump for each of them.
    Q_Read->SetSQL(QStringLiteral(
        "SELECT PaKn.CisDokl AS CisDokl, PaKn.Datum AS Datum, PaKn.Imatrikulace AS Imatrikulace, PaKn.CasLetu AS CasLetu, "
        "PaKn.PocStartu AS PocStartu, PaKn.PocMHod AS PocMHod, Para.RecID AS RecID, Para.Indx AS Para_index, "
        "(SELECT MIN(K.Oznaceni) FROM KontaOzn K WHERE K.Indx = Para.Indx) AS ParaOzn, Para.Vyska AS Vyska, "
        "Para.Koef AS Koef, Para.Cenik AS Cenik, Para.Sazba AS Sazba, "
        "(SELECT MIN(T.Nazev) FROM TypySaz T WHERE T.Oznaceni = Para.Sazba) AS Sazba_nazev, Para.SazLetH AS SazLetH, "
        "Para.SazStart AS SazStart, Para.SazMotH AS SazMotH, Para.SazbaDPH AS SazbaDPH, Para.ZaSesk AS ZaSesk, "
        "Para.VDanDokl AS VDanDokl, Para.Fakturace AS Fakturace, Para.CisFakt AS CisFakt, Para.Poznamka AS Poznamka, "
        "ParaUhr.Indx AS Hradi_index, (SELECT MIN(K.Oznaceni) FROM KontaOzn K WHERE K.Indx = ParaUhr.Indx) AS HradiOzn, "
        "ParaUhr.Podil AS Podil, ParaUhr.Cena AS Cena, ParaUhr.UhrTyp AS UhrTyp\n"
        "FROM PaKn INNER JOIN Para ON (Para.Doklad = PaKn.CisDokl) "
        "INNER JOIN ParaUhr ON (ParaUhr.Doklad = Para.Doklad AND ParaUhr.RecId = Para.RecID AND ParaUhr.UhrTyp = 'A')\n"
        "ORDER BY PaKn.CisDokl, Para.RecID"));
    Q_Read->AddFields({StringField("CisDokl", 10), DateField("Datum"), StringField("Imatrikulace", 5), IntegerField("CasLetu"),
                       IntegerField("PocStartu"), FloatField("PocMHod"), IntegerField("RecID"), StringField("Para_index", 5),
                       StringField("ParaOzn", 30), IntegerField("Vyska"), FloatField("Koef"), StringField("Cenik", 15),
                       StringField("Sazba", 1), StringField("Sazba_nazev", 30), CurrencyField("SazLetH"),
                       CurrencyField("SazStart"), CurrencyField("SazMotH"), IntegerField("SazbaDPH"), CurrencyField("ZaSesk"),
                       BooleanField("VDanDokl"), BooleanField("Fakturace"), StringField("CisFakt", 10), MemoField("Poznamka"),
                       StringField("Hradi_index", 5), StringField("HradiOzn", 30), FloatField("Podil"), CurrencyField("Cena"),
                       StringField("UhrTyp", 1)});
    const char* labels[][2] = {
        {"CisDokl", "Číslo dokladu"}, {"Datum", "Datum"}, {"Imatrikulace", "Imatrikulace"}, {"CasLetu", "Čas letu"},
        {"PocStartu", "Počet startů"}, {"PocMHod", "Počet Motohodin"}, {"Para_index", "Para index"},
        {"ParaOzn", "Para - označení"}, {"Vyska", "Výška"}, {"Cenik", "Ceník"}, {"Sazba", "Sazba"},
        {"Sazba_nazev", "Sazba - název"}, {"SazLetH", "Za let h."}, {"SazStart", "Za start"}, {"SazMotH", "Za mot h."},
        {"SazbaDPH", "Sazba DPH"}, {"ZaSesk", "Za seskok"}, {"VDanDokl", "Vn. daň. dokl."}, {"Fakturace", "Fakturace"},
        {"CisFakt", "Číslo faktury"}, {"Hradi_index", "Hradí index"}, {"HradiOzn", "Hradí - označení"}, {"Podil", "Podíl"},
        {"Cena", "Částka"}, {"UhrTyp", "Typ úhrady"}, {"Poznamka", "Poznámka"}};
    for (const auto& l : labels) Q_Read->FieldByName(l[0]).SetDisplayLabel(QString::fromUtf8(l[1]));
    // These are hidden from the list but must stay in the query, because AddBillingRow copies them
    // to the receipt.
    for (const char* name : {"CasLetu", "PocStartu", "PocMHod", "RecID", "Koef", "SazLetH", "SazStart", "SazMotH"})
        Q_Read->FieldByName(name).Visible = false;
    for (const char* name : {"ZaSesk", "Cena"}) Q_Read->FieldByName(name).DisplayFormat = QStringLiteral("#,##0.00");
    for (const char* name : {"VDanDokl", "Fakturace"})
        Q_Read->FieldByName(name).OnGetText = [](TField& f, QString& text, bool) { text = f.AsBoolean() ? QStringLiteral("Ano") : QStringLiteral("Ne"); };
    // Only the displayed text changes; the field keeps its letter, which the receipt stores and
    // compares. An unknown letter is shown as blank.
    Q_Read->FieldByName("UhrTyp").OnGetText = [](TField& f, QString& text, bool) {
        const QString t = f.AsString().trimmed();
        text = t == QLatin1String("A") ? QStringLiteral("Za paršutistu") : t == QLatin1String("P") ? QStringLiteral("Za pilota") : QString();
    };
    // The grid shows the first 20 characters of the note, while the field holds all of it.
    Q_Read->FieldByName("Poznamka").OnGetText = [](TField& f, QString& text, bool) { text = f.AsString().left(20); };
    Q_Read->OnFilterRecord = [this](TDataSet& ds, bool& accept) {
        Q_ReadFilterRecord(ds, accept);
        // The drop limit can only narrow what the general filter let through. Until SetDrops is
        // called it has no effect.
        if (accept && DropsSet) accept = Drops.contains(Q_Read->FieldByName("CisDokl").AsString().trimmed());
    };
    // Builds a table owned by this module, with just the fields that conditions can use.
    const auto table = [this](const char* name, const char* file, std::initializer_list<FieldSpec> fields) {
        auto* t = new TTable(this, QString::fromLatin1(name), QString::fromLatin1(file));
        t->SetDatabaseName(QStringLiteral("data"));
        t->AddFields(fields);
        return t;
    };
    T_PaKn = NewConditionTable(*this, QStringLiteral("T_PaKn"), QStringLiteral("PaKn.DB"), QStringLiteral("data"),
                               QStringLiteral("PaKn"),
                               {StringField("CisDokl", 10), StringField("Imatrikulace", 5), DateField("Datum")}, {});
    T_Para = table("T_Para", "Para.DB", {StringField("Doklad", 10), IntegerField("RecId"), StringField("Indx", 5),
                                          BooleanField("VDanDokl"), BooleanField("Fakturace"), StringField("CisFakt", 10)});
    T_Para->FieldByName("Indx").SetDisplayLabel(QStringLiteral("Parašutista"));
    T_Para->FieldByName("VDanDokl").SetDisplayLabel(QStringLiteral("Vnitřní daň. dokl."));
    T_Para->FieldByName("CisFakt").SetDisplayLabel(QStringLiteral("Číslo faktury"));
    T_ParaUhr = table("T_ParaUhr", "ParaUhr.DB", {StringField("Doklad", 10), IntegerField("RecId"), StringField("Indx", 5)});
    T_ParaUhr->FieldByName("Indx").SetDisplayLabel(QStringLiteral("Plátce"));
    T_PaKn->FieldByName("Datum").SetDisplayLabel(QStringLiteral("Datum"));
    // Binding comes after the tables and their labels are set up, since it works with the tables
    // this module owns.
    BindOwnerTables(*ScSQLA_Read, this);
}

void TDM_PaBilling::SetDrops(const QStringList& drops)
{
    // A new call replaces the earlier drops and does not add to them.
    Drops.clear();
    // Numbers are trimmed here because the filter compares trimmed ones; a padded number would
    // otherwise match nothing.
    for (const QString& d : drops) Drops.insert(d.trimmed());
    // The flag is kept apart from the set so that an empty list of drops shows no jumps at all,
    // instead of lifting the limit.
    DropsSet = true;
    // The dataset cannot notice that the set has changed, so filtering is switched off and on to
    // test the rows again. It stays on afterwards, whatever it was before.
    Q_Read->SetFiltered(false);
    Q_Read->SetFiltered(true);
}
