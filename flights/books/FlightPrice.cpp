/*
 * Turns a flight's rates and flown quantities into price parts and their total. The glider and
 * motor calculations share the instructor and motor-hour terms and take the rounding mode as an
 * argument, so the mode has to be obtained first. FlightRoundingMode supplies it from the hook if
 * one is set, otherwise from the current term.
 */
#include "flights/books/FlightPrice.h"
#include "core/PomProc.h"
#include "core/Term_DM.h"
#include "flights/books/FlightTexts.h"
#include "platform/Exception.h"
#include <cmath>

namespace {
std::function<int()>& RoundingHook()
{
    // A local static is built on first use, so the hook can be set even during static
    // initialisation elsewhere.
    static std::function<int()> hook;
    return hook;
}

// minutes / 60 x rate, to four decimals
Currency PerMinutes(Currency rate, int minutes) { return rate.MulRatio(minutes, 60); }
} // namespace

QString PilotFunctionText(int code)
{
    switch (code) {
    case pfSolo: return QStringLiteral("Sólo");
    case pfWithInstructor: return QStringLiteral("S instruktorem");
    case pfMultiPilot: return QStringLiteral("Vícepilotní");
    case pfSoloDual: return QStringLiteral("Sólo, Dvojí");
    case pfWithExaminer: return QStringLiteral("S examinátorem");
    default: return {};
    }
}

Currency InstructorPrice(const TFlightRates& r, const TFlightQuantities& q, int mode)
{
    // Codes 2 to 4 are not charged, even when InstructorOnSolo is set.
    const bool charged = q.PilotFunction == pfWithInstructor || (q.PilotFunction == pfSolo && r.InstructorOnSolo);
    if (!charged) return {};
    // Only the hourly term is rounded: 2 starts at 50 and 90 minutes at 400 give 100 + 600 = 700.
    return r.InstructorStart.MulInt(q.Starts) + RoundByMode(mode, PerMinutes(r.InstructorHour, q.Minutes));
}

namespace {
Currency MotorPart(const TFlightRates& r, const TFlightQuantities& q, int mode)
{
    return RoundByMode(mode, r.PerMotorHour * Currency::FromDouble(q.MotorHours));
}
} // namespace

TFlightPrice GliderPrice(const TFlightRates& r, const TFlightQuantities& q, int mode)
{
    TFlightPrice p;
    p.Hours = RoundByMode(mode, PerMinutes(r.PerHour, q.Minutes));
    p.Starts = r.PerStart.MulInt(q.Starts);
    p.Instructor = InstructorPrice(r, q, mode);
    if (q.Launch == QLatin1String("N")) p.Winch = r.PerWinch.MulInt(q.Starts);
    else if (q.Launch == QLatin1String("M")) p.Motor = MotorPart(r, q, mode);
    // The parts are already rounded, so the total matches their sum; a launch code other than N or
    // M adds nothing.
    p.Total = p.Instructor + p.Hours + p.Starts + p.Winch + p.Motor;
    return p;
}

TFlightPrice MotorPrice(const TFlightRates& r, const TFlightQuantities& q, int mode)
{
    TFlightPrice p;
    p.Motor = MotorPart(r, q, mode);
    p.Starts = r.PerStart.MulInt(q.Starts);
    p.Hours = RoundByMode(mode, PerMinutes(r.PerHour, q.Minutes));
    p.Instructor = InstructorPrice(r, q, mode);
    p.Total = p.Instructor + p.Hours + p.Motor + p.Starts;
    return p;
}

Currency RentalPrice(int minutes, int starts, Currency perHour, Currency perStart)
{
    return PerMinutes(perHour, minutes) + perStart.MulInt(starts);
}

int FlightRoundingMode()
{
    // A hook's result is returned as it is, without the range check below.
    if (RoundingHook()) return RoundingHook()();
    // a price rounded by a guessed mode would be charged wrongly: no mode, no price
    int mode = -1;
    try {
        if (DM_Term) mode = DM_Term->GetCurrentTerm().GetCurrencyParams().RoundingMode;
    } catch (const std::exception&) {
        mode = -1;
    }
    // A null DM_Term leaves the mode at -1, so it ends here like a failed read.
    if (mode < 0 || mode > 3) throw Exception(QString::fromUtf8(SRoundingModeUnreadable));
    return mode;
}

void SetFlightRoundingModeHook(std::function<int()> hook) { RoundingHook() = std::move(hook); }
