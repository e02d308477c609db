/*
 * Checks palvenor-cli reconcile on small order and statement fixtures, both in its JSON mode and
 * in its text summary. run_cli runs the command through popen with standard error sent to
 * /dev/null, and returns standard output with the exit code. data returns a fixture path already
 * wrapped in single quotes for the shell. The expected exit codes are 0 for a result, 1 for usage
 * errors and 2 for read, reconcile or write failures; in --json mode a failure still prints a JSON
 * error object.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

namespace {

struct CliRun {
    int status = -1;
    std::string out;
};

// Runs palvenor-cli with the arguments (already shell-quoted), standard error discarded.
CliRun run_cli(const std::string& args) {
    const std::string command = std::string("'") + PALVENOR_CLI_PATH + "' " + args + " 2>/dev/null";
    CliRun r;
    std::FILE* p = popen(command.c_str(), "r");
    // A failed popen leaves status -1 and empty output.
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    const int status = pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

std::string data(const char* name) { return std::string("'") + PALVENOR_TEST_DATA_DIR + "/" + name + "'"; }

TEST(ReconcileCli, JsonResultOfSmallCsvFiles) {
    const CliRun r = run_cli("reconcile --json " + data("reconcile_orders.csv") + " " + data("reconcile_statements.csv"));
    ASSERT_EQ(r.status, 0) << r.out;
    const auto j = nlohmann::ordered_json::parse(r.out);
    const auto& s = j["summary"];
    // Four orders with one in each status, and five statements, one of which matches no order.
    EXPECT_EQ(s["total_orders"], 4);
    EXPECT_EQ(s["total_statements"], 5);
    EXPECT_EQ(s["status_counts"]["NORMAL"], 1);
    EXPECT_EQ(s["status_counts"]["MISSING_PAYOUT"], 1);
    EXPECT_EQ(s["status_counts"]["FEE_DISCREPANCY"], 1);
    EXPECT_EQ(s["status_counts"]["REFUNDED"], 1);
    // Amounts are compared as doubles for exact equality, so the CLI must print them in a form
    // that parses back to these very values.
    EXPECT_EQ(s["total_missing_amount"], 660.55);
    EXPECT_EQ(s["total_discrepancy_amount"], 122.0);
    EXPECT_EQ(s["total_refund_amount"], 699.0);
    EXPECT_EQ(s["orphan_count"], 1);

    const auto& orders = j["reconciled_orders"];
    ASSERT_EQ(orders.size(), 4u);
    EXPECT_EQ(orders[0]["rec_status"], "NORMAL");
    EXPECT_EQ(orders[0]["account"], "招商银行(企业基本户)");
    // An order with no matching statement gets this description and the account fallback checked
    // next.
    EXPECT_EQ(orders[1]["rec_desc"], "【严重异常】平台漏结算！漏款 ¥660.55");
    EXPECT_EQ(orders[1]["account"], "未入账");
    EXPECT_EQ(orders[2]["rec_status"], "REFUNDED");
    EXPECT_EQ(orders[3]["rec_desc"], "到账少于应结 (少结/多扣: ¥122.00)");
    EXPECT_EQ(j["discrepancies"].size(), 2u);
    ASSERT_EQ(j["orphan_statements"].size(), 1u);
    EXPECT_EQ(j["orphan_statements"][0]["stmt_id"], "S5");
    // A quoted CSV field containing a comma reaches the output intact.
    EXPECT_EQ(j["orphan_statements"][0]["remark"], "备注,含逗号");
    ASSERT_EQ(j["channel_stats"].size(), 2u);
    EXPECT_EQ(j["channel_stats"][0]["channel"], "天猫旗舰店");
    EXPECT_EQ(j["date_timeline"][0]["date"], "2026-10-01");
    // Doubles keep their decimal point.
    EXPECT_NE(r.out.find("\"total_discrepancy_amount\":122.0,"), std::string::npos);
}

// Order numbers stored as numbers in one workbook match the same digits
// stored as text in the other; the orders' defaults and statuses follow.
TEST(ReconcileCli, JsonResultOfSmallWorkbooks) {
    const CliRun r =
        run_cli("reconcile --json " + data("reconcile_orders.xlsx") + " " + data("reconcile_statements.xlsx"));
    ASSERT_EQ(r.status, 0) << r.out;
    const auto j = nlohmann::json::parse(r.out);
    const auto& orders = j["reconciled_orders"];
    ASSERT_EQ(orders.size(), 3u);
    EXPECT_EQ(orders[0]["order_id"], "10001");
    EXPECT_EQ(orders[0]["order_date"], "2026-10-01 14:22:00");
    EXPECT_EQ(orders[0]["expected_settlement"], 1222.4);  // paid minus commission, no settlement column
    EXPECT_EQ(orders[0]["rec_status"], "NORMAL");
    EXPECT_EQ(orders[1]["account"], "支付宝");
    EXPECT_EQ(orders[1]["rec_desc"], "到账少于应结 (少结/多扣: ¥60.55)");
    EXPECT_EQ(orders[2]["rec_status"], "REFUNDED");  // Cancelled, nothing received
    ASSERT_EQ(j["orphan_statements"].size(), 1u);
    EXPECT_EQ(j["orphan_statements"][0]["stmt_id"], "T3");
    // A statement without a date is shown as a dash.
    EXPECT_EQ(j["orphan_statements"][0]["date"], "-");
    EXPECT_EQ(j["date_timeline"].size(), 3u);
}

TEST(ReconcileCli, SummaryShowsTheCards) {
    const CliRun r = run_cli("reconcile " + data("reconcile_orders.csv") + " " + data("reconcile_statements.csv"));
    ASSERT_EQ(r.status, 0);
    // The text summary prints the missing and fee cards as an amount followed by an order count.
    EXPECT_NE(r.out.find("¥660.55 (1单)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("¥122.00 (1单)"), std::string::npos);
    EXPECT_NE(r.out.find("天猫旗舰店"), std::string::npos);
    EXPECT_NE(r.out.find("未匹配的孤立流水：1 条"), std::string::npos);
}

TEST(ReconcileCli, FailuresAndUsage) {
    const CliRun missing = run_cli("reconcile --json " + data("reconcile_no_order_column.csv") + " " +
                                data("reconcile_statements.csv"));
    EXPECT_EQ(missing.status, 2);
    const auto j = nlohmann::json::parse(missing.out);
    // Without an order id column the run stops with exit 2, and the reason is printed as the error
    // field of a JSON object on standard output.
    EXPECT_EQ(j["error"], "销售订单表未检测到【订单编号/订单号】字段，请检查文件！");

    const CliRun absent = run_cli("reconcile " + data("no_such_file.csv") + " " + data("reconcile_statements.csv"));
    EXPECT_EQ(absent.status, 2);

    // One file instead of two, or an unknown option, is a usage error.
    EXPECT_EQ(run_cli("reconcile " + data("reconcile_orders.csv")).status, 1);
    EXPECT_EQ(run_cli("reconcile --bogus a b").status, 1);
    const CliRun help = run_cli("reconcile --help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("用法"), std::string::npos);
}

// Output that cannot be written is a failure, also when the text is larger
// than the output buffer (written out before the final flush).
TEST(ReconcileCli, UnwritableOutputFails) {
    // /dev/full can be opened but fails every write with a no-space error, which models a full
    // disk.
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "palvenor_cli_full";
    std::filesystem::create_directories(dir);
    {
        std::ofstream orders(dir / "orders.csv");
        std::ofstream statements(dir / "statements.csv");
        orders << "订单编号,销售渠道,应结算金额\n";
        statements << "关联订单号,实收到账金额\n";
        // 300 rows with long channel names push the output past 16384 bytes, which the normal run
        // below confirms.
        for (int i = 0; i < 300; ++i) {
            orders << "A" << i << ",渠道名称足够长以便撑满输出缓冲区" << i << ",10\n";
            statements << "A" << i << ",10\n";
        }
    }
    // Paths are wrapped in single quotes here by hand, because run_cli adds no quoting of its own.
    const std::string files = "'" + (dir / "orders.csv").string() + "' '" + (dir / "statements.csv").string() + "'";
    const CliRun plain = run_cli("reconcile " + files);
    ASSERT_EQ(plain.status, 0);
    ASSERT_GT(plain.out.size(), 16384u);
    // Both the text form and the JSON form must report the failed write as exit 2.
    EXPECT_EQ(run_cli("reconcile " + files + " >/dev/full").status, 2);
    EXPECT_EQ(run_cli("reconcile --json " + files + " >/dev/full").status, 2);
    std::filesystem::remove_all(dir);
}

}  // namespace
