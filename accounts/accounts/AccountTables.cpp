/*
 * Creates KontaOzn from the account layout and gives it its key, indexes and opening balance rule.
 * The rules start from the definition read back from the database, so the table must exist first.
 */
#include "accounts/accounts/AccountTables.h"
#include "accounts/accounts/NabKont_DM.h"
#include "platform/engine/Engine.h"

void CreateAccountsTables(engine::Database& year)
{
    year.CreateTable(KontaOznLayout());
    AddAccountTableRules(year);
}

void AddAccountTableRules(engine::Database& year)
{
    engine::TableDef def = year.GetTableDef(QStringLiteral("KontaOzn"));
    def.PrimaryKey = {QStringLiteral("Indx")};
    // The whole index list is assigned, not appended to, so a repeated run does not pile up
    // duplicates.
    def.Indexes = {{QStringLiteral("Prijm"), {QStringLiteral("Oznaceni")}, false, true},
                   {QStringLiteral("NabidkaPlaceni"), {QStringLiteral("LetyPlati")}, false, true},
                   {QStringLiteral("Login"), {QStringLiteral("Login")}, false, true},
                   {QStringLiteral("Sazba"), {QStringLiteral("Sazba")}, false, false},
                   {QStringLiteral("Prevod"), {QStringLiteral("Prevod")}, false, false}};
    // A new row without an opening balance gets 0, since the field may not be null.
    for (engine::FieldDef& f : def.Fields)
        if (f.Name.compare(QLatin1String("Stav_Poc"), Qt::CaseInsensitive) == 0) {
            f.Required = true;
            f.DefaultValue = qlonglong(0);
        }
    year.Restructure(def);
}
