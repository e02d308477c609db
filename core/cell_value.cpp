/*
 * Converts between calendar dates and day counts, splits and builds DateTime values, compares
 * cells, and gives each cell kind its text form.
 */
#include "cell_value.h"

#include <cmath>
#include <cstdio>

#include "number_format.h"

namespace palvenor {

namespace {
constexpr int64_t kMicrosPerDay = 86'400'000'000LL;
}

// Howard Hinnant's civil-calendar algorithms.
int64_t days_from_civil(int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, so that the leap day ends the year. For 1970-01-01: y = 1969,
    // era = 4, yoe = 369, doy = 306, doe = 135080, and 4 * 146097 + 135080 - 719468 = 0.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void civil_from_days(int64_t z, int64_t& year, unsigned& month, unsigned& day) {
    z += 719468;
    // Works backwards through the same 400-year eras, rounding negative day counts down to the
    // earlier era.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t y = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = doy - (153 * mp + 2) / 5 + 1;
    month = mp < 10 ? mp + 3 : mp - 9;
    year = y + (month <= 2);
}

DateTime DateTime::from_parts(int year, int month, int day, int hour, int minute, int second, int microsecond) {
    const int64_t days = days_from_civil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    return DateTime{days * kMicrosPerDay + ((hour * 60LL + minute) * 60LL + second) * 1'000'000LL + microsecond};
}

DateTime::Parts DateTime::parts() const {
    // Division truncates toward zero, so negative values are corrected: micros = -1 gives days 0
    // and rest -1, which becomes days -1 and rest 86399999999, that is 23:59:59.999999 on the
    // previous day.
    int64_t days = micros / kMicrosPerDay;
    int64_t rest = micros % kMicrosPerDay;
    if (rest < 0) {
        rest += kMicrosPerDay;
        --days;
    }
    int64_t y;
    unsigned m, d;
    civil_from_days(days, y, m, d);
    Parts p;
    p.year = static_cast<int>(y);
    p.month = static_cast<int>(m);
    p.day = static_cast<int>(d);
    p.microsecond = static_cast<int>(rest % 1'000'000);
    rest /= 1'000'000;
    p.second = static_cast<int>(rest % 60);
    rest /= 60;
    p.minute = static_cast<int>(rest % 60);
    p.hour = static_cast<int>(rest / 60);
    return p;
}

CellValue CellValue::real(double d) {
    CellValue v;
    // NaN is never stored; it turns into the empty kind.
    if (std::isnan(d)) return v;
    v.kind_ = CellKind::Real;
    v.d_ = d;
    return v;
}

bool operator==(const CellValue& a, const CellValue& b) {
    if (a.kind_ != b.kind_) return false;
    switch (a.kind_) {
        case CellKind::Empty:
        case CellKind::MissingDateTime: return true;
        // The sign is compared as well, so 0.0 and -0.0 are unequal.
        case CellKind::Real: return a.d_ == b.d_ && std::signbit(a.d_) == std::signbit(b.d_);
        case CellKind::Text: return a.s_ == b.s_;
        // Integer, DateTime and Boolean all keep their value in i_.
        default: return a.i_ == b.i_;
    }
}

const char* kind_name(CellKind kind) {
    switch (kind) {
        case CellKind::Empty: return "empty";
        case CellKind::MissingDateTime: return "nat";
        case CellKind::Integer: return "int";
        case CellKind::Real: return "real";
        case CellKind::Text: return "text";
        case CellKind::DateTime: return "datetime";
        case CellKind::Boolean: return "bool";
    }
    return "empty";
}

std::string integer_text(int64_t value) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(value));
    return buf;
}

std::string datetime_text(DateTime value) {
    const DateTime::Parts p = value.parts();
    char buf[64];
    int n = std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", p.year, p.month, p.day, p.hour,
                          p.minute, p.second);
    // n is the length of the seconds part; microseconds are appended only when nonzero, so 500
    // gives ".000500".
    if (p.microsecond != 0) std::snprintf(buf + n, sizeof buf - static_cast<size_t>(n), ".%06d", p.microsecond);
    return buf;
}

std::string cell_text(const CellValue& cell) {
    switch (cell.kind()) {
        case CellKind::Empty: return "nan";
        case CellKind::MissingDateTime: return "NaT";
        case CellKind::Integer: return integer_text(cell.as_integer());
        case CellKind::Real: return format_number(cell.as_real());
        case CellKind::Text: return cell.as_text();
        case CellKind::DateTime: return datetime_text(cell.as_datetime());
        case CellKind::Boolean: return boolean_text(cell.as_boolean());
    }
    return "nan";
}

}  // namespace palvenor
