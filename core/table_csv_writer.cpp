/*
 * Writes a DataTable as comma-separated text with CRLF line ends: a header line of column names,
 * then one line per row. save_table_csv fills a CsvFile's string buffer inside the callback passed
 * to write_replacing. That callback receives the path actually opened, while error messages name
 * the caller's path. The buffer is written out on close, and after any row that leaves it holding
 * 1 MiB or more.
 */
#include "table_csv_writer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "error.h"
#include "file_replace.h"

namespace palvenor {

namespace {

constexpr size_t kFlushBytes = size_t{1} << 20;

std::string message_write_failed(const std::filesystem::path& path, int error) {
    return "无法写入文件“" + path.string() + "”：" + std::strerror(error);
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

class CsvFile {
public:
    CsvFile(const std::filesystem::path& file, const std::filesystem::path& shown) : shown_(shown) {
        file_.reset(std::fopen(file.c_str(), "wb"));
        if (!file_) throw PalvenorError(message_write_failed(shown_, errno));
        // Flushes happen only between rows, so one row can push the buffer past 1 MiB; the extra
        // reserve gives it slack.
        buf_.reserve(kFlushBytes + 4096);
    }
    std::string& buffer() { return buf_; }
    void flush_if_full() {
        if (buf_.size() >= kFlushBytes) flush();
    }
    void close() {
        flush();
        // Releasing before fclose keeps FileCloser from closing the handle a second time. If an
        // exception leaves before close(), FileCloser closes the file without checking the result.
        std::FILE* f = file_.release();
        if (std::fclose(f) != 0) throw PalvenorError(message_write_failed(shown_, errno));
    }

private:
    void flush() {
        if (!buf_.empty() && std::fwrite(buf_.data(), 1, buf_.size(), file_.get()) != buf_.size()) {
            throw PalvenorError(message_write_failed(shown_, errno));
        }
        buf_.clear();
    }

    std::filesystem::path shown_;
    std::unique_ptr<std::FILE, FileCloser> file_;
    std::string buf_;
};

}  // namespace

void append_csv_field(std::string& out, std::string_view text) {
    // Only fields containing a comma, a quote, CR or LF are quoted, with inner quotes doubled:
    // a"b,c becomes "a""b,c". Leading or trailing spaces stay unquoted.
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
        out.append(text);
        return;
    }
    out.push_back('"');
    for (char ch : text) {
        if (ch == '"') out.push_back('"');
        out.push_back(ch);
    }
    out.push_back('"');
}

void save_table_csv(const DataTable& table, const std::filesystem::path& path) {
    const size_t columns = table.column_count();
    const bool single_column = columns == 1;
    auto append_field = [&](std::string& out, std::string_view text) {
        // In a one-column table an empty cell is written as "" so that its line is not empty.
        if (text.empty() && single_column) {
            out.append("\"\"");
        } else {
            append_csv_field(out, text);
        }
    };
    write_replacing(path, [&](const std::filesystem::path& temporary) {
        CsvFile file(temporary, path);
        std::string& out = file.buffer();
        for (size_t c = 0; c < columns; ++c) {
            if (c) out.push_back(',');
            append_field(out, table.column_names()[c]);
        }
        out.append("\r\n");
        std::string text;
        for (size_t r = 0; r < table.row_count(); ++r) {
            for (size_t c = 0; c < columns; ++c) {
                if (c) out.push_back(',');
                const Column& column = table.column(c);
                if (column.is_missing(r)) {
                    append_field(out, "");
                } else if (column.kind(r) == CellKind::Text) {
                    append_field(out, column.text_at(r));
                } else {
                    column.cell_text_into(r, text);
                    append_field(out, text);
                }
            }
            out.append("\r\n");
            // The size check runs once per row, after its line ending.
            file.flush_if_full();
        }
        file.close();
    });
}

}  // namespace palvenor
