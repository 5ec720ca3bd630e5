#pragma once
// The suite runs every benchmark once on tiny data (VL_BENCH_SMOKE set by its CTest entry):
// it checks that they still run. The figures come from full runs of vl_bench.
#include "maintenance/demo/DemoClub.h"
#include <algorithm>
#include <cstdlib>

inline bool BenchSmoke()
{
    static const bool smoke = std::getenv("VL_BENCH_SMOKE") != nullptr;
    return smoke;
}

// full in a measuring run, smoke in the suite's run.
inline int BenchN(int full, int smoke) { return BenchSmoke() ? smoke : full; }

// A club of the given size in a measuring run; a few rows of each kind in the suite's run.
inline TClubSize BenchClub(TClubSize s)
{
    if (!BenchSmoke())
        return s;
    s.Persons = std::min(s.Persons, 30);
    s.Organisations = std::min(s.Organisations, 4);
    s.Others = std::min(s.Others, 4);
    s.BankDocuments = std::min(s.BankDocuments, 40);
    s.CashDocuments = std::min(s.CashDocuments, 30);
    s.InternalMovements = std::min(s.InternalMovements, 10);
    s.Flights = std::min(s.Flights, 150);
    return s;
}
