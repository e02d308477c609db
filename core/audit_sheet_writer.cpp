#include "audit_sheet_writer.h"

#include "audit_messages.h"
#include "error.h"
#include "text_utils.h"

namespace palvenor::audit {

namespace {

constexpr double DIGIT_PIXELS = 7.0;
constexpr double PADDING_PIXELS = 5.0;
// Excel's limit for the text of one cell, in characters.
constexpr size_t MAX_CELL_TEXT_LENGTH = 32767;

bool is_hex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool starts_escape_form(std::string_view text, size_t pos) {
    if (pos + 7 > text.size()) return false;
    if (text[pos + 1] != 'x' && text[pos + 1] != 'X') return false;
    for (size_t i = pos + 2; i < pos + 6; ++i) {
        if (!is_hex(text[i])) return false;
    }
    return text[pos + 6] == '_';
}

bool needs_rewrite(std::string_view text) {
    bool non_ascii = false;
    for (const char c : text) {
        if (c == '_' || c == '\0') return true;
        non_ascii |= static_cast<unsigned char>(c) >= 0x80;
    }
    if (!non_ascii) return false;
    return find_invalid_utf8(text) != std::string_view::npos ||
           text.find("\xEF\xBF\xBE") != std::string_view::npos ||
           text.find("\xEF\xBF\xBF") != std::string_view::npos;
}

}  // namespace

double writer_width_for(int width) { return (DIGIT_PIXELS * width - PADDING_PIXELS) / DIGIT_PIXELS; }

std::string_view xlsx_safe_text(std::string_view text, std::string& scratch) {
    if (!needs_rewrite(text)) return text;
    scratch.clear();
    scratch.reserve(text.size() + 16);
    size_t pos = 0;
    while (pos < text.size()) {
        const char c = text[pos];
        if (c == '\0') {
            scratch += "_x0000_";
            ++pos;
        } else if (c == '_' && starts_escape_form(text, pos)) {
            scratch += "_x005F_";
            ++pos;
        } else if (static_cast<unsigned char>(c) < 0x80) {
            scratch.push_back(c);
            ++pos;
        } else {
            char32_t cp = next_code_point(text, pos);
            if (cp == 0xFFFE || cp == 0xFFFF) cp = 0xFFFD;
            append_utf8(scratch, cp);
        }
    }
    return scratch;
}

std::string cell_reference(uint32_t row, uint16_t column) {
    std::string letters;
    uint32_t n = column + 1u;
    while (n > 0) {
        letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
        n = (n - 1) / 26;
    }
    return letters + std::to_string(row + 1);
}

SheetWriter::SheetWriter(lxw_workbook* workbook, const std::string& name, size_t column_count)
    : sheet_(workbook_add_worksheet(workbook, name.c_str())), name_(name), widths_(column_count) {
    if (sheet_ == nullptr) {
        throw PalvenorError(audit_messages::writer_failed("无法创建工作表“" + name + "”", "内存或临时文件不足"));
    }
}

void SheetWriter::check(lxw_error error, uint32_t row, uint16_t column, const char* what) const {
    if (error == LXW_NO_ERROR) return;
    if (error == LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED) {
        throw PalvenorError(audit_messages::text_too_long(name_, cell_reference(row, column)));
    }
    throw PalvenorError(audit_messages::writer_failed(
        std::string(what) + "（工作表“" + name_ + "”，单元格 " + cell_reference(row, column) + "）",
        lxw_strerror(error)));
}

void SheetWriter::text(uint32_t row, uint16_t column, const std::string& value, lxw_format* format) {
    // Checked here rather than left to libxlsxwriter, which would also print
    // an English warning on stderr.
    if (value.size() > MAX_CELL_TEXT_LENGTH && code_point_count(value) > MAX_CELL_TEXT_LENGTH) {
        throw PalvenorError(audit_messages::text_too_long(name_, cell_reference(row, column)));
    }
    widths_.observe(column, value);
    // The rewritten text, when there is one, is the whole scratch string, so
    // both forms end in a NUL as libxlsxwriter expects.
    const std::string_view safe = xlsx_safe_text(value, scratch_);
    const char* c_text = safe.data() == value.data() ? value.c_str() : scratch_.c_str();
    check(worksheet_write_string(sheet_, row, column, c_text, format), row, column, "写入单元格失败");
}

void SheetWriter::count(uint32_t row, uint16_t column, int64_t value, lxw_format* format) {
    // A zero measures as empty in the width pass.
    if (value != 0) {
        digits_ = std::to_string(value);
        widths_.observe(column, digits_);
    }
    check(worksheet_write_number(sheet_, row, column, static_cast<double>(value), format), row, column,
          "写入单元格失败");
}

void SheetWriter::merged_text(uint32_t row, uint16_t first_column, uint16_t last_column,
                              const std::string& value, lxw_format* format) {
    // An empty value without a format makes libxlsxwriter record the range
    // without writing styled blanks into its other cells.
    check(worksheet_merge_range(sheet_, row, first_column, row, last_column, "", nullptr), row, first_column,
          "合并单元格失败");
    text(row, first_column, value, format);
}

void SheetWriter::row_height(uint32_t row, double points) {
    check(worksheet_set_row(sheet_, row, points, nullptr), row, 0, "设置行高失败");
}

void SheetWriter::apply_column_widths() {
    for (size_t column = 0; column < widths_.column_count(); ++column) {
        const auto col = static_cast<lxw_col_t>(column);
        check(worksheet_set_column(sheet_, col, col, writer_width_for(widths_.width_of(column)), nullptr), 0,
              col, "设置列宽失败");
    }
}

}  // namespace palvenor::audit
