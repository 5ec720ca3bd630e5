#include "stock/StockReports.h"
#include "framework/print/DefaultTemplates.h"
#include "framework/print/ReportBuilder.h"

namespace {
using A = TReportElement;

// A list of units of one level: its parents first.
QByteArray UnitList(const QString& title, int level)
{
    TListReportBuilder b(title);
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
} // namespace

QMap<QString, QByteArray> StockDefaultTemplates()
{
    QMap<QString, QByteArray> out;
    out.insert(QStringLiteral("SkJedKn"), UnitList(QStringLiteral("Sklady"), 1));
    out.insert(QStringLiteral("SkMisKn"), UnitList(QStringLiteral("Skladová místa"), 2));
    out.insert(QStringLiteral("SkEvidKn"), UnitList(QStringLiteral("Skladová evidenční místa"), 3));
    out.insert(QStringLiteral("SkJed"), UnitCard(QStringLiteral("Karta skladu"), QStringLiteral("Sklad [Nazev]")));
    out.insert(QStringLiteral("SkMis"),
               UnitCard(QStringLiteral("Karta skladového místa"), QStringLiteral("Skladové místo [Nazev] (sklad [Sklad])")));
    out.insert(QStringLiteral("SkEvid"),
               UnitCard(QStringLiteral("Karta evidenčního místa"),
                        QStringLiteral("Evidenční místo [Nazev] (sklad [Sklad], skladové místo [Skladove_misto])")));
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
    return out;
}

void RegisterStockTemplates() { RegisterTemplateProvider(&StockDefaultTemplates); }
