#pragma once
// The price of a glider or motor flight from the rate values the flight holds: hours,
// starts, motor hours, winch launches and the instructor part, each term to four decimals;
// the hours, motor and instructor-hour terms rounded by the period's mode.
#include "platform/data/Currency.h"
#include <QString>
#include <functional>

// Rate values copied into a flight (null values count as 0).
struct TFlightRates {
    Currency PerHour;          // SazLetH
    Currency PerStart;         // SazStart
    Currency PerMotorHour;     // SazMotH
    Currency PerWinch;         // SazNavijak (glider book)
    Currency InstructorHour;   // SazInstrHod
    Currency InstructorStart;  // SazInstrStart
    bool InstructorOnSolo = false; // InstrPriSolo
};

// What was flown.
struct TFlightQuantities {
    int Minutes = 0;        // CasLetu
    int Starts = 0;         // PocStartu
    double MotorHours = 0;  // PocMHod
    int PilotFunction = 0;  // PilotMod: 0 solo, 1 with instructor, 2-4 others
    QString Launch;         // ZpusVzlet: "A" aerotow, "N" winch, "M" own motor
};

struct TFlightPrice {
    Currency Hours, Starts, Motor, Winch, Instructor;
    Currency Total;
};

// Pilot functions of PilotMod.
enum TPilotFunction { pfSolo = 0, pfWithInstructor = 1, pfMultiPilot = 2, pfSoloDual = 3, pfWithExaminer = 4 };
// "Sólo", "S instruktorem", "Vícepilotní", "Sólo, Dvojí", "S examinátorem"; other codes "".
QString PilotFunctionText(int code);

// Starts x instructor per start + R(minutes / 60 x instructor per hour) for a flight with an
// instructor, or a solo flight when the rate charges the instructor also on solo; else 0.
Currency InstructorPrice(const TFlightRates& r, const TFlightQuantities& q, int mode);
// Instructor + hours + starts + launch: a winch launch per start, an own-motor launch by
// motor hours, an aerotow nothing (the tow is a motor flight of its own).
TFlightPrice GliderPrice(const TFlightRates& r, const TFlightQuantities& q, int mode);
// Instructor + hours + motor hours + starts.
TFlightPrice MotorPrice(const TFlightRates& r, const TFlightQuantities& q, int mode);
// Minutes / 60 x per hour + starts x per start, to four decimals, not rounded by the mode.
Currency RentalPrice(int minutes, int starts, Currency perHour, Currency perStart);

// The rounding mode of the current period (0 hundredths ... 3 units).
int FlightRoundingMode();
// Tests replace it; an empty function restores the period's.
void SetFlightRoundingModeHook(std::function<int()> hook);
