/*
 * Builds the engine's descriptions of the central tables in code, one function per table, each
 * returning a fresh TableDef by value. The list made on demand reuses two of these functions, so a
 * table has the same layout whichever way it is created. The access objects are a fixed list of
 * numbers and display names, built on first use and shared afterwards.
 */
#include "core/CentralTables.h"
#include "platform/engine/TableDef.h"

using engine::FieldType;
using engine::TableDef;

TableDef UzivateleTableDef()
{
    TableDef d;
    d.Name = QStringLiteral("Uzivatele");
    d.Fields = {{"UzivId", FieldType::AutoInc}, {"Jmeno", FieldType::String, 40},
                {"Konfig", FieldType::String, 14}, {"Poznamka", FieldType::Memo}};
    d.PrimaryKey = {"UzivId"};
    return d;
}

TableDef DbUsersTableDef()
{
    TableDef d;
    d.Name = QStringLiteral("DbUsers");
    // Pswd holds "p2$iterations$salt$key" (see PasswordHash.h), hence its width.
    d.Fields = {{"Login", FieldType::String, 30, true}, {"Pswd", FieldType::String, 120},
                {"HashPswd", FieldType::Boolean}, {"Root", FieldType::Boolean}};
    d.PrimaryKey = {"Login"};
    d.Indexes = {{"Pswd", {"Pswd"}, false, false}};
    return d;
}

TableDef HeslaIdxTableDef()
{
    TableDef d;
    d.Name = QStringLiteral("HeslaIdx");
    // Idx has to hold the login index, a '$' and the fingerprint of the stored password, joined by
    // TDM_DBUser::Store, so a longer form of either part needs a wider field.
    d.Fields = {{"Login", FieldType::String, 30, true}, {"Idx", FieldType::String, 60}};
    d.PrimaryKey = {"Login"};
    d.Indexes = {{"Idx", {"Idx"}, false, false}};
    return d;
}

TableDef PrihlChybyTableDef()
{
    TableDef d;
    d.Name = QStringLiteral("PrihlChyby");
    // The counter uses a single row with Id 1; Pocet is the number of failures.
    d.Fields = {{"Id", FieldType::Integer, 0, true}, {"Pocet", FieldType::Integer}};
    d.PrimaryKey = {"Id"};
    return d;
}

QList<TableDef> CentralTablesMadeOnDemand() { return {PrihlChybyTableDef(), HeslaIdxTableDef()}; }

TableDef PristupyTableDef()
{
    TableDef d;
    d.Name = QStringLiteral("Pristupy");
    d.Fields = {{"UzivId", FieldType::Integer, 0, true}, {"ObjektID", FieldType::Integer, 0, true},
                {"KodPrist", FieldType::Integer}};
    // The pair is the key, so a user has at most one KodPrist for an object.
    d.PrimaryKey = {"UzivId", "ObjektID"};
    return d;
}

TableDef PristupObjTableDef()
{
    TableDef d;
    d.Name = QStringLiteral("PristupObj");
    d.Fields = {{"ObjektID", FieldType::Integer, 0, true}, {"ObjektNaz", FieldType::String, 40}};
    d.PrimaryKey = {"ObjektID"};
    return d;
}

const QList<TAccessObject>& AccessObjects()
{
    // The numbers have gaps, so look an entry up by Id and not by position: the entry at index 8
    // has Id 10.
    static const QList<TAccessObject> list = {
        {1, "Lidé"},
        {2, "Letadla"},
        {3, "Ostatní konta"},
        {4, "Organizace"},
        {5, "Knihy letů a seskoků"},
        {6, "Banka a pokladna"},
        {7, "Interní pohyby"},
        {8, "Brigádnické hodiny"},
        {10, "Příjmy za seskoky"},
        {11, "Přehledy"},
        {12, "Úroky"},
        {13, "Číselníky"},
        {14, "Sklady"},
        {16, "DPH z letů"},
        {17, "Přístupy uživatelů"},
        {18, "Spotřební daň z paliva"},
        {19, "Součet kont"},
        {29, "Import knih"},
        {30, "Import výpisů banky a pokladny"},
        {31, "Zálohování a obnova dat"},
        {32, "Uzávěrka"},
        {33, "Datové soubory"},
        {34, "Změna roku"},
        {35, "Úprava předloh tiskových sestav"},
        {36, "Export ze seznamů"},
        {37, "Tisk ze seznamů"},
        {38, "Volby - Datové"},
        {39, "Volby - Vzhled"},
        {40, "Volby - organizace a výchozí místa"},
        {41, "Volby - otevřené období a název období"},
    };
    return list;
}
