#pragma once
// Saving a DataTable as an .xlsx workbook of one worksheet.

#include <filesystem>

#include "data_table.h"

namespace palvenor {

enum class XlsxMemoryMode {
    Automatic,  // streaming for large tables, in memory otherwise
    InMemory,   // libxlsxwriter; texts go to the shared string table
    Streaming,  // xlsx_stream_writer: XML made row by row while it is compressed; texts are inline
};

// Row 1 holds the column names, each table row follows from row 2 on. Texts
// become text cells (never formulas), integers and reals numeric cells,
// booleans boolean cells, date-times numeric date cells; missing cells and
// the empty text are cells without a value. An existing file is replaced
// whole: the workbook is written next to it and renamed over it. Throws
// PalvenorError carrying the writer's message; the target is then unchanged.
void save_table_xlsx(const DataTable& table, const std::filesystem::path& path,
                     XlsxMemoryMode mode = XlsxMemoryMode::Automatic);

}  // namespace palvenor
