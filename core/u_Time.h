#pragma once
// The "h:mm" time text, completion of start, end and duration, and a date-time range.
#include <QDateTime>
#include <QString>

class TTime {
public:
    void SetText(const QString& text) { Text = text; }
    QString GetText() const { return Text; }
    void SetMinutes(int minutes);
    void GetHoursMinutes(int& hours, int& minutes) const;
    int GetMinutes() const;

private:
    QString Text;
};

// Normalises the three texts; when exactly one of them is empty it is computed from the
// other two (duration = end - start, start = end - duration, end = start + duration).
// The minutes of all three come back too.
void CompleteTimes(QString& start, QString& end, QString& duration, int& startMinutes,
                   int& endMinutes, int& durationMinutes);

class TDateTimeRange {
public:
    QDateTime Minimum() const { return Min; }
    QDateTime Maximum() const { return Max; }
    bool HasMinimum() const { return MinSet; }
    bool HasMaximum() const { return MaxSet; }
    void SetMinimum(const QDateTime& value) { Min = value; MinSet = true; }
    void SetMaximum(const QDateTime& value) { Max = value; MaxSet = true; }
    // Copies only the bounds that are set in other.
    void Assign(const TDateTimeRange& other);

private:
    QDateTime Min, Max;
    bool MinSet = false, MaxSet = false;
};
