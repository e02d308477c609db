/*
 * Checks the demo generator, which produces a sales table and a matching statement table, in three
 * ways: by properties that hold for any random draw, by replaying the draws from a seed, and by
 * reconciling the pair. check_structure is the shared oracle for the first way. It recomputes each
 * order's amounts with demo::order_amounts and checks every statement against its order's status.
 * case_kinds reads back the kind each order was generated with, and check_reconciles_to_case_kinds
 * requires reconcile_datasets to reach the same verdict. The later tests save the tables as
 * workbooks in per-process temporary directories, read them back, and also cover failed saves and
 * concurrent calls.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "demo_catalog.h"
#include "demo_generator.h"
#include "demo_random.h"
#include "number_format.h"
#include "reconciler.h"
#include "table_xlsx_writer.h"

using namespace palvenor;
namespace fs = std::filesystem;

namespace {

// Header order of the generated sales table. check_structure compares column_names() against this
// whole vector, so the column order matters as much as the names.
const std::vector<std::string> kSalesColumns = {"订单编号", "下单时间", "销售渠道", "商品名称", "购买数量",
                                                "商品成本", "买家实付", "平台佣金", "应结算金额", "订单状态"};
// Header order of the statement table. Its last four rows are never tied to an order.
const std::vector<std::string> kStatementColumns = {"流水交易号", "关联订单号", "入账时间", "资金账户",
                                                    "实收到账金额", "流水类型", "对账备注"};

// kBank and kAlipay are the two account texts a statement can name besides a channel's own
// settlement account.
const char* const kBank = "招商银行(企业基本户)";
const char* const kAlipay = "企业支付宝(结算专户)";
const char* const kDeductionPrefix = "平台扣减运费险/服务考核费 \u00A5";

// text renders any cell through cell_text. real calls as_real, so it suits only Real cells.
std::string text(const DataTable& t, size_t row, const char* column) { return cell_text(t.cell(row, column)); }
double real(const DataTable& t, size_t row, const char* column) { return t.cell(row, column).as_real(); }
// Reads either Integer or Real cells as a double. It is needed where a value's kind changes across
// a save and read round trip.
double number(const CellValue& v) {
    return v.kind() == CellKind::Integer ? static_cast<double>(v.as_integer()) : v.as_real();
}

// Minutes since 2026-10-01 00:00 of a "YYYY-MM-DD HH:MM:SS" text whose
// seconds must be 00; -1 when the text has another form.
int64_t minutes_of(const std::string& s) {
    int y, mo, d, h, mi, sec;
    char tail;
    // The length check of 19 and a sscanf count of exactly 6 reject any other layout. For example,
    // "2026-10-02 08:30:00" passes and gives 1 × 1440 + 8 × 60 + 30 = 1950.
    if (s.size() != 19 || std::sscanf(s.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &sec, &tail) != 6) {
        return -1;
    }
    // Only the seconds, hour and minute are range-checked. The date part goes straight to
    // days_from_civil, and the difference of the two day counts gives whole days since October 1.
    if (sec != 0 || h > 23 || mi > 59) return -1;
    const int64_t days = days_from_civil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)) -
                         days_from_civil(2026, 10, 1);
    return days * 1440 + h * 60 + mi;
}

// Drops the dashes from the date prefix: "2026-10-07 20:30:00" gives "20261007", the form embedded
// in order and statement ids. The input must start with YYYY-MM-DD.
std::string compact_date(const std::string& time_text) {
    return time_text.substr(0, 4) + time_text.substr(5, 2) + time_text.substr(8, 2);
}

// Linear lookups by display name in the demo catalog. They return nullptr for an unlisted name,
// which check_structure turns into a failure.
const demo::Channel* channel_named(const std::string& name) {
    for (const auto& c : demo::CHANNELS) {
        if (c.name == name) return &c;
    }
    return nullptr;
}
const demo::Product* product_named(const std::string& name) {
    for (const auto& p : demo::PRODUCTS) {
        if (p.name == name) return &p;
    }
    return nullptr;
}

// The case kind each order was generated with, read off its statement.
std::vector<std::string> case_kinds(const DataTable& sales, const DataTable& statements) {
    // Maps each linked order id to its statement row. The four non-order rows share one empty id,
    // so they collapse into a single entry that no ORD id can match.
    std::map<std::string, size_t> statement_of;
    for (size_t r = 0; r < statements.row_count(); ++r) statement_of[text(statements, r, "关联订单号")] = r;
    std::vector<std::string> kinds;
    for (size_t i = 0; i < sales.row_count(); ++i) {
        const auto it = statement_of.find(text(sales, i, "订单编号"));
        // The checks run in a fixed order. An order with no statement is MISSING_PAYOUT. Otherwise
        // the refund type wins first, then the full-settlement remark, and any other remark counts
        // as a fee discrepancy.
        if (it == statement_of.end()) {
            kinds.push_back("MISSING_PAYOUT");
        } else if (text(statements, it->second, "流水类型") == "退款出账") {
            kinds.push_back("REFUNDED");
        } else if (text(statements, it->second, "对账备注") == "正常全额结算") {
            kinds.push_back("NORMAL");
        } else {
            kinds.push_back("FEE_DISCREPANCY");
        }
    }
    return kinds;
}

// Every property of a generated pair that holds whatever the random draws.
void check_structure(const DemoDatasets& data, size_t orders) {
    const DataTable& sales = data.sales;
    const DataTable& st = data.statements;
    // Column order is checked first. Each cell must then keep the kind the generator built it
    // with: quantities Integer, amounts Real, everything else Text.
    ASSERT_EQ(sales.column_names(), kSalesColumns);
    ASSERT_EQ(st.column_names(), kStatementColumns);
    ASSERT_EQ(sales.row_count(), orders);

    // Kinds as built from the records: nothing typed.
    for (size_t i = 0; i < sales.row_count(); ++i) {
        for (const char* c : {"订单编号", "下单时间", "销售渠道", "商品名称", "订单状态"}) {
            ASSERT_EQ(sales.cell(i, c).kind(), CellKind::Text) << c;
        }
        ASSERT_EQ(sales.cell(i, "购买数量").kind(), CellKind::Integer);
        for (const char* c : {"商品成本", "买家实付", "平台佣金", "应结算金额"}) {
            ASSERT_EQ(sales.cell(i, c).kind(), CellKind::Real) << c;
        }
    }
    for (size_t r = 0; r < st.row_count(); ++r) {
        for (const char* c : {"流水交易号", "关联订单号", "入账时间", "资金账户", "流水类型", "对账备注"}) {
            ASSERT_EQ(st.cell(r, c).kind(), CellKind::Text) << c;
        }
        ASSERT_EQ(st.cell(r, "实收到账金额").kind(), CellKind::Real);
    }

    // The first pass records each order's minute offset and its row by id, for use in the
    // statement pass below.
    std::vector<int64_t> order_minutes(orders);
    std::map<std::string, size_t> row_of_order;
    for (size_t i = 0; i < orders; ++i) {
        const std::string time = text(sales, i, "下单时间");
        const int64_t t = minutes_of(time);
        // Order times fall on days 0 to 25 of the month, and only between 08:00 and 22:59 of each
        // day. This matches hour draws of 8 to 22 and minute draws of 0 to 59.
        ASSERT_GE(t, 8 * 60) << time;                           // 2026-10-01 08:00:00
        ASSERT_LE(t, 25 * 1440 + 22 * 60 + 59) << time;         // 2026-10-26 22:59:00
        ASSERT_GE(t % 1440, 8 * 60) << time;
        ASSERT_LE(t % 1440, 22 * 60 + 59) << time;
        order_minutes[i] = t;
        const std::string id = text(sales, i, "订单编号");
        // An order id is ORD, then the order's date, then a counter of 10001 + row. Row 0 on
        // 2026-10-07 is ORD2026100710001, so ids stay unique even when dates repeat.
        ASSERT_EQ(id, "ORD" + compact_date(time) + std::to_string(10001 + i));
        row_of_order[id] = i;

        const demo::Channel* channel = channel_named(text(sales, i, "销售渠道"));
        const demo::Product* product = product_named(text(sales, i, "商品名称"));
        ASSERT_TRUE(channel && product);
        const int64_t q = sales.cell(i, "购买数量").as_integer();
        ASSERT_TRUE(q >= 1 && q <= 3);
        // The discount is recovered as list price × quantity minus the amount paid. Only orders
        // above 1000 may carry one of 50, 100 or 200; for example, a 2399 item paid at 2299 gives
        // 100.
        const double undiscounted = product->retail_price * static_cast<double>(q);
        const double discount = undiscounted - real(sales, i, "买家实付");
        if (undiscounted > 1000) {
            ASSERT_TRUE(discount == 0 || discount == 50 || discount == 100 || discount == 200) << discount;
        } else {
            ASSERT_EQ(discount, 0.0);
        }
        // Cost, fee and expected settlement are recomputed from catalog data and compared with
        // exact double equality. The generator therefore has to produce the very same doubles that
        // order_amounts returns.
        const demo::OrderAmounts a = demo::order_amounts(*product, q, discount, *channel);
        ASSERT_EQ(real(sales, i, "商品成本"), a.cost);
        ASSERT_EQ(real(sales, i, "平台佣金"), a.fee);
        ASSERT_EQ(real(sales, i, "应结算金额"), a.expected);
    }

    // The statement table ends with exactly four non-order rows. Every row before them belongs to
    // an order.
    ASSERT_GE(st.row_count(), 4u);
    const size_t order_statements = st.row_count() - 4;
    // Counters start at 50001 for order row 0, so 50000 sits below any counter and the first gap
    // check starts from it.
    int64_t previous_counter = 50000;
    std::set<size_t> paid_out;
    for (size_t r = 0; r < order_statements; ++r) {
        const std::string order_id = text(st, r, "关联订单号");
        ASSERT_TRUE(row_of_order.count(order_id)) << order_id;
        const size_t i = row_of_order[order_id];
        // insert(...).second is false on a second statement for the same order. This limits each
        // order to at most one statement.
        ASSERT_TRUE(paid_out.insert(i).second);
        const std::string time = text(st, r, "入账时间");
        // A statement posts 1 to 3 days plus 1 to 6 hours after its order, always in whole hours.
        // That puts the delay between 1500 and 4680 minutes.
        const int64_t delay = minutes_of(time) - order_minutes[i];
        ASSERT_GE(delay, 1440 + 60) << time;
        ASSERT_LE(delay, 3 * 1440 + 6 * 60) << time;
        ASSERT_EQ(delay % 60, 0);
        // Counters rise in generation order; a gap only where an order got no statement.
        const int64_t counter = 50001 + static_cast<int64_t>(i);
        ASSERT_EQ(text(st, r, "流水交易号"), "STMT" + compact_date(time) + std::to_string(counter));
        ASSERT_GT(counter, previous_counter);
        // Each counter skipped between two statements belongs to an order without a statement.
        // Such an order must still read 已完成, because a missing payout keeps the completed status.
        for (int64_t skipped = previous_counter + 1; skipped < counter; ++skipped) {
            ASSERT_EQ(text(sales, static_cast<size_t>(skipped - 50001), "订单状态"), "已完成");
        }
        previous_counter = counter;

        const std::string status = text(sales, i, "订单状态");
        const std::string type = text(st, r, "流水类型");
        const std::string account = text(st, r, "资金账户");
        const std::string remark = text(st, r, "对账备注");
        const double amount = real(st, r, "实收到账金额");
        const double expected = real(sales, i, "应结算金额");
        // A refund takes the paid amount out of kAlipay whatever the channel. For example, an
        // order paid 4100 posts -4100.
        if (status == "已退款") {
            ASSERT_EQ(type, "退款出账");
            ASSERT_EQ(account, kAlipay);
            ASSERT_EQ(remark, "买家售后退款冲减");
            ASSERT_EQ(amount, -real(sales, i, "买家实付"));
        } else if (remark == "正常全额结算") {
            ASSERT_EQ(status, "已完成");
            ASSERT_EQ(type, "订单结算入账");
            ASSERT_EQ(account, channel_named(text(sales, i, "销售渠道"))->settlement_account);
            ASSERT_EQ(amount, expected);
        } else {
            ASSERT_EQ(status, "已完成");
            ASSERT_EQ(type, "订单结算入账");
            ASSERT_EQ(account, kBank);
            ASSERT_EQ(remark.rfind(kDeductionPrefix, 0), 0u) << remark;
            const int deduction = std::stoi(remark.substr(std::string(kDeductionPrefix).size()));
            ASSERT_TRUE(deduction >= 60 && deduction <= 180);
            // Comparing the parsed number with its text rejects leading zeros, signs or trailing
            // characters that stoi would accept.
            ASSERT_EQ(std::to_string(deduction), remark.substr(std::string(kDeductionPrefix).size()));
            ASSERT_EQ(amount, round_2(expected - deduction));
        }
    }
    // Orders after the last one with a statement also have no statement, so they too must show the
    // completed status.
    for (int64_t skipped = previous_counter + 1; skipped < 50001 + static_cast<int64_t>(orders); ++skipped) {
        ASSERT_EQ(text(sales, static_cast<size_t>(skipped - 50001), "订单状态"), "已完成");
    }

    // The four trailing rows each have an id of STMT + date + 9900j, a posting at noon on October
    // 6 to 26, an empty order id, alternating types, and one of four fixed amounts.
    for (size_t j = 0; j < 4; ++j) {
        const size_t r = order_statements + j;
        const std::string id = text(st, r, "流水交易号");
        // 4 characters for STMT, 8 for the date, and 5 for 9900 followed by the single digit j.
        ASSERT_EQ(id.size(), 4u + 8 + 5) << id;
        ASSERT_EQ(id.substr(0, 4), "STMT");
        ASSERT_EQ(id.substr(12), "9900" + std::to_string(j));
        const std::string date = id.substr(4, 8);
        ASSERT_TRUE(date >= "20261006" && date <= "20261026") << id;
        ASSERT_EQ(st.cell(r, "关联订单号"), CellValue::text(""));
        const std::string time = text(st, r, "入账时间");
        ASSERT_EQ(compact_date(time), date);
        ASSERT_EQ(time.substr(10), " 12:00:00");
        ASSERT_EQ(text(st, r, "资金账户"), kBank);
        ASSERT_EQ(text(st, r, "流水类型"), j % 2 == 0 ? "平台季度营销奖励" : "账户管理费扣减");
        ASSERT_EQ(text(st, r, "对账备注"), "非订单类资金往来流水");
        const double amount = real(st, r, "实收到账金额");
        ASSERT_TRUE(amount == 200.0 || amount == 500.0 || amount == 1200.0 || amount == -150.0) << amount;
    }
}

// Runs the reconciler on a pair that may have been read back from disk. Every order's status must
// equal the kind read off the generated pair, and every fee discrepancy must match its deduction
// in size. No statement may be left unmatched, so the four non-order rows must never count as
// orphans.
void check_reconciles_to_case_kinds(const DataTable& sales, const DataTable& statements,
                                    const DemoDatasets& generated) {
    const std::vector<std::string> kinds = case_kinds(generated.sales, generated.statements);
    const ReconcileResult result = reconcile_datasets(sales, statements);
    ASSERT_EQ(result.reconciled_orders.size(), kinds.size());
    std::map<std::string, std::string> kind_of;
    for (size_t i = 0; i < kinds.size(); ++i) kind_of[text(generated.sales, i, "订单编号")] = kinds[i];
    // Deductions are keyed by order id. Only short-settlement remarks start with the prefix, so
    // every other remark is skipped.
    std::map<std::string, double> deduction_of;
    for (size_t r = 0; r < generated.statements.row_count(); ++r) {
        const std::string remark = text(generated.statements, r, "对账备注");
        if (remark.rfind(kDeductionPrefix, 0) == 0) {
            deduction_of[text(generated.statements, r, "关联订单号")] =
                std::stod(remark.substr(std::string(kDeductionPrefix).size()));
        }
    }
    for (const ReconciledOrder& o : result.reconciled_orders) {
        ASSERT_EQ(o.rec_status, kind_of.at(o.order_id)) << o.order_id;
        if (o.rec_status == "FEE_DISCREPANCY") {
            // Only the magnitude is compared, which leaves the sign convention of discrepancy
            // open.
            EXPECT_NEAR(std::fabs(o.discrepancy), deduction_of.at(o.order_id), 1e-6) << o.order_id;
        }
    }
    EXPECT_TRUE(result.orphan_statements.empty());
    EXPECT_EQ(result.summary.orphan_count, 0);
}

// Builds a per-process directory under the temp directory and empties it first. Leftovers from an
// earlier run with the same pid therefore cannot skew the file counts the tests make.
fs::path fresh_dir(const std::string& name) {
    const fs::path dir = fs::temp_directory_path() / ("palvenor_demo_" + name + "_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

}  // namespace

// Fixed single-unit cases whose fee lands next to a half-cent, as the comments below note.
TEST(DemoRules, WorkedExamples) {
    const auto& tmall = demo::CHANNELS[0];
    const auto& douyin = demo::CHANNELS[1];
    struct Case {
        const demo::Product& product;
        double discount;
        const demo::Channel& channel;
        double paid, cost, fee, expected;
    };
    // Each row gives paid, cost, fee and expected for one unit, and expected is paid minus fee.
    // For example, 699 − 31.45 = 667.55, and 4100 × 0.055 = 225.5 gives 4100 − 225.5 = 3874.5.
    const Case cases[] = {
        // 699 × 0.045 lies just below 31.455 as a double.
        {demo::PRODUCTS[2], 0, tmall, 699.0, 310.0, 31.45, 667.55},
        // 2299 × 0.055 lies just above 126.445 as a double.
        {demo::PRODUCTS[5], 100, douyin, 2299.0, 1100.0, 126.45, 2172.55},
        {demo::PRODUCTS[4], 100, douyin, 4100.0, 2200.0, 225.5, 3874.5},
    };
    for (const Case& c : cases) {
        const demo::OrderAmounts a = demo::order_amounts(c.product, 1, c.discount, c.channel);
        EXPECT_EQ(a.paid, c.paid) << c.product.name;
        EXPECT_EQ(a.cost, c.cost) << c.product.name;
        EXPECT_EQ(a.fee, c.fee) << c.product.name;
        EXPECT_EQ(a.expected, c.expected) << c.product.name;
    }
}

TEST(DemoRules, StatementOfEachCaseKind) {
    const auto& tmall = demo::CHANNELS[0];
    const auto& douyin = demo::CHANNELS[1];
    const demo::OrderAmounts bed = demo::order_amounts(demo::PRODUCTS[4], 1, 100, douyin);

    // Expected 3874.5 with a deduction of 100 must post 3774.5 to kBank, with the deduction
    // written into the remark.
    const auto short_settled = demo::order_statement(demo::CaseKind::FeeDiscrepancy, douyin, bed, 100);
    ASSERT_TRUE(short_settled);
    EXPECT_EQ(short_settled->amount, 3774.5);
    EXPECT_EQ(short_settled->account, kBank);
    EXPECT_EQ(short_settled->type, "订单结算入账");
    EXPECT_EQ(short_settled->remark, "平台扣减运费险/服务考核费 ¥100");

    const auto refund = demo::order_statement(demo::CaseKind::Refunded, douyin, bed, 0);
    ASSERT_TRUE(refund);
    EXPECT_EQ(refund->amount, -4100.0);
    EXPECT_EQ(refund->account, kAlipay);
    EXPECT_EQ(refund->type, "退款出账");
    EXPECT_EQ(refund->remark, "买家售后退款冲减");

    // A refund goes out of the Alipay account even for the channel settled to the bank.
    const demo::OrderAmounts chair = demo::order_amounts(demo::PRODUCTS[2], 1, 0, tmall);
    EXPECT_EQ(demo::order_statement(demo::CaseKind::Refunded, tmall, chair, 0)->account, kAlipay);
    const auto full = demo::order_statement(demo::CaseKind::Normal, tmall, chair, 0);
    EXPECT_EQ(full->account, kBank);
    EXPECT_EQ(full->amount, 667.55);
    EXPECT_EQ(full->remark, "正常全额结算");

    // A missing payout produces an empty result, meaning no statement row at all.
    EXPECT_FALSE(demo::order_statement(demo::CaseKind::MissingPayout, tmall, chair, 0));
}

// The roll ranges are [0, 0.82) normal, [0.82, 0.90) refunded, [0.90, 0.95) missing payout and
// [0.95, 1) fee discrepancy. nextafter gives the largest double below each bound. Only a refund
// changes the status text.
TEST(DemoRules, StatusRollThresholds) {
    struct Case { double roll; demo::CaseKind kind; const char* status; };
    const Case cases[] = {
        {0.0, demo::CaseKind::Normal, "已完成"},
        {std::nextafter(0.82, 0.0), demo::CaseKind::Normal, "已完成"},
        {0.82, demo::CaseKind::Refunded, "已退款"},
        {std::nextafter(0.90, 0.0), demo::CaseKind::Refunded, "已退款"},
        {0.90, demo::CaseKind::MissingPayout, "已完成"},
        {std::nextafter(0.95, 0.0), demo::CaseKind::MissingPayout, "已完成"},
        {0.95, demo::CaseKind::FeeDiscrepancy, "已完成"},
        {std::nextafter(1.0, 0.0), demo::CaseKind::FeeDiscrepancy, "已完成"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(demo::case_for_roll(c.roll), c.kind) << c.roll;
        EXPECT_EQ(demo::order_status_text(c.kind), c.status) << c.roll;
    }
}

TEST(DemoRandom, UniformIntegersCoverExactlyTheClosedRange) {
    std::mt19937_64 engine(42);
    DemoRandom random(engine);
    std::map<int64_t, int> seen;
    // Draws 20000 values from 8 to 22 and expects all 15 values, both ends included, to appear.
    for (int i = 0; i < 20000; ++i) ++seen[random.uniform_int(8, 22)];
    EXPECT_EQ(seen.size(), 15u);
    EXPECT_EQ(seen.begin()->first, 8);
    EXPECT_EQ(seen.rbegin()->first, 22);
    // A range holding a single value must return that value.
    EXPECT_EQ(random.uniform_int(5, 5), 5);
    const int64_t full = random.uniform_int(INT64_MIN, INT64_MAX);  // the whole range must not divide by zero
    (void)full;
    // uniform_real must stay within the half-open range [0, 1), which keeps rolls inside the
    // ranges case_for_roll splits.
    for (int i = 0; i < 20000; ++i) {
        const double u = random.uniform_real();
        ASSERT_GE(u, 0.0);
        ASSERT_LT(u, 1.0);
    }
}

// The weights 8, 1.5, 0.5 and 0 sum to 10, so the shares should be 0.80, 0.15 and 0.05. An entry
// with weight 0 must never be picked.
TEST(DemoRandom, WeightedChoiceFollowsNonIntegerWeights) {
    std::mt19937_64 engine(7);
    DemoRandom random(engine);
    const double weights[] = {8, 1.5, 0.5, 0};
    int counts[4] = {};
    const int n = 200000;
    for (int i = 0; i < n; ++i) ++counts[random.weighted_index(weights)];
    EXPECT_NEAR(counts[0] / double(n), 0.80, 0.01);
    EXPECT_NEAR(counts[1] / double(n), 0.15, 0.01);
    EXPECT_NEAR(counts[2] / double(n), 0.05, 0.01);
    EXPECT_EQ(counts[3], 0);
}

TEST(DemoGenerator, DefaultSetHasTheDocumentedStructure) {
    // Whatever the draws, these hold: several unseeded runs.
    for (int run = 0; run < 5; ++run) {
        const DemoDatasets data = generate_demo_datasets();
        // The default call makes 260 orders.
        check_structure(data, 260);
        // An ASSERT that fails inside check_structure only returns from that helper.
        // HasFatalFailure stops the loop at that point.
        if (HasFatalFailure()) return;
    }
}

TEST(DemoGenerator, SeededSetsAreReproducibleAndCountersKeepCounting) {
    const DemoDatasets a = generate_demo_datasets_seeded(3000, 99);
    const DemoDatasets b = generate_demo_datasets_seeded(3000, 99);
    const DemoDatasets c = generate_demo_datasets_seeded(3000, 100);
    check_structure(a, 3000);
    ASSERT_EQ(a.statements.row_count(), b.statements.row_count());
    for (const char* col : {"订单编号", "下单时间", "商品名称", "买家实付", "订单状态"}) {
        EXPECT_EQ(a.sales.column_cells(col), b.sales.column_cells(col)) << col;
    }
    for (const auto& col : kStatementColumns) {
        EXPECT_EQ(a.statements.column_cells(col), b.statements.column_cells(col)) << col;
    }
    EXPECT_NE(a.sales.column_cells("订单编号"), c.sales.column_cells("订单编号"));
    // Row 2999 carries the counter 10001 + 2999 = 13000, found after ORD and the eight date
    // digits, at offset 11.
    EXPECT_EQ(text(a.sales, 2999, "订单编号").substr(11), "13000");

    // The case kinds appear with about their chances (fixed seed: no flakiness).
    std::map<std::string, int> kinds;
    for (const std::string& k : case_kinds(a.sales, a.statements)) ++kinds[k];
    // The expected shares 0.82, 0.08, 0.05 and 0.05 are the widths of the roll ranges.
    EXPECT_NEAR(kinds["NORMAL"] / 3000.0, 0.82, 0.03);
    EXPECT_NEAR(kinds["REFUNDED"] / 3000.0, 0.08, 0.02);
    EXPECT_NEAR(kinds["MISSING_PAYOUT"] / 3000.0, 0.05, 0.02);
    EXPECT_NEAR(kinds["FEE_DISCREPANCY"] / 3000.0, 0.05, 0.02);
}

// In 20000 seeded orders, both worked-example orders should occur. Each must carry the same fee
// and settlement as in the worked examples.
TEST(DemoGenerator, WorkedExamplesAppearInGeneratedData) {
    const DemoDatasets data = generate_demo_datasets_seeded(20000, 3);
    int chairs = 0, tables = 0;
    for (size_t i = 0; i < data.sales.row_count(); ++i) {
        const std::string product = text(data.sales, i, "商品名称");
        const std::string channel = text(data.sales, i, "销售渠道");
        const int64_t q = data.sales.cell(i, "购买数量").as_integer();
        if (product == "人体工学透气转椅" && q == 1 && channel == "天猫旗舰店") {
            ++chairs;
            EXPECT_EQ(real(data.sales, i, "买家实付"), 699.0);
            EXPECT_EQ(real(data.sales, i, "平台佣金"), 31.45);
            EXPECT_EQ(real(data.sales, i, "应结算金额"), 667.55);
        }
        if (product == "奶油风云朵餐桌" && q == 1 && channel == "抖音小店" && real(data.sales, i, "买家实付") == 2299.0) {
            ++tables;
            EXPECT_EQ(real(data.sales, i, "平台佣金"), 126.45);
            EXPECT_EQ(real(data.sales, i, "应结算金额"), 2172.55);
        }
    }
    EXPECT_GT(chairs, 0);
    EXPECT_GT(tables, 0);
}

// The draws come in the documented order: replaying them by hand from the
// same seed gives the same rows.
TEST(DemoGenerator, DrawsComeInTheDocumentedOrder) {
    const uint64_t seed = 2024;
    const size_t orders = 400;
    const DemoDatasets data = generate_demo_datasets_seeded(orders, seed);
    std::mt19937_64 engine(seed);
    DemoRandom r(engine);
    size_t st_row = 0;
    // The draws for each order come in this order: day, hour, minute, channel, product, quantity,
    // a discount only above 1000, the case roll, the posting days and hours, and a deduction only
    // for a fee discrepancy. Reordering any of them shifts every later row.
    for (size_t i = 0; i < orders; ++i) {
        const int64_t d = r.uniform_int(0, 25), h = r.uniform_int(8, 22), m = r.uniform_int(0, 59);
        const auto& channel = demo::CHANNELS[r.weighted_index(demo::CHANNEL_WEIGHTS)];
        const auto& product = demo::PRODUCTS[r.choice_index(6)];
        const int64_t q = demo::QUANTITIES[r.weighted_index(demo::QUANTITY_WEIGHTS)];
        // The discount is drawn only when the list total exceeds 1000, so a cheaper order uses one
        // draw fewer.
        const double discount = product.retail_price * q > 1000 ? demo::DISCOUNTS[r.choice_index(4)] : 0.0;
        const demo::CaseKind kind = demo::case_for_roll(r.uniform_real());
        // The posting delay is drawn even for missing payouts, before the continue below skips
        // their statement checks.
        const int64_t pd = r.uniform_int(1, 3), ph = r.uniform_int(1, 6);
        const int64_t deduction = kind == demo::CaseKind::FeeDiscrepancy ? r.uniform_int(60, 180) : 0;

        const int64_t t = minutes_of(text(data.sales, i, "下单时间"));
        ASSERT_EQ(t, d * 1440 + h * 60 + m) << i;
        ASSERT_EQ(text(data.sales, i, "销售渠道"), channel.name) << i;
        ASSERT_EQ(text(data.sales, i, "商品名称"), product.name) << i;
        ASSERT_EQ(data.sales.cell(i, "购买数量").as_integer(), q) << i;
        ASSERT_EQ(real(data.sales, i, "买家实付"), round_2(product.retail_price * q - discount)) << i;
        ASSERT_EQ(text(data.sales, i, "订单状态"), demo::order_status_text(kind)) << i;
        // A missing payout has no statement row, so st_row does not advance.
        if (kind == demo::CaseKind::MissingPayout) continue;
        ASSERT_EQ(minutes_of(text(data.statements, st_row, "入账时间")), t + pd * 1440 + ph * 60) << i;
        if (kind == demo::CaseKind::FeeDiscrepancy) {
            ASSERT_EQ(text(data.statements, st_row, "对账备注"), kDeductionPrefix + std::to_string(deduction)) << i;
        }
        ++st_row;
    }
    // The four extra rows follow the orders, each drawing a day from 5 to 25 and one of four
    // amounts. Day 5 is October 6, the lower bound check_structure accepts.
    for (size_t j = 0; j < 4; ++j, ++st_row) {
        const int64_t d = r.uniform_int(5, 25);
        const double amount = demo::EXTRA_AMOUNTS[r.choice_index(4)];
        ASSERT_EQ(minutes_of(text(data.statements, st_row, "入账时间")), d * 1440 + 12 * 60);
        ASSERT_EQ(real(data.statements, st_row, "实收到账金额"), amount);
    }
    // Every statement row has been accounted for: one per non-missing order plus the four extras.
    EXPECT_EQ(st_row, data.statements.row_count());
}

// Pins the generator's algorithms: a seed must keep giving the same data.
TEST(DemoGenerator, SeedOneGivesTheKnownFirstOrders) {
    const DemoDatasets data = generate_demo_datasets_seeded(2, 1);
    EXPECT_EQ(text(data.sales, 0, "订单编号"), "ORD2026100710001");
    EXPECT_EQ(text(data.sales, 0, "下单时间"), "2026-10-07 20:30:00");
    EXPECT_EQ(text(data.sales, 0, "商品名称"), "意式极简真皮沙发");
    EXPECT_EQ(text(data.sales, 1, "订单编号"), "ORD2026101110002");
    // cell_text renders the Real fee as "31.45", with no trailing zeros or extra digits.
    EXPECT_EQ(text(data.sales, 1, "平台佣金"), "31.45");
}

// Four threads each generate the default set at once. Every result must pass check_structure, and
// two unseeded runs must differ in their order times.
TEST(DemoGenerator, ConcurrentCallsEachGetAWholeDataSet) {
    std::vector<DemoDatasets> results(4);
    std::vector<std::thread> threads;
    // Each lambda writes only to its own element, and join orders those writes before the reads
    // below.
    for (auto& r : results) threads.emplace_back([&r] { r = generate_demo_datasets(); });
    for (auto& t : threads) t.join();
    for (const auto& r : results) {
        check_structure(r, 260);
        if (HasFatalFailure()) return;
    }
    EXPECT_NE(results[0].sales.column_cells("下单时间"), results[1].sales.column_cells("下单时间"));
}

TEST(DemoGenerator, ReconcilingGivesEveryOrderItsCaseKind) {
    // Covers one unseeded default set and one seeded set of 5000 orders.
    for (const DemoDatasets& data : {generate_demo_datasets(), generate_demo_datasets_seeded(5000, 11)}) {
        check_reconciles_to_case_kinds(data.sales, data.statements, data);
        if (HasFatalFailure()) return;
    }
}

TEST(DemoGenerator, SavesOnlyTheTablesWithAPath) {
    const fs::path dir = fresh_dir("paths");
    // Empty path objects count as no path, so nothing is written and the directory stays empty.
    generate_demo_datasets(fs::path(), fs::path());
    EXPECT_TRUE(fs::is_empty(dir));
    // std::nullopt skips the sales workbook, while the statement workbook is still written.
    const DemoDatasets data = generate_demo_datasets(std::nullopt, dir / "statements.xlsx");
    EXPECT_FALSE(fs::exists(dir / "sales.xlsx"));
    EXPECT_TRUE(fs::exists(dir / "statements.xlsx"));
    // Nothing but the workbook is left in the directory.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    fs::remove_all(dir);
}

TEST(DemoGenerator, SavedWorkbooksReadBackWithTheStatedKinds) {
    const fs::path dir = fresh_dir("readback");
    const fs::path sales_path = dir / "sales.xlsx";
    const fs::path statements_path = dir / "statements.xlsx";
    {
        // Plain text sits where the sales workbook goes, and the save must replace it.
        std::ofstream(sales_path) << "an older file that is replaced";
    }
    const DemoDatasets data = generate_demo_datasets(sales_path, statements_path);
    const DataTable sales = read_data_file(sales_path);
    const DataTable statements = read_data_file(statements_path);
    ASSERT_EQ(sales.column_names(), kSalesColumns);
    ASSERT_EQ(statements.column_names(), kStatementColumns);
    ASSERT_EQ(sales.row_count(), 260u);
    ASSERT_EQ(statements.row_count(), data.statements.row_count());
    for (size_t i = 0; i < sales.row_count(); ++i) {
        for (const char* c : {"购买数量", "商品成本", "买家实付"}) {
            ASSERT_EQ(sales.cell(i, c).kind(), CellKind::Integer) << c;
            // Quantities, costs and paid amounts read back as Integer cells. Converting the
            // generated value through number() lets the two be compared as whole-number texts.
            ASSERT_EQ(cell_text(sales.cell(i, c)), integer_text(static_cast<int64_t>(number(data.sales.cell(i, c)))))
                << c;
        }
        for (const char* c : {"平台佣金", "应结算金额"}) {
            ASSERT_EQ(sales.cell(i, c).kind(), CellKind::Real) << c;
            ASSERT_EQ(sales.cell(i, c).as_real(), data.sales.cell(i, c).as_real()) << c;
        }
        ASSERT_EQ(sales.cell(i, "下单时间"), data.sales.cell(i, "下单时间"));
        ASSERT_EQ(sales.cell(i, "订单编号"), data.sales.cell(i, "订单编号"));
    }
    const size_t n = statements.row_count();
    for (size_t r = 0; r < n; ++r) {
        ASSERT_EQ(statements.cell(r, "实收到账金额").kind(), CellKind::Real);
        ASSERT_EQ(statements.cell(r, "入账时间").kind(), CellKind::Text);
        // Only the last four rows have an empty order id, and those cells read back as Empty
        // rather than as empty Text.
        ASSERT_EQ(statements.cell(r, "关联订单号").kind(), r + 4 >= n ? CellKind::Empty : CellKind::Text) << r;
    }
    // Read back, the empty order numbers are still never unmatched statements.
    check_reconciles_to_case_kinds(sales, statements, data);
    // Only the two workbooks remain, so the old file was replaced rather than kept beside the new
    // one.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
    fs::remove_all(dir);
}

TEST(DemoGenerator, LargeSetsGoThroughTheStreamingWriterAlike) {
    const fs::path dir = fresh_dir("streaming");
    const DemoDatasets data = generate_demo_datasets_seeded(500, 5);
    // Both writer modes must produce workbooks that read back with the same cells.
    for (XlsxMemoryMode mode : {XlsxMemoryMode::InMemory, XlsxMemoryMode::Streaming}) {
        const fs::path path = dir / "statements.xlsx";
        save_table_xlsx(data.statements, path, mode);
        const DataTable back = read_data_file(path);
        ASSERT_EQ(back.column_names(), kStatementColumns);
        ASSERT_EQ(back.row_count(), data.statements.row_count());
        for (const auto& col : kStatementColumns) {
            // This column is checked only at its ends, since its empty cells read back as Empty
            // rather than as empty Text.
            if (col == "关联订单号") continue;
            ASSERT_EQ(back.column_cells(col), data.statements.column_cells(col)) << col;
        }
        const size_t n = back.row_count();
        EXPECT_EQ(back.cell(n - 1, "关联订单号").kind(), CellKind::Empty);
        EXPECT_EQ(back.cell(0, "关联订单号"), data.statements.cell(0, "关联订单号"));
    }
    fs::remove_all(dir);
}

TEST(DemoGenerator, SavingFailureIsAnErrorWithTheWritersMessage) {
    const fs::path dir = fresh_dir("failure");
    // The statement path is a directory: the sales workbook stays written.
    fs::create_directories(dir / "taken.xlsx");
    try {
        generate_demo_datasets(dir / "sales.xlsx", dir / "taken.xlsx");
        FAIL() << "expected an error";
    } catch (const PalvenorError& e) {
        // The error message must name the path that failed.
        EXPECT_NE(std::string(e.what()).find("taken.xlsx"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(fs::is_regular_file(dir / "sales.xlsx"));
    EXPECT_TRUE(fs::is_directory(dir / "taken.xlsx"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);  // no temporary left
    // A missing parent directory is an error for the sales save as well.
    EXPECT_THROW(generate_demo_datasets(dir / "missing" / "sales.xlsx"), PalvenorError);
    fs::remove_all(dir);
}
