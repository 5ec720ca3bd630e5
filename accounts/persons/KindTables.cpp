/*
 * Creates the year-database tables of organisations and persons from the field lists that the data
 * modules and code-list windows declare, so a table and its module share one definition. Both
 * creating functions leave existing tables alone and finish with AddKindTableRules, which
 * restructures the tables present to one list of keys, indexes, links and defaults. The rules come
 * last because a link is set up just for a parent table that exists by then.
 */
#include "accounts/persons/KindTables.h"
#include "accounts/persons/Organizace_DM.h"
#include "accounts/persons/Persons_DM.h"
#include "accounts/persons/PersonCodeLists_f.h"
#include "framework/DataUtils.h"
#include "framework/u_TTableCopy.h"
#include "platform/engine/Engine.h"

namespace {
// "Incl;Nazev" gives the two names Incl and Nazev; empty parts are dropped, so an empty string
// gives an empty list.
QStringList Split(const char* s) { return QString::fromLatin1(s).split(QLatin1Char(';'), Qt::SkipEmptyParts); }

void Create(engine::Database& year, const TTable& t, const QStringList& key)
{
    // An existing table keeps its columns here; a field newly declared in a module does not reach
    // it by this way.
    if (!year.TableExists(engine::PlainTableName(t.TableName()))) year.CreateTable(t.TableDefFromFields(key));
}

struct TLink {
    const char* Name;
    const char* Fields;
    const char* Parent;
    bool Cascade;
};

struct TRule {
    const char* Table;
    const char* Key;
    QList<engine::IndexDef> Indexes;
    QList<TLink> Links;
    QList<std::pair<const char*, QVariant>> Defaults;
};

void SetDefault(engine::TableDef& d, const char* field, const QVariant& value)
{
    for (engine::FieldDef& f : d.Fields)
        if (f.Name.compare(QLatin1String(field), Qt::CaseInsensitive) == 0) f.DefaultValue = value;
}
} // namespace

void CreateOrganisationTables(engine::Database& year)
{
    TDM_Organizace m;
    Create(year, *m.T_Organizace, {QStringLiteral("Indx")});
    AddKindTableRules(year);
}

void CreatePersonTables(engine::Database& year)
{
    {
        // The window is built for the field list of its Table1 and is not shown. Like any QWidget
        // it needs a running QApplication, and the block destroys it before the next one is built.
        TSprPruk w;
        Create(year, *w.Table1, Split("NAZEV"));
    }
    {
        TSprKvalif w;
        Create(year, *w.Table1, Split("Kval"));
    }
    {
        TSprOdbo w;
        Create(year, *w.Table1, Split("Odbor"));
    }
    {
        TSprTypyClen w;
        Create(year, *w.Table1, Split("TypyClenID"));
    }
    TDM_Persons m;
    Create(year, *m.T_Osob, Split("Indx"));
    Create(year, *m.T_Prezkous, Split("Incl"));
    Create(year, *m.T_Pruk, Split("Incl;Nazev"));
    Create(year, *m.T_Kvalifik, Split("InCl;Kval"));
    Create(year, *m.T_Odbo, Split("InCl;Odbor"));
    Create(year, *m.T_Clenstvi, Split("Indx;TypyClenID"));
    AddKindTableRules(year);
}

void AddKindTableRules(engine::Database& year)
{
    using engine::IndexDef;
    const QList<TRule> rules = {
        {"Organizace", "Indx", {}, {{"Konto", "Indx", "KontaOzn", false}}, {}},
        {"PrukLook", "NAZEV", {}, {}, {}},
        {"KvalLook", "Kval", {}, {}, {}},
        {"OdboLook", "Odbor", {}, {}, {}},
        {"TypyClen", "TypyClenID", {}, {}, {}},
        {"Lide", "Indx", {IndexDef{"Let_Saz", {"Let_Saz"}}, IndexDef{"Clen_Saz", {"Clen_Saz"}}},
         {{"L_Konto", "Indx", "KontaOzn", false}, {"ClenSaz", "Clen_Saz", "TypyClSz", true},
          {"Sazba", "Let_Saz", "TypySaz", true}},
         {{"Zal_Plat", false}}},
        {"Prezkous", "Incl", {}, {{"Konto", "Incl", "Lide", true}}, {}},
        {"Prukazy", "Incl;Nazev", {IndexDef{"Incl", {"Incl"}}}, {{"Lide", "Incl", "Lide", true}}, {{"Kval", false}}},
        {"Kvalifik", "InCl;Kval", {IndexDef{"InCl", {"InCl"}}}, {{"Lide", "InCl", "Lide", true}}, {}},
        {"Odborn", "InCl;Odbor", {IndexDef{"InCl", {"InCl"}}}, {{"Lide", "InCl", "Lide", true}}, {}},
        {"Clenstvi", "Indx;TypyClenID", {IndexDef{"TypyClenID", {"TypyClenID"}}},
         {{"Patri_kontu", "Indx", "KontaOzn", true}, {"Je_typu", "TypyClenID", "TypyClen", false}}, {}},
    };
    for (const TRule& r : rules) {
        const QString table = QString::fromLatin1(r.Table);
        // Organisations and persons share the list, so one may be set up while the tables of the
        // other are still absent.
        if (!year.TableExists(table)) continue;
        engine::TableDef d = year.GetTableDef(table);
        d.PrimaryKey = Split(r.Key);
        d.Indexes = r.Indexes;
        // Links are rebuilt from nothing, so a repeated run adds no duplicates. Lide, for example,
        // gets ClenSaz just when TypyClSz exists, and a later run adds it once that table is
        // there.
        d.Links.clear();
        for (const TLink& l : r.Links)
            if (year.TableExists(QString::fromLatin1(l.Parent)))
                d.Links << engine::LinkDef{QString::fromLatin1(l.Name), Split(l.Fields), QString::fromLatin1(l.Parent),
                                           l.Cascade};
        // Defaults are changed field by field: a field without a rule keeps the default it had.
        for (const auto& [field, value] : r.Defaults) SetDefault(d, field, value);
        year.Restructure(d);
    }
}
