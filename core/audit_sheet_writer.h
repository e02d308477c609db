#pragma once
// One sheet of the audit workbook, written as sheet XML row by row: every text
// is stored as an inline text cell, whatever it starts with. A sheet is filled
// twice by the same code: the measuring pass checks the texts and collects
// each column's longest one (the widths come before the rows in the XML), the
// output pass streams the XML into the package.

#include <cstdint>
#include <string>
#include <map>
#include <string_view>
#include <vector>

#include "audit_styles.h"
#include "column_widths.h"
#include "zip_stream_writer.h"

namespace palvenor::audit {

// Excel's escape form _xHHHH_ stands for a code point inside a text. A text
// that contains such a sequence literally gets its underscore escaped
// (_x005F_), an embedded NUL becomes _x0000_, and invalid UTF-8 bytes and the
// non-characters U+FFFE/U+FFFF become U+FFFD, so the stored text reads back
// as written. Returns `text` itself when nothing needs to change.
std::string_view xlsx_safe_text(std::string_view text, std::string& scratch);

// "A1"-style reference of a 0-based cell.
std::string cell_reference(uint32_t row, uint16_t column);

class SheetWriter {
public:
    SheetWriter(std::string name, size_t column_count);

    const std::string& name() const { return name_; }

    // Ends the measuring pass and starts the output pass: writes the sheet's
    // opening (dimension, view, column widths) into the current member of
    // `zip`. `shown_path` is the report path named in error messages.
    void begin_output(ZipStreamWriter& zip, bool selected, const std::string& shown_path);
    // Closes the rows and writes the merged ranges and the rest of the sheet.
    void finish_output();

    // Cells go in row order, and left to right within a row.
    void text(uint32_t row, uint16_t column, const std::string& value, StyleId style);
    void count(uint32_t row, uint16_t column, int64_t value, StyleId style);
    // Merges the range of one row; the value and style go to its first cell
    // only, the other cells stay empty and unstyled.
    void merged_text(uint32_t row, uint16_t first_column, uint16_t last_column, const std::string& value,
                     StyleId style);
    // Call before the row's first cell.
    void row_height(uint32_t row, int points);

private:
    void observe_cell(uint32_t row, uint16_t column);
    void open_cell(uint32_t row, uint16_t column, StyleId style);
    void flush(bool force);

    std::string name_;
    ColumnWidthTracker widths_;
    std::vector<std::string> letters_;
    std::map<uint32_t, int> row_heights_;
    std::vector<std::string> merges_;
    uint32_t last_row_ = 0;
    uint16_t last_column_ = 0;

    ZipStreamWriter* zip_ = nullptr;  // set for the output pass
    std::string shown_path_;
    std::string xml_;
    int64_t open_row_ = -1;
    char row_digits_[16] = {};
    size_t row_digits_size_ = 0;
    std::string scratch_;
};

}  // namespace palvenor::audit
