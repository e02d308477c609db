#pragma once
// A fast .xlsx writer for large tables: the worksheet XML is produced row by
// row while the zip library compresses it, so neither the cells nor the XML
// are ever held in memory whole. Texts are inline strings.

#include <filesystem>

#include "data_table.h"

namespace palvenor {

// Writes `table` as a workbook of one worksheet to `file` (created or
// truncated). Same cells as save_table_xlsx; `shown` is the path named in
// error messages. Throws PalvenorError.
void write_table_xlsx_streaming(const DataTable& table, const std::filesystem::path& file,
                                const std::filesystem::path& shown);

}  // namespace palvenor
