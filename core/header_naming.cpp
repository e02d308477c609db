/*
 * Turns header texts into unique column names. All non-empty texts are collected first, so
 * generated and suffixed names also avoid headers that appear later in the row.
 */
#include "header_naming.h"

#include <unordered_set>

namespace palvenor {

std::vector<std::string> make_column_names(const std::vector<std::optional<std::string>>& header_texts) {
    std::unordered_set<std::string> taken;
    for (const auto& h : header_texts) {
        if (h && !h->empty()) taken.insert(*h);
    }
    std::vector<std::string> names;
    names.reserve(header_texts.size());
    std::unordered_set<std::string> used;
    for (size_t i = 0; i < header_texts.size(); ++i) {
        const auto& h = header_texts[i];
        std::string name;
        if (h && !h->empty()) {
            name = *h;
            if (used.count(name)) {
                // Example: headers "a", "a", "a.1" give "a", "a.2", "a.1", because "a.1" is
                // already taken.
                for (size_t k = 1;; ++k) {
                    std::string candidate = name + "." + std::to_string(k);
                    if (!taken.count(candidate) && !used.count(candidate)) {
                        name = std::move(candidate);
                        break;
                    }
                }
            }
        } else {
            // Example: with 3 columns, an empty second header tries "未命名列2", then "未命名列6", then
            // "未命名列10".
            for (size_t k = i + 1;; k += header_texts.size() + 1) {
                std::string candidate = "未命名列" + std::to_string(k);
                if (!taken.count(candidate) && !used.count(candidate)) {
                    name = std::move(candidate);
                    break;
                }
            }
        }
        used.insert(name);
        names.push_back(std::move(name));
    }
    return names;
}

}  // namespace palvenor
