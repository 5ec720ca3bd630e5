#pragma once
// The agendas' part in a new year and a new data set: their table creators, in the order of
// the year closing, their carry-over steps into the new year, and their default report
// templates. Runs once per process.
void RegisterAgendaModules();
