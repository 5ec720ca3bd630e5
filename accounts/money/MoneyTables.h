#pragma once
// Tables of the money documents in a year database: internal movements (FinEv, Platci,
// Prijemci), the bank book (VnejPohB, PodB) and the cash book (VnejPohP, PodP); layouts
// from the modules' field lists, then keys, indexes, links and checks. The account table
// KontaOzn must exist (the account rows refer to it).
namespace engine { class Database; }

void CreateFinEvTables(engine::Database& year);
void CreateBookTables(engine::Database& year);
// The staging tables of the statement import (IMPohyb, IMUhrada), keyed by number and book.
void CreateImportTables(engine::Database& year);
// Keys, indexes, links and checks (again on every run).
void AddFinEvTableRules(engine::Database& year);
void AddBookTableRules(engine::Database& year);
void AddImportTableRules(engine::Database& year);
