#pragma once
// Tables of the stock agendas in a year database: layouts from the modules' and code
// lists' field lists, then keys, indexes, links and checks.
namespace engine { class Database; }

// SkJednotka, SkZasNaSk, SkJedInfo (the register places' module), SkZasoba, SkZasCena
// (the supplies' module) and SKPohyb (the stock documents' module), empty.
void CreateStockModuleTables(engine::Database& year);
// SkTypyCen and SKTypyZas (the code lists), empty; then the rules of every stock table.
void CreateStockCodeTables(engine::Database& year);
// All of them with their rules.
void CreateStockTables(engine::Database& year);
// Keys, secondary indexes, links and checks of the stock tables (again on every run).
void AddStockTableRules(engine::Database& year);
