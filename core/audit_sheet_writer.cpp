/*
 * Writes one worksheet in two passes driven by the same cell calls. While zip_ is null, text,
 * count and merged_text only measure: they reject overlong texts, feed column widths and track the
 * used extent. begin_output then writes the sheet opening from those measurements. The replayed
 * calls append cell XML to xml_, which is handed to the zip stream in pieces of about 256 KiB at
 * row boundaries. finish_output closes the rows, adds the merged ranges and flushes the rest. Row
 * heights live in a map and are used only when the output pass opens a row.
 */
#include "audit_sheet_writer.h"

#include <charconv>

#include <fmt/core.h>

#include "audit_messages.h"
#include "error.h"
#include "text_utils.h"

namespace palvenor::audit {

namespace {

// Sheet XML is handed to the compressor in pieces of about this size.
constexpr size_t XML_CHUNK = 256 * 1024;
// Excel's limit for the text of one cell, in characters.
constexpr size_t MAX_CELL_TEXT_LENGTH = 32767;

// Length in Excel's characters, which are UTF-16 units: a code point beyond
// U+FFFF (an emoji) counts twice.
size_t utf16_length(std::string_view text) {
    // next_code_point advances pos itself, so each iteration consumes one code point.
    size_t units = 0, pos = 0;
    while (pos < text.size()) units += next_code_point(text, pos) > 0xFFFF ? 2 : 1;
    return units;
}

bool is_hex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Matches exactly seven characters: "_x0041_" qualifies, while "_x41_" or "_x004G_" do not.
bool starts_escape_form(std::string_view text, size_t pos) {
    if (pos + 7 > text.size()) return false;
    if (text[pos + 1] != 'x' && text[pos + 1] != 'X') return false;
    for (size_t i = pos + 2; i < pos + 6; ++i) {
        if (!is_hex(text[i])) return false;
    }
    return text[pos + 6] == '_';
}

// Fast exit: pure ASCII text with no '_' and no NUL is returned unchanged. Non-ASCII text is
// rewritten only if it holds invalid UTF-8 or the UTF-8 forms of U+FFFE or U+FFFF.
bool needs_rewrite(std::string_view text) {
    bool non_ascii = false;
    for (const char c : text) {
        // Any underscore sends the text to the slow path. There, an underscore that does not start
        // an escape form is copied as it is.
        if (c == '_' || c == '\0') return true;
        non_ascii |= static_cast<unsigned char>(c) >= 0x80;
    }
    if (!non_ascii) return false;
    return find_invalid_utf8(text) != std::string_view::npos ||
           text.find("\xEF\xBF\xBE") != std::string_view::npos ||
           text.find("\xEF\xBF\xBF") != std::string_view::npos;
}

// Quotes need no escaping because this is used for element content, not attributes.
bool is_xml_special(unsigned char c) { return c == '&' || c == '<' || c == '>' || c < 0x20; }

// Text content with the XML specials escaped; control characters are
// written in the _xHHHH_ form, except tab and line feed. A carriage return
// too: written as it is, a reader's line-end handling would turn it into a
// line feed.
void append_xml_text(std::string& out, std::string_view text) {
    size_t plain = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Runs of ordinary bytes are copied in one append when a special byte is reached. For
        // example, "a\rb" becomes "a_x000D_b".
        if (!is_xml_special(c) || c == '\t' || c == '\n') continue;
        out.append(text.substr(plain, i - plain));
        plain = i + 1;
        switch (c) {
            case '&': out.append("&amp;"); break;
            case '<': out.append("&lt;"); break;
            case '>': out.append("&gt;"); break;
            default: fmt::format_to(std::back_inserter(out), "_x{:04X}_", c);
        }
    }
    out.append(text.substr(plain));
}

bool needs_space_preserve(std::string_view text) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    return !text.empty() && (blank(text.front()) || blank(text.back()));
}

// Bijective base 26. Column 0 gives A, 25 gives Z, 26 gives n=27: the first letter is 'A', then
// n=1 gives another 'A', so the result is "AA".
std::string column_letters(uint32_t column) {
    std::string letters;
    uint32_t n = column + 1u;
    while (n > 0) {
        letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
        n = (n - 1) / 26;
    }
    return letters;
}

}  // namespace

