#pragma once
// Turns the rows of a worksheet, as a workbook reader read them, into a table:
// the first row names the columns, trailing empty rows are dropped, the
// widest row decides the column count, then each column is typed.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "cell_value.h"
#include "big_buffer.h"
#include "data_table.h"

namespace palvenor {

// Collects a sheet's cells row by row. Rows and columns are 0-based; cells may
// arrive sparse and out of column order within a row, rows in ascending order.
class WorksheetCollector {
public:
    // Upper bound on rows * columns of the used range, against sheets that
    // claim millions of columns.
    static constexpr size_t kMaxCells = 200'000'000;

    void set_cell(size_t row, size_t col, CellValue value);
    DataTable finish();

private:
    // Only present cells are stored, in one flat buffer in arrival order, so a
    // lone cell far to the right costs one entry and not a row of empty cells,
    // and a row costs no allocation of its own.
    struct Entry {
        uint32_t row;
        uint32_t col;
        CellValue value;
    };
    ColumnVector<Entry> entries_;
    size_t rows_ = 0;   // one past the lowest row holding a present cell
    size_t width_ = 0;  // one past the rightmost present cell
    bool ordered_ = true;  // entries_ sorted by (row, col) without repeats
};

}  // namespace palvenor
