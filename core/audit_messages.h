#pragma once
// Every message the audit workbook export shows to the user, in one place.

#include <cstdint>
#include <string>

namespace palvenor::audit_messages {

std::string too_many_rows(const std::string& sheet_name, uint64_t rows_needed, uint64_t capacity);
std::string text_too_long(const std::string& sheet_name, const std::string& cell_ref);
std::string output_path_empty();
std::string output_path_is_directory(const std::string& path);
std::string parent_is_file(const std::string& directory, const std::string& file_in_the_way);
std::string cannot_create_directory(const std::string& directory, int error_number);
std::string cannot_save(const std::string& path, int error_number);
// Writing the package failed part way (disk full, file too large, I/O error).
std::string write_failed(const std::string& path, int error_number);
// An internal fault: a sheet's cells came out of row order.
std::string rows_out_of_order(const std::string& sheet_name, const std::string& cell_ref);

// A short Chinese reason for an errno value.
std::string describe_error_number(int error_number);

}  // namespace palvenor::audit_messages
