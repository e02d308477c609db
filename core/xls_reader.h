#pragma once

#include <string_view>

#include "data_table.h"

namespace palvenor {

// Reads the first worksheet of a BIFF8 .xls workbook held in memory.
DataTable read_xls_content(std::string_view bytes);

}  // namespace palvenor
