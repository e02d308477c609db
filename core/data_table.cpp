/*
 * Stores a table as named columns, each kept in typed buffers chosen by its Storage tag, with an
 * optional validity mask, or as a CellValue vector when kinds are mixed. The factories check
 * buffer lengths. from_cells infers the storage from cell kinds, and TextBuilder accumulates text
 * cells into one byte buffer with offsets. The per-row accessors dispatch on the storage, and
 * DataTable checks that names and column lengths agree, building columns from row records when
 * asked.
 */
#include "data_table.h"

#include <unordered_set>

#include "error.h"
#include "number_format.h"

namespace palvenor {

namespace {

// An empty mask stands for "every cell present"; any other mask must have exactly one byte per
// row.
void check_valid_mask(const ColumnVector<uint8_t>& valid, size_t rows) {
    if (!valid.empty() && valid.size() != rows) throw PalvenorError("内部错误：列的有效性标记长度与行数不符");
}

}  // namespace

void check_column_text_bytes(size_t bytes) {
    if (bytes > kMaxColumnTextBytes) throw PalvenorError("单列文本总量超过 4 GiB 上限，无法读取该表格");
}

// Keeps no buffers at all, only the row count; kind() answers Empty for every row.
Column Column::all_empty(size_t rows) {
    Column c;
    c.storage_ = Storage::AllEmpty;
    c.size_ = rows;
    return c;
}

// The column's length is taken from the values, and the mask is checked against that length.
Column Column::integers(ColumnVector<int64_t> values, ColumnVector<uint8_t> valid) {
    check_valid_mask(valid, values.size());
    Column c;
    c.storage_ = Storage::Integer;
    c.size_ = values.size();
    c.ints_ = std::move(values);
    c.valid_ = std::move(valid);
    return c;
}

Column Column::reals(ColumnVector<double> values, ColumnVector<uint8_t> valid) {
    check_valid_mask(valid, values.size());
    Column c;
    c.storage_ = Storage::Real;
    c.size_ = values.size();
    c.reals_ = std::move(values);
    c.valid_ = std::move(valid);
    return c;
}

Column Column::booleans(ColumnVector<uint8_t> values, ColumnVector<uint8_t> valid) {
    check_valid_mask(valid, values.size());
    Column c;
    c.storage_ = Storage::Boolean;
    c.size_ = values.size();
    c.bools_ = std::move(values);
    c.valid_ = std::move(valid);
    return c;
}

// Shares ints_ with integer storage; each value is a micros count, and an invalid row reads as a
// missing date-time instead of empty.
Column Column::datetimes(ColumnVector<int64_t> micros, ColumnVector<uint8_t> valid) {
    check_valid_mask(valid, micros.size());
    Column c;
    c.storage_ = Storage::DateTime;
    c.size_ = micros.size();
    c.ints_ = std::move(micros);
    c.valid_ = std::move(valid);
    return c;
}

// Needs at least one offset, so a zero-row column still passes {0}. For example, chars "abcd" with
// offsets {0,1,1,4} gives 3 rows: "a", "", "bcd".
Column Column::texts(ColumnVector<char> chars, ColumnVector<TextOffset> offsets, ColumnVector<uint8_t> valid) {
    if (offsets.empty() || offsets.back() != chars.size()) throw PalvenorError("内部错误：文本列的偏移量无效");
    const size_t rows = offsets.size() - 1;
    check_valid_mask(valid, rows);
    Column c;
    c.storage_ = Storage::Text;
    c.size_ = rows;
    c.chars_ = std::move(chars);
    c.offsets_ = std::move(offsets);
    c.valid_ = std::move(valid);
    return c;
}

// The first loop records which missing kinds occur and whether all present cells share one kind.
// For example, [Integer 1, Empty, Integer 3] becomes integers {1,?,3} with mask {1,0,1}, and
// [Integer, Real] becomes Mixed.
Column Column::from_cells(const std::vector<CellValue>& cells) {
    const size_t n = cells.size();
    bool any_empty = false, any_nat = false;
    std::optional<CellKind> present;
    bool uniform = true;
    for (const CellValue& v : cells) {
        if (v.kind() == CellKind::Empty) {
            any_empty = true;
        } else if (v.kind() == CellKind::MissingDateTime) {
            any_nat = true;
        } else if (!present) {
            present = v.kind();
        } else if (*present != v.kind()) {
            uniform = false;
        }
    }
    auto mixed = [&] {
        Column c;
        c.storage_ = Storage::Mixed;
        c.size_ = n;
        c.mixed_ = cells;
        return c;
    };
    // A mask expresses one kind of missing cell per storage: a missing
    // date-time in a date-time column, an empty cell in every other.
    if (!uniform) return mixed();
    // With no present cell: only empties give AllEmpty, only missing date-times give an
    // all-invalid date-time column, and both together need Mixed.
    if (!present) {
        if (!any_nat) return all_empty(n);
        if (any_empty) return mixed();
        return datetimes(ColumnVector<int64_t>(n, 0), ColumnVector<uint8_t>(n, 0));
    }
    // A text column holding a missing date-time, or a date-time column holding an empty cell,
    // cannot be expressed by the mask, so it falls back to Mixed.
    if (*present == CellKind::DateTime ? any_empty : any_nat) return mixed();
    ColumnVector<uint8_t> valid;
    // The mask is built only when some cell is missing; otherwise it stays empty, meaning all
    // present.
    if (any_empty || any_nat) {
        valid.resize(n);
        for (size_t i = 0; i < n; ++i) valid[i] = cells[i].is_missing() ? 0 : 1;
    }
    switch (*present) {
        case CellKind::Integer: {
            ColumnVector<int64_t> v(n, 0);
            for (size_t i = 0; i < n; ++i) v[i] = cells[i].as_integer();
            return integers(std::move(v), std::move(valid));
        }
        case CellKind::Real: {
            ColumnVector<double> v(n, 0.0);
            for (size_t i = 0; i < n; ++i) v[i] = cells[i].as_real();
            return reals(std::move(v), std::move(valid));
        }
        case CellKind::Boolean: {
            ColumnVector<uint8_t> v(n, 0);
            for (size_t i = 0; i < n; ++i) v[i] = cells[i].as_boolean() ? 1 : 0;
            return booleans(std::move(v), std::move(valid));
        }
        case CellKind::DateTime: {
            ColumnVector<int64_t> v(n, 0);
            for (size_t i = 0; i < n; ++i) v[i] = cells[i].as_datetime().micros;
            return datetimes(std::move(v), std::move(valid));
        }
        case CellKind::Text: {
            TextBuilder b(n);
            for (const CellValue& v : cells) {
                if (v.is_missing()) b.append_missing(); else b.append(v.as_text());
            }
            return b.finish();
        }
        default: break;
    }
    return all_empty(n);
}

// The leading 0 makes offsets_ hold k + 1 entries after k appends, as texts() requires.
Column::TextBuilder::TextBuilder(size_t expected_rows, size_t expected_bytes) {
    offsets_.reserve(expected_rows + 1);
    chars_.reserve(expected_bytes);
    offsets_.push_back(0);
}

// The size check runs before inserting, so a throw leaves the builder unchanged.
void Column::TextBuilder::append(std::string_view text) {
    check_column_text_bytes(chars_.size() + text.size());
    chars_.insert(chars_.end(), text.begin(), text.end());
    offsets_.push_back(static_cast<TextOffset>(chars_.size()));
    valid_.push_back(1);
}

// A missing cell gets a zero-length span and a 0 in the mask; its bytes are not counted.
void Column::TextBuilder::append_missing() {
    offsets_.push_back(static_cast<TextOffset>(chars_.size()));
    valid_.push_back(0);
    any_missing_ = true;
}

// Drops an all-ones mask, and resets the builder so it can be reused for another column.
Column Column::TextBuilder::finish() {
    if (!any_missing_) valid_.clear();
    Column c = texts(std::move(chars_), std::move(offsets_), std::move(valid_));
    *this = TextBuilder();
    return c;
}

// Missing cells are reported per storage: a missing date-time in a date-time column, Empty in
// every other.
CellKind Column::kind(size_t row) const {
    switch (storage_) {
        case Storage::AllEmpty: return CellKind::Empty;
        case Storage::Mixed: return mixed_[row].kind();
        case Storage::DateTime: return valid_at(row) ? CellKind::DateTime : CellKind::MissingDateTime;
        case Storage::Integer: return valid_at(row) ? CellKind::Integer : CellKind::Empty;
        case Storage::Real: return valid_at(row) ? CellKind::Real : CellKind::Empty;
        case Storage::Boolean: return valid_at(row) ? CellKind::Boolean : CellKind::Empty;
        case Storage::Text: return valid_at(row) ? CellKind::Text : CellKind::Empty;
    }
    return CellKind::Empty;
}

bool Column::is_missing(size_t row) const {
    const CellKind k = kind(row);
    return k == CellKind::Empty || k == CellKind::MissingDateTime;
}

// Text is copied into an owned string, unlike text_at, which returns a view into the column.
CellValue Column::get(size_t row) const {
    switch (kind(row)) {
        case CellKind::Empty: return CellValue::empty();
        case CellKind::MissingDateTime: return CellValue::missing_datetime();
        case CellKind::Integer: return CellValue::integer(integer_at(row));
        case CellKind::Real: return CellValue::real(real_at(row));
        case CellKind::Boolean: return CellValue::boolean(boolean_at(row));
        case CellKind::DateTime: return CellValue::datetime(datetime_at(row));
        case CellKind::Text: return CellValue::text(std::string(text_at(row)));
    }
    return CellValue::empty();
}

// These accessors do not check kind or validity; callers must first check kind() as the header
// requires.
int64_t Column::integer_at(size_t row) const {
    return storage_ == Storage::Mixed ? mixed_[row].as_integer() : ints_[row];
}
double Column::real_at(size_t row) const {
    return storage_ == Storage::Mixed ? mixed_[row].as_real() : reals_[row];
}
bool Column::boolean_at(size_t row) const {
    return storage_ == Storage::Mixed ? mixed_[row].as_boolean() : bools_[row] != 0;
}
DateTime Column::datetime_at(size_t row) const {
    return storage_ == Storage::Mixed ? mixed_[row].as_datetime() : DateTime{ints_[row]};
}
std::string_view Column::text_at(size_t row) const {
    if (storage_ == Storage::Mixed) return mixed_[row].as_text();
    return std::string_view(chars_.data() + offsets_[row], offsets_[row + 1] - offsets_[row]);
}

// Integers are formatted by hand into a stack buffer. Negating through uint64_t keeps INT64_MIN
// exact: 9223372036854775808 is 19 digits, plus the sign, which fits in 24 bytes. Empty cells read
// "nan" and missing date-times "NaT".
void Column::cell_text_into(size_t row, std::string& out) const {
    switch (kind(row)) {
        case CellKind::Text: {
            const std::string_view t = text_at(row);
            out.assign(t.data(), t.size());
            return;
        }
        case CellKind::Integer: {
            char buf[24];
            char* end = buf + sizeof buf;
            char* p = end;
            int64_t v = integer_at(row);
            uint64_t u = v < 0 ? uint64_t(0) - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
            do {
                *--p = static_cast<char>('0' + u % 10);
                u /= 10;
            } while (u);
            if (v < 0) *--p = '-';
            out.assign(p, static_cast<size_t>(end - p));
            return;
        }
        case CellKind::Empty: out.assign("nan"); return;
        case CellKind::MissingDateTime: out.assign("NaT"); return;
        case CellKind::Real: out = format_number(real_at(row)); return;
        case CellKind::Boolean: out.assign(boolean_text(boolean_at(row))); return;
        case CellKind::DateTime: out = datetime_text(datetime_at(row)); return;
    }
}

// The row count comes from the first column, and a table with no columns has 0 rows. `seen` holds
// views into names_, which stays unchanged during the loop.
DataTable::DataTable(std::vector<std::string> names, std::vector<Column> columns)
    : names_(std::move(names)), columns_(std::move(columns)) {
    if (names_.size() != columns_.size()) throw PalvenorError("内部错误：列名数量与列数不符");
    std::unordered_set<std::string_view> seen;
    for (const std::string& n : names_) {
        if (n.empty()) throw PalvenorError("内部错误：列名不能为空");
        if (!seen.insert(n).second) throw PalvenorError("内部错误：列名重复：" + n);
    }
    rows_ = columns_.empty() ? 0 : columns_.front().size();
    for (const Column& c : columns_) {
        if (c.size() != rows_) throw PalvenorError("内部错误：各列行数不一致");
    }
}

// Records are transposed into one cell vector per column, then each is typed by from_cells. Names
// must match the first record position by position, not just as a set. An empty record list gives
// an empty table.
DataTable DataTable::from_records(const std::vector<Record>& records) {
    if (records.empty()) return DataTable();
    std::vector<std::string> names;
    for (const auto& [name, cell] : records.front()) names.push_back(name);
    std::vector<std::vector<CellValue>> cells(names.size());
    for (auto& c : cells) c.reserve(records.size());
    for (const Record& r : records) {
        if (r.size() != names.size()) throw PalvenorError("内部错误：记录的字段与第一条记录不一致");
        for (size_t i = 0; i < r.size(); ++i) {
            if (r[i].first != names[i]) throw PalvenorError("内部错误：记录的字段与第一条记录不一致");
            cells[i].push_back(r[i].second);
        }
    }
    std::vector<Column> columns;
    columns.reserve(names.size());
    for (const auto& c : cells) columns.push_back(Column::from_cells(c));
    return DataTable(std::move(names), std::move(columns));
}

// A linear search; with the unique names the constructor enforces, at most one index matches.
std::optional<size_t> DataTable::column_index(std::string_view name) const {
    for (size_t i = 0; i < names_.size(); ++i) {
        if (names_[i] == name) return i;
    }
    return std::nullopt;
}

const Column& DataTable::column(std::string_view name) const {
    const auto i = column_index(name);
    if (!i) throw PalvenorError("表中没有名为“" + std::string(name) + "”的列");
    return columns_[*i];
}

// The column name is checked before the row range, so an unknown name is reported first.
CellValue DataTable::cell(size_t row, std::string_view column_name) const {
    const Column& c = column(column_name);
    if (row >= rows_) throw PalvenorError("行号超出表格范围");
    return c.get(row);
}

std::vector<CellValue> DataTable::column_cells(std::string_view column_name) const {
    const Column& c = column(column_name);
    std::vector<CellValue> out;
    out.reserve(rows_);
    for (size_t i = 0; i < rows_; ++i) out.push_back(c.get(i));
    return out;
}

// On a table with no columns, the new column sets the row count. Replacing a column keeps its
// position; a new name is appended last.
void DataTable::set_column(const std::string& name, Column column) {
    if (name.empty()) throw PalvenorError("内部错误：列名不能为空");
    if (!columns_.empty() && column.size() != rows_) throw PalvenorError("内部错误：新列的行数与表格不符");
    if (columns_.empty()) rows_ = column.size();
    if (const auto i = column_index(name)) {
        columns_[*i] = std::move(column);
    } else {
        names_.push_back(name);
        columns_.push_back(std::move(column));
    }
}

}  // namespace palvenor
