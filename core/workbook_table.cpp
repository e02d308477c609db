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
    // The used range (data rows * widest row) is checked as it grows, so a far
    // cell claiming a huge range fails at once and nothing is sized by it.
    const size_t width = std::max(width_, col + 1);
    if (row > kMaxCells / width) throw_too_many_cells();
    width_ = width;
    rows_ = std::max(rows_, row + 1);
    if (ordered_ && !entries_.empty()) {
        const Entry& last = entries_.back();
        if (row < last.row || (row == last.row && col <= last.col)) ordered_ = false;
    }
    entries_.push_back(Entry{static_cast<uint32_t>(row), static_cast<uint32_t>(col), std::move(value)});
}

DataTable WorksheetCollector::finish() {
    if (!ordered_) {
        // Cells out of order: sort them; of two cells at one place the later wins.
        std::stable_sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
            return a.row != b.row ? a.row < b.row : a.col < b.col;
        });
        size_t out = 0;
        for (size_t i = 0; i < entries_.size(); ++i) {
            if (i + 1 < entries_.size() && entries_[i + 1].row == entries_[i].row && entries_[i + 1].col == entries_[i].col) {
                continue;
            }
            if (out != i) entries_[out] = std::move(entries_[i]);
            ++out;
        }
        entries_.resize(out);
    }
    // Entirely empty rows at the end are no rows of the table: missing cells
    // are never stored, so rows_ already ends at the last row with a value.
    if (rows_ == 0) return DataTable();
    const size_t width = width_;
    const size_t data_rows = rows_ - 1;
    if (width > 0 && data_rows > kMaxCells / width) throw_too_many_cells();

    std::vector<std::optional<std::string>> headers(width);
    size_t first_data = 0;
    while (first_data < entries_.size() && entries_[first_data].row == 0) {
        headers[entries_[first_data].col] = cell_text(entries_[first_data].value);
        ++first_data;
    }
    std::vector<std::string> names = make_column_names(headers);

    // Where each data row's cells begin; each row's cells are sorted by
    // column, so one cursor per row walks it once while the columns are built
    // left to right.
    std::vector<uint8_t> column_used(width, 0);
    std::vector<size_t> cursor(data_rows + 1, entries_.size());
    for (size_t i = entries_.size(); i-- > first_data;) {
        cursor[entries_[i].row - 1] = i;
        column_used[entries_[i].col] = 1;
    }
    for (size_t r = data_rows; r-- > 0;) cursor[r] = std::min(cursor[r], cursor[r + 1]);

    std::vector<Column> columns;
    columns.reserve(width);
    std::vector<CellValue> cells(data_rows);
    for (size_t c = 0; c < width; ++c) {
        if (!column_used[c]) {
            columns.push_back(Column::all_empty(data_rows));
            continue;
        }
        for (size_t r = 0; r < data_rows; ++r) {
            size_t& k = cursor[r];
            if (k < entries_.size() && entries_[k].row == r + 1 && entries_[k].col == c) {
                cells[r] = std::move(entries_[k].value);
                ++k;
            } else if (!cells[r].is_missing()) {
                cells[r] = CellValue();
            }
        }
        columns.push_back(type_cells(cells));
    }
    entries_.clear();
    rows_ = width_ = 0;
    ordered_ = true;
    return DataTable(std::move(names), std::move(columns));
}

}  // namespace palvenor
