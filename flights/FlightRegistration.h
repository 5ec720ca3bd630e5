#pragma once
// What the flight agendas give a new year: their year tables with their places in the
// creation order, their carry-over steps and code lists, their default report templates.
// The programs' start-up calls it before a year is made, converted or closed; once per
// process. The places are explicit numbers shared with the other agendas' registrations
// (accounts/AccountRegistration.h, stock/StockRegistration.h).
void RegisterFlightModules();
