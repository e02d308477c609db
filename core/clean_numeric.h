#pragma once

#include <string_view>

#include "cell_value.h"
#include "data_table.h"

namespace palvenor {

// Turns an amount cell into a double: missing cells, the empty text and
// anything that is not a decimal numeral after removing "," "¥" "$" "￥" and
// trimming give `default_value`. Never fails.
double clean_numeric_value(const CellValue& val, double default_value = 0.0);

// The same for a cell of a table column, without building a CellValue.
double clean_numeric_at(const Column& column, size_t row, double default_value = 0.0);

// The text part: what clean_numeric_value does with a cell's text.
double clean_numeric_text(std::string_view text, double default_value);

}  // namespace palvenor
