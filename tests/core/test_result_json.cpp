/*
 * Checks write_result_json by writing a ReconcileResult to a temporary file, reading the text back
 * and parsing it with nlohmann::json. The sample fills fields with edge values, so the text must
 * keep member order and spell numbers exactly: whole doubles with ".0", a negative zero, infinity
 * as null and exponent forms. It must also produce valid UTF-8 JSON from strings with quotes,
 * backslashes, control characters and an invalid byte. An empty result must still produce every
 * member.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include <nlohmann/json.hpp>

#include "result_json.h"

namespace palvenor {
namespace {

// Writes through a C FILE, rewinds because writing leaves the position at the end, and reads the
// whole file back in 4096-byte chunks.
std::string to_json_text(const ReconcileResult& r) {
    std::FILE* f = std::tmpfile();
    write_result_json(r, f);
    std::rewind(f);
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    std::fclose(f);
    return text;
}

ReconcileResult sample() {
    ReconcileResult r;
    r.summary.total_orders = 1;
    r.summary.total_gmv = 12.0;
    // A negative zero has to come out as -0.0, not 0.0.
    r.summary.net_margin = -0.0;
    r.summary.status_counts.MISSING_PAYOUT = 3;
    ReconciledOrder o;
    // The quote and backslash must be escaped for the text to parse back unchanged.
    o.order_id = "A\"1\\2";
    o.order_date = "2026-10-03 14:22:00";
    o.channel = "天猫\t店\x01";
    o.product = std::string("bad\xFF") + "byte";
    o.paid = 0.1;
    o.discrepancy = -50.0;
    // Infinity has no JSON number form and is expected as null.
    o.actual_received = std::numeric_limits<double>::infinity();
    o.expected_settlement = 1e16;
    o.rec_status = "OVER_PAYOUT";
    o.rec_desc = "实收大于应结 (多收: ¥50.00)";
    r.reconciled_orders.push_back(o);
    r.discrepancies.push_back(o);
    // The initializer follows ChannelStat's member order; the sixth value, -1.25, is read back as
    // profit.
    r.channel_stats.push_back({"天猫", 1.5, 2.0, 0.0, 0.0, -1.25, 4, 1});
    // The 9e-05 amount checks the exponent form of small values.
    r.orphan_statements.push_back({"STMT0", "X", "-", "默认账户", 9e-05, "未知流水", "订单表中无对应单号（孤立资金）"});
    return r;
}

TEST(ResultJson, MembersInRecordOrderWithExactNumbers) {
    const std::string text = to_json_text(sample());
    const auto j = nlohmann::ordered_json::parse(text);  // throws on invalid JSON or UTF-8

    std::vector<std::string> keys;
    for (const auto& [k, v] : j.items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"summary", "channel_stats", "sku_stats", "date_timeline",
                                              "discrepancies", "reconciled_orders", "orphan_statements"}));
    keys.clear();
    for (const auto& [k, v] : j["summary"].items()) keys.push_back(k);
    // Fourteen summary members, ending with the status counts and the orphan count.
    EXPECT_EQ(keys.size(), 14u);
    EXPECT_EQ(keys[12], "status_counts");
    EXPECT_EQ(keys[13], "orphan_count");
    keys.clear();
    for (const auto& [k, v] : j["summary"]["status_counts"].items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"NORMAL", "MISSING_PAYOUT", "FEE_DISCREPANCY", "REFUNDED",
                                              "REFUND_MISMATCH"}));

    // Number texts as written.
    EXPECT_NE(text.find("\"total_orders\":1,"), std::string::npos);
    EXPECT_NE(text.find("\"total_gmv\":12.0,"), std::string::npos);
    EXPECT_NE(text.find("\"net_margin\":-0.0,"), std::string::npos);
    EXPECT_NE(text.find("\"actual_received\":null,"), std::string::npos);
    // A large double is written in exponent form rather than as seventeen digits.
    EXPECT_NE(text.find("\"expected_settlement\":1e+16,"), std::string::npos);
    EXPECT_NE(text.find("\"amount\":9e-05,"), std::string::npos);
    EXPECT_NE(text.find("\"paid\":0.1,"), std::string::npos);
    // Integer fields stay JSON integers, while amounts stay floats even when whole.
    EXPECT_TRUE(j["summary"]["total_orders"].is_number_integer());
    EXPECT_TRUE(j["summary"]["total_gmv"].is_number_float());

    // Texts survive the round trip; an invalid byte becomes U+FFFD.
    const auto& order = j["reconciled_orders"][0];
    EXPECT_EQ(order["order_id"], "A\"1\\2");
    // The tab and the 0x01 control character come back as they went in, so both were escaped.
    EXPECT_EQ(order["channel"], "天猫\t店\x01");
    EXPECT_EQ(order["product"], "bad\uFFFDbyte");
    EXPECT_EQ(order["rec_desc"], "实收大于应结 (多收: ¥50.00)");
    // The discrepancies list is written separately and holds its one entry.
    EXPECT_EQ(j["discrepancies"].size(), 1u);
    EXPECT_EQ(j["channel_stats"][0]["profit"], -1.25);
    EXPECT_EQ(j["orphan_statements"][0]["remark"], "订单表中无对应单号（孤立资金）");
}

TEST(ResultJson, EmptyResult) {
    const auto j = nlohmann::json::parse(to_json_text(ReconcileResult{}));
    EXPECT_TRUE(j["reconciled_orders"].empty());
    // A default summary writes a net margin of 0.0.
    EXPECT_EQ(j["summary"]["net_margin"], 0.0);
}

}  // namespace
}  // namespace palvenor
