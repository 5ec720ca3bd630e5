#include "flights/FlightCodeTables.h"
#include "flights/AircraftKinds_f.h"
#include "flights/FlightTypes_f.h"
#include "flights/PaPriceList_DM.h"
#include "flights/Pronajim_DM.h"
#include "flights/RateTypes_f.h"
#include "framework/u_TTableCopy.h"
#include "platform/engine/Engine.h"

namespace {
QStringList Split(const QString& s) { return s.split(QLatin1Char(';'), Qt::SkipEmptyParts); }

struct TRule {
    const char* Table;
    const char* Key;
    QList<engine::IndexDef> Indexes;
    QList<engine::LinkDef> Links;
    std::function<void(engine::TableDef&)> Checks;
};

void SetField(engine::TableDef& d, const char* name, bool required, const QVariant& def = {})
{
    for (engine::FieldDef& f : d.Fields)
        if (f.Name.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) {
            f.Required = required;
            f.DefaultValue = def;
        }
}
} // namespace

void CreateFlightCodeTables(engine::Database& year)
{
    {
        TSprUkol w;
        year.CreateTable(w.Table1->TableDefFromFields(Split(w.Table1->IndexFieldNames())));
    }
    {
        TSprDruhy w;
        year.CreateTable(w.Table1->TableDefFromFields({"Index", "Vytvoreno"}));
    }
    {
        TSprTypyLetu w;
        year.CreateTable(w.Table1->TableDefFromFields(Split(w.Table1->IndexFieldNames())));
    }
    {
        TSprDalsiTypyLetu w;
        year.CreateTable(w.Table1->TableDefFromFields(Split(w.Table1->IndexFieldNames())));
    }
    {
        TSprTyp w;
        year.CreateTable(w.Table1->TableDefFromFields(Split(w.Table1->IndexFieldNames())));
    }
    {
        TSprSaz w;
        year.CreateTable(w.Table1->TableDefFromFields(Split(w.Table1->IndexFieldNames())));
    }
    {
        TSprClenSaz w;
        year.CreateTable(w.Table1->TableDefFromFields(Split(w.Table1->IndexFieldNames())));
    }
    {
        TDM_Pronajim m;
        year.CreateTable(m.T_Master->TableDefFromFields({"Nazev"}));
        year.CreateTable(m.T_PronDruh->TableDefFromFields({"Indx"}));
        year.CreateTable(m.T_PronSaz->TableDefFromFields({"PronDruh", "Nazev"}));
    }
    {
        TDM_PaPriceList m;
        year.CreateTable(m.T_Master->TableDefFromFields({"Nazev"}));
        year.CreateTable(m.T_PaCenikPol->TableDefFromFields({"Nazev", "Vyska"}));
    }
    AddFlightCodeTableRules(year);
}

void AddFlightCodeTableRules(engine::Database& year)
{
    using engine::IndexDef;
    using engine::LinkDef;
    const QList<TRule> rules = {
        {"DalsiTypyletu", "Typ", {}, {}, {}},
        {"DruhyLtd", "Index;Vytvoreno", {IndexDef{"Nazev_druhu", {"Druh"}, true, true}}, {}, {}},
        {"PaCenik", "Nazev", {}, {}, [](engine::TableDef& d) { SetField(d, "SazbaDPH", true); }},
        {"PaCenikPol", "Nazev;Vyska", {}, {LinkDef{"Patri_k_ceniku", {"Nazev"}, "PaCenik", true}},
         [](engine::TableDef& d) { SetField(d, "Cena", true); }},
        {"Pronajim", "Nazev", {}, {}, {}},
        {"PronDruh", "Indx", {IndexDef{"Nazev", {"Nazev"}}, IndexDef{"Pronajim", {"Pronajim"}}},
         {LinkDef{"je_pronajimatele", {"Pronajim"}, "Pronajim", true}},
         [](engine::TableDef& d) { SetField(d, "Pronajim", true); SetField(d, "Nazev", true); }},
        {"PronSaz", "PronDruh;Nazev", {IndexDef{"PronDruh", {"PronDruh"}}},
         {LinkDef{"je_druhu", {"PronDruh"}, "PronDruh", true}},
         [](engine::TableDef& d) {
             SetField(d, "PronDruh", true);
             SetField(d, "Nazev", true);
             SetField(d, "Hlavni", false, false);
         }},
        {"TypyClSz", "Oznaceni", {}, {}, {}},
        {"TypyLetu", "Typ", {}, {}, {}},
        {"TypyLtd", "Index;Vytvoreno", {IndexDef{"Druh", {"Druh", "DruhVytvoreno"}}},
         {LinkDef{"Druh", {"Druh", "DruhVytvoreno"}, "DruhyLtd", true}},
         [](engine::TableDef& d) { SetField(d, "PocMotor", false, qlonglong(1)); }},
        {"Typysaz", "Oznaceni", {}, {}, {}},
        {"Ukoly", "Ukol", {}, {}, {}},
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
