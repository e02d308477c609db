/*
 * Runs the palvenor-cli demo command as a child process through std::system and checks its exit
 * codes, messages and files. A bad argument gives exit 1 with a usage text, a good run gives exit
 * 0 with reproducible CSV or workbook output, and an unwritable file gives exit 2. Each test works
 * in its own temporary directory, named by test and process id, and removes it at the end.
 * Standard error is captured through a temporary file.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "reconciler.h"

namespace fs = std::filesystem;

namespace {

struct CliRun {
    int status;
    std::string err;
};

// Wraps s in single quotes for a POSIX shell. Each embedded quote closes the string, adds an
// escaped quote and reopens it, so it's becomes 'it'\''s'.
std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        if (c == '\'') q += "'\\''"; else q.push_back(c);
    }
    return q + "'";
}

// Runs palvenor-cli demo with the arguments; stdout is discarded.
CliRun demo(const std::vector<std::string>& args) {
    const fs::path err = fs::temp_directory_path() / ("palvenor_demo_cli_err_" + std::to_string(::getpid()));
    std::string cmd = quote(PALVENOR_CLI_PATH) + " demo";
    for (const auto& a : args) cmd += " " + quote(a);
    cmd += " >/dev/null 2>" + quote(err.string());
    // std::system returns a wait status. The exit code is taken only from a normal exit; a child
    // ended by a signal reports -1, which matches no expected code.
    const int raw = std::system(cmd.c_str());
    std::ifstream in(err);
    std::stringstream ss;
    ss << in.rdbuf();
    fs::remove(err);
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ss.str()};
}

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

fs::path fresh_dir(const std::string& name) {
    const fs::path dir = fs::temp_directory_path() / ("palvenor_demo_cli_" + name + "_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

}  // namespace

TEST(DemoCli, UsageErrorsExitOne) {
    const fs::path dir = fresh_dir("usage");
    const std::string s = (dir / "s.csv").string();
    // Each case must be rejected before any file is written: no arguments, a missing value, a
    // non-numeric, negative or too large order count, a fractional or overflowing seed, an unknown
    // option, the same path for both outputs, and an empty path.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--sales"},
        {"--sales", s, "--orders", "abc"},
        {"--sales", s, "--orders", "-5"},
        {"--sales", s, "--orders", "10000001"},
        {"--sales", s, "--seed", "1.5"},
        {"--sales", s, "--seed", "18446744073709551616"},
        {"--sales", s, "--bogus"},
        {"--sales", s, "--statements", s},
        {"--sales", ""},
    };
    for (const auto& args : cases) {
        const CliRun r = demo(args);
        EXPECT_EQ(r.status, 1) << ::testing::PrintToString(args);
        EXPECT_NE(r.err.find("用法"), std::string::npos) << r.err;
    }
    // None of the rejected runs may leave a file behind.
    EXPECT_TRUE(fs::is_empty(dir));
    fs::remove_all(dir);
}

TEST(DemoCli, HelpIsChinese) {
    const std::string out_path = (fs::temp_directory_path() / ("palvenor_demo_help_" + std::to_string(::getpid()))).string();
    const int raw = std::system((quote(PALVENOR_CLI_PATH) + " demo --help >" + quote(out_path)).c_str());
    EXPECT_EQ(WEXITSTATUS(raw), 0);
    const std::string help = slurp(out_path);
    fs::remove(out_path);
    EXPECT_NE(help.find("用法：palvenor-cli demo"), std::string::npos) << help;
    EXPECT_NE(help.find("--seed"), std::string::npos);
}

TEST(DemoCli, SeedMakesCsvOutputReproducible) {
    const fs::path dir = fresh_dir("seed");
    ASSERT_EQ(demo({"--sales", (dir / "a.csv").string(), "--statements", (dir / "as.CSV").string(), "--orders", "500",
                    "--seed", "42"}).status, 0);
    // b repeats a's seed without a statements file, so the sales output must not depend on whether
    // statements are generated too; c changes only the seed.
    ASSERT_EQ(demo({"--sales", (dir / "b.csv").string(), "--orders", "500", "--seed", "42"}).status, 0);
    ASSERT_EQ(demo({"--sales", (dir / "c.csv").string(), "--orders", "500", "--seed", "43"}).status, 0);
    const std::string a = slurp(dir / "a.csv");
    EXPECT_EQ(a, slurp(dir / "b.csv"));
    EXPECT_NE(a, slurp(dir / "c.csv"));
    // The sales CSV must start with this exact header and use CRLF line ends.
    EXPECT_EQ(a.rfind("订单编号,下单时间,销售渠道,商品名称,购买数量,商品成本,买家实付,平台佣金,应结算金额,订单状态\r\n", 0), 0u);
    // The 500 requested orders plus the header line give 501 newlines.
    EXPECT_EQ(std::count(a.begin(), a.end(), '\n'), 501);
    // A name ending in .CSV is CSV too.
    EXPECT_EQ(slurp(dir / "as.CSV").rfind("流水交易号,关联订单号,", 0), 0u);

    // Read back and reconciled, the generated CSV gives no unmatched statements.
    const palvenor::ReconcileResult result = palvenor::reconcile_files(dir / "a.csv", dir / "as.CSV");
    EXPECT_EQ(result.reconciled_orders.size(), 500u);
    EXPECT_TRUE(result.orphan_statements.empty());
    fs::remove_all(dir);
}

TEST(DemoCli, WritesWorkbooksByDefault) {
    const fs::path dir = fresh_dir("xlsx");
    ASSERT_EQ(demo({"--sales", (dir / "s.xlsx").string(), "--statements", (dir / "t.xlsx").string()}).status, 0);
    const palvenor::DataTable sales = palvenor::read_data_file(dir / "s.xlsx");
    // Without --orders the demo writes 260 sales rows, and quantities are stored as integer cells
    // rather than text.
    EXPECT_EQ(sales.row_count(), 260u);
    EXPECT_EQ(sales.cell(0, "购买数量").kind(), palvenor::CellKind::Integer);
    EXPECT_EQ(palvenor::read_data_file(dir / "t.xlsx").column_names().size(), 7u);
    fs::remove_all(dir);
}

TEST(DemoCli, FailureExitsTwoWithTheMessage) {
    const fs::path dir = fresh_dir("fail");
    // A directory occupies the output name, so the workbook cannot be written; the run must exit 2
    // with the generation-failed message and the path.
    fs::create_directories(dir / "taken.xlsx");
    const CliRun r = demo({"--sales", (dir / "taken.xlsx").string(), "--seed", "1"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("生成失败"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("taken.xlsx"), std::string::npos) << r.err;
    // A CSV whose parent directory does not exist must fail the same way, with some message on
    // standard error.
    const CliRun csv = demo({"--statements", (dir / "missing" / "t.csv").string()});
    EXPECT_EQ(csv.status, 2);
    EXPECT_FALSE(csv.err.empty());
    fs::remove_all(dir);
}
