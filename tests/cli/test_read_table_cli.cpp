/*
 * Checks palvenor-cli inspect, which prints one JSON object per file: its path, its column names,
 * its typed rows, and the column chosen for each sales and statement role. run_cli reads standard
 * output through popen and collects standard error from a temporary file named by the process id.
 * The tests compare the parsed JSON, the exit codes 0, 1 and 2, and the error texts.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

namespace {

struct CliRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Same single-quote escaping a POSIX shell expects: each embedded ' becomes '\''.
std::string quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        if (c == '\'') q += "'\\''"; else q += c;
    }
    return q + "'";
}

CliRun run_cli(const std::string& args) {
    const auto err_path = std::filesystem::temp_directory_path() / ("palvenor_inspect_err_" + std::to_string(::getpid()));
    const std::string command = quoted(PALVENOR_CLI_PATH) + " " + args + " 2>" + quoted(err_path.string());
    CliRun run;
    // If popen fails, the default status of -1 is returned with empty output.
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return run;
    char buf[4096];
    size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, pipe)) > 0) run.out.append(buf, got);
    const int status = ::pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream err(err_path);
    std::stringstream ss;
    ss << err.rdbuf();
    run.err = ss.str();
    std::filesystem::remove(err_path);
    return run;
}

std::string fixture(const char* name) { return std::string(PALVENOR_TEST_DATA_DIR) + "/" + name; }

}  // namespace

TEST(CliInspect, ReadsCsvInEveryEncodingAlike) {
    // The same table saved as UTF-8, as UTF-8 with a byte order mark, and as GB18030 must read
    // back to identical columns, cells and roles.
    for (const char* name : {"orders_utf8.csv", "orders_utf8_bom.csv", "orders_gb18030.csv"}) {
        const CliRun run = run_cli("inspect " + quoted(fixture(name)));
        ASSERT_EQ(run.status, 0) << name << ": " << run.err;
        // ordered_json keeps object keys in the printed order, which the role key lists below
        // depend on.
        const auto j = nlohmann::ordered_json::parse(run.out);
        EXPECT_EQ(j["file"], fixture(name));
        EXPECT_EQ(j["columns"], nlohmann::json::parse(R"(["订单编号","下单时间","销售渠道","商品名称","购买数量","买家实付","应结算金额","订单状态"])"))
            << name;
        ASSERT_EQ(j["rows"].size(), 2u) << name;
        // Each cell is a pair of kind and text. The quoted product name keeps its embedded comma,
        // and real values keep a decimal point, as in 2510.0.
        EXPECT_EQ(j["rows"][1], nlohmann::json::parse(
                                    R"([["int","10002"],["text","2026-10-04 09:05:00"],["text","抖音小店"],["text","胡桃木轻奢茶几, 加宽"],["int","2"],["real","2510.0"],["real","2371.95"],["text","已退款"]])"))
            << name;

        // Roles: every key in vocabulary order, unresolved ones null.
        std::vector<std::string> sales_keys, statement_keys;
        for (const auto& [k, v] : j["roles"]["sales"].items()) sales_keys.push_back(k);
        for (const auto& [k, v] : j["roles"]["statements"].items()) statement_keys.push_back(k);
        EXPECT_EQ(sales_keys, (std::vector<std::string>{"order_id", "date", "channel", "product", "qty", "cost", "paid",
                                                        "fee", "expected", "status"}));
        EXPECT_EQ(statement_keys,
                  (std::vector<std::string>{"stmt_id", "order_id", "date", "account", "amount", "type", "remark"}));
        EXPECT_EQ(j["roles"]["sales"]["order_id"], "订单编号") << name;  // exact, so no BOM in the name
        EXPECT_EQ(j["roles"]["sales"]["expected"], "应结算金额");
        // A role with no matching column is printed as null rather than left out.
        EXPECT_TRUE(j["roles"]["sales"]["fee"].is_null());
        EXPECT_TRUE(j["roles"]["statements"]["stmt_id"].is_null());
    }
}

TEST(CliInspect, HeaderOnlyFileHasNoRows) {
    const auto path = std::filesystem::temp_directory_path() / ("palvenor_inspect_header_" + std::to_string(::getpid()) + ".csv");
    // A file holding only a header line must still give an empty rows array, not a missing one.
    std::ofstream(path) << "流水号,金额\n";
    const CliRun run = run_cli("inspect " + quoted(path.string()));
    std::filesystem::remove(path);
    ASSERT_EQ(run.status, 0) << run.err;
    const auto j = nlohmann::json::parse(run.out);
    EXPECT_TRUE(j["rows"].is_array());
    EXPECT_TRUE(j["rows"].empty());
    EXPECT_EQ(j["roles"]["statements"]["stmt_id"], "流水号");
    EXPECT_EQ(j["roles"]["statements"]["amount"], "金额");  // containment
}

TEST(CliInspect, FailuresAndUsage) {
    // A missing file exits 2, prints nothing on standard output and gives the reason on standard
    // error.
    const CliRun missing = run_cli("inspect " + quoted(fixture("no_such_file.csv")));
    EXPECT_EQ(missing.status, 2);
    EXPECT_TRUE(missing.out.empty());
    EXPECT_NE(missing.err.find("文件不存在"), std::string::npos) << missing.err;

    // Passing the data directory itself exits 2 with a message about a folder.
    const CliRun directory = run_cli("inspect " + quoted(std::string(PALVENOR_TEST_DATA_DIR)));
    EXPECT_EQ(directory.status, 2);
    EXPECT_NE(directory.err.find("文件夹"), std::string::npos) << directory.err;

    const CliRun help = run_cli("inspect --help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("用法"), std::string::npos);

    // No file, or more than one file, is a usage error and exits 1.
    EXPECT_EQ(run_cli("inspect").status, 1);
    EXPECT_EQ(run_cli("inspect a.csv b.csv").status, 1);
}
