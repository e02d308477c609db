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

[[noreturn]] void throw_too_many_cells() { throw PalvenorError("工作表单元格数量超出上限"); }
}  // namespace

void WorksheetCollector::set_cell(size_t row, size_t col, CellValue value) {
    if (row >= kMaxRows) throw PalvenorError("工作表行数超出上限（最多 1,048,576 行）");
    if (col >= kMaxColumns) throw PalvenorError("工作表列数超出上限（最多 16,384 列）");
    if (value.is_missing()) {
        // Nothing to store, but an explicit empty cell must not create rows.
        return;
    }
    // The used range (data rows * widest row) is checked before anything is
    // allocated for it, so a far cell claiming a huge range fails at once.
    const size_t width = std::max(width_, col + 1);
    if (row > kMaxCells / width) throw_too_many_cells();
    if (rows_.size() <= row) rows_.resize(row + 1);
    width_ = width;
    auto& r = rows_[row];
    const auto c = static_cast<uint32_t>(col);
    if (r.empty() || r.back().col < c) {
        r.push_back(Entry{c, std::move(value)});
        return;
    }
    // Out of column order: keep the row sorted; a repeated cell replaces the earlier one.
    auto it = std::lower_bound(r.begin(), r.end(), c, [](const Entry& e, uint32_t k) { return e.col < k; });
    if (it != r.end() && it->col == c) {
        it->value = std::move(value);
    } else {
        r.insert(it, Entry{c, std::move(value)});
    }
}

DataTable WorksheetCollector::finish() {
    // Entirely empty rows at the end are no rows of the table (missing cells
    // are never stored, so an empty stored row has no cells at all).
    while (!rows_.empty() && rows_.back().empty()) rows_.pop_back();
    if (rows_.empty()) return DataTable();
    const size_t width = width_;
    const size_t data_rows = rows_.size() - 1;
    if (width > 0 && data_rows > kMaxCells / width) throw_too_many_cells();

    std::vector<std::optional<std::string>> headers(width);
    for (const Entry& e : rows_.front()) headers[e.col] = cell_text(e.value);
    std::vector<std::string> names = make_column_names(headers);

    std::vector<uint8_t> column_used(width, 0);
    for (size_t r = 1; r < rows_.size(); ++r) {
        for (const Entry& e : rows_[r]) column_used[e.col] = 1;
    }

    // Rows are sorted by column, so one cursor per row walks each row once
    // while the columns are built left to right.
    std::vector<uint32_t> cursor(data_rows, 0);
    std::vector<Column> columns;
    columns.reserve(width);
    std::vector<CellValue> cells(data_rows);
    for (size_t c = 0; c < width; ++c) {
        if (!column_used[c]) {
            columns.push_back(Column::all_empty(data_rows));
            continue;
        }
        for (size_t r = 0; r < data_rows; ++r) {
            auto& row = rows_[r + 1];
            uint32_t& k = cursor[r];
            if (k < row.size() && row[k].col == c) {
                cells[r] = std::move(row[k].value);
                ++k;
            } else {
                cells[r] = CellValue();
            }
        }
        columns.push_back(type_cells(cells));
    }
    rows_.clear();
    width_ = 0;
    return DataTable(std::move(names), std::move(columns));
}

}  // namespace palvenor
