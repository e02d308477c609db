/*
 * Implements the demo subcommand, which generates demo sales-order and fund-statement tables and
 * saves each one as CSV or xlsx, picking the format from the file name. parse_options turns the
 * arguments into DemoOptions and reports misuse by throwing UsageError, which run_demo turns into
 * the help text and exit status 1. Generation takes the order count and a seed, either given or
 * drawn from std::random_device. save_both then writes the requested files, the statements file on
 * a second thread. Any std::exception from generating or saving ends with exit status 2.
 */
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <exception>

#include "commands.h"
#include "demo_generator.h"
#include "error.h"
#include "table_csv_writer.h"
#include "table_xlsx_writer.h"

namespace palvenor::cli {

namespace {

// Order count used when --orders is absent; the help text states this number too, so change both
// together.
constexpr uint64_t kDefaultOrders = 260;
// Upper bound accepted by --orders, also quoted in the help text and in the range error message.
constexpr uint64_t kMaxOrders = 10'000'000;

const char* const kDemoHelp =
    "用法：palvenor-cli demo --sales 路径 --statements 路径 [--orders 数量] [--seed 种子]\n"
    "\n"
    "生成演示用的销售订单表与资金流水表并保存。路径以 .csv 结尾（不分大小写）时\n"
    "保存为 UTF-8 编码的 CSV 文件，否则保存为 .xlsx 工作簿。已有的同名文件会被替换。\n"
    "\n"
    "选项：\n"
    "  --sales 路径        销售订单表的保存路径\n"
    "  --statements 路径   资金流水表的保存路径（两个路径至少给出一个）\n"
    "  --orders 数量       生成的订单数，默认 260，最多 10000000\n"
    "                      （xlsx 工作表最多容纳 1048575 行数据）\n"
    "  --seed 种子         随机数种子（0 到 18446744073709551615 的整数）；\n"
    "                      给定种子时每次生成的数据完全相同\n"
    "  -h, --help          显示本说明\n"
    "\n"
    "退出状态：0 成功，1 用法错误，2 生成或保存失败。\n";

// An empty `sales` or `statements` means that table is not saved. An empty `seed` means run_demo
// draws one from the operating system.
struct DemoOptions {
    std::optional<std::filesystem::path> sales;
    std::optional<std::filesystem::path> statements;
    uint64_t orders = kDefaultOrders;
    std::optional<uint64_t> seed;
    bool help = false;
};

// Thrown only by parse_options and caught only in run_demo, which prints `message`, a blank line
// and the full help on standard error.
struct UsageError {
    std::string message;
};

// Accepts only text that is wholly decimal digits: from_chars rejects a sign or space on an
// unsigned type and reports out_of_range on overflow. The end-pointer check rejects trailing text,
// so "12x" stops at 'x' and gives nullopt. An empty string is rejected explicitly.
std::optional<uint64_t> parse_unsigned(std::string_view text) {
    uint64_t value = 0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || res.ec != std::errc() || res.ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

// Reads the options left to right, and a repeated option overwrites the earlier value. -h or
// --help returns as soon as it is reached, skipping the path checks below. An error met before it
// still throws.
DemoOptions parse_options(const Args& args) {
    DemoOptions o;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "-h" || a == "--help") {
            o.help = true;
            return o;
        }
        // Consumes the next argument as the option's value by advancing i, so the loop's ++i lands
        // on the following option. A value is taken literally, so `--sales --orders` uses
        // "--orders" as the path.
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size()) throw UsageError{"选项 " + a + " 缺少取值"};
            return args[++i];
        };
        if (a == "--sales") {
            const std::string& v = value();
            if (v.empty()) throw UsageError{"--sales 的路径不能为空"};
            o.sales = std::filesystem::path(v);
        } else if (a == "--statements") {
            const std::string& v = value();
            if (v.empty()) throw UsageError{"--statements 的路径不能为空"};
            o.statements = std::filesystem::path(v);
        } else if (a == "--orders") {
            const std::string& v = value();
            const auto n = parse_unsigned(v);
            // Zero is accepted and yields tables with no orders.
            if (!n || *n > kMaxOrders) {
                throw UsageError{"--orders 须为 0 到 " + std::to_string(kMaxOrders) + " 之间的整数：" + v};
            }
            o.orders = *n;
        } else if (a == "--seed") {
            const std::string& v = value();
            const auto s = parse_unsigned(v);
            if (!s) throw UsageError{"--seed 须为 0 到 18446744073709551615 之间的整数：" + v};
            o.seed = *s;
        } else {
            throw UsageError{"未知的参数：" + a};
        }
    }
    // At least one output is required; a run that would save nothing is a usage error.
    if (!o.sales && !o.statements) throw UsageError{"请用 --sales 或 --statements 指定至少一个保存路径"};
    // The comparison is lexical after making both paths absolute, so "a.csv" and "./x/../a.csv"
    // collide, while symlinks are not followed.
    if (o.sales && o.statements &&
        std::filesystem::absolute(*o.sales).lexically_normal() ==
            std::filesystem::absolute(*o.statements).lexically_normal()) {
        throw UsageError{"--sales 与 --statements 不能是同一个文件"};
    }
    return o;
}