// The result points into either `text` or `scratch`, so it stays valid only until scratch is next
// changed or `text` dies.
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
            // Non-ASCII bytes are decoded and re-encoded one code point at a time, so the output
            // is rebuilt from next_code_point's values. Non-characters are swapped for U+FFFD.
            char32_t cp = next_code_point(text, pos);
            if (cp == 0xFFFE || cp == 0xFFFF) cp = 0xFFFD;
            append_utf8(scratch, cp);
        }
    }
    return scratch;
}

std::string cell_reference(uint32_t row, uint16_t column) { return column_letters(column) + std::to_string(row + 1); }

// Column letters are computed once per column for open_cell. open_cell indexes them by column, so
// columns must stay below column_count.
SheetWriter::SheetWriter(std::string name, size_t column_count)
    : name_(std::move(name)), widths_(column_count) {
    for (size_t c = 0; c < column_count; ++c) letters_.push_back(column_letters(static_cast<uint32_t>(c)));
}

// Resets only the output state. The measured extent, widths and row heights from the first pass
// are kept and used just below.
void SheetWriter::begin_output(ZipStreamWriter& zip, bool selected, const std::string& shown_path) {
    zip_ = &zip;
    shown_path_ = shown_path;
    merges_.clear();
    open_row_ = -1;
    xml_.clear();
    xml_.reserve(XML_CHUNK + 64 * 1024);
    xml_ += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
            R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
            R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)";
    xml_ += "<dimension ref=\"A1";
    // With last_row_ 24 and last_column_ 7, the dimension is "A1:H25". A sheet that only reached
    // A1 keeps "A1" alone.
    if (last_row_ > 0 || last_column_ > 0) {
        xml_ += ':';
        xml_ += cell_reference(last_row_, last_column_);
    }
    xml_ += "\"/>";
    xml_ += selected ? R"(<sheetViews><sheetView tabSelected="1" workbookViewId="0"/></sheetViews>)"
                     : R"(<sheetViews><sheetView workbookViewId="0"/></sheetViews>)";
    xml_ += R"(<sheetFormatPr defaultRowHeight="15"/>)";
    if (widths_.column_count() > 0) {
        xml_ += "<cols>";
        for (size_t c = 0; c < widths_.column_count(); ++c) {
            fmt::format_to(std::back_inserter(xml_), R"(<col min="{0}" max="{0}" width="{1}" customWidth="1"/>)",
                           c + 1, widths_.width_of(c));
        }
        xml_ += "</cols>";
    }
    xml_ += "<sheetData>";
}

// Merged ranges must follow sheetData in the sheet XML, so they are written only after the last
// row is closed. zip_ is cleared last, which detaches the writer from the stream.
void SheetWriter::finish_output() {
    if (open_row_ >= 0) xml_ += "</row>";
    xml_ += "</sheetData>";
    if (!merges_.empty()) {
        fmt::format_to(std::back_inserter(xml_), R"(<mergeCells count="{}">)", merges_.size());
        for (const std::string& range : merges_) xml_ += "<mergeCell ref=\"" + range + "\"/>";
        xml_ += "</mergeCells>";
    }
    xml_ += R"(<pageMargins left="0.7" right="0.7" top="0.75" bottom="0.75" header="0.3" footer="0.3"/>)"
            "</worksheet>";
    flush(true);
    zip_ = nullptr;
}

// Called before each new row tag and at the end, so unforced flushes always split the XML at row
// boundaries. A failed write surfaces as PalvenorError with the stream's errno.
void SheetWriter::flush(bool force) {
    if (!force && xml_.size() < XML_CHUNK) return;
    zip_->write(xml_);
    xml_.clear();
    if (zip_->failed()) throw PalvenorError(audit_messages::write_failed(shown_path_, zip_->error_number()));
}

void SheetWriter::observe_cell(uint32_t row, uint16_t column) {
    last_row_ = std::max(last_row_, row);
    last_column_ = std::max(last_column_, column);
}

