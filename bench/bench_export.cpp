// Times export_audit_excel on generated results of 100,000 and 1,000,000
// orders and prints wall time and the process's peak resident memory.
//
// Usage: bench_export [OUTPUT_DIR] [ORDER_COUNT...]
// With PALVENOR_BENCH_KEEP set, the written workbooks are left in OUTPUT_DIR.

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "excel_exporter.h"
#include "reconcile_result.h"

using namespace palvenor;

namespace {

// Builds a result of the requested size in memory, so only the export is timed. The fixed seed 42
// gives the same amounts on every run. Every order goes into reconciled_orders, and those whose
// status is_issue_status accepts are also copied into discrepancies.
ReconcileResult generate(size_t orders) {
    static const char* channels[] = {"天猫旗舰店", "京东自营", "抖音小店", "拼多多", "微信小程序"};
    static const char* products[] = {"无线蓝牙降噪耳机 Pro", "智能手环 7 代", "便携充电宝 20000mAh",
                                     "机械键盘 青轴", "4K 显示器 27 英寸"};
    // Six of the ten entries are normal. An order takes statuses[i % 10], so each of the last four
    // statuses falls on one order in ten.
    static const char* statuses[] = {STATUS_NORMAL, STATUS_NORMAL, STATUS_NORMAL, STATUS_NORMAL,
                                     STATUS_NORMAL, STATUS_NORMAL, STATUS_MISSING_PAYOUT,
                                     STATUS_FEE_DISCREPANCY, STATUS_REFUNDED, STATUS_REFUND_MISMATCH};
    std::mt19937_64 rng(42);
    std::uniform_real_distribution<double> amount(10, 5000);

    ReconcileResult r;
    r.summary.total_orders = static_cast<int64_t>(orders);
    r.summary.total_gmv = 123456789.12;
    r.summary.net_margin = 18.25;
    for (const char* channel : channels) {
        // One summary row per channel, each claiming orders / 5 orders, because orders are dealt
        // to the five channels in turn.
        r.channel_stats.push_back({channel, 1e6, 9e5, 5e4, 5.0, 2e5, static_cast<int64_t>(orders / 5), 12});
    }
    r.reconciled_orders.reserve(orders);
    for (size_t i = 0; i < orders; ++i) {
        ReconciledOrder o;
        o.order_id = "PO2026" + std::to_string(10000000 + i);
        // Days cycle through 10 to 28, so the date text varies but always stays a valid March
        // date.
        o.order_date = "2026-03-" + std::to_string(10 + i % 19) + " 14:23:05";
        o.channel = channels[i % 5];
        // The product changes every five orders while the channel changes every order, so each run
        // of 25 orders holds every channel and product pair.
        o.product = products[(i / 5) % 5];
        o.paid = amount(rng);
        o.platform_fee = o.paid * 0.05;
        o.expected_settlement = o.paid - o.platform_fee;
        // Example: i = 7 gives channel 抖音小店, product 智能手环 7 代 and statuses[7] =
        // STATUS_FEE_DISCREPANCY, with 3.5 less received than expected, so its discrepancy is
        // 3.50.
        o.actual_received = o.expected_settlement - (i % 10 == 7 ? 3.5 : 0.0);
        o.discrepancy = o.expected_settlement - o.actual_received;
        o.account = i % 2 ? "支付宝企业户" : "招商银行对公户";
        o.rec_status = statuses[i % 10];
        o.rec_desc = is_issue_status(o.rec_status) ? "平台实际结算金额与应结算金额不符，差额 ¥3.50" : "核对一致";
        if (is_issue_status(o.rec_status)) r.discrepancies.push_back(o);
        r.reconciled_orders.push_back(std::move(o));
    }
    // One unmatched statement per hundred orders, which is 1,000 for 100,000 orders.
    for (size_t i = 0; i < orders / 100; ++i) {
        r.orphan_statements.push_back({"TX" + std::to_string(900000 + i), "PO-UNKNOWN-" + std::to_string(i),
                                       "2026-03-12 08:00:00", "支付宝企业户", 99.9, "收入", "未找到对应订单"});
    }
    return r;
}

// ru_maxrss is the highest resident size reached so far, in KiB on Linux, so it never falls
// between calls.
long peak_rss_kib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
    // Without arguments the workbooks go to the system temporary directory.
    const std::filesystem::path out_dir = argc > 1 ? argv[1] : std::filesystem::temp_directory_path();
    std::vector<size_t> sizes;
    // Each further argument is one order count; std::stoul throws on text that is not a number,
    // which ends the program.
    for (int i = 2; i < argc; ++i) sizes.push_back(std::stoul(argv[i]));
    if (sizes.empty()) sizes = {100000, 1000000};

    for (const size_t n : sizes) {
        const ReconcileResult result = generate(n);
        // Taken after generate, so this peak already includes the generated result; the later peak
        // covers that plus whatever the export adds.
        const long rss_before = peak_rss_kib();
        rusage cpu_before{};
        getrusage(RUSAGE_SELF, &cpu_before);
        const auto path = out_dir / ("bench_export_" + std::to_string(n) + ".xlsx");
        const auto start = std::chrono::steady_clock::now();
        export_audit_excel(result, path.string());
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const long rss_after = peak_rss_kib();
        rusage cpu_after{};
        getrusage(RUSAGE_SELF, &cpu_after);
        // Adds user and system time, whole seconds plus microseconds; RUSAGE_SELF covers every
        // thread of the process, so the difference is the export's CPU time.
        auto cpu_seconds = [](const rusage& u) {
            return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
        };
        // The file size is given in decimal megabytes, while memory is KiB divided by 1024.
        std::printf("export %zu orders (%zu problem rows, %zu unmatched): %.2f s wall, %.2f s CPU, file %.1f MB, "
                    "peak RSS %.1f MB (input result held: %.1f MB before export)\n",
                    n, result.discrepancies.size(), result.orphan_statements.size(), seconds,
                    cpu_seconds(cpu_after) - cpu_seconds(cpu_before),
                    std::filesystem::file_size(path) / 1e6, rss_after / 1024.0, rss_before / 1024.0);
        // The file size has already been read above; the file is kept only while the variable is
        // set, to any value.
        if (std::getenv("PALVENOR_BENCH_KEEP") == nullptr) std::filesystem::remove(path);
    }
    return 0;
}