// Lowercases the last four characters of the whole path string (ASCII only). "DATA.CSV" gives
// ".csv" and is saved as CSV. Names shorter than four characters, and every other ending, go to
// xlsx.
bool is_csv_name(const std::filesystem::path& path) {
    const std::string name = path.string();
    if (name.size() < 4) return false;
    std::string tail = name.substr(name.size() - 4);
    for (char& ch : tail) {
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    }
    return tail == ".csv";
}

void save(const DataTable& table, const std::filesystem::path& path) {
    if (is_csv_name(path)) {
        save_table_csv(table, path);
    } else {
        save_table_xlsx(table, path);
    }
}

// The two files are independent, so they are written at the same time: for a
// million orders, compressing the worksheets is most of the work.
void save_both(const DemoDatasets& data, const DemoOptions& options) {
    // Captured by reference in the thread and read only after join(), which orders the thread's
    // write before the read.
    std::exception_ptr statements_error;
    std::thread statements_writer;
    if (options.statements) {
        statements_writer = std::thread([&] {
            try {
                save(data.statements, *options.statements);
            } catch (...) {
                statements_error = std::current_exception();
            }
        });
    }
    // The sales file is written on the calling thread while the statements thread runs.
    std::exception_ptr sales_error;
    if (options.sales) {
        try {
            save(data.sales, *options.sales);
        } catch (...) {
            sales_error = std::current_exception();
        }
    }
    // The join must come before any rethrow: a std::thread destroyed while still joinable calls
    // std::terminate.
    if (statements_writer.joinable()) statements_writer.join();
    // When both saves fail, the sales error is reported and the statements error is dropped.
    if (sales_error) std::rethrow_exception(sales_error);
    if (statements_error) std::rethrow_exception(statements_error);
}

}  // namespace

// Exit status 0 on success or help, 1 on a usage error, 2 when generating or saving fails.
int run_demo(const Args& args) {
    DemoOptions options;
    try {
        options = parse_options(args);
    } catch (const UsageError& e) {
        std::fprintf(stderr, "%s\n\n%s", e.message.c_str(), kDemoHelp);
        return 1;
    }
    if (options.help) {
        std::fputs(kDemoHelp, stdout);
        return 0;
    }
    try {
        // Without --seed the data is as unpredictable as the library's own
        // demo data: the seed comes from the operating system's entropy.
        const uint64_t seed = options.seed ? *options.seed
                                           : (uint64_t{std::random_device{}()} << 32) ^ std::random_device{}();
        // Both datasets are built fully in memory before any file is written; save_both only reads
        // them.
        const DemoDatasets data = generate_demo_datasets_seeded(options.orders, seed);
        save_both(data, options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "生成失败：%s\n", e.what());
        return 2;
    }
    return 0;
}

}  // namespace palvenor::cli
