/*
 * Builds the default print templates of the account reports as a map from report key to template
 * bytes. Plain lists are one chain of TListReportBuilder calls each, while the activity statement
 * and the invoice statement come from one shared lambda steered by a flag. The templates of the
 * account kinds are added last, into the same map. Registration hands over the building function,
 * not a finished map.
 */
#include "accounts/accounts/AccountReports.h"
#include "framework/print/DefaultTemplates.h"
#include "accounts/persons/KindReports.h"
#include "framework/print/ReportBuilder.h"

QMap<QString, QByteArray> AccountDefaultTemplates()
{
    using A = TReportElement;
    QMap<QString, QByteArray> out;
    // Column names are matched with the data as text, so the compiler does not notice a renamed
    // field; a change of the account fields has to be repeated here by hand.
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
    // Unlike the list above, the card groups by Indx and has no Total, so the balances are printed
    // per account and not summed. The group heading mixes fixed text with field names in square
    // brackets.
    out.insert(QStringLiteral("KartaOs"), TListReportBuilder(QStringLiteral("Karta konta"))
                                              .Group("Indx", QStringLiteral("Konto [Indx] [Oznaceni]"))
                                              .Column("Den_Zvdn", QStringLiteral("Den zavedení"), 30, "date", A::Center)
                                              .Column("Den_Uknc", QStringLiteral("Den ukončení"), 30, "date", A::Center)
                                              .Column("Stav_Poc", QStringLiteral("Konto - počátek"), 0, "money", A::Right)
                                              .Column("Stav_Akt", QStringLiteral("Konto - aktuální"), 0, "money", A::Right)
                                              .CountNoun(QStringLiteral("kont"))
                                              .Bytes());
    // The index column here is Ident, not Indx, so these rows need a data set that supplies Ident
    // and the three interest fields under these names.
    out.insert(QStringLiteral("KontUrok"), TListReportBuilder(QStringLiteral("Úroky kont"))
                                               .Column("Ident", QStringLiteral("Index"), 16)
                                               .Column("Oznaceni", QStringLiteral("Označení"), 0)
                                               .Column("Urok_debetni", QStringLiteral("Úrok debetní"), 30, "money", A::Right)
                                               .Column("Urok_kreditni", QStringLiteral("Úrok kreditní"), 30, "money", A::Right)
                                               .Column("Urok_celkem", QStringLiteral("Úrok celkem"), 30, "money", A::Right)
                                               .Total()
                                               .CountNoun(QStringLiteral("kont"))
                                               .Bytes());
    // statements: the account with its totals, then its lines in one layout of columns
    const auto statement = [](const QString& title, bool bill) {
        TListReportBuilder b(title);
        // For a bill the second column is an expression instead of a field name: a Titul of "Ing."
        // puts "Ing. " before Jmeno, an empty one adds nothing, so the line does not start with a
        // stray space.
        b.Column("Ident", QStringLiteral("Index"), 14)
            .Column(bill ? "[If(Titul <> '', Titul + ' ', '')][Jmeno] [Prijmeni], [Byd_Ul], [PSC] [Byd_Mes]" : "Oznaceni",
                    bill ? QStringLiteral("Odběratel") : QStringLiteral("Označení"), 0)
            .Column("Konto_pocatek", QStringLiteral("Konto počátek"), 30, "money", A::Right)
            .Column("Celkem_prijem", QStringLiteral("Příjem celkem"), 30, "money", A::Right)
            .Column("Celkem_vydej", QStringLiteral("Výdej celkem"), 30, "money", A::Right)
            .Column("Celkem", QStringLiteral("Konto aktuální"), 32, "money", A::Right);
        // Each call adds one detail band with the same seven columns and widths, so flights,
        // finance and stock lines stand under each other. Only the source, the description, the
        // amount and its format vary. These go through fromLatin1, so they must stay plain ASCII;
        // accented captions belong in QStringLiteral.
        const auto lines = [&](const char* source, const char* what, const char* amount, const char* amountFormat) {
            b.Detail(QString::fromLatin1(source))
                .Column("Datum", QStringLiteral("Datum"), 20, "date", A::Center)
                .Column("Cislo_dokladu", QStringLiteral("Doklad"), 25)
                .Column("Vydej", QStringLiteral("Výdej/příjem"), 24)
                .Column(QString::fromLatin1(what), QStringLiteral("Popis"), 0)
                .Column(QString::fromLatin1(amount), QStringLiteral("Čas, množství"), 26, QString::fromLatin1(amountFormat), A::Right)
                .Column("SazbaDPH", QStringLiteral("DPH %"), 15, {}, A::Right)
                .Column("Castka", QStringLiteral("Částka"), 26, "money", A::Right);
        };
        lines("DS_FALetKn", "Imatrikulace", "Cas_letu", "");
        // Finance lines have no quantity, so that column carries text instead: an Indx of 012
        // prints as "Konto 012".
        lines("DS_FAFinance", "Popis", "Konto [Indx]", "");
        lines("DS_FASKPohyb", "Zasoba", "Mnozstvi", "n2");
        // Only the bill gets the VAT summary. Its captions are empty, the first column is a
        // constant text and the second is built from the rate: 21 gives "Sazba 21 %".
        if (bill)
            b.Detail(QStringLiteral("DS_FADPHSesk"))
                .Column("['Rekapitulace DPH']", QString(), 40)
                .Column("Sazba [SazbaDPH] %", QString(), 0)
                .Column("Cena_bez_DPH", QString(), 26, "money", A::Right)
                .Column("DPH", QString(), 26, "money", A::Right)
                .Column("Cena_s_DPH", QString(), 26, "money", A::Right);
        return b.CountNoun(bill ? QStringLiteral("faktur") : QStringLiteral("kont")).Bytes();
    };
    out.insert(QStringLiteral("AktivCl"), statement(QStringLiteral("Aktivita konta"), false));
    out.insert(QStringLiteral("FaktCl"), statement(QStringLiteral("Podklady pro faktury"), true));
    // The map is already filled at this point, and QMap::insert replaces the value of an existing
    // key, so the kinds need report keys different from those used above.
    AddKindTemplates(out);
    return out;
}

void RegisterAccountTemplates() { RegisterTemplateProvider(&AccountDefaultTemplates); }
