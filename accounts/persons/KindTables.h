#pragma once
// Tables of the persons and organisations in a year database: the modules' extension and
// detail tables, the code lists of licences, qualifications, specialities and membership
// types, then their keys, indexes, links and checks.
namespace engine { class Database; }

void CreateOrganisationTables(engine::Database& year);
void CreatePersonTables(engine::Database& year);
// Keys, indexes, links (to parents the year holds) and checks (again on every run).
void AddKindTableRules(engine::Database& year);
