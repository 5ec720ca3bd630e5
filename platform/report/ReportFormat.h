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
