#pragma once
// Rounding and the two number texts the system shows.

#include <string>

namespace palvenor {

// The double nearest to `value` correctly rounded to 2 (or 1) decimal places,
// ties to even on the exact binary value: round_2(0.125) == 0.12,
// round_1(0.35) == 0.3 (the double nearest 0.35 lies below it).
double round_2(double value);
double round_1(double value);

// "¥" + two decimals + comma grouping; a minus sign goes after the yen sign,
// also for -0.0 and negatives that round to zero: "¥-0.00".
std::string format_money(double value);

// Shortest text that reads back as the same double. Positional with at least
// one decimal for 0 and 1e-4 <= |x| < 1e16 (12.0, -0.0, 0.0001), otherwise
// exponent form with at least two exponent digits (1e+16, 9e-05, 1.5e-07).
std::string format_number(double value);

// The same text written to `first`, which must have room for
// kFormatNumberMaxChars characters; returns the end of the text.
inline constexpr int kFormatNumberMaxChars = 40;
char* format_number_to(char* first, double value);

}  // namespace palvenor
