#pragma once

#include <string_view>

#include "data_table.h"

namespace palvenor {

// Reads the first worksheet of a BIFF8 .xls workbook held in memory.
DataTable read_xls_content(std::string_view bytes);

// Reads the first worksheet from the BIFF8 "Workbook" stream itself, already
// taken out of its OLE2 container (the part of read_xls_content after libgsf).
DataTable read_biff8_workbook(std::string_view stream);

}  // namespace palvenor
