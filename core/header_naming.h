#pragma once

#include <optional>
#include <string>
#include <vector>

namespace palvenor {

// Column names for a table from its header cells' texts, in order. A missing
// or empty text gets a generated name ("未命名列{position}", 1-based) that no
// vocabulary candidate contains or is contained in; a repeated name gets
// ".1", ".2", ... appended, skipping any name already taken in the table.
std::vector<std::string> make_column_names(const std::vector<std::optional<std::string>>& header_texts);

}  // namespace palvenor
