#pragma once
// The working date, completion of typed dates from it, and the closed-period rule.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <functional>
#include "platform/Clock.h"

class TWorkingDate {
public:
    using TChangeHandler = std::function<void(const QDate&)>;

    explicit TWorkingDate(const QDate& date = Today()) : Date(date) {}
    QDate GetDate() const { return Date; }
    // Stores the date and tells the handler.
    void SetDate(const QDate& date);
    // Installs the handler and calls it at once with the current date.
    void SetOnChange(TChangeHandler handler);

private:
    QDate Date;
    TChangeHandler OnChange;
};

// The process's working date, made at start-up; nullptr before.
extern TWorkingDate* WorkingDate;

// A working date that lies in the period's year: the date itself, else today when today
// lies in it, else the period's first day (a later year) or its last day (an earlier one).
QDate WorkingDateInYear(const QDate& date, int year, const QDate& today = Today());
// Moves the process's working date into the year (nothing without one or a year).
void MoveWorkingDateInto(int year);

// A day alone takes the working date's month and year, a day and month its year;
// a full date stays as typed; the empty mask gives an empty text.
QString CompleteDate(const QString& text, const QDate& workingDate);
// The same with the process's working date (today when there is none).
QString CompleteDate(const QString& text);

// Short date text "d.M.yyyy".
QString ShortDateText(const QDate& date);

// A document date lies in the closed period when the newest period is current and the date
// is before the first open date. Without a first open date nothing is closed.
bool IsInClosedPeriod(const QDate& documentDate, const QDateTime& firstOpenDate, bool newestPeriodCurrent);
// "Datum platnosti dokladu %s spadá do uzavřeného období před datem %s".
QString ClosedPeriodMessage(const QDate& documentDate, const QDateTime& firstOpenDate);
