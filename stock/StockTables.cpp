#include "stock/StockTables.h"
#include "stock/StockCodeLists_f.h"
#include "stock/StockSupply_DM.h"
#include "stock/StockUnit_DM.h"
#include "framework/u_TTableCopy.h"
#include "platform/engine/Engine.h"

namespace {
QStringList Split(const QString& s) { return s.split(QLatin1Char(';'), Qt::SkipEmptyParts); }

void SetField(engine::TableDef& d, const char* name, bool required, const QVariant& def = {})
{
    for (engine::FieldDef& f : d.Fields)
        if (f.Name.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) {
            f.Required = required;
            f.DefaultValue = def;
        }
}

void Create(engine::Database& year, const TTable& t, const char* key)
{
    if (!year.TableExists(engine::PlainTableName(t.TableName())))
        year.CreateTable(t.TableDefFromFields(Split(QString::fromLatin1(key))));
}

struct TRule {
    const char* Table;
    const char* Key;
    QList<engine::IndexDef> Indexes;
    QList<engine::LinkDef> Links;
    std::function<void(engine::TableDef&)> Checks;
};
} // namespace

void CreateStockModuleTables(engine::Database& year)
{
    {
        TDM_StockRegister m;
        Create(year, *m.T_Master, "JedID;JedVytvoreno");
        Create(year, *m.T_SupplyOnStock, "JedID;JedVytvoreno;ZasID;ZasVytvoreno;Obdobi;Evidencni");
        Create(year, *m.T_StockUnitInfo, "JedID;JedVytvoreno");
    }
    {
        TDM_StockSupply m;
        Create(year, *m.T_Master, "ZasID;ZasVytvoreno");
        Create(year, *m.T_SupplyPrice, "ZasID;ZasVytvoreno;CenaOzn");
    }
}

void CreateStockCodeTables(engine::Database& year)
{
    {
        TStockPriceType w;
        Create(year, *w.Table1, "Oznaceni");
    }
    {
        TStockSupplyType w;
        Create(year, *w.Table1, "TypZasID;TypZasVytvoreno");
    }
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
    const QList<TRule> rules = {
        {"SkTypyCen", "Oznaceni", {}, {},
         [](engine::TableDef& d) {
             SetField(d, "Nazev", true);
             SetField(d, "SazbaDPH", true);
             SetField(d, "Hlavni", false, false);
         }},
        {"SKTypyZas", "TypZasID;TypZasVytvoreno", {}, {}, {}},
        {"SkJednotka", "JedID;JedVytvoreno", {IndexDef{"Nadrizena_jed", {"NadJedID", "NadJedVytvoreno"}, false, true}}, {},
         [](engine::TableDef& d) {
             SetField(d, "Uroven", true);
             SetField(d, "Nazev", true);
             SetField(d, "Hlavni", false, false);
         }},
        {"SkJedInfo", "JedID;JedVytvoreno", {}, {LinkDef{"Pro_sk_jednotku", {"JedID", "JedVytvoreno"}, "SkJednotka", true}}, {}},
        {"SkZasoba", "ZasID;ZasVytvoreno", {IndexDef{"Zas_je_typu", {"TypZasID", "TypZasVytvoreno"}}},
         {LinkDef{"Zas_je_typu", {"TypZasID", "TypZasVytvoreno"}, "SKTypyZas", false}},
         [](engine::TableDef& d) {
             SetField(d, "Nazev", true);
             SetField(d, "SPDOddel", false, true);
         }},
        {"SkZasCena", "ZasID;ZasVytvoreno;CenaOzn",
         {IndexDef{"Zasoba", {"ZasID", "ZasVytvoreno"}, false, true}, IndexDef{"CenaOzn", {"CenaOzn"}}},
         {LinkDef{"Typ_ceny", {"CenaOzn"}, "SkTypyCen", true}},
         [](engine::TableDef& d) {
             SetField(d, "CenaJed", true);
             SetField(d, "Hlavni", false, false);
         }},
        {"SkZasNaSk", "JedID;JedVytvoreno;ZasID;ZasVytvoreno;Obdobi;Evidencni", {}, {},
         [](engine::TableDef& d) { SetField(d, "Evidencni", true, QStringLiteral("F")); }},
    };
    for (const TRule& r : rules) {
        engine::TableDef d = year.GetTableDef(QString::fromLatin1(r.Table));
        d.PrimaryKey = Split(QString::fromLatin1(r.Key));
        d.Indexes = r.Indexes;
        d.Links = r.Links;
        if (r.Checks) r.Checks(d);
        year.Restructure(d);
    }
}
