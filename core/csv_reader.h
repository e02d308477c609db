#pragma once

#include <string_view>

#include "data_table.h"

namespace palvenor {

// Reads CSV content: decoded as UTF-8 (a leading BOM removed) and, when that
// fails with a decoding error, as GB18030. Throws PalvenorError otherwise.
DataTable read_csv_content(std::string_view bytes);

}  // namespace palvenor
