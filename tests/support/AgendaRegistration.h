#pragma once
// The agendas' registrations for a new year, made as the programs' start-up makes them
// (apps/volarion/VolarionApp.cpp): each once per process.
#include "accounts/AccountRegistration.h"
#include "flights/FlightRegistration.h"
#include "stock/StockRegistration.h"

namespace vltest {
inline void RegisterAgendas()
{
    RegisterAccountModules();
    RegisterFlightModules();
    RegisterStockModules();
}
} // namespace vltest
