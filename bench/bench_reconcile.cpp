// Reconciliation on demo-shaped tables built in memory, and the JSON writer:
//   bench_reconcile [ORDERS] [JSON_OUT]     (default 1000000, /tmp/palvenor_bench_result.json)
// The tables are made by a quick generator of the demo data's shape (four
// channels, six products, 82% settled, 8% refunded, 5% never paid, 5% settled
// short, four statements without an order), not by the demo generator.
#include <sys/resource.h>

#include <time.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <fmt/format.h>

#include "data_table.h"
#include "number_format.h"
#include "reconciler.h"
#include "result_json.h"

namespace {

using namespace palvenor;
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// Counts the CPU time of every thread in the process, so a figure above the wall time means work
// ran on more than one core.
double cpu_seconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double peak_mib() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return static_cast<double>(ru.ru_maxrss) / 1024.0;
}

// A small generator whose whole state is s; with the same seed it gives the same tables on every
// run.
struct Rng {
    uint64_t s;
    uint64_t next() {
        // The state only ever moves by this constant; a copy of it is then scrambled with
        // xor-shifts and multiplications to form the output.
        uint64_t z = (s += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Keeps the top 53 bits and scales them by 2^-53, giving a double in [0, 1) that is exactly
    // representable.
    double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
    // Both ends are included, so range(1, 26) yields 1 to 26.
    int range(int lo, int hi) { return lo + static_cast<int>(next() % static_cast<uint64_t>(hi - lo + 1)); }
};

struct Tables {
    DataTable orders;
    DataTable statements;
};

// Builds both tables column by column. Every order adds one value to each order column, and every
// statement adds exactly one value to each of the seven statement columns, so the columns within
// each table stay the same length.
Tables make_tables(size_t n) {
    static const char* const channels[] = {"天猫旗舰店", "抖音小店", "拼多多专卖店", "微信小程序"};
    static const double rates[] = {0.045, 0.055, 0.03, 0.03};
    static const char* const accounts[] = {"招商银行(企业基本户)", "企业支付宝(结算专户)", "企业支付宝(结算专户)",
                                           "招商银行(企业基本户)"};
    static const char* const products[] = {"意式极简真皮沙发", "胡桃木轻奢茶几", "人体工学透气转椅",
                                           "北欧棉麻单人休闲椅", "现代极简悬浮床", "奶油风云朵餐桌"};
    static const double prices[] = {3800.0, 1280.0, 699.0, 899.0, 4200.0, 2399.0};
    static const double costs[] = {1900.0, 580.0, 310.0, 420.0, 2200.0, 1100.0};
    Rng rng{1};

    Column::TextBuilder o_id(n, n * 17), o_date(n, n * 20), o_channel(n, n * 16), o_product(n, n * 25),
        o_status(n, n * 10);
    ColumnVector<int64_t> qty;
    ColumnVector<double> cost, paid, fee, expected;
    for (auto* v : {&cost, &paid, &fee, &expected}) v->reserve(n);
    qty.reserve(n);
    Column::TextBuilder s_id(n, n * 18), s_order(n, n * 17), s_date(n, n * 20), s_account(n, n * 30),
        s_type(n, n * 20), s_remark(n, n * 40);
    ColumnVector<double> s_amount;
    s_amount.reserve(n);

    std::string text;
    for (size_t i = 0; i < n; ++i) {
        const int day = rng.range(1, 26), hour = rng.range(8, 22), minute = rng.range(0, 59);
        // Day 5 with i = 0 gives ORD2026100510001; the same id goes into the statement's
        // linked-order column.
        const std::string order_id = fmt::format("ORD202610{:02}{}", day, 10001 + i);
        o_id.append(order_id);
        o_date.append(fmt::format("2026-10-{:02} {:02}:{:02}:00", day, hour, minute));
        const double w = rng.uniform() * 10;
        // The channel weights are 40%, 30%, 20% and 10%.
        const int ch = w < 4 ? 0 : w < 7 ? 1 : w < 9 ? 2 : 3;
        const int pr = rng.range(0, 5);
        const double q = rng.uniform() * 10;
        // Quantity is 1, 2 or 3 with chances of 80%, 15% and 5%.
        const int quantity = q < 8 ? 1 : q < 9.5 ? 2 : 3;
        o_channel.append(channels[ch]);
        o_product.append(products[pr]);
        qty.push_back(quantity);
        const double gross = prices[pr] * quantity;
        // Orders over 1000 get a discount of 0, 50, 100 or 150.
        const double discount = gross > 1000 ? 50.0 * rng.range(0, 3) : 0.0;
        const double p = round_2(gross - discount);
        const double f = round_2(p * rates[ch]);
        const double e = round_2(p - f);
        cost.push_back(round_2(costs[pr] * quantity));
        paid.push_back(p);
        fee.push_back(f);
        expected.push_back(e);
        // One roll decides the outcome: below 0.82 the order is settled in full, from 0.82 to 0.90
        // refunded, from 0.90 to 0.95 never paid, and from 0.95 up settled short.
        const double roll = rng.uniform();
        o_status.append(roll >= 0.82 && roll < 0.90 ? "已退款" : "已完成");
        // Skips only the statement. All ten order columns are already filled, so the order stays
        // complete while the statement table gets no row.
        if (roll >= 0.90 && roll < 0.95) continue;  // never paid out
        s_id.append(fmt::format("STMT202610{:02}{}", std::min(day + 2, 31), 50001 + i));
        s_order.append(order_id);
        s_date.append(fmt::format("2026-10-{:02} {:02}:00:00", std::min(day + 2, 31), rng.range(1, 23)));
        if (roll < 0.82) {
            s_account.append(accounts[ch]);
            s_amount.push_back(e);
            s_type.append("订单结算入账");
            s_remark.append("正常全额结算");
        } else if (roll < 0.90) {
            s_account.append("企业支付宝(结算专户)");
            // A refund appears as a negative amount equal to what the buyer paid.
            s_amount.push_back(-p);
            s_type.append("退款出账");
            s_remark.append("买家售后退款冲减");
        } else {
            // Example: expected 3496.5 and a deduction of 120 give a statement of 3376.5, while
            // the order stays marked complete.
            const int deduction = rng.range(60, 180);
            s_account.append("招商银行(企业基本户)");
            s_amount.push_back(round_2(e - deduction));
            s_type.append("订单结算入账");
            s_remark.append(fmt::format("平台扣减运费险/服务考核费 ¥{}", deduction));
        }
    }
    // Adds four statements with an empty linked-order id, so none can match an order; the
    // statement table has about 0.95 n + 4 rows.
    for (int j = 0; j < 4; ++j) {
        s_id.append(fmt::format("STMT202610{:02}9900{}", rng.range(6, 26), j));
        s_order.append("");
        s_date.append("2026-10-20 12:00:00");
        s_account.append("招商银行(企业基本户)");
        // The integer from 50 to 500 is stored as a real amount.
        s_amount.push_back(rng.range(50, 500));
        s_type.append("营销推广费退回");
        s_remark.append("无关联订单");
    }
    Tables t;
    // The names and columns are given in the same order, so each name labels the column in the
    // same position.
    t.orders = DataTable({"订单编号", "下单时间", "销售渠道", "商品名称", "购买数量", "商品成本", "买家实付",
                          "平台佣金", "应结算金额", "订单状态"},
                         {o_id.finish(), o_date.finish(), o_channel.finish(), o_product.finish(),
                          Column::integers(std::move(qty)), Column::reals(std::move(cost)),
                          Column::reals(std::move(paid)), Column::reals(std::move(fee)),
                          Column::reals(std::move(expected)), o_status.finish()});
    t.statements = DataTable({"流水交易号", "关联订单号", "入账时间", "资金账户", "实收到账金额", "流水类型", "对账备注"},
                             {s_id.finish(), s_order.finish(), s_date.finish(), s_account.finish(),
                              Column::reals(std::move(s_amount)), s_type.finish(), s_remark.finish()});
    return t;
}

}  // namespace

int main(int argc, char** argv) {
    // strtoull gives 0 for text that is not a number; that builds no orders and only the four
    // unmatched statements.
    const size_t n = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1000000;
    const std::string json_path = argc > 2 ? argv[2] : "/tmp/palvenor_bench_result.json";
    try {
        auto t0 = Clock::now();
        const Tables t = make_tables(n);
        std::printf("tables: %zu orders x %zu statements built in %.3f s, peak %.0f MiB\n", t.orders.row_count(),
                    t.statements.row_count(), seconds_since(t0), peak_mib());
        // The same tables are reconciled three times so the runs can be compared; only the third
        // result is written as JSON.
        for (int run = 1; run <= 3; ++run) {
            t0 = Clock::now();
            const double cpu0 = cpu_seconds();
            const ReconcileResult r = reconcile_datasets(t.orders, t.statements);
            const double secs = seconds_since(t0);
            std::printf("reconcile_datasets run %d: %.3f s wall, %.3f s cpu, peak %.0f MiB (%zu discrepancies, %zu orphans)\n",
                        run, secs, cpu_seconds() - cpu0, peak_mib(), r.discrepancies.size(), r.orphan_statements.size());
            if (run == 3) {
                std::FILE* f = std::fopen(json_path.c_str(), "wb");
                if (!f) {
                    std::fprintf(stderr, "cannot open %s\n", json_path.c_str());
                    return 2;
                }
                t0 = Clock::now();
                // Timing stops after fclose, so flushing the file's buffer counts toward the JSON
                // time.
                write_result_json(r, f);
                std::fclose(f);
                std::printf("write_result_json: %.3f s to %s, peak %.0f MiB\n", seconds_since(t0), json_path.c_str(),
                            peak_mib());
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
    return 0;
}
