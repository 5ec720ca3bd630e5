#pragma once
// Tables of the account agendas in a year database: layouts from the modules' field
// lists, then keys, indexes and checks.
namespace engine { class Database; }

// Creates KontaOzn (empty) and gives it its rules.
void CreateAccountsTables(engine::Database& year);
// Primary key, secondary indexes and validity checks of KontaOzn (again on every run).
void AddAccountTableRules(engine::Database& year);
