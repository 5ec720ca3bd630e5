#pragma once
// The books' check of a row's take-off, landing and flight time (minutes), run when one of
// them changed and again before the row is posted: no time beyond a day (unless summary),
// no landing before the take-off, and the flight time within the two.
class TField;

void CheckFlightTimes(TField& changed, TField& start, TField& landing, TField& duration, bool summary = false);
