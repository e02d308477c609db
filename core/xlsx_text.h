#pragma once
// Small text forms found inside .xlsx parts: the _xHHHH_ escapes of strings,
// ISO 8601 date cells and A1 cell references.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "cell_value.h"

namespace palvenor {

// Appends `in` to `out` with every _xHHHH_ escape replaced by its UTF-16 code
// unit (a surrogate pair of two escapes gives one code point; a lone
// surrogate gives U+FFFD). _x005F_ is the escaped underscore.
void append_xlsx_unescaped(std::string_view in, std::string& out);

// "YYYY-MM-DD", optionally followed by "T" or " " and "HH:MM[:SS[.fraction]]",
// and an ignored zone ("Z" or "+hh:mm"); also a time alone "HH:MM[:SS]",
// which counts from 1899-12-30. Fractions round to the nearest microsecond.
std::optional<DateTime> parse_iso_datetime(std::string_view text);

struct CellReference {
    uint32_t row = 0;  // 0-based
    uint32_t col = 0;  // 0-based
};
// "B7" -> {6, 1}. Letters of either case. Nothing for a malformed reference;
// columns and rows beyond the sheet limits are left to the caller to reject.
std::optional<CellReference> parse_cell_reference(std::string_view ref);

}  // namespace palvenor
