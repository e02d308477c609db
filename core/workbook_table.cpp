#include "workbook_table.h"

#include <algorithm>
#include <optional>
#include <string>

#include "column_typing.h"
#include "error.h"
#include "header_naming.h"

namespace palvenor {

namespace {
// Excel's own limits: 1,048,576 rows and 16,384 columns.
constexpr size_t kMaxRows = 1'048'576;
constexpr size_t kMaxColumns = 16'384;
}  // namespace

void WorksheetCollector::set_cell(size_t row, size_t col, CellValue value) {
    if (row >= kMaxRows) throw PalvenorError("工作表行数超出上限（最多 1,048,576 行）");
    if (col >= kMaxColumns) throw PalvenorError("工作表列数超出上限（最多 16,384 列）");
    if (value.is_missing()) {
        // Nothing to store, but an explicit empty cell must not create rows.
        return;
    }
    if (rows_.size() <= row) rows_.resize(row + 1);
    rows_[row].push_back(Cell{static_cast<uint32_t>(col), std::move(value)});
}

DataTable WorksheetCollector::finish() {
    // Entirely empty rows at the end are no rows of the table.
    while (!rows_.empty() && rows_.back().empty()) rows_.pop_back();
    if (rows_.empty()) return DataTable();

    // Each row in column order, a cell set twice keeping its last value.
    size_t width = 0;
    for (auto& r : rows_) {
        const auto by_col = [](const Cell& a, const Cell& b) { return a.col < b.col; };
        if (!std::is_sorted(r.begin(), r.end(), by_col)) std::stable_sort(r.begin(), r.end(), by_col);
        size_t kept = 0;
        for (size_t i = 0; i < r.size(); ++i) {
            if (kept > 0 && r[kept - 1].col == r[i].col) {
                r[kept - 1] = std::move(r[i]);
            } else {
                if (kept != i) r[kept] = std::move(r[i]);
                ++kept;
            }
        }
        r.resize(kept);
        if (!r.empty()) width = std::max(width, static_cast<size_t>(r.back().col) + 1);
    }
    const size_t data_rows = rows_.size() - 1;
    if (width > 0 && data_rows > kMaxCells / width) throw PalvenorError("工作表单元格数量超出上限");

    std::vector<std::optional<std::string>> headers(width);
    for (const Cell& c : rows_.front()) headers[c.col] = cell_text(c.value);
    std::vector<std::string> names = make_column_names(headers);

    std::vector<Column> columns;
    columns.reserve(width);
    std::vector<CellValue> cells(data_rows);
    std::vector<size_t> next(data_rows, 0);  // per row, its first cell not yet taken
    for (size_t c = 0; c < width; ++c) {
        for (size_t r = 0; r < data_rows; ++r) {
            auto& row = rows_[r + 1];
            size_t& i = next[r];
            if (i < row.size() && row[i].col == c) {
                cells[r] = std::move(row[i].value);
                ++i;
            } else {
                cells[r] = CellValue();
            }
        }
        columns.push_back(type_cells(cells));
    }
    rows_.clear();
    return DataTable(std::move(names), std::move(columns));
}

}  // namespace palvenor
