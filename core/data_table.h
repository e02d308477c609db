#pragma once
// The table model: named columns, each stored as one typed contiguous buffer.
//
// A column holds one storage kind (integers, reals, booleans, date-times or
// texts) plus a validity mask, or, when its cells are of several kinds, a
// general vector of CellValue. Texts live in one byte buffer per column with
// offsets, so a column of a million order numbers is two allocations.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "big_buffer.h"
#include "cell_value.h"

namespace palvenor {

// Offsets into a text column's byte buffer. 32 bits keep a million-row text
// column's index at 4 MB; a column's texts may total at most 4 GiB.
using TextOffset = uint32_t;
inline constexpr size_t kMaxColumnTextBytes = UINT32_MAX;
// Throws PalvenorError when one column's texts would exceed kMaxColumnTextBytes.
void check_column_text_bytes(size_t bytes);

class Column {
public:
    enum class Storage : uint8_t { AllEmpty, Integer, Real, Boolean, DateTime, Text, Mixed };

    Column() = default;

    // `valid` may be empty, meaning every cell is present. A cell that is not
    // valid is empty, except in a date-time column, where it is a missing date-time.
    static Column all_empty(size_t rows);
    static Column integers(ColumnVector<int64_t> values, ColumnVector<uint8_t> valid = {});
    static Column reals(ColumnVector<double> values, ColumnVector<uint8_t> valid = {});
    static Column booleans(ColumnVector<uint8_t> values, ColumnVector<uint8_t> valid = {});
    static Column datetimes(ColumnVector<int64_t> micros, ColumnVector<uint8_t> valid = {});
    // `offsets` has rows + 1 entries; text i is chars[offsets[i], offsets[i+1]).
    static Column texts(ColumnVector<char> chars, ColumnVector<TextOffset> offsets, ColumnVector<uint8_t> valid = {});
    // Picks the most compact storage that keeps every cell exactly.
    static Column from_cells(const std::vector<CellValue>& cells);

    // Builds a text column one cell at a time.
    class TextBuilder {
    public:
        explicit TextBuilder(size_t expected_rows = 0, size_t expected_bytes = 0);
        void append(std::string_view text);
        void append_missing();
        Column finish();

    private:
        ColumnVector<char> chars_;
        ColumnVector<TextOffset> offsets_;
        ColumnVector<uint8_t> valid_;
        bool any_missing_ = false;
    };

    size_t size() const { return size_; }
    Storage storage() const { return storage_; }

    CellKind kind(size_t row) const;
    bool is_missing(size_t row) const;
    CellValue get(size_t row) const;

    // Direct access for hot loops; valid only for the matching storage and a
    // present cell (Mixed: only for a cell of that kind).
    int64_t integer_at(size_t row) const;
    double real_at(size_t row) const;
    bool boolean_at(size_t row) const;
    DateTime datetime_at(size_t row) const;
    std::string_view text_at(size_t row) const;

    // Replaces `out` with the cell_text of the row, reusing its capacity.
    void cell_text_into(size_t row, std::string& out) const;

private:
    bool valid_at(size_t row) const { return valid_.empty() || valid_[row] != 0; }

    Storage storage_ = Storage::AllEmpty;
    size_t size_ = 0;
    ColumnVector<uint8_t> valid_;
    ColumnVector<int64_t> ints_;  // Integer, DateTime
    ColumnVector<double> reals_;
    ColumnVector<uint8_t> bools_;
    ColumnVector<char> chars_;
    ColumnVector<TextOffset> offsets_;
    std::vector<CellValue> mixed_;
};

class DataTable {
public:
    using Record = std::vector<std::pair<std::string, CellValue>>;

    DataTable() = default;
    // Column names must be non-empty and unique, columns of equal length.
    DataTable(std::vector<std::string> names, std::vector<Column> columns);
    // Column names from the first record; every record must carry the same
    // names in the same order. The cells stay exactly as given.
    static DataTable from_records(const std::vector<Record>& records);

    size_t row_count() const { return rows_; }
    size_t column_count() const { return names_.size(); }
    const std::vector<std::string>& column_names() const { return names_; }

    std::optional<size_t> column_index(std::string_view name) const;
    const Column& column(size_t index) const { return columns_[index]; }
    const Column& column(std::string_view name) const;  // throws PalvenorError for an unknown name

    CellValue cell(size_t row, std::string_view column_name) const;
    std::vector<CellValue> column_cells(std::string_view column_name) const;

    // Tables are values: a copy shares nothing with its source.
    DataTable deep_copy() const { return *this; }
    // Replaces the column of that name, or appends it as the last column.
    void set_column(const std::string& name, Column column);

private:
    std::vector<std::string> names_;
    std::vector<Column> columns_;
    size_t rows_ = 0;
};

}  // namespace palvenor
