/*
 * Does the rounding arithmetic and text conversion of fixed-point money. Products, quotients,
 * ratios and steps are formed in 128 bits and pass through DivRoundEven, which rounds once and
 * checks the 64-bit range. Parsing uses the same division, and printing rounds first and then
 * splits the raw count into units and fraction.
 */
#include "platform/data/Currency.h"
#include <cmath>
#include <cstdint>

void CurrencyOverflow()
{
    throw ECurrencyError(QStringLiteral("Peněžní částka je mimo povolený rozsah."));
}

void CurrencyDivisionByZero()
{
    throw ECurrencyError(QStringLiteral("Peněžní částku nelze dělit nulou."));
}

// The remainder is made non-negative first, so one test serves both signs: -25/10 gives q -2, r
// -5, then q -3, r 5; the tie with odd q moves it to -2.
int64_t DivRoundEven(__int128 num, __int128 den)
{
    if (den == 0)
        CurrencyDivisionByZero();
    if (den < 0) { num = -num; den = -den; }
    __int128 q = num / den;
    __int128 r = num % den;
    if (r < 0) { q -= 1; r += den; }      // floor division
    const __int128 twice = 2 * r;
    if (twice > den || (twice == den && (q & 1)))
        q += 1;
    if (q > INT64_MAX || q < INT64_MIN)
        CurrencyOverflow();
    return int64_t(q);
}

Currency Currency::FromDouble(double value)
{
    // nearbyint follows the current rounding mode, which is ties to even by default. The range
    // test below is written negated so that NaN fails it too.
    const double raw = std::nearbyint(value * double(Scale));
    // 2^63 is exact as a double; every double below it converts without overflow.
    if (!(raw >= -9223372036854775808.0 && raw < 9223372036854775808.0))
        CurrencyOverflow();
    return FromRaw(int64_t(raw));
}

bool Currency::TryParse(const QString& text, Currency& out)
{
    QString s = text.trimmed();
    s.remove(' ');
    s.remove(QChar(0x00A0));
    if (s.isEmpty())
        return false;
    bool negative = false;
    if (s.startsWith('-') || s.startsWith('+')) {
        negative = s.startsWith('-');
        s.remove(0, 1);
    }
    s.replace(',', '.');
    const int dot = s.indexOf('.');
    if (dot != s.lastIndexOf('.'))
        return false;
    const QString whole = dot < 0 ? s : s.left(dot);
    QString frac = dot < 0 ? QString() : s.mid(dot + 1);
    if (whole.isEmpty() && frac.isEmpty())
        return false;
    for (QChar c : whole + frac)
        if (!c.isDigit() || c.unicode() > 127)
            return false;
    // Fourteen digits times Scale stay below 10^18, which fits 64 bits.
    if (whole.size() > 14)
        return false;
    int64_t units = whole.isEmpty() ? 0 : whole.toLongLong();
    // Digits past the fourth decide the rounding, ties to even.
    __int128 num = units;
    __int128 den = 1;
    // Eighteen places keep num * Scale below 10^36, within 128 bits; further digits are checked
    // but do not count.
    for (int i = 0; i < frac.size() && i < 18; ++i) {
        num = num * 10 + (frac[i].unicode() - '0');
        den *= 10;
    }
    int64_t raw = DivRoundEven(num * Scale, den);
    out = FromRaw(negative ? -raw : raw);
    return true;
}

QString Currency::ToString(int decimals) const
{
    decimals = std::clamp(decimals, 0, 4);
    const Currency r = Round(decimals);
    int64_t v = r.Raw < 0 ? -r.Raw : r.Raw;
    const int64_t units = v / Scale;
    int64_t frac = v % Scale;
    QString s = QString::number(units);
    if (decimals > 0) {
        // After Round the dropped digits are zeros: 5000 at two decimals becomes 50.
        for (int i = decimals; i < 4; ++i)
            frac /= 10;
        s += '.' + QString::number(frac).rightJustified(decimals, '0');
    }
    return r.Raw < 0 ? '-' + s : s;
}

Currency Currency::Round(int decimals) const
{
    decimals = std::clamp(decimals, 0, 4);
    int64_t step = 1;
    for (int i = decimals; i < 4; ++i)
        step *= 10;
    // The step is in raw units: two decimals give 100.
    return RoundToStep(step);
}

Currency Currency::RoundToStep(int64_t rawStep) const
{
    if (rawStep <= 1)
        return *this;
    return FromRaw(DivRoundEven(Raw, rawStep)).MulInt(rawStep);
}

Currency Currency::operator*(Currency o) const
{
    // Both factors carry Scale, so one is divided out: 15000 * 20000 / 10000 = 30000, that is 3.
    return FromRaw(DivRoundEven(__int128(Raw) * o.Raw, Scale));
}

Currency Currency::operator/(Currency o) const
{
    return FromRaw(DivRoundEven(__int128(Raw) * Scale, o.Raw));
}

Currency Currency::MulRatio(int64_t num, int64_t den) const
{
    return FromRaw(DivRoundEven(__int128(Raw) * num, den));
}
