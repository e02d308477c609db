/*
 * Parses the small text forms found in .xlsx parts with hand-written scanners that index into a
 * string_view. Each one checks its bounds before it reads. hex_value and digits read fixed-width
 * fields, escape_at recognises one seven-character escape, and parse_time reads a clock time while
 * advancing a position it shares with its caller. The three exported functions build on these and
 * report malformed input by returning false or an empty optional.
 */
#include "xlsx_text.h"

#include <cmath>

#include "text_utils.h"

namespace palvenor {

namespace {

// Writes the digit's value to v for either letter case; on false, v is left untouched.
bool hex_value(char c, unsigned& v) {
    if (c >= '0' && c <= '9') v = static_cast<unsigned>(c - '0');
    else if (c >= 'a' && c <= 'f') v = static_cast<unsigned>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') v = static_cast<unsigned>(c - 'A' + 10);
    else return false;
    return true;
}

// An escape "_xHHHH_" starting at in[pos].
bool escape_at(std::string_view in, size_t pos, unsigned& unit) {
    // The size test comes first so that in[pos + 6] is always in range; "_x0041_" at pos 0 needs
    // at least 7 bytes and gives unit 0x41.
    if (pos + 7 > in.size() || in[pos] != '_' || in[pos + 1] != 'x' || in[pos + 6] != '_') return false;
    unit = 0;
    for (size_t k = pos + 2; k < pos + 6; ++k) {
        unsigned v;
        if (!hex_value(in[k], v)) return false;
        unit = unit * 16 + v;
    }
    return true;
}

// Requires exactly `count` digits; a short string or any non-digit fails, so "2a" with count 2 is
// rejected. Callers here pass counts of 2 or 4.
bool digits(std::string_view s, size_t pos, size_t count, int& value) {
    if (pos + count > s.size()) return false;
    value = 0;
    for (size_t i = pos; i < pos + count; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        value = value * 10 + (s[i] - '0');
    }
    return true;
}

// Gregorian rule: 2000 is a leap year, 1900 is not.
bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int days_in_month(int y, int m) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // m must be 1..12; parse_iso_datetime checks the month range before it calls this.
    return m == 2 && leap(y) ? 29 : kDays[m - 1];
}

// "HH:MM[:SS[.fraction]]" at s[pos]; advances pos. Returns micros of the day.
bool parse_time(std::string_view s, size_t& pos, int64_t& micros) {
    int h, mi, sec = 0;
    // The explicit pos + 2 test guards the ':' read, because digits() only bounds-checks its own
    // span.
    if (!digits(s, pos, 2, h) || pos + 2 >= s.size() || s[pos + 2] != ':' || !digits(s, pos + 3, 2, mi)) return false;
    pos += 5;
    int64_t frac_micros = 0;
    if (pos < s.size() && s[pos] == ':') {
        if (!digits(s, pos + 1, 2, sec)) return false;
        pos += 3;
        if (pos < s.size() && (s[pos] == '.' || s[pos] == ',')) {
            ++pos;
            const size_t start = pos;
            // The fraction is accumulated in a double, so any number of digits is accepted: ".5"
            // gives 0.5, which is 500000 micros.
            double scale = 0.1, frac = 0;
            while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
                frac += (s[pos] - '0') * scale;
                scale /= 10;
                ++pos;
            }
            if (pos == start) return false;
            // Digits beyond the sixth still count before rounding: ".0000005" rounds up to 1
            // micro.
            frac_micros = std::llround(frac * 1e6);
        }
    }
    // "24:00" and "24:00:00" are accepted as the end of the day (86 400 000 000 micros). Hour 24
    // with any nonzero minute, second or fraction fails.
    if (h > 24 || mi > 59 || sec > 59 || (h == 24 && (mi != 0 || sec != 0 || frac_micros != 0))) return false;
    micros = ((int64_t{h} * 60 + mi) * 60 + sec) * 1'000'000 + frac_micros;
    return true;
}

}  // namespace

