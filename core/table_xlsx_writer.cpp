#include "table_xlsx_writer.h"

#include <locale.h>
#include <xlsxwriter.h>

#include <cmath>
#include <string>

#include "error.h"
#include "file_replace.h"
#include "number_format.h"
#include "xlsx_stream_writer.h"

namespace palvenor {

namespace {

// From this many cells on, a table goes to the streaming writer. The
// general writer holds every cell in memory until the workbook is closed
// and, in its constant-memory mode, still took over 30 s for a million demo
// orders (printf per number, default deflate level); the streaming writer
// takes a few seconds.
constexpr size_t kStreamingCells = 200'000;
constexpr uint64_t kMaxDataRows = LXW_ROW_MAX - 1;  // row 1 is the header

std::string message_writer_failed(const std::filesystem::path& path, lxw_error error) {
    return "无法保存工作簿“" + path.string() + "”：" + lxw_strerror(error);
}
std::string message_cannot_start(const std::filesystem::path& path) {
    return "无法保存工作簿“" + path.string() + "”：无法创建工作簿（内存不足或临时目录不可写）";
}
std::string message_too_many_rows(size_t rows) {
    return "表格有 " + std::to_string(rows) + " 行数据，超过 xlsx 工作表的上限 " + std::to_string(kMaxDataRows) +
           " 行";
}
std::string message_too_many_columns(size_t columns) {
    return "表格有 " + std::to_string(columns) + " 列，超过 xlsx 工作表的上限 " + std::to_string(LXW_COL_MAX) + " 列";
}

// The writer prints numbers with printf, which follows LC_NUMERIC: a desktop
// client that adopted the user's locale would otherwise write "31,45". The
// C locale is set for this thread only while the workbook is written.
class CNumericLocale {
public:
    CNumericLocale() : c_(newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0))) {
        if (c_) previous_ = uselocale(c_);
    }
    ~CNumericLocale() {
        if (c_) {
            uselocale(previous_);
            freelocale(c_);
        }
    }
    CNumericLocale(const CNumericLocale&) = delete;
    CNumericLocale& operator=(const CNumericLocale&) = delete;

private:
    locale_t c_;
    locale_t previous_ = static_cast<locale_t>(0);
};

class Workbook {
public:
    explicit Workbook(const std::filesystem::path& file) : book_(workbook_new(file.c_str())) {}
    ~Workbook() {
        // A workbook abandoned after a failure is freed without writing it.
        if (book_) lxw_workbook_free(book_);
    }
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    lxw_workbook* get() const { return book_; }
    lxw_error close() {
        lxw_workbook* b = book_;
        book_ = nullptr;
        return workbook_close(b);
    }

private:
    lxw_workbook* book_ = nullptr;
};

// Writes one cell; returns the writer's status.
lxw_error write_cell(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t col, const Column& column, size_t index,
                     lxw_format* date_format, std::string& scratch) {
    switch (column.kind(index)) {
        case CellKind::Empty:
        case CellKind::MissingDateTime:
            return LXW_NO_ERROR;
        case CellKind::Text: {
            const std::string_view text = column.text_at(index);
            if (text.empty()) return LXW_NO_ERROR;
            scratch.assign(text);  // the writer wants a terminated string
            return worksheet_write_string(sheet, row, col, scratch.c_str(), nullptr);
        }
        case CellKind::Integer: {
            const int64_t value = column.integer_at(index);
            // A workbook number is a double: beyond 2^53 an integer would lose
            // digits, so it is kept as its text.
            if (value <= (int64_t{1} << 53) && value >= -(int64_t{1} << 53)) {
                return worksheet_write_number(sheet, row, col, static_cast<double>(value), nullptr);
            }
            scratch = integer_text(value);
            return worksheet_write_string(sheet, row, col, scratch.c_str(), nullptr);
        }
        case CellKind::Real: {
            const double value = column.real_at(index);
            if (std::isfinite(value)) return worksheet_write_number(sheet, row, col, value, nullptr);
            // A workbook has no infinite numbers; keep the cell's text.
            scratch = format_number(value);
            return worksheet_write_string(sheet, row, col, scratch.c_str(), nullptr);
        }
        case CellKind::Boolean:
            return worksheet_write_boolean(sheet, row, col, column.boolean_at(index) ? 1 : 0, nullptr);
        case CellKind::DateTime: {
            const DateTime::Parts p = column.datetime_at(index).parts();
            if (p.year < 1900 || p.year > 9999) {
                scratch = datetime_text(column.datetime_at(index));
                return worksheet_write_string(sheet, row, col, scratch.c_str(), nullptr);
            }
            lxw_datetime dt{p.year, p.month, p.day, p.hour, p.minute, p.second + p.microsecond / 1e6};
            return worksheet_write_datetime(sheet, row, col, &dt, date_format);
        }
    }
    return LXW_NO_ERROR;
}

void write_workbook(const DataTable& table, const std::filesystem::path& file, const std::filesystem::path& shown) {
    CNumericLocale c_locale;
    Workbook book(file);
    if (!book.get()) throw PalvenorError(message_cannot_start(shown));
    lxw_worksheet* sheet = workbook_add_worksheet(book.get(), nullptr);
    lxw_format* date_format = workbook_add_format(book.get());
    if (!sheet || !date_format) throw PalvenorError(message_cannot_start(shown));
    format_set_num_format(date_format, "yyyy-mm-dd hh:mm:ss");

    auto check = [&](lxw_error e) {
        if (e != LXW_NO_ERROR) throw PalvenorError(message_writer_failed(shown, e));
    };
    const std::vector<std::string>& names = table.column_names();
    for (size_t c = 0; c < names.size(); ++c) {
        check(worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(c), names[c].c_str(), nullptr));
    }
    std::string scratch;
    const size_t rows = table.row_count();
    for (size_t r = 0; r < rows; ++r) {
        for (size_t c = 0; c < names.size(); ++c) {
            check(write_cell(sheet, static_cast<lxw_row_t>(r + 1), static_cast<lxw_col_t>(c), table.column(c), r,
                             date_format, scratch));
        }
    }
    check(book.close());
}

}  // namespace

void save_table_xlsx(const DataTable& table, const std::filesystem::path& path, XlsxMemoryMode mode) {
    if (table.row_count() > kMaxDataRows) throw PalvenorError(message_too_many_rows(table.row_count()));
    if (table.column_count() > LXW_COL_MAX) throw PalvenorError(message_too_many_columns(table.column_count()));
    const bool streaming = mode == XlsxMemoryMode::Streaming ||
                           (mode == XlsxMemoryMode::Automatic &&
                            table.row_count() * std::max<size_t>(table.column_count(), 1) >= kStreamingCells);
    write_replacing(path, [&](const std::filesystem::path& temporary) {
        if (streaming) {
            write_table_xlsx_streaming(table, temporary, path);
        } else {
            write_workbook(table, temporary, path);
        }
    });
}

}  // namespace palvenor
