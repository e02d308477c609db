#include "number_format.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace palvenor {

namespace {

// printf rounds on the exact binary value with ties to even, and strtod reads
// back the nearest double: together they are exactly the rounding we want.
double round_via_printf(double value, const char* format) {
    if (!std::isfinite(value)) return value;
    char buf[400];
    std::snprintf(buf, sizeof buf, format, value);
    return std::strtod(buf, nullptr);
}

}  // namespace

// Scales, rounds to an integer and scales back; falls back to printf when
// the exact scaled value may lie too close to a half for the binary product
// to tell the direction. k / scale is the double nearest to the decimal k /
// scale, which is what printing and reading back gives.
double round_scaled(double value, double scale, const char* format) {
    if (!(std::fabs(value) < 1e13)) return round_via_printf(value, format);
    const double scaled = value * scale;  // within half an ulp of the exact product
    const double k = std::nearbyint(scaled);
    const double from_half = std::fabs(std::fabs(scaled - k) - 0.5);  // exact
    if (from_half <= std::fabs(scaled) * 0x1p-50 + 0x1p-1000) return round_via_printf(value, format);
    return k / scale;
}

double round_2(double value) { return round_scaled(value, 100.0, "%.2f"); }
double round_1(double value) { return round_scaled(value, 10.0, "%.1f"); }

std::string format_money(double value) {
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.2f", value);
    std::string_view text(buf);
    std::string out = "\u00A5";
    if (!text.empty() && text.front() == '-') {
        out.push_back('-');
        text.remove_prefix(1);
    }
    const size_t point = text.find('.');
    const std::string_view int_part = text.substr(0, point);
    for (size_t i = 0; i < int_part.size(); ++i) {
        if (i > 0 && (int_part.size() - i) % 3 == 0) out.push_back(',');
        out.push_back(int_part[i]);
    }
    if (point != std::string_view::npos) out.append(text.substr(point));
    return out;
}

char* format_number_to(char* first, double value) {
    auto put = [&first](std::string_view t) {
        for (char c : t) *first++ = c;
    };
    if (std::isnan(value)) {
        put("nan");
        return first;
    }
    if (std::isinf(value)) {
        put(value < 0 ? "-inf" : "inf");
        return first;
    }
    const double magnitude = std::fabs(value);
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    std::string_view sci(buf, static_cast<size_t>(res.ptr - buf));
    if (!(magnitude == 0.0 || (magnitude >= 1e-4 && magnitude < 1e16))) {
        put(sci);
        return first;
    }

    // Lay the shortest digits out positionally (at most 17 of them, and the
    // exponent lies in [-4, 15] here).
    if (sci.front() == '-') {
        *first++ = '-';
        sci.remove_prefix(1);
    }
    const size_t e = sci.find('e');
    char digit_buf[24];
    size_t n_digits = 0;
    for (char c : sci.substr(0, e)) {
        if (c != '.') digit_buf[n_digits++] = c;
    }
    const std::string_view digits(digit_buf, n_digits);
    int exponent = 0;
    std::from_chars(sci.data() + e + 1 + (sci[e + 1] == '+' ? 1 : 0), sci.data() + sci.size(), exponent);
    if (exponent >= 0) {
        const size_t int_digits = static_cast<size_t>(exponent) + 1;
        if (digits.size() <= int_digits) {
            put(digits);
            for (size_t i = digits.size(); i < int_digits; ++i) *first++ = '0';
            put(".0");
        } else {
            put(digits.substr(0, int_digits));
            *first++ = '.';
            put(digits.substr(int_digits));
        }
    } else {
        put("0.");
        for (int i = 0; i < -exponent - 1; ++i) *first++ = '0';
        put(digits);
    }
    return first;
}

std::string format_number(double value) {
    char buf[kFormatNumberMaxChars];
    return std::string(buf, format_number_to(buf, value));
}

}  // namespace palvenor
