/*
 * Runs reconcile_datasets on small hand-made tables and checks its output field by field.
 * Statements are grouped by the trimmed text of their order-number cell, and each order takes the
 * group with the same text. The group's sum, set against the order's expected settlement and
 * combined with the order status, picks one classification and a description. The tests follow
 * those classifications into counters, totals, the discrepancy list and channel figures. They also
 * cover number matching across cell kinds, account joining, orphan statements, defaults for absent
 * columns and the errors raised when key columns are missing.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "column_typing.h"
#include "error.h"
#include "number_format.h"
#include "reconcile_test_tables.h"
#include "reconciler.h"

namespace palvenor {
namespace {

using namespace testing_tables;

// One order against its statements: status, description and diff.
struct ClassificationCase {
    const char* name;
    // The order's expected settlement; the discrepancy is this amount minus the summed received
    // amounts.
    double expected;
    std::string status;
    std::vector<double> received;  // one statement per amount; none = unmatched
    // Expected classification and description text, both compared exactly.
    const char* rec_status;
    const char* rec_desc;
    // Expected discrepancy, always an exact two-decimal value: 100 - 100.04 in binary is not
    // exactly -0.04, so the result has to be rounded to cents to equal it.
    double diff;
};

TEST(Reconciler, ClassifiesByTheFirstRuleThatApplies) {
    // The cases trace the rule order. A refund or cancel status (the English words in any letter
    // case) is settled first: REFUNDED when less than 0.01 arrived, even after a reversal, and
    // REFUND_MISMATCH otherwise. Next, an order with no statements is MISSING_PAYOUT whatever it
    // expects, and a closed status is not treated as a refund. Finally, a difference under 0.05
    // either way is NORMAL, 0.05 or more short is FEE_DISCREPANCY, and 0.05 or more over is
    // OVER_PAYOUT.
    const std::vector<ClassificationCase> cases = {
        {"within_tolerance_over", 100.0, "已完成", {100.04}, "NORMAL", "正常全额到账", -0.04},
        {"within_tolerance_under", 100.0, "已完成", {99.96}, "NORMAL", "正常全额到账", 0.04},
        {"short_at_threshold", 100.0, "已完成", {99.95}, "FEE_DISCREPANCY", "到账少于应结 (少结/多扣: ¥0.05)", 0.05},
        {"over_at_threshold", 100.0, "已完成", {100.05}, "OVER_PAYOUT", "实收大于应结 (多收: ¥0.05)", -0.05},
        {"split_statements_sum", 100.0, "已完成", {60.0, 40.0}, "NORMAL", "正常全额到账", 0.0},
        {"missing_grouped", 1234.5, "已完成", {}, "MISSING_PAYOUT", "【严重异常】平台漏结算！漏款 ¥1,234.50", 1234.5},
        {"missing_zero_expected", 0.0, "已完成", {}, "MISSING_PAYOUT", "【严重异常】平台漏结算！漏款 ¥0.00", 0.0},
        {"missing_negative_expected", -20.0, "已完成", {}, "MISSING_PAYOUT", "【严重异常】平台漏结算！漏款 ¥-20.00",
         -20.0},
        {"matched_but_nothing_arrived", 80.0, "已完成", {0.0}, "FEE_DISCREPANCY", "到账少于应结 (少结/多扣: ¥80.00)",
         80.0},
        {"large_short_grouped", 1234567.0, "已完成", {0.5}, "FEE_DISCREPANCY",
         "到账少于应结 (少结/多扣: ¥1,234,566.50)", 1234566.5},
        {"refund_unmatched", 100.0, "已退款", {}, "REFUNDED", "退款已平账", 100.0},
        {"refund_reversed", 100.0, "已退款", {-100.0}, "REFUNDED", "退款已平账", 200.0},
        {"refund_below_cent", 100.0, "已退款", {0.005}, "REFUNDED", "退款已平账", 100.0},
        {"refund_one_cent", 100.0, "已退款", {0.01}, "REFUND_MISMATCH", "退款订单仍收到款项 ¥0.01", 99.99},
        {"refund_whole_amount", 100.0, "退款中", {12.0}, "REFUND_MISMATCH", "退款订单仍收到款项 ¥12.0", 88.0},
        {"cancelled_english", 100.0, "Cancelled", {}, "REFUNDED", "退款已平账", 100.0},
        {"canceled_upper", 100.0, "CANCELED", {100.0}, "REFUND_MISMATCH", "退款订单仍收到款项 ¥100.0", 0.0},
        {"closed_is_no_refund", 100.0, "交易关闭", {}, "MISSING_PAYOUT", "【严重异常】平台漏结算！漏款 ¥100.00", 100.0},
        // Matched, nothing owed and nothing (or a net outflow within tolerance) received.
        {"nothing_owed_nothing_received", 0.0, "已完成", {0.0}, "NORMAL", "正常全额到账", 0.0},
        {"nothing_owed_tiny_outflow", 0.0, "已完成", {-0.01}, "NORMAL", "正常全额到账", 0.01},
        {"nothing_owed_outflow", 0.0, "已完成", {-0.05}, "FEE_DISCREPANCY", "到账少于应结 (少结/多扣: ¥0.05)", 0.05},
    };
    for (const ClassificationCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Statement> statements;
        // Every amount becomes its own statement row under ORD1, so the split case checks that the
        // group is summed.
        for (double amount : c.received) statements.push_back({T("ORD1"), amount});
        statements.push_back({T("OTHER"), 1.0});  // keeps the statement table non-empty
        // A single order ORD1 with the case's expected amount and status; the last value, 100.0,
        // is the same for every case.
        const DataTable orders = sales_table({{T("ORD1"), c.expected, c.status, 100.0}});
        const ReconcileResult r = reconcile_datasets(orders, statement_table(statements));
        ASSERT_EQ(r.reconciled_orders.size(), 1u);
        const ReconciledOrder& o = r.reconciled_orders[0];
        EXPECT_EQ(o.rec_status, c.rec_status);
        // Missing and short amounts print with thousands separators and two decimals, while a
        // refund mismatch prints the received amount in its shortest form, as in 0.01 and 12.0.
        EXPECT_EQ(o.rec_desc, c.rec_desc);
        // In the threshold cases, 100 - 99.95 in binary is just under 0.05, yet the expected
        // result is 0.05 with a discrepancy status.
        EXPECT_EQ(o.discrepancy, c.diff);
        // An order lands in the discrepancies list once when is_issue_status accepts its status;
        // the next test shows which statuses those are.
        EXPECT_EQ(r.discrepancies.size(), is_issue_status(o.rec_status) ? 1u : 0u);
    }
}

TEST(Reconciler, StatusEffectsOnCountersAndTotals) {
    // Judging by the sums below, row values are number, expected, status, paid, fee, cost and
    // channel; the paid column sums to the GMV of 1070.0 and the costs to 440.0.
    const DataTable orders = sales_table({
        {T("A"), 100.0, "已完成", 110.0, 10.0, 50.0, "天猫"},   // NORMAL
        {T("B"), 200.0, "已完成", 220.0, 20.0, 60.0, "天猫"},   // MISSING_PAYOUT
        {T("C"), 300.0, "已完成", 330.0, 30.0, 70.0, "抖音"},   // FEE_DISCREPANCY, diff 0.05
        {T("D"), 100.0, "已完成", 110.0, 10.0, 80.0, "抖音"},   // OVER_PAYOUT
        {T("E"), 100.0, "已退款", 150.0, 10.0, 90.0, "抖音"},   // REFUNDED
        {T("F"), 100.0, "cancel", 150.0, 10.0, 90.0, "拼多多"}, // REFUND_MISMATCH
    });
    // B has no statement, E receives a 150.0 outflow, and F still receives 5.0 despite its cancel
    // status.
    const DataTable statements = statement_table({
        {T("A"), 100.0}, {T("C"), 299.95}, {T("D"), 100.05}, {T("E"), -150.0}, {T("F"), 5.0}});
    const ReconcileResult r = reconcile_datasets(orders, statements);
    const ReconcileSummary& s = r.summary;
    EXPECT_EQ(s.status_counts.NORMAL, 1);
    EXPECT_EQ(s.status_counts.MISSING_PAYOUT, 1);
    EXPECT_EQ(s.status_counts.FEE_DISCREPANCY, 2);  // over-paid orders count here
    EXPECT_EQ(s.status_counts.REFUNDED, 1);
    EXPECT_EQ(s.status_counts.REFUND_MISMATCH, 1);
    // Only B is missing, so its expected 200.0 is the whole missing total.
    EXPECT_EQ(s.total_missing_amount, 200.0);
    EXPECT_EQ(s.total_discrepancy_amount, 0.05);  // the over-payment adds nothing
    EXPECT_EQ(s.total_refund_amount, 150.0);      // paid, not expected
    EXPECT_EQ(s.total_orders, 6);
    // Five statement rows, each of them matched.
    EXPECT_EQ(s.total_statements, 5);
    EXPECT_EQ(s.total_gmv, 1070.0);
    EXPECT_EQ(s.total_actual_received, 355.0);  // the refund outflow lowers it
    // Received 355.0 less the six costs of 440.0; fees are not deducted.
    EXPECT_EQ(s.net_profit, -85.0);
    EXPECT_EQ(s.net_margin, round_2(s.net_profit / 1070.0 * 100.0));

    std::vector<std::string> discrepancy_ids;
    for (const auto& o : r.discrepancies) discrepancy_ids.push_back(o.order_id);
    // Issue orders keep table order; NORMAL A and REFUNDED E stay out.
    EXPECT_EQ(discrepancy_ids, (std::vector<std::string>{"B", "C", "D", "F"}));

    ASSERT_EQ(r.channel_stats.size(), 3u);
    EXPECT_EQ(r.channel_stats[0].channel, "天猫");
    EXPECT_EQ(r.channel_stats[0].count, 2);
    // Of the first channel's two orders, only B is an issue.
    EXPECT_EQ(r.channel_stats[0].issue_count, 1);
    EXPECT_EQ(r.channel_stats[1].channel, "抖音");
    // C and D are issues; E, though refunded, is not.
    EXPECT_EQ(r.channel_stats[1].issue_count, 2);
    EXPECT_EQ(r.channel_stats[1].received, round_2(299.95 + 100.05 - 150.0));
    // Channel profit is its received amount less the costs of C, D and E (70 + 80 + 90).
    EXPECT_EQ(r.channel_stats[1].profit, round_2(299.95 + 100.05 - 150.0 - 240.0));
    // Fees of 30 + 10 + 10 over the channel GMV of 330 + 110 + 150.
    EXPECT_EQ(r.channel_stats[1].fee_rate, round_2(50.0 / 590.0 * 100.0));
    // The cancelled order F, still paid 5.0, is the third channel's only issue.
    EXPECT_EQ(r.channel_stats[2].issue_count, 1);
}

TEST(Reconciler, MatchesOrderNumbersByTrimmedCaseSensitiveText) {
    struct Case {
        const char* name;
        CellValue order;
        CellValue statement;
        bool matched;
    };
    // Blanks at either end are trimmed, including tabs and ideographic, en and no-break spaces.
    // Zero-width spaces, inner blanks and letter case still count. Cells are compared by their
    // text, so an integer matches its digits, but a real matches only its "10001.0" text.
    const std::vector<Case> cases = {
        {"trailing_blank", T("ORD001"), T("ORD001 "), true},
        {"ideographic_space", T("\u3000ORD001"), T("ORD001\t"), true},
        {"letter_case", T("ORD001"), T("ord001"), false},
        {"inner_blank", T("ORD 001"), T("ORD001"), false},
        {"integer_against_text", I(10001), T("10001"), true},
        {"text_against_integer", T(" 10001 "), I(10001), true},
        {"real_against_text", R(10001.0), T("10001"), false},
        {"text_against_real", T("10001"), R(10001.0), false},
        {"real_against_its_text", R(10001.0), T("10001.0"), true},
        {"zero_width_space_is_no_blank", T("ORD001\u200B"), T("ORD001"), false},
        // Texts starting or ending with a common CJK character, next to blanks of other ranges.
        {"cjk_then_ideographic_space", T("订单001\u3000"), T("订单001"), true},
        {"ideographic_space_then_cjk", T("\u3000订单"), T("订单"), true},
        {"cjk_then_en_space", T("订单\u2002"), T("订单"), true},
        {"single_cjk", T("单"), T(" 单 "), true},
        {"no_break_space", T("ORD001\u00A0"), T("\u00A0ORD001"), true},
        {"hangul_is_kept", T("ORD001\uAC00"), T("ORD001"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each side is a one-row table carrying 50.0, so a match is NORMAL and leaves no statement
        // over.
        const DataTable orders = make_table({"订单号", "应结算金额"}, {{c.order, R(50.0)}});
        const DataTable statements = make_table({"订单号", "金额"}, {{c.statement, R(50.0)}});
        const ReconcileResult r = reconcile_datasets(orders, statements);
        // An unmatched order gets MISSING_PAYOUT, and its statement becomes the only orphan.
        EXPECT_EQ(r.reconciled_orders.at(0).rec_status, c.matched ? "NORMAL" : "MISSING_PAYOUT");
        EXPECT_EQ(r.orphan_statements.size(), c.matched ? 0u : 1u);
    }
}

TEST(Reconciler, JoinsDistinctAccountsOfAGroup) {
    const DataTable orders = sales_table({{T("A"), 30.0}, {T("B"), 30.0}, {T("C"), 30.0}, {T("D"), 30.0}});
    // Order A's group repeats one account, has a missing account cell and ends with a padded text;
    // B's group repeats one account; C's only statement lacks an account; D has no statements.
    const DataTable statements = make_table({"关联订单号", "资金账户", "到账金额"}, {
        {T("A"), T("招商银行"), R(10.0)},
        {T("B"), T("支付宝"), R(10.0)},
        {T("A"), T("支付宝"), R(10.0)},
        {T("B"), T("支付宝"), R(20.0)},
        {T("A"), T("招商银行"), R(10.0)},
        {T("A"), E(), R(0.0)},
        {T("C"), E(), R(30.0)},
        {T("A"), T(" 微信 "), R(0.0)},
    });
    const ReconcileResult r = reconcile_datasets(orders, statements);
    // Distinct accounts appear in first-seen order, joined by a comma and a blank; the repeat and
    // the missing cell drop out, and the padded text stays untrimmed.
    EXPECT_EQ(r.reconciled_orders[0].account, "招商银行, 支付宝,  微信 ");
    EXPECT_EQ(r.reconciled_orders[1].account, "支付宝");
    EXPECT_EQ(r.reconciled_orders[2].account, "");  // every account cell missing
    // An order with no statements gets the unmatched text instead of an account.
    EXPECT_EQ(r.reconciled_orders[3].account, "未入账");
    // All five of A's amounts add up: 10 + 10 + 10 + 0 + 0.
    EXPECT_EQ(r.reconciled_orders[0].actual_received, 30.0);

    // Without an account column every matched order has "银行".
    const DataTable no_accounts = make_table({"关联订单号", "到账金额"}, {{T("A"), R(30.0)}});
    const ReconcileResult r2 = reconcile_datasets(orders, no_accounts);
    EXPECT_EQ(r2.reconciled_orders[0].account, "银行");
    EXPECT_EQ(r2.reconciled_orders[1].account, "未入账");
}

TEST(Reconciler, ListsOrphanStatementsInTableOrder) {
    // The second order's number is the empty text, which gives blank statements a group to join.
    const DataTable orders = sales_table({{T("A"), 10.0}, {T(""), 0.0}});
    const DataTable statements = make_table({"订单号", "金额", "备注"}, {
        {T("A"), R(10.0), T("x")},
        {T("GHOST1"), R(0.0), E()},       // any amount, 0 included
        {E(), R(5.0), T("missing")},       // missing cell: never an orphan
        {T("  "), R(5.0), T("blank")},     // joins the empty text, which order 2 carries
        {T("nan"), R(5.0), T("nan")},
        {T("NaN"), R(5.0), T("nan")},
        {T("NAN"), R(5.0), T("nan")},
        {T("nana"), R(7.5), T(" kept ")},
        {I(42), R(-3.0), T("int")},
    });
    const ReconcileResult r = reconcile_datasets(orders, statements);
    // The three orphans are GHOST1, nana and 42; the matched row, the missing cell, the blank row
    // and the three nan spellings are not listed.
    ASSERT_EQ(r.orphan_statements.size(), 3u);
    const OrphanStatement& o = r.orphan_statements[0];
    EXPECT_EQ(o.stmt_id, "STMT1");  // zero-based row position
    EXPECT_EQ(o.order_id, "GHOST1");
    // Without date, account and type columns, the orphan gets these fixed texts; its remark is the
    // missing cell's text.
    EXPECT_EQ(o.date, "-");
    EXPECT_EQ(o.account, "默认账户");
    EXPECT_EQ(o.amount, 0.0);
    EXPECT_EQ(o.type, "未知流水");
    EXPECT_EQ(o.remark, "nan");
    EXPECT_EQ(r.orphan_statements[1].stmt_id, "STMT7");
    // The remark keeps its blanks, unlike order numbers.
    EXPECT_EQ(r.orphan_statements[1].remark, " kept ");
    EXPECT_EQ(r.orphan_statements[1].amount, 7.5);
    // The integer cell is listed by its text.
    EXPECT_EQ(r.orphan_statements[2].order_id, "42");
    EXPECT_EQ(r.summary.orphan_count, 3);
    // Every statement row counts here, orphan or not.
    EXPECT_EQ(r.summary.total_statements, 9);
    // The blank order matches the blank statement's group.
    EXPECT_EQ(r.reconciled_orders[1].actual_received, 5.0);

    const DataTable bare = make_table({"订单号", "金额"}, {{T("X"), R(1.0)}});
    // The bare table has no remark column, so the orphan carries a fixed remark text instead.
    const ReconcileResult r2 = reconcile_datasets(orders, bare);
    ASSERT_EQ(r2.orphan_statements.size(), 1u);
    EXPECT_EQ(r2.orphan_statements[0].stmt_id, "STMT0");
    EXPECT_EQ(r2.orphan_statements[0].remark, "订单表中无对应单号（孤立资金）");
}

TEST(Reconciler, MissingDateInADateOrderNumberColumnIsAnOrphanUnlessAnOrderReadsNaT) {
    // A workbook whose order-number column holds dates: its empty cell is a
    // missing date-time, which joins no group and reads "NaT".
    auto statements = [] {
        std::vector<Column> columns;
        // type_cells turns the empty cell of this date column into a missing date-time, so the
        // column reads as dates with one missing value.
        columns.push_back(type_cells({CellValue::datetime(DateTime::from_parts(2026, 10, 1)), E()}));
        columns.push_back(type_cells({R(5.0), R(7.0)}));
        return DataTable({"订单号", "金额"}, std::move(columns));
    }();
    const ReconcileResult r = reconcile_datasets(make_table({"订单号", "应结算金额"}, {{T("A"), R(1.0)}}), statements);
    ASSERT_EQ(r.orphan_statements.size(), 2u);
    // A date cell's order number is its full date-time text.
    EXPECT_EQ(r.orphan_statements[0].order_id, "2026-10-01 00:00:00");
    EXPECT_EQ(r.orphan_statements[1].order_id, "NaT");
    // The missing date cell stays an orphan with its 7.0, unlike a missing cell in a text column.
    EXPECT_EQ(r.orphan_statements[1].amount, 7.0);
    EXPECT_EQ(r.summary.orphan_count, 2);

    // An order numbered "NaT" makes that number known, yet takes no money
    // from the cell that only reads so.
    const ReconcileResult known = reconcile_datasets(make_table({"订单号", "应结算金额"}, {{T("NaT"), R(1.0)}}), statements);
    // Only the date row is still listed; the NaT row drops out because an order now reads that
    // number.
    ASSERT_EQ(known.orphan_statements.size(), 1u);
    EXPECT_EQ(known.orphan_statements[0].order_id, "2026-10-01 00:00:00");
    EXPECT_EQ(known.reconciled_orders[0].rec_status, "MISSING_PAYOUT");
}

TEST(Reconciler, OrderWithMissingNumberIsListedAsNan) {
    const DataTable orders = make_table({"订单号", "应结算金额"}, {{E(), R(10.0)}, {T("B"), R(10.0)}});
    const DataTable plain = make_table({"订单号", "金额"}, {{E(), R(10.0)}, {T("B"), R(10.0)}});
    const ReconcileResult r = reconcile_datasets(orders, plain);
    // A missing order number is reported by its cell text, nan.
    EXPECT_EQ(r.reconciled_orders[0].order_id, "nan");
    // The statement's missing cell joins no group, so the nan order finds nothing.
    EXPECT_EQ(r.reconciled_orders[0].rec_status, "MISSING_PAYOUT");

    const DataTable with_nan_text = make_table({"订单号", "金额"}, {{T("nan"), R(10.0)}});
    // A statement whose text is nan does join that order, and its 10.0 meets the expected 10.0.
    EXPECT_EQ(reconcile_datasets(orders, with_nan_text).reconciled_orders[0].rec_status, "NORMAL");
}

TEST(Reconciler, DuplicateOrderNumbersEachTakeTheWholeGroup) {
    const DataTable orders = sales_table({{T("A"), 50.0}, {T("A"), 50.0}});
    // Both orders match the single statement group of 100.0.
    const ReconcileResult r = reconcile_datasets(orders, statement_table({{T("A"), 100.0}}));
    for (const auto& o : r.reconciled_orders) {
        EXPECT_EQ(o.rec_status, "OVER_PAYOUT");
        // Each order's expected 50.0 against the full 100.0 received gives -50.0.
        EXPECT_EQ(o.discrepancy, -50.0);
        EXPECT_EQ(o.rec_desc, "实收大于应结 (多收: ¥50.00)");
    }
    // The group's 100.0 is counted once per order.
    EXPECT_EQ(r.summary.total_actual_received, 200.0);
    EXPECT_EQ(r.summary.status_counts.FEE_DISCREPANCY, 2);
    // The statement is used, so nothing is orphaned.
    EXPECT_TRUE(r.orphan_statements.empty());
}

TEST(Reconciler, EmptyTables) {
    const DataTable no_orders = make_table(kSalesHeaders, {});
    const DataTable no_statements = make_table(kStatementHeaders, {});
    const DataTable statements = statement_table({{T("A"), 10.0}, {T(""), 1.0}, {T("B"), 2.0}});

    const ReconcileResult r = reconcile_datasets(no_orders, statements);
    EXPECT_TRUE(r.reconciled_orders.empty());
    EXPECT_TRUE(r.discrepancies.empty());
    // With no orders, A and B are orphans, while the empty-text row is not listed.
    EXPECT_EQ(r.orphan_statements.size(), 2u);
    EXPECT_EQ(r.summary.total_gmv, 0.0);
    // Zero GMV gives a margin of 0.0.
    EXPECT_EQ(r.summary.net_margin, 0.0);
    EXPECT_TRUE(r.channel_stats.empty());
    EXPECT_TRUE(r.sku_stats.empty());
    EXPECT_TRUE(r.date_timeline.empty());

    const ReconcileResult r2 = reconcile_datasets(sales_table({{T("A"), 10.0}}), no_statements);
    // With no statements, the order is MISSING_PAYOUT and carries the unmatched account text.
    EXPECT_EQ(r2.reconciled_orders[0].rec_status, "MISSING_PAYOUT");
    EXPECT_EQ(r2.reconciled_orders[0].account, "未入账");
    EXPECT_EQ(r2.summary.total_statements, 0);
}

TEST(Reconciler, DefaultsWithoutOptionalColumns) {
    // Only the order-number column exists, and the statement carries 30.0 for A.
    const DataTable orders = make_table({"订单号"}, {{T("A")}, {T("B")}});
    const DataTable statements = make_table({"订单号", "金额"}, {{T("A"), R(30.0)}});
    const ReconcileResult r = reconcile_datasets(orders, statements);
    const ReconciledOrder& a = r.reconciled_orders[0];
    EXPECT_EQ(a.order_date, "-");
    EXPECT_EQ(a.channel, "默认渠道");
    EXPECT_EQ(a.product, "通用商品");
    // Absent columns give fixed texts (a dash for the date, default channel and product names and
    // a completed status), and amounts default to 0.0.
    EXPECT_EQ(a.status_raw, "已完成");
    EXPECT_EQ(a.paid, 0.0);
    EXPECT_EQ(a.platform_fee, 0.0);
    EXPECT_EQ(a.expected_settlement, 0.0);
    // An expected 0.0 against 30.0 received is an over-payout of 30.0.
    EXPECT_EQ(a.rec_status, "OVER_PAYOUT");
    EXPECT_EQ(a.discrepancy, -30.0);
    ASSERT_EQ(r.date_timeline.size(), 1u);
    // The timeline uses a fixed day key here, although the order's date text is a dash; unmatched
    // B shares that key, and A's 30.0 is the day's received amount.
    EXPECT_EQ(r.date_timeline[0].date, "2026-10-01");
    EXPECT_EQ(r.date_timeline[0].received, 30.0);
}

TEST(Reconciler, ExpectedSettlementFallsBackOnlyWithoutItsColumn) {
    // No expected column: paid minus commission.
    const DataTable without = make_table({"订单号", "实付金额", "佣金"}, {{T("A"), T("¥1,000.00"), R(45.5)}});
    const DataTable statements = make_table({"订单号", "金额"}, {{T("A"), R(954.5)}});
    const ReconcileResult r = reconcile_datasets(without, statements);
    EXPECT_EQ(r.reconciled_orders[0].paid, 1000.0);
    // 1000.0 paid less 45.5 commission is 954.5, which the 954.5 statement meets exactly.
    EXPECT_EQ(r.reconciled_orders[0].expected_settlement, 954.5);
    EXPECT_EQ(r.reconciled_orders[0].rec_status, "NORMAL");

    // An expected column whose cell is empty or no number gives 0.0.
    const DataTable with = make_table({"订单号", "实付金额", "佣金", "结算金额"},
                                      {{T("A"), R(1000.0), R(45.5), E()}, {T("B"), R(10.0), R(1.0), T("n/a")}});
    const ReconcileResult r2 = reconcile_datasets(with, statements);
    // Once the expected column exists, a missing cell or a non-number gives 0.0, with no fallback
    // to paid less commission.
    EXPECT_EQ(r2.reconciled_orders[0].expected_settlement, 0.0);
    EXPECT_EQ(r2.reconciled_orders[1].expected_settlement, 0.0);
}

TEST(Reconciler, TextFieldsOfTheOrderRecord) {
    // Order A has padded texts and a date-time cell; B has a missing date-time and missing channel
    // and status cells.
    const DataTable orders = make_table(
        {"订单号", "下单时间", "渠道", "商品名称", "订单状态"},
        {{T(" A "), CellValue::datetime(DateTime::from_parts(2026, 10, 3, 14, 22)), T(" 抖音 "), E(), T(" 已完成 ")},
         {T("B"), CellValue::missing_datetime(), E(), T("椅"), E()}});
    const DataTable statements = make_table({"订单号", "金额"}, {{T("X"), R(1.0)}});
    const ReconcileResult r = reconcile_datasets(orders, statements);
    const ReconciledOrder& a = r.reconciled_orders[0];
    // Order number, channel and status are trimmed.
    EXPECT_EQ(a.order_id, "A");
    EXPECT_EQ(a.order_date, "2026-10-03 14:22:00");
    EXPECT_EQ(a.channel, "抖音");
    // A missing cell in a present column reads nan, instead of the default used when the column is
    // absent.
    EXPECT_EQ(a.product, "nan");
    EXPECT_EQ(a.status_raw, "已完成");
    const ReconciledOrder& b = r.reconciled_orders[1];
    // A missing date-time reads NaT.
    EXPECT_EQ(b.order_date, "NaT");
    EXPECT_EQ(b.channel, "nan");
    EXPECT_EQ(b.status_raw, "nan");
    ASSERT_EQ(r.date_timeline.size(), 2u);
    EXPECT_EQ(r.date_timeline[0].date, "2026-10-03");
    // The NaT text is itself a day key.
    EXPECT_EQ(r.date_timeline[1].date, "NaT");
}

TEST(Reconciler, DayKeyIsTheFirstTenCodePointsOfTheDateText) {
    const DataTable orders = make_table({"订单号", "下单时间"}, {{T("A"), T("2026-10-05 09:00:00")},
                                                               {T("B"), T("2026年10月05日 09时")},
                                                               {T("C"), T("10/5")},
                                                               {T("D"), T("2026-10-0５ 9时")}});
    const DataTable statements = make_table({"订单号", "金额"}, {{T("X"), R(1.0)}});
    const ReconcileResult r = reconcile_datasets(orders, statements);
    std::vector<std::string> days;
    for (const TimelineEntry& e : r.date_timeline) days.push_back(e.date);
    // Keys are the first ten code points, not bytes, so a full-width digit or a CJK character
    // counts as one, and a shorter text stays whole. The list sorts by bytes, which places the
    // full-width digit after the ASCII one.
    EXPECT_EQ(days, (std::vector<std::string>{"10/5", "2026-10-05", "2026-10-0５", "2026年10月05"}));
}

TEST(Reconciler, InputErrorsBeforeAnyRowIsRead) {
    const std::string sales_error = "销售订单表未检测到【订单编号/订单号】字段，请检查文件！";
    const std::string statement_error = "资金流水表未检测到【关联订单号】或【到账金额】字段，请检查文件！";
    struct Case {
        const char* name;
        DataTable orders;
        DataTable statements;
        std::string message;
    };
    const DataTable good_orders = make_table({"订单号"}, {{T("A")}});
    const DataTable good_statements = make_table({"订单号", "金额"}, {{T("A"), R(1.0)}});
    // The sales table is checked first, so two bad tables give the sales message, as do two tables
    // with no columns; the statement table needs both an order-number and an amount column.
    const std::vector<Case> cases = {
        {"sales_first", make_table({"商品"}, {{T("x")}}), make_table({"备注"}, {{T("x")}}), sales_error},
        {"no_columns_at_all", DataTable(), DataTable(), sales_error},
        {"statement_order_missing", good_orders, make_table({"金额"}, {{R(1.0)}}), statement_error},
        {"statement_amount_missing", good_orders, make_table({"订单号", "备注"}, {{T("A"), T("x")}}),
         statement_error},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            reconcile_datasets(c.orders, c.statements);
            ADD_FAILURE() << "no error";
        } catch (const PalvenorError& e) {
            // The thrown PalvenorError carries the exact message.
            EXPECT_EQ(e.what(), c.message);
        }
    }
    // The smallest accepted pair: an order-number column, and a statement table with an order
    // number and an amount.
    EXPECT_NO_THROW(reconcile_datasets(good_orders, good_statements));
}

}  // namespace
}  // namespace palvenor
