/*
 * Turns values into Czech report text: a space between thousands, a decimal comma and
 * day.month.year dates. FormatReportValue picks the form by the format name or, without one, by
 * the value's type. Numbers with fixed decimals go through Decimals to a plain text with a dot,
 * which CzechFromPlain rewrites. Minutes and counted nouns have their own functions.
 */
#include "platform/report/ReportFormat.h"
#include "platform/data/Currency.h"
#include <QDateTime>
#include <QVariant>
#include <algorithm>
#include <cmath>

namespace {

// Takes digits only, without sign or decimals. Working from the right keeps the remaining
// positions valid: 1234567 becomes 1234 567 and then 1 234 567.
QString GroupThousands(QString digits)
{
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, QLatin1Char(' '));
    return digits;
}

// Czech text of a decimal string "-1234.50" as produced by Currency / QString::number.
QString CzechFromPlain(const QString& plain)
{
    QString s = plain;
    bool neg = s.startsWith(QLatin1Char('-'));
    if (neg) s.remove(0, 1);
    const qsizetype dot = s.indexOf(QLatin1Char('.'));
    QString intPart = dot < 0 ? s : s.left(dot);
    QString frac = dot < 0 ? QString() : s.mid(dot + 1);
    QString out = GroupThousands(intPart);
    if (!frac.isEmpty()) out += QLatin1Char(',') + frac;
    // The minus returns only if a digit other than zero is left, so -0.004 with two decimals
    // prints 0,00 and not -0,00.
    if (neg && std::any_of(out.begin(), out.end(), [](QChar c) { return c >= u'1' && c <= u'9'; }))
        out.prepend(QLatin1Char('-'));
    return out;
}

bool IsCurrency(const QVariant& v) { return v.metaType() == QMetaType::fromType<Currency>(); }

bool IsNumber(const QVariant& v)
{
    switch (v.metaType().id()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Short: case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

QString Decimals(const QVariant& v, int decimals)
{
    // Currency makes its own decimal text, so the amount does not pass through a double.
    if (IsCurrency(v)) return CzechFromPlain(v.value<Currency>().ToString(decimals));
    if (!IsNumber(v)) {
        // Text holding a number with a decimal dot is formatted as one: "1234.5" with two decimals
        // gives 1 234,50. Other text is returned unchanged.
        bool ok = false;
        const double d = v.toString().toDouble(&ok);
        return ok ? FormatCzechNumber(d, decimals) : v.toString();
    }
    return FormatCzechNumber(v.toDouble(), decimals);
}

} // namespace

QString FormatCzechNumber(double value, int decimals)
{
    return CzechFromPlain(QString::number(value, 'f', decimals));
}

// Picks the form for 1, for 2 to 4, and for the rest including 0, ignoring the sign. Only the
// whole number counts, so 22 takes many.
QString CzechPlural(qint64 count, const QString& one, const QString& few, const QString& many)
{
    const qint64 n = count < 0 ? -count : count;
    return n == 1 ? one : (n >= 2 && n <= 4 ? few : many);
}

QString CzechCount(qint64 count, const QString& one, const QString& few, const QString& many)
{
    return QString::number(count) + QLatin1Char(' ') + CzechPlural(count, one, few, many);
}

// Hours are not limited to a day: 1505 gives 25:05. The sign is set apart first, so that -75 gives
// -1:15 without a minus in the minutes.
QString FormatMinutes(qint64 minutes)
{
    const qint64 a = minutes < 0 ? -minutes : minutes;
    return QStringLiteral("%1%2:%3").arg(minutes < 0 ? "-" : "").arg(a / 60)
        .arg(a % 60, 2, 10, QLatin1Char('0'));
}

QString FormatReportValue(const QVariant& v, const QString& format)
{
    if (v.isNull() && format != QLatin1String("bool")) return {};
    if (format.isEmpty()) {
        switch (v.metaType().id()) {
        case QMetaType::Bool: return v.toBool() ? QStringLiteral("Ano") : QStringLiteral("Ne");
        case QMetaType::QDate: return v.toDate().toString(QStringLiteral("d.M.yyyy"));
        case QMetaType::QDateTime: return v.toDateTime().toString(QStringLiteral("d.M.yyyy H:mm"));
        case QMetaType::QTime: return v.toTime().toString(QStringLiteral("H:mm"));
        case QMetaType::Double: case QMetaType::Float: {
            // Fifteen significant digits hide binary rounding, so 0.1 + 0.2 prints 0,3. Thousands
            // are not grouped here.
            QString s = QString::number(v.toDouble(), 'g', 15);
            return s.replace(QLatin1Char('.'), QLatin1Char(','));
        }
        default:
            if (IsCurrency(v)) return Decimals(v, 2);
            return v.toString();
        }
    }
    if (format == QLatin1String("bool")) {
        if (v.metaType().id() == QMetaType::Bool) return v.toBool() ? "Ano" : "Ne";
        const QString s = v.toString();
        if (s == QLatin1String("T")) return QStringLiteral("Ano");
        if (s == QLatin1String("F")) return QStringLiteral("Ne");
        return s;
    }
    // The value is a number of minutes, rounded to whole ones; what cannot be read as a number
    // stays as text.
    if (format == QLatin1String("hmm")) {
        if (IsCurrency(v)) return FormatMinutes(std::llround(v.value<Currency>().ToDouble()));
        bool ok = false;
        const double d = v.toDouble(&ok);
        return ok ? FormatMinutes(std::llround(d)) : v.toString();
    }
    if (format == QLatin1String("money")) return Decimals(v, 2);
    // n and one digit give the number of decimals: n1 turns 1234.56 into 1 234,6.
    if (format.size() == 2 && format[0] == QLatin1Char('n') && format[1].isDigit())
        return Decimals(v, format[1].digitValue());
    if (format == QLatin1String("date")) return v.toDate().toString(QStringLiteral("d.M.yyyy"));
    if (format == QLatin1String("datetime")) return v.toDateTime().toString(QStringLiteral("d.M.yyyy H:mm"));
    if (format == QLatin1String("time")) return v.toTime().toString(QStringLiteral("H:mm"));
    // An unknown format is no error; the value comes out as plain text.
    return v.toString();
}
