#pragma once
// Numerals as the readers and clean_numeric_value understand them.
//
// A decimal numeral: optional sign, digits with an optional point among or
// around them (at least one digit), optional exponent (e/E, optional sign,
// digits). An integer numeral: optional sign and digits only. Nothing else
// (blanks, digit grouping, non-ASCII digits, inf/nan words) is a numeral.

#include <cstdint>
#include <string_view>

namespace palvenor {

bool is_integer_numeral(std::string_view text);
bool is_decimal_numeral(std::string_view text);

// Parses an integer numeral that fits in 64 bits.
bool parse_int64(std::string_view text, int64_t& out);
// Parses a decimal numeral to the nearest double. Fails for a text that is no
// decimal numeral and for one whose value overflows a double (not finite);
// a value below the smallest double reads as zero.
bool parse_decimal(std::string_view text, double& out);

}  // namespace palvenor
