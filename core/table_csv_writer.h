#pragma once
// Saving a DataTable as UTF-8 CSV text.

#include <filesystem>
#include <string>

#include "data_table.h"

namespace palvenor {

// Appends one field: the cell's text (cell_text, except that missing cells and
// the empty text are empty fields), in double quotes when it holds a comma,
// a double quote, CR or LF, with each double quote doubled.
void append_csv_field(std::string& out, std::string_view text);

// The header line, then one line per row, each ending in CR LF (RFC 4180); no
// byte-order mark. In a table of one column an empty field is written as ""
// so that its line is not taken for an empty line and skipped by readers.
// An existing file is replaced whole; throws PalvenorError on failure.
void save_table_csv(const DataTable& table, const std::filesystem::path& path);

}  // namespace palvenor
