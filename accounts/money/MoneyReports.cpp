/*
 * Builds the default report templates of the money documents as a map from report name to template
 * bytes. Documents lays out the columns of a document, and Accounts adds its account rows as a
 * detail below them. The map's keys have to match the report names that the data modules return,
 * and the detail sources have to match the object names of their data sources.
 */
#include "accounts/money/MoneyReports.h"
#include "accounts/money/FinDoc_DM.h"
#include "framework/print/DefaultTemplates.h"
#include "framework/print/ReportBuilder.h"

namespace {
using A = TReportElement;

// The document's own columns; with the direction for the books.
TListReportBuilder Documents(const QString& title, bool direction, bool signedTotal = false)
{
    // With signedTotal an issue counts as negative: a receipt of 500.00 and an issue of 200.00
    // total 300.00. Without it amounts are simply added up.
    TListReportBuilder b(title);
    b.Column("CisDokl", QStringLiteral("Číslo dokladu"), 26).Column("Datum", QStringLiteral("Datum"), 22, "date", A::Center);
    if (direction) b.Column("Vyber", QStringLiteral("Operace"), 18);
    b.Column("Popis", QStringLiteral("Popis"), 0)
        .Column("SazbaDPH", QStringLiteral("DPH %"), 17, "n0", A::Right)
        .Column("Castka", QStringLiteral("Částka"), 30, "money", A::Right);
    // a book's sum is what came in less what went out
    // (the report reads the direction as its printed text)
    if (signedTotal) b.Total(QStringLiteral("If(Vyber = '%1', -Castka, Castka)").arg(DirectionText(true)));
    else b.Total();
    return b;
}

// The account rows of a document under it: role (when given), index, name, share, amount.
void Accounts(TListReportBuilder& b, const QString& source, const QString& role)
{
    // The columns that follow belong to this detail, so the document's own columns must be
    // complete before the call.
    b.Detail(source);
    // The role is a constant text in brackets, such as ['plátce'], repeated in each row; it tells
    // payers from payees when both details stand under one document.
    if (!role.isEmpty()) b.Column(QStringLiteral("['%1']").arg(role), QStringLiteral("Úloha"), 22);
    b.Column("Indx", QStringLiteral("Index"), 16)
        .Column("Oznaceni", QStringLiteral("Označení"), 0)
        .Column("Podil", QStringLiteral("Podíl %"), 20, "n3", A::Right)
        .Column("Cena", QStringLiteral("Částka"), 30, "money", A::Right);
}
} // namespace

QMap<QString, QByteArray> MoneyDefaultTemplates()
{
    QMap<QString, QByteArray> out;
    out.insert(QStringLiteral("FinKn"),
               Documents(QStringLiteral("Vnitřní finanční pohyby"), false).CountNoun(QStringLiteral("dokladů")).Bytes());
    // Two details under the same document, payers first, each with its own role.
    TListReportBuilder doc = Documents(QStringLiteral("Doklad vnitřního pohybu"), false);
    Accounts(doc, QStringLiteral("DS_Platci"), QStringLiteral("plátce"));
    Accounts(doc, QStringLiteral("DS_Prijemci"), QStringLiteral("příjemce"));
    out.insert(QStringLiteral("DoklFin"), doc.CountNoun(QStringLiteral("dokladů")).Bytes());
    out.insert(QStringLiteral("VnejKn"),
               Documents(QStringLiteral("[Param(Nadpis)]"), true, true).CountNoun(QStringLiteral("dokladů")).Bytes());
    // The books have a single account table, so the role is empty and its column is left out.
    TListReportBuilder book = Documents(QStringLiteral("Doklad - [Param(Nadpis)]"), true);
    Accounts(book, QStringLiteral("DS_Payments"), {});
    out.insert(QStringLiteral("DoklVnej"), book.CountNoun(QStringLiteral("dokladů")).Bytes());
    // staged statement documents: the book's amount of the number beside the new one
    TListReportBuilder staged(QStringLiteral("Importované doklady - [Param(Nadpis)]"));
    // Laid out separately from Documents because it has no VAT column and adds the address name
    // and the recorded amount.
    staged.Column("CisDokl", QStringLiteral("Číslo dokladu"), 24)
        .Column("Datum", QStringLiteral("Datum"), 20, "date", A::Center)
        .Column("Vyber", QStringLiteral("Operace"), 16)
        .Column("Popis", QStringLiteral("Popis"), 0)
        .Column("Adresa_nazev", QStringLiteral("Adresa název"), 36)
        .Column("Evid_castka", QStringLiteral("Evidovaná částka"), 28, "money", A::Right)
        .Column("Castka", QStringLiteral("Částka"), 28, "money", A::Right)
        .Total();
    Accounts(staged, QStringLiteral("DS_Payments"), {});
    out.insert(QStringLiteral("DoklVnIm"), staged.CountNoun(QStringLiteral("dokladů")).Bytes());
    return out;
}

// Passes the function itself, not a finished map.
void RegisterMoneyTemplates() { RegisterTemplateProvider(&MoneyDefaultTemplates); }
