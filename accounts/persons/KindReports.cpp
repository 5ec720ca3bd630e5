/*
 * Builds the report templates for persons and organisations and stores their bytes in a map under
 * the report's name. Each template is one chain of builder calls that starts with the title and
 * ends with Bytes, so the order of the calls is the order of the columns. A column is either a
 * plain field name or a text with bracketed parts that are replaced by fields or expressions; the
 * names have to match those of the data set the report is printed from.
 */
#include "accounts/persons/KindReports.h"
#include "framework/print/ReportBuilder.h"

// Adds to the map it is given and leaves other entries in place, but a template already stored
// under one of these names is replaced, because QMap::insert overwrites. The keys are the names by
// which a report is looked up, so renaming one here needs the same change where the report is
// requested.
void AddKindTemplates(QMap<QString, QByteArray>& out)
{
    using A = TReportElement;
    // persons
    out.insert(QStringLiteral("SeznamCl"), TListReportBuilder(QStringLiteral("Seznam kont členů"))
                                               .Landscape()
                                               .Column("Indx", QStringLiteral("Index"), 14)
                                               .Column("[Prijmeni] [Jmeno]", QStringLiteral("Jméno"), 0)
                                               .Column("Dat_Nar", QStringLiteral("Narozen"), 22, "date", A::Center)
                                               .Column("[Byd_Ul], [PSC] [Byd_Mes]", QStringLiteral("Bydliště"), 0)
                                               .Column("Mobil", QStringLiteral("Mobil"), 32)
                                               .Column("EMail", QStringLiteral("E-mail"), 45)
                                               .Column("Den_Zvdn", QStringLiteral("Den zavedení"), 22, "date", A::Center)
                                               .CountNoun(QStringLiteral("osob"))
                                               .Bytes());
    // The name column joins two fields with the space between the brackets, so it is one column
    // and not two. Opening and current balance both use the money format and are right-aligned,
    // which keeps the digits of the rows and of the total under each other.
    out.insert(QStringLiteral("KontaCl"), TListReportBuilder(QStringLiteral("Stav kont členů"))
                                              .Column("Indx", QStringLiteral("Index"), 16)
                                              .Column("[Prijmeni] [Jmeno]", QStringLiteral("Jméno"), 0)
                                              .Column("Stav_Poc", QStringLiteral("Konto - počátek"), 30, "money", A::Right)
                                              .Column("Stav_Akt", QStringLiteral("Konto - aktuální"), 30, "money", A::Right)
                                              .Total()
                                              .CountNoun(QStringLiteral("kont"))
                                              .Bytes());
    // The If expressions keep the separating space inside the condition, so an empty field leaves
    // no gap. With Titul "Ing." the addressee starts with "Ing. " before the first name, and
    // without a title directly with the first name. In the same way PSC "110 00" and Byd_Mes
    // "Praha" give "110 00 Praha", and without the code just "Praha".
    out.insert(QStringLiteral("StitkyCl"), TListReportBuilder(QStringLiteral("Adresní štítky"))
                                               .Column("[If(Titul <> '', Titul + ' ', '')][Jmeno] [Prijmeni]", QStringLiteral("Adresát"), 0)
                                               .Column("Byd_Ul", QStringLiteral("Ulice"), 50)
                                               .Column("[If(PSC <> '', PSC + ' ', '')][Byd_Mes]", QStringLiteral("Město"), 55)
                                               .CountNoun(QStringLiteral("adres"))
                                               .Bytes());
    // Hours use the pattern "0.0" instead of a named format such as "money", so 8 is printed as
    // 8.0 and 12.5 stays 12.5. The required hours come from Brig_hod and the worked ones from
    // PovinSplnenCelHod, side by side for comparison.
    out.insert(QStringLiteral("BHAktCl"), TListReportBuilder(QStringLiteral("Odpracované hodiny"))
                                              .Column("Indx", QStringLiteral("Index"), 16)
                                              .Column("[Prijmeni] [Jmeno]", QStringLiteral("Jméno"), 0)
                                              .Column("Brig_hod", QStringLiteral("Povinnost"), 28, "0.0", A::Right)
                                              .Column("PovinSplnenCelHod", QStringLiteral("Odpracováno"), 28, "0.0", A::Right)
                                              .Total()
                                              .CountNoun(QStringLiteral("osob"))
                                              .Bytes());
    // The place of Detail in the chain matters: the columns before it describe the person, those
    // after it the rows of DS_Pruk. A column moved across that call would be looked up in the
    // other data set. The group on Indx starts a new heading for each person, and the name DS_Pruk
    // has to match the data source of the module that prints the card.
    out.insert(QStringLiteral("KartaCl"), TListReportBuilder(QStringLiteral("Osobní list"))
                                              .Group("Indx", QStringLiteral("[Indx]  [Titul] [Jmeno] [Prijmeni]"))
                                              .Column("Dat_Nar", QStringLiteral("Narozen"), 24, "date", A::Center)
                                              .Column("Mis_Nar", QStringLiteral("Místo narození"), 0)
                                              .Column("[Byd_Ul], [PSC] [Byd_Mes]", QStringLiteral("Bydliště"), 0)
                                              .Column("Mobil", QStringLiteral("Mobil"), 32)
                                              .Detail(QStringLiteral("DS_Pruk"))
                                              .Column("Nazev", QStringLiteral("Průkaz"), 0)
                                              .Column("Cislo", QStringLiteral("Číslo"), 30)
                                              .Column("Platdo", QStringLiteral("Platnost do"), 24, "date", A::Center)
                                              .Column("Prezk", QStringLiteral("Prodlouženo do"), 26, "date", A::Center)
                                              .CountNoun(QStringLiteral("osob"))
                                              .Bytes());
    // organisations
    out.insert(QStringLiteral("OrganKn"), TListReportBuilder(QStringLiteral("Organizace"))
                                              .Column("Indx", QStringLiteral("Index"), 16)
                                              .Column("Oznaceni", QStringLiteral("Označení"), 0)
                                              .Column("ICO", QStringLiteral("IČO"), 24)
                                              .Column("Stav_Poc", QStringLiteral("Konto - počátek"), 30, "money", A::Right)
                                              .Column("Stav_Akt", QStringLiteral("Konto - aktuální"), 30, "money", A::Right)
                                              .Total()
                                              .CountNoun(QStringLiteral("organizací"))
                                              .Bytes());
    // Grouped by Indx like the personal card but without a detail, so all columns come from the
    // organisation's own record. In the heading only the bracketed parts are replaced and the word
    // before them stays: Indx 12 and Oznaceni "ABC" give "Konto 12 ABC". There is no Total call
    // here, unlike in the list of organisations, since a card shows the balances of a single
    // account.
    out.insert(QStringLiteral("KartaOr"), TListReportBuilder(QStringLiteral("Karta organizace"))
                                              .Group("Indx", QStringLiteral("Konto [Indx] [Oznaceni]"))
                                              .Column("ICO", QStringLiteral("IČO"), 30)
                                              .Column("Den_Zvdn", QStringLiteral("Den zavedení"), 30, "date", A::Center)
                                              .Column("Stav_Poc", QStringLiteral("Konto - počátek"), 0, "money", A::Right)
                                              .Column("Stav_Akt", QStringLiteral("Konto - aktuální"), 0, "money", A::Right)
                                              .CountNoun(QStringLiteral("organizací"))
                                              .Bytes());
}
