/*
 * Keeps the working date, completes partly typed dates from it and decides whether a document date
 * is in the closed period. TWorkingDate reports changes to a single handler. While the global
 * object is missing, MoveWorkingDateInto does nothing and CompleteDate falls back to today.
 */
#include "core/WorkingDate.h"
#include "core/Konstanty.h"
#include "platform/Clock.h"

TWorkingDate* WorkingDate = nullptr;

void TWorkingDate::SetDate(const QDate& date)
{
    // Stored before the call, so a handler that reads GetDate already sees the new date.
    Date = date;
    if (OnChange)
        OnChange(Date);
}

QDate WorkingDateInYear(const QDate& date, int year, const QDate& today)
{
    if (year <= 0 || (date.isValid() && date.year() == year)) return date;
    if (today.year() == year) return today;
    // With 15.3.2025 and a today outside the year, 2023 gives 31.12.2023 and 2027 gives 1.1.2027;
    // an invalid date gives 1 January.
    return date.isValid() && date.year() > year ? QDate(year, 12, 31) : QDate(year, 1, 1);
}

void MoveWorkingDateInto(int year)
{
    if (!WorkingDate) return;
    const QDate moved = WorkingDateInYear(WorkingDate->GetDate(), year);
    // An unchanged date must not call the handler.
    if (moved != WorkingDate->GetDate()) WorkingDate->SetDate(moved);
}

void TWorkingDate::SetOnChange(TChangeHandler handler)
{
    OnChange = std::move(handler);
    if (OnChange)
        OnChange(Date);
}

namespace {

qsizetype FindSeparator(const QString& text, qsizetype from)
{
    for (qsizetype i = from; i < text.size(); ++i)
        if (text[i] == '.' || text[i] == ':')
            return i;
    return -1;
}

} // namespace

QString CompleteDate(const QString& text, const QDate& workingDate)
{
    QString s = text.trimmed();
    if (s.isEmpty() || s == ".  .")
        return QString();
    qsizetype first = FindSeparator(s, 0);
    if (first < 0) {
        s += '.';
        first = s.size() - 1;
    }
    qsizetype second = FindSeparator(s, first + 1);
    const QString month = (second < 0 ? s.mid(first + 1) : s.mid(first + 1, second - first - 1)).trimmed();
    // With the working date 7.3.2026, "15" has become "15." and ends here as "15.3.2026".
    if (month.isEmpty())
        return s.left(first) + '.' + QString::number(workingDate.month()) + '.' + QString::number(workingDate.year());
    if (second < 0) {
        s += '.';
        second = s.size() - 1;
    }
    if (!s.mid(second + 1).trimmed().isEmpty())
        return s;
    // "15:4" is now "15:4."; this makes it "15:4.2026" and the next line turns the colon into a
    // dot.
    s = s.left(second) + '.' + QString::number(workingDate.year());
    s[first] = '.';
    return s;
}

QString CompleteDate(const QString& text)
{
    return CompleteDate(text, WorkingDate ? WorkingDate->GetDate() : Today());
}

QString ShortDateText(const QDate& date) { return date.toString("d.M.yyyy"); }

bool IsInClosedPeriod(const QDate& documentDate, const QDateTime& firstOpenDate, bool newestPeriodCurrent)
{
    if (!newestPeriodCurrent || !firstOpenDate.isValid() || !documentDate.isValid())
        return false;
    // The document counts from midnight, so with a bound of 1.1.2026 0:00 a document of that day
    // is still open.
    return QDateTime(documentDate, QTime(0, 0)) < firstOpenDate;
}

QString ClosedPeriodMessage(const QDate& documentDate, const QDateTime& firstOpenDate)
{
    return Format(SDocumentInClosedPeriod, ShortDateText(documentDate), ShortDateText(firstOpenDate.date()));
}
