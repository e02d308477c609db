#pragma once
// Fitting column widths to their longest text. A text's display length counts
// one per code point, two for every code point above U+007F (Chinese
// characters, the yen sign, emoji). A column is its longest length plus 3,
// kept between 12 and 42 character units.

#include <cstddef>
#include <string_view>
#include <vector>

namespace palvenor {

inline constexpr int MIN_COLUMN_WIDTH = 12;
inline constexpr int MAX_COLUMN_WIDTH = 42;

// Invalid UTF-8 bytes count like the U+FFFD they are shown as.
size_t display_length(std::string_view text);

// min(max(longest + 3, 12), 42).
int fitted_column_width(size_t longest);

// Collects the longest display length of each column of one sheet as its
// cells are written.
class ColumnWidthTracker {
public:
    explicit ColumnWidthTracker(size_t column_count) : longest_(column_count, 0) {}

    void observe(size_t column, std::string_view text);
    size_t column_count() const { return longest_.size(); }
    int width_of(size_t column) const { return fitted_column_width(longest_[column]); }

private:
    std::vector<size_t> longest_;
};

}  // namespace palvenor
