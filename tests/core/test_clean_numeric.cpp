/*
 * Checks clean_numeric_value on single cells of every kind, and checks that clean_numeric_at over
 * a Column agrees with it. Also checks the numeral predicates parse_int64, is_integer_numeral and
 * is_decimal_numeral. Cases are table-driven and print the cell text on failure.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "clean_numeric.h"
#include "numerals.h"

using namespace palvenor;

TEST(CleanNumericValue, AmountsAndDefaults) {
    // No real case yields this value, so any case that falls back to the default shows up plainly;
    // for example, "12元" must give -999, not 12.
    const double def = -999.0;
    struct Case { CellValue cell; double expected; };
    const Case cases[] = {
        {CellValue::text("¥1,234.50"), 1234.5},
        {CellValue::text("￥ 88"), 88.0},
        {CellValue::text("$-3"), -3.0},
        {CellValue::text("-¥3"), -3.0},
        {CellValue::text("1e3"), 1000.0},
        {CellValue::text(" 12.5\u3000"), 12.5},
        {CellValue::text("+.5"), 0.5},
        {CellValue::text("5."), 5.0},
        {CellValue::integer(5), 5.0},
        {CellValue::real(168.75), 168.75},
        {CellValue::text("1e-400"), 0.0},   // underflows to zero, still a number
        {CellValue::text("12元"), def},
        {CellValue::text("(100)"), def},
        {CellValue::text("1 234"), def},
        {CellValue::text("1，234"), def},   // full-width comma is not removed
        {CellValue::text("1、234"), def},
        {CellValue::text("- 5"), def},
        {CellValue::text("   "), def},
        {CellValue::text(""), def},
        {CellValue::text("1e999"), def},    // not finite: never an amount
        {CellValue::text("inf"), def},
        {CellValue::text("NaN"), def},
        {CellValue::text("１２"), def},      // full-width digits
        {CellValue::text("1_000"), def},
        {CellValue::text("."), def},
        {CellValue::text("e5"), def},
        {CellValue::empty(), def},
        {CellValue::missing_datetime(), def},
        {CellValue::boolean(true), def},
        {CellValue::datetime(DateTime::from_parts(2026, 10, 1)), def},
    };
    // Every expected amount here is exactly representable as a double, so exact equality is used
    // rather than a tolerance.
    for (const Case& c : cases) EXPECT_EQ(clean_numeric_value(c.cell, def), c.expected) << cell_text(c.cell);
    // Without a second argument the fallback is 0.0, as this call expects.
    EXPECT_EQ(clean_numeric_value(CellValue::text("abc")), 0.0);
}

TEST(CleanNumericValue, ColumnFormAgreesWithCellForm) {
    const std::vector<CellValue> cells = {CellValue::text("¥1,234.50"), CellValue::empty(), CellValue::text("x"),
                                          CellValue::integer(7), CellValue::real(2.5), CellValue::boolean(true)};
    const Column col = Column::from_cells(cells);
    // Both forms get the same default 1.0, so fallbacks for the empty, text and boolean cells
    // compare equal too, while the column mixes five kinds.
    for (size_t r = 0; r < cells.size(); ++r) EXPECT_EQ(clean_numeric_at(col, r, 1.0), clean_numeric_value(cells[r], 1.0));
}

TEST(Numerals, IntegerAndDecimalForms) {
    int64_t i = 0;
    EXPECT_TRUE(parse_int64("00123", i));
    EXPECT_EQ(i, 123);
    EXPECT_TRUE(parse_int64("+7", i));
    EXPECT_EQ(i, 7);
    EXPECT_TRUE(parse_int64("-9223372036854775808", i));
    // One past the int64 maximum is rejected, while the minimum -9223372036854775808 just above is
    // accepted; the range is not symmetric.
    EXPECT_FALSE(parse_int64("9223372036854775808", i));  // does not fit: not an integer cell
    EXPECT_FALSE(is_integer_numeral("1.0"));
    EXPECT_FALSE(is_integer_numeral("-"));
    // A sign, a leading or trailing point and an exponent are all allowed, but an exponent needs
    // digits and blanks, hex and grouping commas are never allowed.
    for (const char* yes : {"1", "-1.", ".5", "1.5e+3", "1E-2", "+0"}) EXPECT_TRUE(is_decimal_numeral(yes)) << yes;
    for (const char* no : {"", "+", ".", "1e", "1e+", "1.2.3", " 1", "1 ", "0x10", "1,000"})
        EXPECT_FALSE(is_decimal_numeral(no)) << no;
}
