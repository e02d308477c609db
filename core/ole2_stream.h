#pragma once
// The OLE2 compound-document container of a legacy .xls workbook.

#include <string>
#include <string_view>

namespace palvenor {

// Returns the bytes of the BIFF8 "Workbook" stream of an OLE2 compound
// document held in memory. Throws PalvenorError when the container is broken,
// holds no workbook, holds an Excel 5.0/95 "Book" stream, or is an encrypted
// package. The stream is never larger than `bytes`.
std::string read_workbook_stream(std::string_view bytes);

}  // namespace palvenor
