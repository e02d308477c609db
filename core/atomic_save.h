#pragma once
// Writing a file so that a failure never destroys what was at the path before:
// the content goes to a temporary file in the same directory, which replaces
// the target by a rename only once it is complete and flushed to disk.

#include <filesystem>
#include <string>

namespace palvenor {

struct OutputLocation {
    std::string requested;            // the path as the caller gave it
    std::filesystem::path target;     // absolute
    std::filesystem::path directory;  // the target's parent
    std::filesystem::path temp;       // a fresh, unused name in `directory`
};

// Resolves the path against the current directory and picks the temporary
// name. Touches nothing on disk.
OutputLocation plan_output(const std::string& output_path);

// Creates the missing parent directories (existing ones are fine) and refuses
// a target that is an existing directory. Throws PalvenorError.
void prepare_output_directory(const OutputLocation& location);

// Flushes the temporary file to disk and renames it over the target.
// Throws PalvenorError; the target is unchanged then.
void commit_output(const OutputLocation& location);

// Removes the temporary file, ignoring any failure.
void discard_temp(const OutputLocation& location) noexcept;

}  // namespace palvenor
