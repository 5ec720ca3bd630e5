#pragma once
// Display formats of report values.
#include <QString>
class QVariant;

// format: "" (by the value's type), "bool" ("Ano"/"Ne" for "T"/"F" and true/false),
// "hmm" (minutes as "h:mm", the sign on the hours), "money" (two decimals, Czech
// separators), "n0".."n4" (that many decimals, Czech separators), "date",
// "datetime", "time".
QString FormatReportValue(const QVariant& value, const QString& format);
// Czech number text: "-1 234 567,50" for (-1234567.5, 2).
QString FormatCzechNumber(double value, int decimals);
QString FormatMinutes(qint64 minutes);
// The Czech form of a noun after a count: one for 1, few for 2 to 4, many for 0 and 5 or
// more ("1 let", "3 lety", "5 letů"); the sign is ignored.
QString CzechPlural(qint64 count, const QString& one, const QString& few, const QString& many);
// The count with its noun: "2 řádky".
QString CzechCount(qint64 count, const QString& one, const QString& few, const QString& many);
