#pragma once
// Creation of a year's tables: the agenda modules and code lists register their creators;
// the year closing and the new data set run them on the new year's directory.
#include <QString>
#include <QStringList>
#include <functional>
#include "platform/engine/TableDef.h"

namespace engine { class Database; }

// Creates the module's empty tables in the year database.
using TYearTableCreator = std::function<void(engine::Database& year)>;

// order: the place in the closing's list (modules from 100 on, code lists from 200 on,
// the year's own parameters last); creators of equal order run in registration order.
void RegisterYearTableCreator(int order, const QString& name, TYearTableCreator create);
QStringList YearTableCreatorNames(); // in the order they run
void CreateYearTables(engine::Database& year);

// Keys, secondary indexes, links and checks of one table, given again on every run.
struct TTableRule {
    const char* Table;
    const char* Key; // "A;B"
    QList<engine::IndexDef> Indexes;
    QList<engine::LinkDef> Links;
    std::function<void(engine::TableDef&)> Checks;
};
// The field's required flag and default value in the layout.
void SetFieldCheck(engine::TableDef& def, const char* field, bool required, const QVariant& defaultValue = {});
// Restructures each table with its rule, in the order given (parents before their links).
void ApplyTableRules(engine::Database& year, const QList<TTableRule>& rules);
