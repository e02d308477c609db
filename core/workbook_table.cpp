#include "workbook_table.h"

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
    auto& r = rows_[row];
    if (r.size() <= col) r.resize(col + 1);
    r[col] = std::move(value);
}

DataTable WorksheetCollector::finish() {
    // Entirely empty rows at the end are no rows of the table.
    while (!rows_.empty()) {
        bool empty = true;
        for (const CellValue& c : rows_.back()) {
            if (!c.is_missing()) {
                empty = false;
                break;
            }
        }
        if (!empty) break;
        rows_.pop_back();
    }
    if (rows_.empty()) return DataTable();
    size_t width = 0;
    for (const auto& r : rows_) width = std::max(width, r.size());
    const size_t data_rows = rows_.size() - 1;
    if (width > 0 && data_rows > kMaxCells / width) throw PalvenorError("工作表单元格数量超出上限");

    std::vector<std::optional<std::string>> headers(width);
    const auto& header_row = rows_.front();
    for (size_t c = 0; c < header_row.size(); ++c) {
        if (!header_row[c].is_missing()) headers[c] = cell_text(header_row[c]);
    }
    std::vector<std::string> names = make_column_names(headers);

    std::vector<Column> columns;
    columns.reserve(width);
    std::vector<CellValue> cells(data_rows);
    for (size_t c = 0; c < width; ++c) {
        for (size_t r = 0; r < data_rows; ++r) {
            auto& row = rows_[r + 1];
            cells[r] = c < row.size() ? std::move(row[c]) : CellValue();
        }
        columns.push_back(type_cells(cells));
    }
    rows_.clear();
    return DataTable(std::move(names), std::move(columns));
}

}  // namespace palvenor
