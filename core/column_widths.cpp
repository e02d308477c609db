/*
 * Measures cell texts and turns the longest one per column into a sheet column width.
 */
#include "column_widths.h"

#include <algorithm>

#include "text_utils.h"

namespace palvenor {

size_t display_length(std::string_view text) {
    size_t length = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        if (static_cast<unsigned char>(text[pos]) < 0x80) {
            ++pos;
            ++length;
        } else {
            next_code_point(text, pos);
            length += 2;
        }
    }
    return length;
}

int fitted_column_width(size_t longest) {
    // The check comes before the cast, so a length too large for int cannot overflow. For example,
    // 5 gives 12, 30 gives 33 and 40 gives 42.
    if (longest >= static_cast<size_t>(MAX_COLUMN_WIDTH)) return MAX_COLUMN_WIDTH;
    return std::clamp(static_cast<int>(longest) + 3, MIN_COLUMN_WIDTH, MAX_COLUMN_WIDTH);
}

// column must be below column_count; it is not checked.
void ColumnWidthTracker::observe(size_t column, std::string_view text) {
    // Once a column reaches the cap no longer text can change its width.
    if (longest_[column] >= static_cast<size_t>(MAX_COLUMN_WIDTH)) return;
    longest_[column] = std::max(longest_[column], display_length(text));
}

}  // namespace palvenor
