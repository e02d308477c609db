#pragma once
// Header vocabularies and the two-pass column matcher.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace palvenor {

struct RoleCandidates {
    std::string_view role;
    std::vector<std::string_view> candidates;  // highest priority first
};

// Role key -> candidate headers, in role order.
using ColumnMapping = std::vector<RoleCandidates>;

extern const ColumnMapping SALES_COLUMN_MAPPING;      // 10 roles, 77 candidates
extern const ColumnMapping STATEMENT_COLUMN_MAPPING;  // 7 roles, 52 candidates

// The candidate list of one role; throws PalvenorError for an unknown role.
const std::vector<std::string_view>& candidates_of(const ColumnMapping& mapping, std::string_view role);

// Exact pass, then containment pass; candidates outside, headers inside.
// Keys: lower-cased trimmed header, lower-cased candidate. Returns the header
// exactly as given, or nothing.
std::optional<std::string> find_matched_column(const std::vector<std::string>& df_columns,
                                               const std::vector<std::string_view>& candidate_keys);

}  // namespace palvenor
