#pragma once
// One table cell and its single text form.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace palvenor {

enum class CellKind : uint8_t {
    Empty,            // a missing value
    MissingDateTime,  // a missing value in a date-time column ("NaT")
    Integer,
    Real,             // never NaN
    Text,
    DateTime,
    Boolean,
};

// A calendar date and time of day to the microsecond, without time zone,
// held as microseconds since 1970-01-01 00:00:00 (proleptic Gregorian).
struct DateTime {
    int64_t micros = 0;

    struct Parts {
        int year, month, day, hour, minute, second, microsecond;
    };
    static DateTime from_parts(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                               int microsecond = 0);
    Parts parts() const;
    friend bool operator==(DateTime a, DateTime b) { return a.micros == b.micros; }
};

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
int64_t days_from_civil(int64_t year, unsigned month, unsigned day);
void civil_from_days(int64_t days, int64_t& year, unsigned& month, unsigned& day);

class CellValue {
public:
    CellValue() = default;  // empty
    static CellValue empty() { return CellValue(); }
    static CellValue missing_datetime() { CellValue v; v.kind_ = CellKind::MissingDateTime; return v; }
    static CellValue integer(int64_t i) { CellValue v; v.kind_ = CellKind::Integer; v.i_ = i; return v; }
    // A NaN becomes an empty cell: a missing number is the empty kind.
    static CellValue real(double d);
    static CellValue text(std::string s) { CellValue v; v.kind_ = CellKind::Text; v.s_ = std::move(s); return v; }
    static CellValue datetime(DateTime t) { CellValue v; v.kind_ = CellKind::DateTime; v.i_ = t.micros; return v; }
    static CellValue boolean(bool b) { CellValue v; v.kind_ = CellKind::Boolean; v.i_ = b ? 1 : 0; return v; }

    CellKind kind() const { return kind_; }
    bool is_missing() const { return kind_ == CellKind::Empty || kind_ == CellKind::MissingDateTime; }
    int64_t as_integer() const { return i_; }
    double as_real() const { return d_; }
    const std::string& as_text() const { return s_; }
    DateTime as_datetime() const { return DateTime{i_}; }
    bool as_boolean() const { return i_ != 0; }

    friend bool operator==(const CellValue& a, const CellValue& b);

private:
    CellKind kind_ = CellKind::Empty;
    int64_t i_ = 0;
    double d_ = 0.0;
    std::string s_;
};

// Name of a kind as the CLI prints it: "empty", "nat", "int", "real", "text", "datetime", "bool".
const char* kind_name(CellKind kind);

// Text forms of the individual kinds, shared by cell_text and the columnar tables.
std::string integer_text(int64_t value);
std::string datetime_text(DateTime value);  // "YYYY-MM-DD HH:MM:SS[.ffffff]"
inline const char* boolean_text(bool value) { return value ? "True" : "False"; }

// The one text form the system takes of a cell: "nan" for empty, "NaT" for a
// missing date-time, format_number for reals, the stored text unchanged.
std::string cell_text(const CellValue& cell);

}  // namespace palvenor
