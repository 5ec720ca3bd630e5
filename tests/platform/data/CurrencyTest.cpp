/*
 * Pins down the arithmetic of a fixed-point amount that counts ten-thousandths in 64 bits, so raw
 * 3000 is 0.3. Amounts are made from text, integers, doubles or raw counts, then compared exactly.
 * Results that do not fit and divisions by zero must raise ECurrencyError.
 */
#include "platform/data/Currency.h"
#include <cmath>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>

TEST(Currency, SumsAreExact)
{
    Currency a, b;
    ASSERT_TRUE(Currency::TryParse("0.1", a));
    ASSERT_TRUE(Currency::TryParse("0,2", b));
    EXPECT_EQ((a + b).ToRaw(), 3000);
    Currency sum;
    // A thousand additions of 0.1 give exactly 100; a binary double would drift.
    for (int i = 0; i < 1000; ++i)
        sum += a;
    EXPECT_EQ(sum, Currency::FromInt(100));
}

TEST(Currency, RoundingTiesToEven)
{
    // At two decimals 0.125 goes to the even 0.12 and 0.135 to 0.14. Text with five decimals is
    // already rounded while parsing: 1.00015 becomes 1.0002.
    struct Case { const char* in; int decimals; const char* out; } cases[] = {
        {"0.125", 2, "0.12"}, {"0.135", 2, "0.14"}, {"-0.125", 2, "-0.12"},
        {"2.5", 0, "2"}, {"3.5", 0, "4"}, {"-2.5", 0, "-2"}, {"1.00005", 4, "1.0000"},
        {"1.00015", 4, "1.0002"}, {"1 234,567", 1, "1234.6"}, {"33.3333", 1, "33.3"},
    };
    for (const Case& c : cases) {
        Currency v;
        ASSERT_TRUE(Currency::TryParse(c.in, v)) << c.in;
        EXPECT_EQ(v.Round(c.decimals).ToString(c.decimals), c.out) << c.in;
    }
}

TEST(Currency, ParseRefusesGarbage)
{
    // A refused text must leave the previous value, here 7, untouched.
    Currency v = Currency::FromInt(7);
    for (const char* bad : {"", "12a", "1.2.3", "--1", ",", "1e5"})
        EXPECT_FALSE(Currency::TryParse(bad, v)) << bad;
    EXPECT_EQ(v, Currency::FromInt(7));
}

TEST(Currency, ProductsAndRatios)
{
    // 1,000.00 at 40 % is exactly 400.00; 100.00 / 3 rounds to four decimals.
    EXPECT_EQ(Currency::FromInt(1000).MulRatio(40, 100), Currency::FromInt(400));
    EXPECT_EQ(Currency::FromInt(100).MulRatio(1, 3).ToRaw(), 333333);
    // 1.5 times 1.5 is 2.25, raw 22500.
    EXPECT_EQ((Currency::FromRaw(15000) * Currency::FromRaw(15000)).ToRaw(), 22500);
    EXPECT_EQ((Currency::FromInt(1) / Currency::FromInt(8)).ToRaw(), 1250);
    EXPECT_EQ(Currency::FromDouble(0.1 + 0.2).ToRaw(), 3000);
}

TEST(Currency, OverflowAndDivisionByZeroRaise)
{
    const Currency max = Currency::FromRaw(INT64_MAX);
    const Currency big = Currency::FromInt(10000000000); // 1e10
    // The lambdas delay the work, so a throw happens inside EXPECT_THROW. Dividing the maximum by
    // raw 1, that is 0.0001, multiplies it by 10000 and overflows.
    const std::function<Currency()> faults[] = {
        [&] { return max + Currency::FromRaw(1); },
        [&] { return Currency::FromRaw(INT64_MIN) - Currency::FromRaw(1); },
        [&] { return -Currency::FromRaw(INT64_MIN); },
        [&] { return big * big; },
        [&] { return max.MulInt(2); },
        [&] { return Currency::FromInt(INT64_MAX / 1000); },
        [&] { return Currency::FromDouble(1e20); },
        [&] { return Currency::FromDouble(-1e20); },
        [&] { return Currency::FromDouble(std::nan("")); },
        [&] { return max / Currency::FromRaw(1); },
        [&] { return Currency::FromInt(5) / Currency(); },
        [&] { return Currency::FromInt(5).MulRatio(1, 0); },
    };
    for (size_t i = 0; i < std::size(faults); ++i)
        EXPECT_THROW(faults[i](), ECurrencyError) << "case " << i;
    // The edges themselves are fine.
    EXPECT_EQ((max - Currency::FromRaw(1) + Currency::FromRaw(1)), max);
    // Scaled by 10000 this is -9.2e18, just inside the 64-bit minimum of about -9.22e18.
    EXPECT_EQ(Currency::FromDouble(-9.2e14).ToRaw(), -9200000000000000000);
}
