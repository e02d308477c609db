#include "workbook_dates.h"

#include <cmath>
#include <cstdlib>

namespace palvenor {

bool is_builtin_date_format(int id) {
    return (id >= 14 && id <= 22) || (id >= 45 && id <= 47) || (id >= 27 && id <= 36) || (id >= 50 && id <= 58);
}

bool is_date_format_code(std::string_view code) {
    const size_t n = code.size();
    for (size_t i = 0; i < n; ++i) {
        const char c = code[i];
        switch (c) {
            case ';': return false;  // only the first section counts
            case '"': {
                const size_t close = code.find('"', i + 1);
                if (close == std::string_view::npos) return false;
                i = close;
                break;
            }
            case '\\':
            case '_':
            case '*': ++i; break;  // the next character is literal or padding
            case '[': {
                const size_t close = code.find(']', i + 1);
                if (close == std::string_view::npos) return false;
                const std::string_view inner = code.substr(i + 1, close - i - 1);
                bool elapsed = !inner.empty();
                for (char k : inner) {
                    const char l = static_cast<char>(k | 0x20);
                    if (l != 'h' && l != 'm' && l != 's') elapsed = false;
                }
                if (elapsed) return true;
                i = close;
                break;
            }
            default: {
                const char l = static_cast<char>(c | 0x20);
                if (l == 'y' || l == 'm' || l == 'd' || l == 'h' || l == 's') return true;
                if ((c == 'A' || c == 'a') && i + 1 < n && code[i + 1] == '/') return true;  // AM/PM, A/P
                break;
            }
        }
    }
    return false;
}

std::optional<DateTime> serial_to_datetime(double serial, bool date1904) {
    if (!std::isfinite(serial) || serial < 0 || serial >= 2958466.0) return std::nullopt;
    double whole_days = std::floor(serial);
    const double fraction = serial - whole_days;
    int64_t micros_of_day = std::llround(fraction * 86'400'000'000.0);
    // A serial of today's dates resolves about 0.6 us, and writers that print
    // 15 digits or compute the serial in floating point leave an error of a
    // few units in its last place (08:05:00 arrives as 08:04:59.9999995). A
    // time within that error of a whole millisecond, the resolution of the
    // spreadsheet programs themselves, is taken as that millisecond.
    const double ulp_micros = (std::nextafter(serial, HUGE_VAL) - serial) * 86'400'000'000.0;
    const auto tolerance = static_cast<int64_t>(8 * ulp_micros);
    const int64_t nearest_ms = (micros_of_day + 500) / 1000 * 1000;
    if (std::llabs(micros_of_day - nearest_ms) <= tolerance) micros_of_day = nearest_ms;
    if (micros_of_day >= 86'400'000'000LL) {
        micros_of_day -= 86'400'000'000LL;
        whole_days += 1;
    }
    int64_t base_days;
    if (date1904) {
        base_days = days_from_civil(1904, 1, 1);
    } else if (serial < 1) {
        base_days = days_from_civil(1899, 12, 30);
    } else if (serial < 60) {
        base_days = days_from_civil(1899, 12, 31);
    } else if (serial < 61) {
        base_days = days_from_civil(1899, 12, 31) - 1;  // day 60 -> 1900-02-28
    } else {
        base_days = days_from_civil(1899, 12, 30);
    }
    const int64_t days = base_days + static_cast<int64_t>(whole_days);
    return DateTime{days * 86'400'000'000LL + micros_of_day};
}

}  // namespace palvenor
