/*
 * Checks the cell and table model: the text cell_text gives each CellValue kind, and that a Column
 * built from cells of any mix of kinds returns the same cells and texts. It also checks that
 * DataTable::from_records keeps cells as given and rejects records with differing names, and that
 * a deep copy is independent of its source. Misuse throws PalvenorError: an unknown column, a
 * length mismatch, or duplicate or empty names.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "cell_value.h"
#include "data_table.h"
#include "error.h"

using namespace palvenor;

TEST(CellText, EveryKind) {
    struct Case { CellValue cell; const char* text; };
    // Missing cells read nan and NaT, reals always show a decimal, texts keep their blanks and
    // booleans are capitalized.
    const Case cases[] = {
        {CellValue::empty(), "nan"},
        {CellValue::missing_datetime(), "NaT"},
        {CellValue::integer(10001), "10001"},
        {CellValue::integer(-42), "-42"},
        {CellValue::integer(INT64_MIN), "-9223372036854775808"},
        {CellValue::real(10001.0), "10001.0"},
        {CellValue::real(168.75), "168.75"},
        {CellValue::text("  ORD001 "), "  ORD001 "},
        {CellValue::text(""), ""},
        {CellValue::datetime(DateTime::from_parts(2026, 10, 1, 8, 5, 0)), "2026-10-01 08:05:00"},
        {CellValue::datetime(DateTime::from_parts(1899, 12, 31, 23, 59, 59, 5)), "1899-12-31 23:59:59.000005"},
        {CellValue::boolean(true), "True"},
        {CellValue::boolean(false), "False"},
    };
    for (const Case& c : cases) EXPECT_EQ(cell_text(c.cell), c.text);
    // A NaN real is stored as an empty cell, so it also reads nan.
    EXPECT_EQ(CellValue::real(std::nan("")).kind(), CellKind::Empty);
}

TEST(DataTableModel, ColumnStorageKeepsEveryCellAndItsText) {
    // The mixed and double-missing columns check that storage keeps each cell's exact kind,
    // including empty versus missing date-time.
    const std::vector<std::vector<CellValue>> columns = {
        {CellValue::integer(1), CellValue::integer(-2), CellValue::integer(3)},
        {CellValue::real(1.5), CellValue::empty(), CellValue::real(-0.0)},
        {CellValue::text("a"), CellValue::empty(), CellValue::text("")},
        {CellValue::datetime(DateTime::from_parts(2026, 1, 2)), CellValue::missing_datetime(),
         CellValue::datetime(DateTime::from_parts(2026, 1, 3, 4, 5, 6))},
        {CellValue::boolean(true), CellValue::boolean(false), CellValue::empty()},
        {CellValue::text("x"), CellValue::integer(5), CellValue::missing_datetime()},  // mixed
        {CellValue::empty(), CellValue::empty(), CellValue::empty()},
        {CellValue::empty(), CellValue::missing_datetime(), CellValue::empty()},  // two kinds of missing
    };
    for (const auto& cells : columns) {
        const Column col = Column::from_cells(cells);
        ASSERT_EQ(col.size(), cells.size());
        std::string text;
        for (size_t r = 0; r < cells.size(); ++r) {
            EXPECT_EQ(col.get(r), cells[r]) << "row " << r << " " << cell_text(cells[r]);
            // cell_text_into fills a reused string and must give the same text as cell_text.
            col.cell_text_into(r, text);
            EXPECT_EQ(text, cell_text(cells[r]));
        }
    }
}

TEST(DataTableModel, FromRecordsKeepsCellsAsGiven) {
    std::vector<DataTable::Record> records = {
        {{"订单编号", CellValue::text("")}, {"数量", CellValue::integer(2)}},
        {{"订单编号", CellValue::text("10002")}, {"数量", CellValue::integer(3)}},
    };
    const DataTable t = DataTable::from_records(records);
    EXPECT_EQ(t.column_names(), (std::vector<std::string>{"订单编号", "数量"}));
    EXPECT_EQ(t.row_count(), 2u);
    EXPECT_EQ(t.cell(0, "订单编号"), CellValue::text(""));  // the empty text is no missing cell
    EXPECT_EQ(t.cell(1, "订单编号"), CellValue::text("10002"));

    // Renaming the second record's key gives the records different columns, which from_records
    // rejects.
    records[1][1].first = "件数";
    EXPECT_THROW(DataTable::from_records(records), PalvenorError);
    // No records give a table with no columns.
    EXPECT_EQ(DataTable::from_records({}).column_count(), 0u);
}

TEST(DataTableModel, CopiesAreIndependentAndColumnsReplaceable) {
    DataTable t({"a", "b"}, {Column::from_cells({CellValue::integer(1)}), Column::from_cells({CellValue::text("x")})});
    DataTable copy = t.deep_copy();
    // Replacing a column in the copy leaves the original's cell at 1.
    copy.set_column("a", Column::from_cells({CellValue::integer(9)}));
    // A new name is appended after the existing columns.
    copy.set_column("c", Column::from_cells({CellValue::boolean(true)}));
    EXPECT_EQ(t.cell(0, "a"), CellValue::integer(1));
    EXPECT_EQ(t.column_count(), 2u);
    EXPECT_EQ(copy.cell(0, "a"), CellValue::integer(9));
    EXPECT_EQ(copy.column_names(), (std::vector<std::string>{"a", "b", "c"}));
    // The table has one row, so a two-row column is rejected.
    EXPECT_THROW(copy.set_column("d", Column::all_empty(2)), PalvenorError);
    EXPECT_THROW(t.cell(0, "missing"), PalvenorError);
    EXPECT_THROW(DataTable({"a", "a"}, {Column::all_empty(1), Column::all_empty(1)}), PalvenorError);
    EXPECT_THROW(DataTable({""}, {Column::all_empty(1)}), PalvenorError);
}
