/*
 * Creates the tables of the money documents and lays keys, defaults and links over them. Each
 * Create function builds a data module just for its field definitions, turns those into tables,
 * and then calls the matching Add...Rules function. The rules read a table's definition, change it
 * and write it back with Restructure, so the tables must already exist. They are separate
 * functions and can therefore also be applied to tables created earlier.
 */
#include "accounts/money/MoneyTables.h"
#include "accounts/money/FinEv_DM.h"
#include "accounts/money/VnejPoh_DM.h"
#include "accounts/statements/VnpohIm_DM.h"
#include "framework/u_TPayments.h"
#include "platform/engine/Engine.h"

namespace {
using engine::IndexDef;
using engine::LinkDef;

// Overwrites all three properties: an omitted default or minimum is reset to none, not kept. The
// name is compared without regard to case, and an unknown name changes nothing.
void SetField(engine::TableDef& d, const char* name, bool required, const QVariant& def = {}, const QVariant& min = {})
{
    for (engine::FieldDef& f : d.Fields)
        if (f.Name.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) {
            f.Required = required;
            f.DefaultValue = def;
            f.MinValue = min;
        }
}

// The index of the data set becomes the primary key; "Doklad;Indx" gives a key of two columns.
void CreateFrom(engine::Database& year, const TTable& table)
{
    year.CreateTable(table.TableDefFromFields(SplitFieldNames(table.IndexFieldNames())));
}

// A document table: its number, the record-only flag and, in the books, amount and direction.
void DocumentRules(engine::Database& year, const QString& table, bool book)
{
    engine::TableDef d = year.GetTableDef(table);
    d.PrimaryKey = {QStringLiteral("CisDokl")};
    d.Indexes.clear();
    SetField(d, "Evidencni", true, QStringLiteral("F"));
    if (book) {
        SetField(d, "CisDokl", true);
        SetField(d, "Castka", true);
        // The first false means not required, the second is the default value, a receipt.
        SetField(d, "Vyber", false, false);
    }
    year.Restructure(d);
}

// An account table of a document: one row per account, the document's rows follow its
// number, an account named by a row cannot go.
void ShareRules(engine::Database& year, const QString& table, const QString& document, const char* documentLink,
                const char* accountLink, bool shareNotBelowZero)
{
    // The key of document and account allows an account once per document. The true in the link to
    // the document lets the rows follow it, the false in the link to the account keeps a used
    // account from being removed.
    engine::TableDef d = year.GetTableDef(table);
    d.PrimaryKey = {QStringLiteral("Doklad"), QStringLiteral("Indx")};
    d.Indexes = {IndexDef{QStringLiteral("Indx"), {QStringLiteral("Indx")}}};
    const LinkDef toDocument{QString::fromLatin1(documentLink), {QStringLiteral("Doklad")}, document, true};
    const LinkDef toAccount{QString::fromLatin1(accountLink), {QStringLiteral("Indx")}, QStringLiteral("KontaOzn"), false};
    d.Links = shareNotBelowZero ? QList<LinkDef>{toAccount, toDocument} : QList<LinkDef>{toDocument, toAccount};
    // Sets a lower bound of 0 for the share; without the flag the share has no minimum.
    if (shareNotBelowZero) SetField(d, "Podil", false, {}, 0.0);
    SetField(d, "Indx", true);
    year.Restructure(d);
}
} // namespace

void CreateFinEvTables(engine::Database& year)
{
    // The create handler is not called: the constructor alone defines names, fields and indexes.
    TDM_FinEv m;
    CreateFrom(year, *m.T_Master);
    CreateFrom(year, *m.T_Platci);
    CreateFrom(year, *m.T_Prijemci);
    AddFinEvTableRules(year);
}

void CreateBookTables(engine::Database& year)
{
    // Each agenda yields one book's document table and account table. The rules cover both books,
    // so they wait until the loop is done.
    for (int agenda : {0, 1}) {
        TDM_VnejPoh m;
        m.SetAgenda(agenda);
        CreateFrom(year, *m.T_Master);
        CreateFrom(year, *m.T_Payments);
    }
    AddBookTableRules(year);
}

// The document table comes first, as the account tables link to it.
void AddFinEvTableRules(engine::Database& year)
{
    DocumentRules(year, QStringLiteral("FinEv"), false);
    ShareRules(year, QStringLiteral("Platci"), QStringLiteral("FinEv"), "Doklad", "VseKonta", false);
    ShareRules(year, QStringLiteral("Prijemci"), QStringLiteral("FinEv"), "Doklad", "VseKonta", false);
}

void AddBookTableRules(engine::Database& year)
{
    DocumentRules(year, QStringLiteral("VnejPohB"), true);
    DocumentRules(year, QStringLiteral("VnejPohP"), true);
    ShareRules(year, QStringLiteral("PodB"), QStringLiteral("VnejPohB"), "je_pohybu", "Clen", true);
    ShareRules(year, QStringLiteral("PodP"), QStringLiteral("VnejPohP"), "Je_pohybu", "Clen", true);
}

void CreateImportTables(engine::Database& year)
{
    TDM_VnpohIm m;
    CreateFrom(year, *m.T_Master);
    CreateFrom(year, *m.T_Payments);
    AddImportTableRules(year);
}

void AddImportTableRules(engine::Database& year)
{
    engine::TableDef d = year.GetTableDef(QStringLiteral("IMPohyb"));
    // Banka is part of the key, so the same number may be staged once for each book.
    d.PrimaryKey = {QStringLiteral("CisDokl"), QStringLiteral("Banka")};
    d.Indexes.clear();
    SetField(d, "Evidencni", true, QStringLiteral("F"));
    SetField(d, "CisDokl", true);
    SetField(d, "Banka", true);
    year.Restructure(d);
    engine::TableDef u = year.GetTableDef(QStringLiteral("IMUhrada"));
    // The row's key carries Banka too, because its document is identified by number and book
    // together. Here the link to the account is also set to true, unlike in ShareRules, so staged
    // rows do not hold an account back.
    u.PrimaryKey = {QStringLiteral("Doklad"), QStringLiteral("Banka"), QStringLiteral("Indx")};
    u.Indexes = {engine::IndexDef{QStringLiteral("Indx"), {QStringLiteral("Indx")}}};
    // the staged document of its own book (bank or cash)
    u.Links = {LinkDef{QStringLiteral("je_k_dokladu"), {QStringLiteral("Doklad"), QStringLiteral("Banka")}, QStringLiteral("IMPohyb"), true},
               LinkDef{QStringLiteral("je_clena"), {QStringLiteral("Indx")}, QStringLiteral("KontaOzn"), true}};
    SetField(u, "Indx", true);
    // Sets the minimum alone and leaves the required flag and default as they are, which SetField
    // would overwrite.
    for (engine::FieldDef& f : u.Fields)
        if (f.Name.compare(QLatin1String("Podil"), Qt::CaseInsensitive) == 0) f.MinValue = 0.0;
    year.Restructure(u);
}
