#pragma once
// Today's date and the present moment as the program takes them into its data and prints:
// the system clock, or a fixed day (the tests fix one, so no result depends on when they run).
#include <QDate>
#include <QDateTime>
#include <QElapsedTimer>
#include <QTime>

namespace VlClock {
struct TFixedDay {
    QDate Day;
    QElapsedTimer Since;
};
inline TFixedDay& Fixed()
{
    static TFixedDay fixed;
    return fixed;
}
} // namespace VlClock

// Today: the fixed day, else the system clock's date.
inline QDate Today()
{
    const VlClock::TFixedDay& f = VlClock::Fixed();
    return f.Day.isValid() ? f.Day : QDate::currentDate();
}

// The present moment: on a fixed day noon of that day plus the time since it was fixed (the
// moments still follow each other), else the system clock.
inline QDateTime Now()
{
    const VlClock::TFixedDay& f = VlClock::Fixed();
    if (!f.Day.isValid())
        return QDateTime::currentDateTime();
    return QDateTime(f.Day, QTime(12, 0)).addMSecs(f.Since.elapsed());
}

// Fixes today; an invalid date gives the system clock back.
inline void SetToday(const QDate& day)
{
    VlClock::TFixedDay& f = VlClock::Fixed();
    f.Day = day;
    f.Since.start();
}
