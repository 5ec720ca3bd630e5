#pragma once
// Exact money: a signed 64-bit count of ten-thousandths (four decimals). A result outside
// that range, and a division by zero, raise ECurrencyError.
#include "platform/Exception.h"
#include <QMetaType>
#include <QString>
#include <cstdint>

class ECurrencyError : public Exception {
public:
    using Exception::Exception;
};

[[noreturn]] void CurrencyOverflow();
[[noreturn]] void CurrencyDivisionByZero();

class Currency {
public:
    static constexpr int64_t Scale = 10000;

    constexpr Currency() = default;
    static constexpr Currency FromRaw(int64_t raw) { Currency c; c.Raw = raw; return c; }
    static constexpr Currency FromInt(int64_t units)
    {
        int64_t raw = 0;
        if (__builtin_mul_overflow(units, Scale, &raw))
            CurrencyOverflow();
        return FromRaw(raw);
    }
    // Nearest ten-thousandth, ties to even; NaN and values out of range raise.
    static Currency FromDouble(double value);
    // "1234,5", "-0.25", "1 234,50": both decimal marks, blanks as thousands separators.
    // Returns false (and leaves out untouched) on anything else.
    static bool TryParse(const QString& text, Currency& out);

    constexpr int64_t ToRaw() const { return Raw; }
    double ToDouble() const { return double(Raw) / double(Scale); }
    // Fixed decimals with "." as the decimal mark; rounded ties to even.
    QString ToString(int decimals = 2) const;

    // Rounded to the given number of decimals (0..4), ties to even.
    Currency Round(int decimals) const;
    // Rounded to a multiple of step (in raw units), ties to even.
    Currency RoundToStep(int64_t rawStep) const;

    constexpr Currency operator+(Currency o) const
    {
        int64_t r = 0;
        if (__builtin_add_overflow(Raw, o.Raw, &r))
            CurrencyOverflow();
        return FromRaw(r);
    }
    constexpr Currency operator-(Currency o) const
    {
        int64_t r = 0;
        if (__builtin_sub_overflow(Raw, o.Raw, &r))
            CurrencyOverflow();
        return FromRaw(r);
    }
    constexpr Currency operator-() const { return Currency() - *this; }
    Currency& operator+=(Currency o) { return *this = *this + o; }
    Currency& operator-=(Currency o) { return *this = *this - o; }
    // Products and quotients are rounded to four decimals, ties to even.
    Currency operator*(Currency o) const;
    Currency operator/(Currency o) const;
    Currency MulInt(int64_t n) const
    {
        int64_t r = 0;
        if (__builtin_mul_overflow(Raw, n, &r))
            CurrencyOverflow();
        return FromRaw(r);
    }
    // Amount times a ratio num/den, rounded to four decimals, ties to even.
    Currency MulRatio(int64_t num, int64_t den) const;

    constexpr auto operator<=>(const Currency&) const = default;
    constexpr bool IsZero() const { return Raw == 0; }

private:
    int64_t Raw = 0;
};

// Integer division rounded to nearest, ties to even; a zero den or a quotient outside 64 bits
// raises ECurrencyError.
int64_t DivRoundEven(__int128 num, __int128 den);

Q_DECLARE_TYPEINFO(Currency, Q_PRIMITIVE_TYPE);
Q_DECLARE_METATYPE(Currency)
