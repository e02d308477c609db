// Reads a demo-shaped CSV of sales orders with read_data_file and prints the
// wall time and the process's peak resident memory.
//
//   bench_read_csv [--text-ids] [FILE [ROWS]]
//
// FILE (default /tmp/palvenor_bench_orders.csv, with --text-ids
// /tmp/palvenor_bench_orders_text_ids.csv) is generated first when it does
// not exist, with ROWS rows (default 1,000,000): twelve columns, order
// numbers as digits (an integer column) or, with --text-ids, as
// "ORD2026100310001" (a text column, like the demo data). The generator streams
// through a small buffer, so the peak memory printed is that of reading. Run
// it twice to measure with the file in the page cache.

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include <fmt/format.h>

#include "number_format.h"
#include "reconciler.h"

namespace {

// One catalogue entry; both the list price and the unit cost are multiplied by a row's quantity.
struct Product {
    const char* name;
    double price;
    double cost;
};

// The fixed seed makes the same rows for the same ROWS and flag. Failing to open the file ends the
// program with status 1.
void generate(const std::string& path, size_t rows, bool text_ids) {
    static const char* const kChannels[] = {"天猫旗舰店", "抖音小店", "拼多多专卖店", "微信小程序"};
    static const double kRates[] = {0.045, 0.055, 0.03, 0.03};
    static const Product kProducts[] = {{"意式极简真皮沙发", 3800.0, 1900.0}, {"胡桃木轻奢茶几", 1280.0, 580.0},
                                        {"人体工学透气转椅", 699.0, 310.0},   {"北欧棉麻单人休闲椅", 899.0, 420.0},
                                        {"现代极简悬浮床", 4200.0, 2200.0},   {"奶油风云朵餐桌", 2399.0, 1100.0}};
    static const char* const kStatus[] = {"已完成", "已完成", "已完成", "已完成", "已退款", "已发货"};
    static const int kDiscounts[] = {0, 50, 100, 200};

    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) {
        std::perror(path.c_str());
        std::exit(1);
    }
    std::mt19937_64 rng(20261001);
    // Returns a value from 0 to n - 1, taken from the next random number modulo n.
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<uint64_t>(n)); };
    std::string buf;
    buf.reserve(1 << 20);
    buf += "订单编号,下单时间,销售渠道,商品名称,购买数量,商品成本,买家实付,平台佣金,应结算金额,订单状态,优惠金额,买家编号\n";
    for (size_t i = 0; i < rows; ++i) {
        const int day = 1 + pick(26), hour = 8 + pick(15), minute = pick(60);
        // Channel 0 takes four draws in ten; otherwise channels 1 to 3 are picked evenly, about
        // 20% each.
        const int ch = pick(10) < 4 ? 0 : pick(3) + 1;
        const Product& p = kProducts[pick(6)];
        // Quantity is 1 with chance 16/20, else 2 with chance 3/4 of the rest, giving about 80%,
        // 15% and 5% for 1, 2 and 3.
        const int qty = pick(20) < 16 ? 1 : (pick(4) < 3 ? 2 : 3);
        const double gross = p.price * qty;
        // Discounts apply only above 1000. Example: one sofa at 3800 with discount 100 on channel
        // 1 gives paid 3700, fee round_2(3700 × 0.055) = 203.5 and expected 3496.5.
        const int discount = gross > 1000 ? kDiscounts[pick(4)] : 0;
        const double paid = palvenor::round_2(gross - discount);
        const double cost = palvenor::round_2(p.cost * qty);
        const double fee = palvenor::round_2(paid * kRates[ch]);
        const double expected = palvenor::round_2(paid - fee);
        // The order number is the optional ORD prefix, then 2026, month 10, the two-digit day, and
        // 10001 + i padded to eight digits. Row 0 on day 5 gives 2026100500010001, or
        // ORD2026100500010001 with --text-ids.
        fmt::format_to(std::back_inserter(buf), "{}2026{:02}{:02}{:08},2026-10-{:02} {:02}:{:02}:00,{},{},{},{},{},{},{},{},{},{}\n",
                       text_ids ? "ORD" : "", 10, day, 10001 + i, day, hour, minute, kChannels[ch], p.name, qty,
                       palvenor::format_number(cost), palvenor::format_number(paid), palvenor::format_number(fee),
                       palvenor::format_number(expected), kStatus[pick(6)],
                       palvenor::format_number(static_cast<double>(discount)), 100000 + pick(900000));
        // The buffer is flushed once it passes 1 MiB less 512 bytes. A row is far shorter than 512
        // bytes, so the string stays within its reserved 1 MiB and the generator's memory stays
        // small.
        if (buf.size() > (1 << 20) - 512) {
            std::fwrite(buf.data(), 1, buf.size(), out);
            buf.clear();
        }
    }
    // Writes what is left after the last flush; when rows is 0 that is only the header.
    std::fwrite(buf.data(), 1, buf.size(), out);
    std::fclose(out);
}

}  // namespace

int main(int argc, char** argv) {
    int arg = 1;
    // The flag is recognised only as the first argument.
    const bool text_ids = argc > arg && std::string(argv[arg]) == "--text-ids";
    if (text_ids) ++arg;
    const std::string path = argc > arg ? argv[arg]
                             : text_ids ? "/tmp/palvenor_bench_orders_text_ids.csv"
                                        : "/tmp/palvenor_bench_orders.csv";
    // ROWS matters only when the file is generated; an existing file is read as it is, whatever
    // its row count.
    const size_t rows = argc > arg + 1 ? std::stoul(argv[arg + 1]) : 1000000;
    if (!std::filesystem::exists(path)) {
        std::printf("generating %s (%zu rows)...\n", path.c_str(), rows);
        generate(path, rows, text_ids);
    }
    const auto size = std::filesystem::file_size(path);

    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    // This is the peak so far, including generation if it ran in this process.
    const double baseline_mb = static_cast<double>(before.ru_maxrss) / 1024.0;
    const auto start = std::chrono::steady_clock::now();
    const palvenor::DataTable table = palvenor::read_data_file(std::filesystem::path(path));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto cpu = [](const rusage& u) {
        return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
               static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
    };
    // User plus system time spent in the read, taken from the two getrusage snapshots.
    const double cpu_seconds = cpu(usage) - cpu(before);
    const double peak_mb = static_cast<double>(usage.ru_maxrss) / 1024.0;
    const double file_mb = static_cast<double>(size) / (1024.0 * 1024.0);
    std::printf("file         %s\n", path.c_str());
    std::printf("file size    %.1f MiB\n", file_mb);
    std::printf("table        %zu rows x %zu columns\n", table.row_count(), table.column_count());
    std::printf("read time    %.3f s\n", seconds);
    std::printf("CPU time     %.3f s (user + system; the wall time suffers when other work shares the cores)\n", cpu_seconds);
    // The ratio compares the peak memory with the file size, both in MiB.
    std::printf("peak RSS     %.1f MiB (%.2f x file size); %.1f MiB before reading\n", peak_mb, peak_mb / file_mb,
                baseline_mb);
    for (size_t c = 0; c < table.column_count(); ++c) {
        // Shows the kind of each column's first cell, or "-" when the table has no rows, so
        // kind(0) is only called when a row exists.
        std::printf("  %-12s %s\n", table.column_names()[c].c_str(),
                    table.row_count() ? palvenor::kind_name(table.column(c).kind(0)) : "-");
    }
    return 0;
}
