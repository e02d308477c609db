#pragma once
// The column typing rule, for cells read from a workbook (the CSV reader
// applies the same rule to its raw fields in csv_reader.cpp).
//
// Over the non-missing cells, the first that applies:
//   none                                         -> every cell empty
//   integers / integer-numeral texts, no missing -> integers
//   numbers / decimal-numeral texts              -> reals, missing stay empty
//   booleans / true-false words                  -> booleans, missing stay empty
//   date-times                                   -> date-times, missing become NaT
//   anything else                                -> kinds as read

#include <string_view>
#include <vector>

#include "cell_value.h"
#include "data_table.h"

namespace palvenor {

// "true"/"false" in any letter case.
bool parse_boolean_word(std::string_view text, bool& out);

Column type_cells(const std::vector<CellValue>& cells);

}  // namespace palvenor
