/*
 * Builds the code-list tables of a year database in two stages. First, temporary windows and data
 * modules, which are not shown, lend the field lists of their datasets, so a field added to such a
 * dataset also reaches newly created tables. Then one list of rules adds keys, indexes, links and
 * checks. The rules are a function of their own, so they can also be applied to a database whose
 * tables already exist.
 */
#include "flights/FlightCodeTables.h"
#include "flights/common/AircraftKinds_f.h"
#include "flights/common/FlightTypes_f.h"
#include "flights/para/PaPriceList_DM.h"
#include "flights/aircraft/Pronajim_DM.h"
#include "flights/common/RateTypes_f.h"
#include "framework/YearTables.h"
#include "framework/u_TTableCopy.h"
#include "platform/engine/Engine.h"

namespace {
// Turns "PronDruh;Nazev" into two names; an empty text or a trailing semicolon adds no empty name.
QStringList Split(const QString& s) { return s.split(QLatin1Char(';'), Qt::SkipEmptyParts); }
} // namespace

void CreateFlightCodeTables(engine::Database& year)
{
    {
        TSprUkol w;
        year.CreateTable(w.Table1->TableDefFromFields(Split(w.Table1->IndexFieldNames())));
    }
    {
        TSprDruhy w;
        // The fields are written out here instead of being read from IndexFieldNames; they are the
        // same pair that the rules use as the key of DruhyLtd.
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
    // Must come last: the links join tables made in the blocks above, for example PaCenikPol to
    // PaCenik, so both ends have to exist.
    AddFlightCodeTableRules(year);
}

void AddFlightCodeTableRules(engine::Database& year)
{
    using engine::IndexDef;
    using engine::LinkDef;
    // Each rule gives the table, its key fields, secondary indexes, links and an optional function
    // for field checks. A table that others link to stands before them, as DruhyLtd before
    // TypyLtd. As the key of DruhyLtd has two fields, the link from TypyLtd carries the pair Druh
    // and DruhVytvoreno.
    const QList<TTableRule> rules = {
        {"DalsiTypyletu", "Typ", {}, {}, {}},
        {"DruhyLtd", "Index;Vytvoreno", {IndexDef{"Nazev_druhu", {"Druh"}, true, true}}, {}, {}},
        {"PaCenik", "Nazev", {}, {}, [](engine::TableDef& d) { SetFieldCheck(d, "SazbaDPH", true); }},
        {"PaCenikPol", "Nazev;Vyska", {}, {LinkDef{"Patri_k_ceniku", {"Nazev"}, "PaCenik", true}},
         [](engine::TableDef& d) { SetFieldCheck(d, "Cena", true); }},
        {"Pronajim", "Nazev", {}, {}, {}},
        {"PronDruh", "Indx", {IndexDef{"Nazev", {"Nazev"}}, IndexDef{"Pronajim", {"Pronajim"}}},
         {LinkDef{"je_pronajimatele", {"Pronajim"}, "Pronajim", true}},
         [](engine::TableDef& d) { SetFieldCheck(d, "Pronajim", true); SetFieldCheck(d, "Nazev", true); }},
        {"PronSaz", "PronDruh;Nazev", {IndexDef{"PronDruh", {"PronDruh"}}},
         {LinkDef{"je_druhu", {"PronDruh"}, "PronDruh", true}},
         [](engine::TableDef& d) {
             SetFieldCheck(d, "PronDruh", true);
             SetFieldCheck(d, "Nazev", true);
             // The two false values differ in role: the first stands where the lines above pass
             // true, the second is an extra value for the field, like the 1 given for PocMotor.
             SetFieldCheck(d, "Hlavni", false, false);
         }},
        {"TypyClSz", "Oznaceni", {}, {}, {}},
        {"TypyLetu", "Typ", {}, {}, {}},
        {"TypyLtd", "Index;Vytvoreno", {IndexDef{"Druh", {"Druh", "DruhVytvoreno"}}},
         {LinkDef{"Druh", {"Druh", "DruhVytvoreno"}, "DruhyLtd", true}},
         [](engine::TableDef& d) { SetFieldCheck(d, "PocMotor", false, qlonglong(1)); }},
        {"Typysaz", "Oznaceni", {}, {}, {}},
        {"Ukoly", "Ukol", {}, {}, {}},
    };
    ApplyTableRules(year, rules);
}
