#pragma once
// What the stock agenda gives a new year: its year tables with their places in the creation
// order, its carry-over steps and code lists, its default report templates. The programs'
// start-up calls it before a year is made, converted or closed; once per process. The places
// are explicit numbers shared with the other agendas' registrations
// (accounts/AccountRegistration.h, flights/FlightRegistration.h).
void RegisterStockModules();
