#pragma once
// Tables of the flight code lists in a year database: tasks, flight types, further
// flight types, aircraft kinds and types, rate types, member rate types, lessors with kinds
// of lease and rates, jump price lists with their items. At the top of the layer, since the
// lessors (aircraft) and the price lists (para) belong to agendas.
namespace engine { class Database; }

// Creates the empty tables from the windows', the lessor and the price-list modules' field lists and
// gives them their keys, indexes, links and checks.
void CreateFlightCodeTables(engine::Database& year);
// Keys, secondary indexes, links and checks of those tables (again on every run).
void AddFlightCodeTableRules(engine::Database& year);
