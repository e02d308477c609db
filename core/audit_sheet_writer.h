#pragma once
// One sheet of the audit workbook as it is written row by row: every text is
// stored as a text cell, whatever it starts with, and each column's longest
// text is tracked for the width pass.

#include <cstdint>
#include <string>
#include <string_view>

#include <xlsxwriter.h>

#include "column_widths.h"

namespace palvenor::audit {

// libxlsxwriter stores a width w as (round(w * 7) + 5) / 7 character units
// (7 pixels per digit plus 5 pixels of padding). This is the value to pass so
// that the stored width is exactly `width`.
double writer_width_for(int width);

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
    SheetWriter(lxw_workbook* workbook, const std::string& name, size_t column_count);

    lxw_worksheet* sheet() const { return sheet_; }

    void text(uint32_t row, uint16_t column, const std::string& value, lxw_format* format);
    void count(uint32_t row, uint16_t column, int64_t value, lxw_format* format);
    // Merges the range of one row; the value and format go to its first cell
    // only, the other cells stay empty and unstyled.
    void merged_text(uint32_t row, uint16_t first_column, uint16_t last_column, const std::string& value,
                     lxw_format* format);
    void row_height(uint32_t row, double points);

    // Sets every tracked column to its fitted width.
    void apply_column_widths();

private:
    void check(lxw_error error, uint32_t row, uint16_t column, const char* what) const;

    lxw_worksheet* sheet_;
    std::string name_;
    ColumnWidthTracker widths_;
    std::string scratch_;
    std::string digits_;
};

}  // namespace palvenor::audit
