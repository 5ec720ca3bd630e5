/*
 * Converts time texts to minutes and back through shared helpers, fills in whichever of start, end
 * and duration is missing, and merges date-time ranges.
 */
#include "core/u_Time.h"
#include "core/PomProc.h"

void TTime::SetMinutes(int minutes) { Text = MinutesToTimeText(minutes); }

void TTime::GetHoursMinutes(int& hours, int& minutes) const { ParseTimeText(Text, hours, minutes); }

int TTime::GetMinutes() const { return TimeTextToMinutes(Text); }

void CompleteTimes(QString& start, QString& end, QString& duration, int& startMinutes,
                   int& endMinutes, int& durationMinutes)
{
    start = NormalizeEmptyTime(start);
    end = NormalizeEmptyTime(end);
    duration = NormalizeEmptyTime(duration);
    const bool noStart = start.trimmed().isEmpty();
    const bool noEnd = end.trimmed().isEmpty();
    const bool noDuration = duration.trimmed().isEmpty();
    startMinutes = noStart ? 0 : TimeTextToMinutes(start);
    endMinutes = noEnd ? 0 : TimeTextToMinutes(end);
    durationMinutes = noDuration ? 0 : TimeTextToMinutes(duration);
    // Start 9:00 and end 10:30 are 540 and 630 minutes, so the duration becomes 90. With two or
    // three texts empty no branch runs and the minutes of the empty ones stay 0; with none empty
    // the three are not compared.
    if (noDuration && !noStart && !noEnd) {
        durationMinutes = endMinutes - startMinutes;
        duration = MinutesToTimeText(durationMinutes);
    } else if (noStart && !noEnd && !noDuration) {
        startMinutes = endMinutes - durationMinutes;
        start = MinutesToTimeText(startMinutes);
    } else if (noEnd && !noStart && !noDuration) {
        endMinutes = startMinutes + durationMinutes;
        end = MinutesToTimeText(endMinutes);
    }
}

// Bounds missing in other keep their value here, so after several calls the last set bound wins.
void TDateTimeRange::Assign(const TDateTimeRange& other)
{
    if (other.MinSet)
        SetMinimum(other.Min);
    if (other.MaxSet)
        SetMaximum(other.Max);
}
