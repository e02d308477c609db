#pragma once
// Every message the audit workbook export shows to the user, in one place.

#include <cstdint>
#include <string>

namespace palvenor::audit_messages {

std::string too_many_rows(const std::string& sheet_name, uint64_t rows_needed, uint64_t capacity);
std::string text_too_long(const std::string& sheet_name, const std::string& cell_ref);
std::string writer_failed(const std::string& what, const char* library_reason);
std::string output_path_empty();
std::string output_path_is_directory(const std::string& path);
std::string parent_is_file(const std::string& directory, const std::string& file_in_the_way);
std::string cannot_create_directory(const std::string& directory, int error_number);
std::string cannot_save(const std::string& path, int error_number);
std::string incomplete_output(const std::string& path);

// A short Chinese reason for an errno value.
std::string describe_error_number(int error_number);

}  // namespace palvenor::audit_messages
