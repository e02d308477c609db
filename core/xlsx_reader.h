#pragma once

#include <string_view>

#include "data_table.h"
#include "zip_archive.h"

namespace palvenor {

// Reads the first worksheet of an .xlsx package held in memory.
DataTable read_xlsx_content(std::string_view bytes);
// The same with explicit decompression limits (tests lower them).
DataTable read_xlsx_content(std::string_view bytes, const ZipLimits& limits);

}  // namespace palvenor
