/*
 * Tests how each role of a column mapping is resolved to a header. resolve_all asks
 * find_matched_column separately for every role against the same header list, so one header may
 * serve several roles. The cases pin the vocabulary sizes, check that the demo headers resolve to
 * their first candidates, and cover priority, case, blanks, containment and empty input.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "column_matching.h"

namespace palvenor {
namespace {

using Roles = std::map<std::string, std::optional<std::string>>;

// Keys are role names; a value is the matched header exactly as given, with its own case and
// blanks, or nullopt when no header matches.
Roles resolve_all(const ColumnMapping& mapping, const std::vector<std::string>& headers) {
    Roles out;
    for (const RoleCandidates& role : mapping) {
        out[std::string(role.role)] = find_matched_column(headers, role.candidates);
    }
    return out;
}

TEST(ColumnMatching, VocabularySizes) {
    auto count = [](const ColumnMapping& m) {
        size_t n = 0;
        for (const auto& r : m) n += r.candidates.size();
        return n;
    };
    // These counts pin the vocabulary: adding or removing a role or a candidate in either mapping
    // changes them, so these counts must be changed in step.
    EXPECT_EQ(SALES_COLUMN_MAPPING.size(), 10u);
    EXPECT_EQ(STATEMENT_COLUMN_MAPPING.size(), 7u);
    EXPECT_EQ(count(SALES_COLUMN_MAPPING), 77u);
    EXPECT_EQ(count(STATEMENT_COLUMN_MAPPING), 52u);
    EXPECT_EQ(candidates_of(STATEMENT_COLUMN_MAPPING, "amount").back(), "发生金额(元)");
    // An unknown role name throws rather than yielding an empty candidate list.
    EXPECT_THROW(candidates_of(SALES_COLUMN_MAPPING, "nope"), std::exception);
}

TEST(ColumnMatching, DemoHeadersResolveToFirstCandidates) {
    for (const ColumnMapping* mapping : {&SALES_COLUMN_MAPPING, &STATEMENT_COLUMN_MAPPING}) {
        std::vector<std::string> headers;
        // One header per role, each the role's first candidate, in mapping order; every role must
        // then pick its own header, not a header meant for another role.
        for (const auto& role : *mapping) headers.push_back(std::string(role.candidates.front()));
        const Roles roles = resolve_all(*mapping, headers);
        for (const auto& role : *mapping) {
            EXPECT_EQ(roles.at(std::string(role.role)), std::string(role.candidates.front())) << role.role;
        }
    }
}

struct MatchCase {
    const char* name;
    bool sales;
    std::vector<std::string> headers;
    // roles.at throws for a role name that is not in the mapping, so a misspelt role here fails
    // the test instead of passing silently.
    Roles expected;  // only the roles listed are checked
};

TEST(ColumnMatching, EdgeCases) {
    const std::optional<std::string> none;
    // The cases set these rules. An exact candidate beats containment, and the earlier candidate
    // wins. Matching ignores ASCII case and outer blanks, including U+3000. Inner blanks and
    // full-width letters are not ignored. A header inside a candidate, or a candidate inside a
    // header, still matches. A blank header matches every role that nothing else claims.
    const std::vector<MatchCase> cases = {
        {"exact_candidate_priority", true, {"订单号", "订单编号"}, {{"order_id", "订单编号"}}},
        {"exact_beats_containment", true, {"平台佣金率", "佣金"}, {{"fee", "佣金"}}},
        {"upper_case", true, {"ORDER ID"}, {{"order_id", "ORDER ID"}}},
        {"lower_case", true, {"order id"}, {{"order_id", "order id"}}},
        {"blanks_around", true, {" Order ID "}, {{"order_id", " Order ID "}}},
        {"ideographic_space", true, {"\u3000Order ID"}, {{"order_id", "\u3000Order ID"}}},
        {"inner_blank_matters", true, {"OrderID"}, {{"order_id", none}}},
        {"full_width_letters", true, {"ｇｍｖ"}, {{"paid", none}}},
        {"containment", true, {"GMV(元)"}, {{"paid", "GMV(元)"}}},
        {"short_header_in_candidate", true, {"Amount"}, {{"paid", "Amount"}}},
        {"one_header_many_roles", true, {"订单号", "商品", "单位成本"},
         {{"order_id", "订单号"}, {"product", "商品"}, {"qty", "商品"}, {"cost", "商品"}}},
        {"platform_serves_fee", true, {"平台"}, {{"channel", "平台"}, {"fee", "平台"}}},
        {"statement_mix", false, {"交易时间", "交易类型", "金额", "备注", "对方账户", "订单号"},
         {{"stmt_id", none}, {"order_id", "订单号"}, {"date", "交易时间"}, {"account", "对方账户"},
          {"amount", "金额"}, {"type", "交易类型"}, {"remark", "备注"}}},
        {"summary_serves_two_roles", false, {"订单号", "金额", "摘要"}, {{"type", "摘要"}, {"remark", "摘要"}}},
        {"remark_prefers_exact", false, {"订单号", "金额", "摘要", "备注"}, {{"type", "摘要"}, {"remark", "备注"}}},
        {"id_serves_two_roles", false, {"ID"}, {{"stmt_id", "ID"}, {"order_id", "ID"}}},
        {"blank_header_takes_the_rest", true, {"订单号", " ", "实付金额"},
         {{"order_id", "订单号"}, {"paid", "实付金额"}, {"date", " "}, {"channel", " "}, {"product", " "},
          {"qty", " "}, {"cost", " "}, {"fee", " "}, {"expected", " "}, {"status", " "}}},
        {"no_headers", true, {}, {{"order_id", none}, {"status", none}}},
    };
    for (const MatchCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Roles roles = resolve_all(c.sales ? SALES_COLUMN_MAPPING : STATEMENT_COLUMN_MAPPING, c.headers);
        for (const auto& [role, expected] : c.expected) {
            // Only the roles listed in a case are compared; every other role may resolve to
            // anything.
            EXPECT_EQ(roles.at(role), expected) << role;
        }
    }
}

}  // namespace
}  // namespace palvenor
