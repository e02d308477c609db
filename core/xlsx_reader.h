#pragma once

#include <string_view>

#include "data_table.h"

namespace palvenor {

// Reads the first worksheet of an .xlsx package held in memory.
DataTable read_xlsx_content(std::string_view bytes);

}  // namespace palvenor