// A "_x" that does not start a valid escape emits only the underscore and resumes one byte later,
// so the rest is copied as plain text.
void append_xlsx_unescaped(std::string_view in, std::string& out) {
    size_t i = 0;
    while (i < in.size()) {
        const size_t p = in.find("_x", i);
        if (p == std::string_view::npos) {
            out.append(in.substr(i));
            return;
        }
        out.append(in.substr(i, p - i));
        unsigned unit;
        if (!escape_at(in, p, unit)) {
            out.push_back('_');
            i = p + 1;
            continue;
        }
        i = p + 7;
        char32_t cp = unit;
        // A high surrogate is combined only with an escaped low one. For _xD83D__xDE00_ the code
        // point is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. Without a low escape, i is not
        // advanced, so the text that follows is kept.
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            unsigned low;
            if (escape_at(in, i, low) && low >= 0xDC00 && low <= 0xDFFF) {
                cp = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                i += 7;
            } else {
                cp = 0xFFFD;
            }
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            cp = 0xFFFD;
        }
        append_utf8(out, cp);
    }
}

std::optional<DateTime> parse_iso_datetime(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r')) s.remove_suffix(1);
    size_t pos = 0;
    int64_t days;
    int64_t micros = 0;
    int y, m, d;
    // The size test comes before s[4] and s[7] are read. Text without a leading date goes to the
    // time-only branch.
    if (digits(s, 0, 4, y) && s.size() >= 10 && s[4] == '-' && digits(s, 5, 2, m) && s[7] == '-' && digits(s, 8, 2, d)) {
        // Rejects impossible calendar dates, such as 2023-02-29 or month 13.
        if (y < 1 || m < 1 || m > 12 || d < 1 || d > days_in_month(y, m)) return std::nullopt;
        days = days_from_civil(y, static_cast<unsigned>(m), static_cast<unsigned>(d));
        pos = 10;
        if (pos < s.size() && (s[pos] == 'T' || s[pos] == ' ')) {
            ++pos;
            if (!parse_time(s, pos, micros)) return std::nullopt;
        }
    } else {
        // A bare time is anchored on 1899-12-30: "12:00" gives that day plus 43 200 000 000
        // micros.
        days = days_from_civil(1899, 12, 30);
        if (!parse_time(s, pos, micros)) return std::nullopt;
    }
    // A zone designator is accepted and ignored: cells carry no time zone.
    if (pos < s.size() && s[pos] == 'Z') {
        ++pos;
    } else if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) {
        // The hour digits of the zone are required, while the colon and minutes are optional, so
        // "+05", "+0530" and "+05:30" all pass. The offset is never applied.
        int zh, zm;
        if (!digits(s, pos + 1, 2, zh)) return std::nullopt;
        pos += 3;
        if (pos < s.size() && s[pos] == ':') ++pos;
        if (digits(s, pos, 2, zm)) pos += 2;
    }
    // Any trailing text, including a second zone, rejects the whole value.
    if (pos != s.size()) return std::nullopt;
    return DateTime{days * 86'400'000'000LL + micros};
}

// Columns are bijective base 26 with A = 1: "AB" is 1 * 26 + 2 = 28, which is stored as column 27.
std::optional<CellReference> parse_cell_reference(std::string_view ref) {
    size_t i = 0;
    uint64_t col = 0;
    while (i < ref.size()) {
        const char c = ref[i];
        unsigned letter;
        if (c >= 'A' && c <= 'Z') letter = static_cast<unsigned>(c - 'A' + 1);
        else if (c >= 'a' && c <= 'z') letter = static_cast<unsigned>(c - 'a' + 1);
        else break;
        // Fires before a seventh letter is added, so at most six letters are taken. The largest,
        // ZZZZZZ, is 321272406.
        if (i >= 6) return std::nullopt;  // far past XFD; keeps the value in 32 bits
        col = col * 26 + letter;
        ++i;
    }
    // i == 0 means there are no letters; i == size means there are letters but no row digits.
    if (i == 0 || i == ref.size()) return std::nullopt;
    uint64_t row = 0;
    for (size_t k = i; k < ref.size(); ++k) {
        const char c = ref[k];
        // Nine digits at most, so the row is at most 999999999 and still fits in 32 bits.
        if (c < '0' || c > '9' || k - i >= 9) return std::nullopt;
        row = row * 10 + static_cast<uint64_t>(c - '0');
    }
    // Row 0 is refused so that row - 1 cannot wrap; col is at least 1 because at least one letter
    // was read.
    if (row == 0) return std::nullopt;
    return CellReference{static_cast<uint32_t>(row - 1), static_cast<uint32_t>(col - 1)};
}

}  // namespace palvenor
