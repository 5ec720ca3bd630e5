#pragma once
// Exact money: a signed 64-bit count of ten-thousandths (four decimals).
#include <QMetaType>
#include <QString>
#include <cstdint>

class Currency {
public:
    static constexpr int64_t Scale = 10000;

    constexpr Currency() = default;
    static constexpr Currency FromRaw(int64_t raw) { Currency c; c.Raw = raw; return c; }
    static constexpr Currency FromInt(int64_t units) { return FromRaw(units * Scale); }
    // Nearest ten-thousandth, ties to even.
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

    constexpr Currency operator+(Currency o) const { return FromRaw(Raw + o.Raw); }
    constexpr Currency operator-(Currency o) const { return FromRaw(Raw - o.Raw); }
    constexpr Currency operator-() const { return FromRaw(-Raw); }
    Currency& operator+=(Currency o) { Raw += o.Raw; return *this; }
    Currency& operator-=(Currency o) { Raw -= o.Raw; return *this; }
    // Products and quotients are rounded to four decimals, ties to even.
    Currency operator*(Currency o) const;
    Currency operator/(Currency o) const;
    Currency MulInt(int64_t n) const { return FromRaw(Raw * n); }
    // Amount times a ratio num/den, rounded to four decimals, ties to even.
    Currency MulRatio(int64_t num, int64_t den) const;

    constexpr auto operator<=>(const Currency&) const = default;
    constexpr bool IsZero() const { return Raw == 0; }

private:
    int64_t Raw = 0;
};

// Integer division rounded to nearest, ties to even (den != 0).
int64_t DivRoundEven(__int128 num, __int128 den);

Q_DECLARE_TYPEINFO(Currency, Q_PRIMITIVE_TYPE);
Q_DECLARE_METATYPE(Currency)
