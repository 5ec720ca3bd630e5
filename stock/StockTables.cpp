/*
 * Creates the stock tables of a year database and gives them their keys, indexes, links and
 * checks. The layouts are taken from the field lists of the data modules and code lists, which are
 * created for a moment just to be read, so a field is defined in one place. An existing table is
 * not created again, whereas the rules are applied on each call. The module tables have to come
 * before the code tables, because creating the latter ends with the rules for both groups.
 */
#include "stock/StockTables.h"
#include "stock/StockChange_DM.h"
#include "stock/StockCodeLists_f.h"
#include "stock/StockSupply_DM.h"
#include "stock/StockUnit_DM.h"
#include "framework/YearTables.h"
#include "framework/u_TTableCopy.h"
#include "platform/engine/Engine.h"

namespace {
// Empty parts are dropped, so a trailing semicolon adds no nameless key field:
// "JedID;JedVytvoreno;" still gives two names.
QStringList Split(const QString& s) { return s.split(QLatin1Char(';'), Qt::SkipEmptyParts); }

// Does nothing if the table exists, so a field added to a list later does not reach an existing
// table this way.
void Create(engine::Database& year, const TTable& t, const char* key)
{
    if (!year.TableExists(engine::PlainTableName(t.TableName())))
        year.CreateTable(t.TableDefFromFields(Split(QString::fromLatin1(key))));
}
} // namespace

void CreateStockModuleTables(engine::Database& year)
{
    {
        // Each block ends the life of its module as soon as its tables are made.
        TDM_StockRegister m;
        Create(year, *m.T_Master, "JedID;JedVytvoreno");
        // A unit can hold several rows for one supply, told apart by Obdobi and Evidencni, which
        // is why both belong to the key.
        Create(year, *m.T_SupplyOnStock, "JedID;JedVytvoreno;ZasID;ZasVytvoreno;Obdobi;Evidencni");
        Create(year, *m.T_StockUnitInfo, "JedID;JedVytvoreno");
    }
    {
        TDM_StockSupply m;
        Create(year, *m.T_Master, "ZasID;ZasVytvoreno");
        Create(year, *m.T_SupplyPrice, "ZasID;ZasVytvoreno;CenaOzn");
    }
    {
        TDM_StockChange m;
        Create(year, *m.T_Master, "CisDokl");
    }
}

void CreateStockCodeTables(engine::Database& year)
{
    {
        // The layout of a code table is held by Table1 of its code list, so the object is created
        // for that alone.
        TStockPriceType w;
        Create(year, *w.Table1, "Oznaceni");
    }
    {
        TStockSupplyType w;
        Create(year, *w.Table1, "TypZasID;TypZasVytvoreno");
    }
    // The rule list also covers the tables of CreateStockModuleTables, and SKPohyb links to
    // KontaOzn, which is not created here.
    AddStockTableRules(year);
}

void CreateStockTables(engine::Database& year)
{
    CreateStockModuleTables(year);
    CreateStockCodeTables(year);
}

void AddStockTableRules(engine::Database& year)
{
    using engine::IndexDef;
    using engine::LinkDef;
    // Parents first: a link needs its parent's key.
    const QList<TTableRule> rules = {
        {"SkTypyCen", "Oznaceni", {}, {},
         [](engine::TableDef& d) {
             SetFieldCheck(d, "Nazev", true);
             SetFieldCheck(d, "SazbaDPH", true);
             SetFieldCheck(d, "Hlavni", false, false);
         }},
        {"SKTypyZas", "TypZasID;TypZasVytvoreno", {}, {}, {}},
        {"SkJednotka", "JedID;JedVytvoreno", {IndexDef{"Nadrizena_jed", {"NadJedID", "NadJedVytvoreno"}, false, true}}, {},
         [](engine::TableDef& d) {
             SetFieldCheck(d, "Uroven", true);
             SetFieldCheck(d, "Nazev", true);
             SetFieldCheck(d, "Hlavni", false, false);
         }},
        {"SkJedInfo", "JedID;JedVytvoreno", {}, {LinkDef{"Pro_sk_jednotku", {"JedID", "JedVytvoreno"}, "SkJednotka", true}}, {}},
        {"SkZasoba", "ZasID;ZasVytvoreno", {IndexDef{"Zas_je_typu", {"TypZasID", "TypZasVytvoreno"}}},
         {LinkDef{"Zas_je_typu", {"TypZasID", "TypZasVytvoreno"}, "SKTypyZas", false}},
         [](engine::TableDef& d) {
             SetFieldCheck(d, "Nazev", true);
             // Agrees with T_MasterNewRecordSupply, which also sets SPDOddel to true; change both
             // together. The same holds for Hlavni of SkZasCena and T_SupplyPriceNewRecord, with
             // false.
             SetFieldCheck(d, "SPDOddel", false, true);
         }},
        {"SkZasCena", "ZasID;ZasVytvoreno;CenaOzn",
         {IndexDef{"Zasoba", {"ZasID", "ZasVytvoreno"}, false, true}, IndexDef{"CenaOzn", {"CenaOzn"}}},
         {LinkDef{"Typ_ceny", {"CenaOzn"}, "SkTypyCen", true}},
         [](engine::TableDef& d) {
             SetFieldCheck(d, "CenaJed", true);
             SetFieldCheck(d, "Hlavni", false, false);
         }},
        {"SKPohyb", "CisDokl",
         {IndexDef{"PrevJedID", {"PrevJedID"}}, IndexDef{"ZasID", {"ZasID"}}, IndexDef{"CenaOzn", {"CenaOzn"}},
          IndexDef{"KontoSpotr", {"KontoSpotr"}}, IndexDef{"KontoKredit", {"KontoKredit"}}, IndexDef{"KontoDebet", {"KontoDebet"}},
          IndexDef{"Zasoba", {"ZasID", "ZasVytvoreno"}}, IndexDef{"Jedn", {"JedID", "JedVytvoreno"}},
          IndexDef{"PrevJedn", {"PrevJedID", "PrevJedVytvoreno"}}},
         {LinkDef{"PrevJedn", {"PrevJedID", "PrevJedVytvoreno"}, "SkJednotka", true},
          LinkDef{"Konto_debet", {"KontoDebet"}, "KontaOzn", true}, LinkDef{"Konto_spotreby", {"KontoSpotr"}, "KontaOzn", true},
          LinkDef{"Konto_kredit", {"KontoKredit"}, "KontaOzn", true}, LinkDef{"Jedn", {"JedID", "JedVytvoreno"}, "SkJednotka", true},
          LinkDef{"Vydej_za_cenu", {"CenaOzn"}, "SkTypyCen", true}, LinkDef{"Zasoba", {"ZasID", "ZasVytvoreno"}, "SkZasoba", false}},
         [](engine::TableDef& d) {
             SetFieldCheck(d, "ZasID", true);
             SetFieldCheck(d, "ZasSPD", true, false);
             SetFieldCheck(d, "Mnozstvi", true);
             SetFieldCheck(d, "ProdejSPD", true, false);
             // SkZasNaSk below gets the same 'F'; there Evidencni is part of the key.
             SetFieldCheck(d, "Evidencni", true, QStringLiteral("F"));
         }},
        {"SkZasNaSk", "JedID;JedVytvoreno;ZasID;ZasVytvoreno;Obdobi;Evidencni", {}, {},
         [](engine::TableDef& d) { SetFieldCheck(d, "Evidencni", true, QStringLiteral("F")); }},
    };
    ApplyTableRules(year, rules);
}
