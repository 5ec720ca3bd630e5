/*
 * Builds the default print templates of the account agendas as a map from template name to
 * template bytes. Each template is described by a chain of builder calls that ends in Bytes, and
 * AddKindTemplates then adds its own to the same map. RegisterAccountTemplates hands over the
 * function, not a finished map, so the templates are built when the provider is called.
 */
#include "accounts/AccountReports.h"
#include "framework/print/DefaultTemplates.h"
#include "accounts/KindReports.h"
#include "framework/print/ReportBuilder.h"

// The names are the keys of the map, and QMap::insert replaces the value of an existing key, so
// each template needs a name of its own.
QMap<QString, QByteArray> AccountDefaultTemplates()
{
    using A = TReportElement;
    QMap<QString, QByteArray> out;
    // The first argument of each column is a field name; these six are all selected by the query
    // in TDM_Others::BuildReadSQL, so renaming a field there means changing it here too.
    out.insert(QStringLiteral("OstatKn"), TListReportBuilder(QStringLiteral("Ostatní konta"))
                                              .Column("Indx", QStringLiteral("Index"), 16)
                                              .Column("Oznaceni", QStringLiteral("Označení"), 0)
                                              .Column("Den_Zvdn", QStringLiteral("Den zavedení"), 27, "date", A::Center)
                                              .Column("Den_Uknc", QStringLiteral("Den ukončení"), 27, "date", A::Center)
                                              .Column("Stav_Poc", QStringLiteral("Konto - počátek"), 30, "money", A::Right)
                                              .Column("Stav_Akt", QStringLiteral("Konto - aktuální"), 30, "money", A::Right)
                                              .Total()
                                              .CountNoun(QStringLiteral("kont"))
                                              .Bytes());
    // The card groups by Indx and shows index and name in the group heading through the bracketed
    // field names, so they are not repeated as columns. Unlike the list above, it asks for no
    // total.
    out.insert(QStringLiteral("KartaOs"), TListReportBuilder(QStringLiteral("Karta konta"))
                                              .Group("Indx", QStringLiteral("Konto [Indx] [Oznaceni]"))
                                              .Column("Den_Zvdn", QStringLiteral("Den zavedení"), 30, "date", A::Center)
                                              .Column("Den_Uknc", QStringLiteral("Den ukončení"), 30, "date", A::Center)
                                              .Column("Stav_Poc", QStringLiteral("Konto - počátek"), 0, "money", A::Right)
                                              .Column("Stav_Akt", QStringLiteral("Konto - aktuální"), 0, "money", A::Right)
                                              .CountNoun(QStringLiteral("kont"))
                                              .Bytes());
    // The account index comes from the field Ident here, not Indx as in the two templates above.
    out.insert(QStringLiteral("KontUrok"), TListReportBuilder(QStringLiteral("Úroky kont"))
                                               .Column("Ident", QStringLiteral("Index"), 16)
                                               .Column("Oznaceni", QStringLiteral("Označení"), 0)
                                               .Column("Urok_debetni", QStringLiteral("Úrok debetní"), 30, "money", A::Right)
                                               .Column("Urok_kreditni", QStringLiteral("Úrok kreditní"), 30, "money", A::Right)
                                               .Column("Urok_celkem", QStringLiteral("Úrok celkem"), 30, "money", A::Right)
                                               .Total()
                                               .CountNoun(QStringLiteral("kont"))
                                               .Bytes());
    // Comes after the account templates and works on the same map, so both sets leave in one
    // result.
    AddKindTemplates(out);
    return out;
}

void RegisterAccountTemplates() { RegisterTemplateProvider(&AccountDefaultTemplates); }
