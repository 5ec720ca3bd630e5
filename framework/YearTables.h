#pragma once
// Creation of a year's tables: the agenda modules and code lists register their creators;
// the year closing and the new data set run them on the new year's directory.
#include <QString>
#include <QStringList>
#include <functional>

namespace engine { class Database; }

// Creates the module's empty tables in the year database.
using TYearTableCreator = std::function<void(engine::Database& year)>;

// order: the place in the closing's list (modules from 100 on, code lists from 200 on,
// the year's own parameters last); creators of equal order run in registration order.
void RegisterYearTableCreator(int order, const QString& name, TYearTableCreator create);
QStringList YearTableCreatorNames(); // in the order they run
void CreateYearTables(engine::Database& year);
