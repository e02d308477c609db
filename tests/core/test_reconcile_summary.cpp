/*
 * Checks the summary figures that reconcile_datasets derives from orders and statements: the
 * top-ten product ranking by rounded profit, product margins rounded to one decimal, per-channel
 * totals and fee rates, the timeline keyed by day text, and overall net profit and margin. Each
 * test builds order and statement lists and passes them through run. It then compares fields of
 * the returned ReconcileResult as exact doubles, so the rounding is pinned along with the
 * arithmetic.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reconcile_test_tables.h"
#include "number_format.h"
#include "reconciler.h"

namespace palvenor {
namespace {

using namespace testing_tables;

// Orders without statements unless listed; each product gets its own name.
ReconcileResult run(const std::vector<Order>& orders, const std::vector<Statement>& statements) {
    std::vector<Statement> s = statements;
    // None of the orders these tests build uses this statement's number, so it adds one orphan and
    // one statement without touching any order. It also keeps the statement list non-empty when a
    // test passes none.
    s.push_back({T("UNRELATED"), 0.0});
    return reconcile_datasets(sales_table(orders), statement_table(s));
}

TEST(ReconcileSummary, TopTenProductsByRoundedProfitStable) {
    std::vector<Order> orders;
    std::vector<Statement> statements;
    // Profits 12..1 except that the 10th and 11th products tie at 3.001 and 3.004 (both 3.00 rounded).
    const std::vector<double> profits = {12, 11, 10, 9, 8, 7, 6, 5, 4, 3.001, 3.004, 1};
    // Order i pays 100.0, and its statement, which shares the number "O" plus i, credits
    // profits[i]; no cost is set, so the credited amount becomes the product's profit.
    for (size_t i = 0; i < profits.size(); ++i) {
        Order o{T("O" + std::to_string(i)), 0.0};
        o.product = "P" + std::to_string(i);
        o.paid = 100.0;
        orders.push_back(o);
        statements.push_back({T("O" + std::to_string(i)), profits[i]});
    }
    // Listed out of order: the sort, not the table, decides, and ties keep table order.
    std::swap(orders[0], orders[11]);
    const ReconcileResult r = run(orders, statements);
    // Twelve products go in and ten come out, so the list is cut after sorting; P10 and P11 are
    // the two dropped.
    ASSERT_EQ(r.sku_stats.size(), 10u);
    EXPECT_EQ(r.sku_stats[0].product, "P0");
    EXPECT_EQ(r.sku_stats[0].profit, 12.0);
    EXPECT_EQ(r.sku_stats[8].product, "P8");
    EXPECT_EQ(r.sku_stats[9].product, "P9");  // P10 ties with it and appeared later
    // P9's 3.001 is stored rounded to two decimals, which is what makes it tie with P10's 3.004.
    EXPECT_EQ(r.sku_stats[9].profit, 3.0);
}

TEST(ReconcileSummary, ProductMarginRoundsToOneDecimalOnTheBinaryValue) {
    std::vector<Order> orders = {{T("A"), 0.0}, {T("B"), 0.0}, {T("C"), 0.0}, {T("D"), 0.0}};
    orders[0].product = "quarter";   // 1 / 400 -> 0.25 -> 0.2 (tie to even)
    orders[0].paid = 400.0;
    orders[1].product = "point35";   // 0.35 / 100 -> 0.35, which lies below 0.35 -> 0.3
    orders[1].paid = 100.0;
    orders[2].product = "free";      // gmv 0 -> margin 0.0
    orders[3].product = "outflow";   // received <= 0 adds no profit, even with cost
    orders[3].paid = 50.0;
    orders[3].cost = 20.0;
    const ReconcileResult r = run(orders, {{T("A"), 1.0}, {T("B"), 0.35}, {T("C"), 5.0}, {T("D"), -10.0}});
    // Returns a copy of the first stat with that name; when there is none, it records a failure
    // and returns a default SkuStat, so the checks below fail instead of reading past the list.
    auto find = [&](const std::string& name) {
        for (const SkuStat& s : r.sku_stats) {
            if (s.product == name) return s;
        }
        ADD_FAILURE() << name;
        return SkuStat{};
    };
    // The 0.25 in the row comment is a percentage (profit over paid, times 100), so every margin
    // here is in percent.
    EXPECT_EQ(find("quarter").margin, 0.2);
    EXPECT_EQ(find("point35").margin, 0.3);
    EXPECT_EQ(find("free").margin, 0.0);
    EXPECT_EQ(find("free").profit, 5.0);
    EXPECT_EQ(find("outflow").profit, 0.0);
    // The outflow order still counts toward its product's orders although it adds no profit.
    EXPECT_EQ(find("outflow").orders, 1);
}

TEST(ReconcileSummary, ChannelFiguresAndZeroGmvRate) {
    std::vector<Order> orders = {{T("A"), 0.0}, {T("B"), 0.0}, {T("C"), 0.0}};
    orders[0].channel = "抖音";
    orders[0].paid = 200.0;
    orders[0].fee = 11.0;
    orders[0].cost = 50.0;
    orders[1].channel = "抖音";
    orders[1].paid = 100.0;
    orders[1].fee = 5.5;
    orders[1].status = "已退款";
    orders[2].channel = "赠品";
    orders[2].fee = 3.0;
    const ReconcileResult r = run(orders, {{T("A"), 189.0}, {T("B"), -100.0}});
    ASSERT_EQ(r.channel_stats.size(), 2u);
    const ChannelStat& d = r.channel_stats[0];
    EXPECT_EQ(d.channel, "抖音");
    EXPECT_EQ(d.gmv, 300.0);
    // 189.0 in and 100.0 out for the refund leave 89.0.
    EXPECT_EQ(d.received, 89.0);  // the refund outflow counts
    EXPECT_EQ(d.fee, 16.5);
    EXPECT_EQ(d.fee_rate, 5.5);
    // Profit is the channel's received 89.0 less A's cost 50.0; the 16.5 in fees does not enter
    // it.
    EXPECT_EQ(d.profit, 39.0);
    EXPECT_EQ(d.count, 2);
    // The second channel's only order has a 3.0 fee but no paid amount, so with zero GMV the rate
    // is 0.0 rather than a division by zero.
    EXPECT_EQ(r.channel_stats[1].fee_rate, 0.0);
    EXPECT_EQ(r.summary.total_refund_amount, 100.0);
    // The day's received ignores the outflow.
    ASSERT_EQ(r.date_timeline.size(), 1u);
    EXPECT_EQ(r.date_timeline[0].received, 189.0);
}

TEST(ReconcileSummary, DayKeysSortAsTexts) {
    std::vector<Order> orders(5, Order{T("A"), 1.0});
    orders[0].date = "2026-9-30 08:00:00";
    orders[1].date = "2026-10-10 08:00:00";
    orders[2].date = "nan";
    orders[3].date = "2026-10-02";
    orders[4].date = "2026-10-10 23:59:59";
    const ReconcileResult r = run(orders, {});
    std::vector<std::string> keys;
    for (const auto& e : r.date_timeline) keys.push_back(e.date);
    // Each key is the first ten characters of the date text, so the single-digit-month date keeps
    // a trailing blank. Keys compare as byte strings, which puts that month after the two-digit
    // one and the nan text last; the two dates sharing a day merge.
    EXPECT_EQ(keys, (std::vector<std::string>{"2026-10-02", "2026-10-10", "2026-9-30 ", "nan"}));
    // The two orders under the second key each bring 1.0, so that day's expected amount is 2.0.
    EXPECT_EQ(r.date_timeline[1].expected, 2.0);
}

TEST(ReconcileSummary, NetProfitAndMargin) {
    std::vector<Order> orders = {{T("A"), 0.0}, {T("B"), 0.0}};
    orders[0].paid = 300.0;
    orders[0].cost = 100.005;
    orders[1].paid = 33.0;
    const ReconcileResult r = run(orders, {{T("A"), 200.0}});
    EXPECT_EQ(r.summary.net_profit, 100.0);  // 200 - 100.005 lies just above the half cent
    // Net margin divides by the total GMV of 333.0 (300 + 33): 100 / 333 * 100 is 30.03003,
    // rounded to 30.03.
    EXPECT_EQ(r.summary.net_margin, 30.03);

    std::vector<Order> giveaways = {{T("A"), 0.0}};
    giveaways[0].paid = -5.0;
    const ReconcileResult r2 = run(giveaways, {{T("A"), 10.0}});
    EXPECT_EQ(r2.summary.net_profit, 10.0);
    // With GMV at -5.0, the margin is reported as 0.0 rather than 10.0 / -5.0.
    EXPECT_EQ(r2.summary.net_margin, 0.0);
}

}  // namespace
}  // namespace palvenor
