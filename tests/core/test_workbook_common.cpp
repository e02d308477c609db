/*
 * Tests workbook helpers shared by the readers: column typing in type_cells, make_column_names for
 * missing and repeated headers, date-format detection, serial-to-datetime conversion, and
 * WorksheetCollector's rules for the used range. Results are compared as the strings cell_text
 * gives, so texts_of turns a column into one string per row. These strings show how missing values
 * print ("nan", "NaT") and when integers turn into reals ("3.0").
 */
#include <gtest/gtest.h>

#include <cmath>

#include "column_matching.h"
#include "column_typing.h"
#include "header_naming.h"
#include "text_utils.h"
#include "workbook_dates.h"
#include "workbook_table.h"

using namespace palvenor;

namespace {
std::vector<std::string> texts_of(const Column& c) {
    std::vector<std::string> out;
    for (size_t r = 0; r < c.size(); ++r) out.push_back(cell_text(c.get(r)));
    return out;
}
using Texts = std::vector<std::string>;
}  // namespace

TEST(ColumnTyping, WorkbookCells) {
    const auto T = [](const char* s) { return CellValue::text(s); };
    const auto I = CellValue::integer;
    const auto R = CellValue::real;
    const CellValue E = CellValue::empty();
    const CellValue D = CellValue::datetime(DateTime::from_parts(2026, 10, 1, 8, 5, 0));
    struct Case { std::vector<CellValue> cells; Texts texts; CellKind first_kind; };
    // The cases pin these rules. Numeric texts and integers give integers, so "00123" becomes 123.
    // Any empty cell or any real turns a numeric column into reals. One non-numeric text keeps the
    // column as text, and a datetime column keeps a non-date text as it is. A text that overflows
    // a double ("1e999") stays text, while an integer beyond 64 bits becomes the real 1e+20 and
    // pulls the 1 along as "1.0".
    const Case cases[] = {
        {{T("10001"), T("00123"), I(5)}, {"10001", "123", "5"}, CellKind::Integer},
        {{T("10001"), E}, {"10001.0", "nan"}, CellKind::Real},
        {{I(3), R(2.5)}, {"3.0", "2.5"}, CellKind::Real},
        {{T("A-100"), T("10001")}, {"A-100", "10001"}, CellKind::Text},
        {{T("TRUE"), CellValue::boolean(false), E}, {"True", "False", "nan"}, CellKind::Boolean},
        {{D, E}, {"2026-10-01 08:05:00", "NaT"}, CellKind::DateTime},
        {{D, T("x")}, {"2026-10-01 08:05:00", "x"}, CellKind::DateTime},
        {{E, CellValue::missing_datetime()}, {"nan", "nan"}, CellKind::Empty},
        {{T("1e999"), T("1")}, {"1e999", "1"}, CellKind::Text},
        {{T("99999999999999999999"), I(1)}, {"1e+20", "1.0"}, CellKind::Real},
    };
    for (const Case& c : cases) {
        const Column col = type_cells(c.cells);
        EXPECT_EQ(texts_of(col), c.texts);
        // Only the first row's kind is checked, because a mixed column may keep a different kind
        // in each row.
        EXPECT_EQ(col.kind(0), c.first_kind);
    }
}

TEST(HeaderNaming, GeneratedAndRepeatedNames) {
    using H = std::vector<std::optional<std::string>>;
    EXPECT_EQ(make_column_names(H{"金额", "金额", "金额"}), (Texts{"金额", "金额.1", "金额.2"}));
    // A numbered suffix skips names already taken: the second 金额 cannot be 金额.1, which the third
    // header holds, so it becomes 金额.2.
    EXPECT_EQ(make_column_names(H{"金额", "金额", "金额.1"}), (Texts{"金额", "金额.2", "金额.1"}));
    // Absent and empty headers get a generated name numbered by their 1-based position, here 1 and
    // 3.
    EXPECT_EQ(make_column_names(H{std::nullopt, "订单号", ""}), (Texts{"未命名列1", "订单号", "未命名列3"}));
    const Texts clash = make_column_names(H{"未命名列2", std::nullopt});
    EXPECT_EQ(clash[0], "未命名列2");
    // A generated name that would clash with a real header must differ from it.
    EXPECT_NE(clash[1], "未命名列2");
}

TEST(HeaderNaming, GeneratedNamesRelateToNoCandidate) {
    // Widths up to 40 cover both one-digit and two-digit generated numbers.
    for (size_t width : {1u, 5u, 40u}) {
        const auto names = make_column_names(std::vector<std::optional<std::string>>(width));
        for (const std::string& name : names) {
            const std::string key = to_lower(name);
            for (const ColumnMapping* mapping : {&SALES_COLUMN_MAPPING, &STATEMENT_COLUMN_MAPPING}) {
                for (const auto& role : *mapping) {
                    for (std::string_view cand : role.candidates) {
                        const std::string ck = to_lower(cand);
                        // Both directions are checked after lower-casing, so a generated column
                        // can neither be matched to a role through a candidate nor contain one.
                        EXPECT_EQ(key.find(ck), std::string::npos) << name << " contains " << cand;
                        EXPECT_EQ(ck.find(key), std::string::npos) << cand << " contains " << name;
                    }
                }
            }
        }
    }
}

