#pragma once
// The reconciliation engine's module: reading table files, the header
// vocabularies, and the reconciliation entries.

#include <filesystem>
#include <istream>
#include <string>
#include <string_view>

#include "cell_value.h"
#include "clean_numeric.h"
#include "column_matching.h"
#include "data_table.h"
#include "error.h"
#include "reconcile_result.h"

namespace palvenor {

// A file's whole content held in memory.
struct ByteContent {
    std::string_view bytes;
};

// Reads a table file. A name ending in ".csv" (any letter case) is read as
// CSV (UTF-8, else GB18030); anything else goes to the workbook reader, which
// recognises .xlsx and .xls by content. Throws PalvenorError with the reader's
// message; never returns a partial table.
DataTable read_data_file(const std::filesystem::path& file_source);
DataTable read_data_file(ByteContent file_source, std::string_view filename = "");
// The whole stream from its first byte, whatever its current position.
DataTable read_data_file(std::istream& file_source, std::string_view filename = "");

// Reconciles a sales-order table against a fund-statement table. Fails only
// when a required column is missing (PalvenorError with the user's message).
ReconcileResult reconcile_datasets(const DataTable& df_orders, const DataTable& df_statements);

// Reads both files with read_data_file (the statement file only when the
// order file was read) and reconciles them.
ReconcileResult reconcile_files(const std::filesystem::path& orders_file_path,
                                const std::filesystem::path& statements_file_path);

}  // namespace palvenor
