/*
 * Checks a text against the integer and decimal numeral grammars with hand-written scans, and
 * converts only text that passed with std::from_chars. A leading plus is dropped before
 * converting, because from_chars does not accept one.
 */
#include "numerals.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace palvenor {

namespace {
inline bool is_digit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

bool is_integer_numeral(std::string_view s) {
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    // An empty text or a lone sign has no digits and fails.
    if (i == s.size()) return false;
    for (; i < s.size(); ++i) {
        if (!is_digit(s[i])) return false;
    }
    return true;
}

bool is_decimal_numeral(std::string_view s) {
    size_t i = 0;
    const size_t n = s.size();
    if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
    size_t digits = 0;
    while (i < n && is_digit(s[i])) ++i, ++digits;
    if (i < n && s[i] == '.') {
        ++i;
        while (i < n && is_digit(s[i])) ++i, ++digits;
    }
    // digits counts the digits on both sides of the point, so ".5" and "5." pass but "." fails.
    if (digits == 0) return false;
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
        size_t exp_digits = 0;
        while (i < n && is_digit(s[i])) ++i, ++exp_digits;
        // An exponent needs at least one digit: "1e" and "1e+" fail.
        if (exp_digits == 0) return false;
    }
    // Any character left over, a trailing blank for instance, leaves i short of n and fails.
    return i == n;
}

bool parse_int64(std::string_view s, int64_t& out) {
    if (!is_integer_numeral(s)) return false;
    if (s.front() == '+') s.remove_prefix(1);
    const auto res = std::from_chars(s.data(), s.data() + s.size(), out);
    // A value beyond 64 bits, such as 9223372036854775808, makes from_chars report out of range,
    // so the parse fails.
    return res.ec == std::errc() && res.ptr == s.data() + s.size();
}

bool parse_decimal(std::string_view s, double& out) {
    if (!is_decimal_numeral(s)) return false;
    if (s.front() == '+') s.remove_prefix(1);
    double value = 0.0;
    const auto res = std::from_chars(s.data(), s.data() + s.size(), value);
    if (res.ec == std::errc() && res.ptr == s.data() + s.size()) {
        if (!std::isfinite(value)) return false;
        out = value;
        return true;
    }
    // Out of range: strtod tells overflow (infinite, rejected) from underflow (zero).
    const std::string copy(s);
    // from_chars stores no value when out of range, so strtod rereads a NUL-terminated copy:
    // 1e-400 reads as 0.0 and passes, 1e400 reads as infinity and fails.
    value = std::strtod(copy.c_str(), nullptr);
    if (!std::isfinite(value)) return false;
    out = value;
    return true;
}

}  // namespace palvenor