TEST(WorkbookDates, FormatDetection) {
    // The true ids sit at the edges of their ranges, and the ids just outside each range are on
    // the false list; 164 is a custom id.
    for (int id : {14, 15, 22, 27, 36, 45, 47, 50, 58}) EXPECT_TRUE(is_builtin_date_format(id)) << id;
    for (int id : {0, 1, 2, 10, 13, 23, 26, 37, 44, 48, 49, 59, 164}) EXPECT_FALSE(is_builtin_date_format(id)) << id;
    struct Case { const char* code; bool date; };
    const Case cases[] = {
        {"yyyy-mm-dd", true},       {"yyyy/m/d h:mm", true},   {"h:mm AM/PM", true},
        {"[h]:mm:ss", true},        {"[$-804]yyyy\"年\"m\"月\"d\"日\"", true},
        {"0.00", false},            {"#,##0.00_);[Red](#,##0.00)", false},
        {"\"day\"0", false},        {"\\d0", false},           {"[Red]0.00", false},
        {"General", false},         {"0.00;yyyy", false},      {"_d0", false},
        {"@", false},               {"0.00E+00", false},       {"A/P h", true},
    };
    // Date letters count only outside quotes, backslash escapes, _ padding and bracketed colour
    // prefixes, and only in the first section, so "0.00;yyyy" is not a date. Elapsed [h], a locale
    // prefix, and AM/PM or A/P markers still make a date.
    for (const Case& c : cases) EXPECT_EQ(is_date_format_code(c.code), c.date) << c.code;
}

TEST(WorkbookDates, SerialConversion) {
    struct Case { double serial; bool date1904; const char* text; };
    // Worked: 0.336805555555 of a day is 29,100 seconds, which is 08:05:00. The 1904 case counts
    // 1,462 fewer days for the same date, and 59, 60.5 and 61 pin the days around 1900-02-29: 59
    // and 60.5 fall on 28 February, 61 on 1 March.
    const Case cases[] = {
        {46296.336805555555, false, "2026-10-01 08:05:00"},  // not 08:04:59.999999
        {46296.0, false, "2026-10-01 00:00:00"},
        {61.0, false, "1900-03-01 00:00:00"},
        {59.0, false, "1900-02-28 00:00:00"},
        {1.0, false, "1900-01-01 00:00:00"},
        {60.5, false, "1900-02-28 12:00:00"},
        {0.5, false, "1899-12-30 12:00:00"},
        {44834.336805555555, true, "2026-10-01 08:05:00"},
        {std::nextafter(2.0, 0.0), false, "1900-01-02 00:00:00"},  // rounds up to the next day
        // Within the serial's own error of midnight (under 1 us): the next day.
        {46296.99999999999, false, "2026-10-02 00:00:00"},
        {46296.33680555555, false, "2026-10-01 08:05:00"},  // as openpyxl writes 08:05:00
        {0.5 + 0.000123 / 86400, false, "1899-12-30 12:00:00.000123"},  // resolvable: kept
    };
    for (const Case& c : cases) {
        const auto dt = serial_to_datetime(c.serial, c.date1904);
        ASSERT_TRUE(dt) << c.serial;
        EXPECT_EQ(datetime_text(*dt), c.text) << c.serial;
    }
    // A negative serial, or one beyond the supported range, gives no datetime.
    EXPECT_FALSE(serial_to_datetime(-1.0, false));
    EXPECT_FALSE(serial_to_datetime(3e6, false));
}

TEST(WorksheetCollector, UsedRangeRules) {
    WorksheetCollector sheet;
    sheet.set_cell(0, 0, CellValue::text("订单号"));
    sheet.set_cell(1, 0, CellValue::integer(1));
    sheet.set_cell(1, 2, CellValue::real(2.5));  // wider than the header
    sheet.set_cell(3, 0, CellValue::integer(3)); // row 2 is empty in the middle
    sheet.set_cell(5, 1, CellValue::empty());    // trailing empty rows
    // finish takes row 0 as the header and widens the table to the widest row. It keeps the empty
    // middle row as missing cells and drops trailing rows that hold only empty cells, leaving rows
    // 1–3.
    const DataTable t = sheet.finish();
    EXPECT_EQ(t.column_names(), (Texts{"订单号", "未命名列2", "未命名列3"}));
    ASSERT_EQ(t.row_count(), 3u);
    // The missing cell in row 2 turns the integer column into reals.
    EXPECT_EQ(texts_of(t.column(0)), (Texts{"1.0", "nan", "3.0"}));
    EXPECT_EQ(texts_of(t.column(2)), (Texts{"2.5", "nan", "nan"}));

    WorksheetCollector empty;
    // An empty collector gives a table without columns.
    EXPECT_EQ(empty.finish().column_count(), 0u);
    WorksheetCollector header_only;
    header_only.set_cell(0, 0, CellValue::datetime(DateTime::from_parts(2026, 1, 1)));
    const DataTable h = header_only.finish();
    // A datetime header becomes its text form, and with no data rows the table has none.
    EXPECT_EQ(h.column_names(), (Texts{"2026-01-01 00:00:00"}));
    EXPECT_EQ(h.row_count(), 0u);
}
