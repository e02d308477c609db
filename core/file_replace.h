#pragma once
// Writing a file so that an existing file at the path is replaced whole or not
// at all: the content goes to a new file in the same directory, which is then
// renamed over the target.

#include <filesystem>
#include <functional>

namespace palvenor {

// Calls `write` with the path of a fresh, empty temporary file next to
// `target`, then renames it to `target`. When `write` throws or the rename
// fails, the temporary file is removed, `target` is left as it was, and the
// error propagates (a PalvenorError for the rename).
void write_replacing(const std::filesystem::path& target,
                     const std::function<void(const std::filesystem::path& temporary)>& write);

}  // namespace palvenor