// The cell tag is left open after s="N" so that text or count can add its own type and content. A
// row number lower than the open row throws. Column order within a row is not checked.
void SheetWriter::open_cell(uint32_t row, uint16_t column, StyleId style) {
    if (row != open_row_) {
        if (static_cast<int64_t>(row) < open_row_) {
            throw PalvenorError(audit_messages::rows_out_of_order(name_, cell_reference(row, column)));
        }
        if (open_row_ >= 0) xml_ += "</row>";
        flush(false);
        open_row_ = row;
        // The 1-based row number is cached as digits for every cell reference in this row. Row 0
        // gives "1", so column 2 becomes "C1".
        const auto res = std::to_chars(row_digits_, row_digits_ + sizeof row_digits_, row + 1);
        row_digits_size_ = static_cast<size_t>(res.ptr - row_digits_);
        xml_ += "<row r=\"";
        xml_.append(row_digits_, row_digits_size_);
        xml_ += '"';
        // Heights are looked up when the row opens, so row_height must be set before the row's
        // first cell in the output pass.
        if (auto height = row_heights_.find(row); height != row_heights_.end()) {
            fmt::format_to(std::back_inserter(xml_), R"( ht="{}" customHeight="1")", height->second);
        }
        xml_ += '>';
    }
    xml_ += "<c r=\"";
    xml_ += letters_[column];
    xml_.append(row_digits_, row_digits_size_);
    xml_ += "\" s=\"";
    char digits[16];
    const auto res = std::to_chars(digits, digits + sizeof digits, style);
    xml_.append(digits, static_cast<size_t>(res.ptr - digits));
    xml_ += '"';
}

// Measuring pass: the byte length bounds the UTF-16 length from above, so the slower count runs
// only when there are more than 32767 bytes.
void SheetWriter::text(uint32_t row, uint16_t column, const std::string& value, StyleId style) {
    if (zip_ == nullptr) {
        if (value.size() > MAX_CELL_TEXT_LENGTH && utf16_length(value) > MAX_CELL_TEXT_LENGTH) {
            throw PalvenorError(audit_messages::text_too_long(name_, cell_reference(row, column)));
        }
        widths_.observe(column, value);
        observe_cell(row, column);
        return;
    }
    open_cell(row, column, style);
    const std::string_view safe = xlsx_safe_text(value, scratch_);
    // Every text is stored as an inline string, so no shared-string table is needed.
    xml_ += needs_space_preserve(safe) ? R"( t="inlineStr"><is><t xml:space="preserve">)"
                                       : R"( t="inlineStr"><is><t>)";
    append_xml_text(xml_, safe);
    xml_ += "</t></is></c>";
}

// Writes no t attribute, so the cell is read as a number.
void SheetWriter::count(uint32_t row, uint16_t column, int64_t value, StyleId style) {
    char digits[24];
    const auto res = std::to_chars(digits, digits + sizeof digits, value);
    const std::string_view number(digits, static_cast<size_t>(res.ptr - digits));
    if (zip_ == nullptr) {
        // A zero measures as empty in the width pass.
        if (value != 0) widths_.observe(column, number);
        observe_cell(row, column);
        return;
    }
    open_cell(row, column, style);
    xml_ += "><v>";
    xml_ += number;
    xml_ += "</v></c>";
}

// In the measuring pass the extent reaches the last merged column, while only the first column's
// width is measured through text. In the output pass, row 0 with columns 0–7 records "A1:H1".
void SheetWriter::merged_text(uint32_t row, uint16_t first_column, uint16_t last_column,
                              const std::string& value, StyleId style) {
    if (zip_ == nullptr) {
        observe_cell(row, last_column);
    } else {
        merges_.push_back(cell_reference(row, first_column) + ":" + cell_reference(row, last_column));
    }
    text(row, first_column, value, style);
}

// The map is filled in both passes. A repeated call for the same row overwrites the earlier
// height.
void SheetWriter::row_height(uint32_t row, int points) { row_heights_[row] = points; }

}  // namespace palvenor::audit
