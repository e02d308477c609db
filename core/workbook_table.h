#pragma once
// Turns the rows of a worksheet, as a workbook reader read them, into a table:
// the first row names the columns, trailing empty rows are dropped, the
// widest row decides the column count, then each column is typed.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "cell_value.h"
#include "data_table.h"

namespace palvenor {

// Collects a sheet's cells row by row. Rows and columns are 0-based; cells may
// arrive sparse and out of column order within a row, rows in ascending order.
// A cell set twice keeps its last value. Only present cells are stored, so a
// few cells far to the right cost no more than as many cells at the left.
class WorksheetCollector {
public:
    // Upper bound on rows * columns of the used range, against sheets that
    // claim millions of columns.
    static constexpr size_t kMaxCells = 200'000'000;

    void set_cell(size_t row, size_t col, CellValue value);
    DataTable finish();

private:
    struct Cell {
        uint32_t col;
        CellValue value;
    };
    std::vector<std::vector<Cell>> rows_;  // each row's present cells, in arrival order
};

}  // namespace palvenor
