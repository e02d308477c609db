/*
 * Checks the number helpers on sample values. round_2 and round_1 round the double's exact stored
 * value, with exact ties going to the even digit. format_money prints a yen amount with thousands
 * separators and two decimals. format_number prints the shortest text that reads back to the same
 * double.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "number_format.h"

using namespace palvenor;

TEST(NumberFormat, RoundsOnTheExactBinaryValue) {
    struct Case { double in; double two; double one; };
    const Case cases[] = {
        {0.125, 0.12, 0.1},     // exact tie -> even
        {0.375, 0.38, 0.4},
        {0.25, 0.25, 0.2},      // tie at one decimal -> even
        {0.35, 0.35, 0.3},      // nearest double to 0.35 lies below it
        {2.675, 2.67, 2.7},     // 2.675 is stored as 2.67499999...
        {1.005, 1.0, 1.0},
        {-0.125, -0.12, -0.1},
        {-0.001, -0.0, -0.0},
        {1234567.891, 1234567.89, 1234567.9},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(round_2(c.in), c.two) << c.in;
        EXPECT_EQ(round_1(c.in), c.one) << c.in;
    }
    // EXPECT_EQ treats -0.0 and 0.0 as equal, so the sign of the rounded negative result is
    // checked separately.
    EXPECT_TRUE(std::signbit(round_2(-0.001)));
}

TEST(NumberFormat, FormatMoney) {
    struct Case { double in; const char* out; };
    // -0.004 rounds to zero yet keeps its minus sign, and -1234567.125 is an exact tie that goes
    // to the even 12.
    const Case cases[] = {
        {0.0, "¥0.00"},
        {-0.0, "¥-0.00"},
        {-0.004, "¥-0.00"},
        {1234.5, "¥1,234.50"},
        {-20.0, "¥-20.00"},
        {2.675, "¥2.67"},  // stored just below the tie
        {1000000.0, "¥1,000,000.00"},
        {123.0, "¥123.00"},
        {-1234567.125, "¥-1,234,567.12"},
    };
    for (const Case& c : cases) EXPECT_EQ(format_money(c.in), c.out) << c.in;
}

TEST(NumberFormat, FormatNumberShortestRoundTrip) {
    struct Case { double in; const char* out; };
    // Whole values gain a trailing .0. Exponent form is used below 0.0001, as 9e-05 shows, and
    // from 1e16 upward, while 9999999999999998.0, just below 1e16, stays plain.
    const Case cases[] = {
        {12.0, "12.0"},       {-0.0, "-0.0"},      {0.0, "0.0"},
        {0.0001, "0.0001"},   {9e-05, "9e-05"},    {1.5e-07, "1.5e-07"},
        {1e16, "1e+16"},      {1.234e17, "1.234e+17"}, {9999999999999998.0, "9999999999999998.0"},
        {168.75, "168.75"},   {-150.0, "-150.0"},  {0.1 + 0.2, "0.30000000000000004"},
        {3800.0, "3800.0"},   {1e100, "1e+100"},   {-2.5e-10, "-2.5e-10"},
        {100.0, "100.0"},     {0.01, "0.01"},      {123456.789, "123456.789"},
    };
    for (const Case& c : cases) EXPECT_EQ(format_number(c.in), c.out) << c.out;
}
