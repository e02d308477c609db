// Cost of showing a large result in the window: _render_results for a
// 1,000,000-order result with 100,000 discrepancies, then the first paint.
//   bench_render [ORDERS]
// Prints the figures; the window is rendered offscreen.
#include <QApplication>
#include <QPixmap>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "palvenor_app.h"
#include "theme.h"

namespace {

using Clock = std::chrono::steady_clock;
// Milliseconds elapsed since t0 on the steady clock.
double ms_since(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

// Demo-shaped: one order in ten is a discrepancy, a few channels, some orphans.
palvenor::ReconcileResult make_result(size_t orders) {
    palvenor::ReconcileResult result;
    auto& s = result.summary;
    s.total_orders = static_cast<int64_t>(orders);
    s.total_gmv = 123456789.12;
    s.net_margin = 18.4;
    result.reconciled_orders.reserve(orders);
    for (size_t i = 0; i < orders; ++i) {
        palvenor::ReconciledOrder o;
        o.order_id = "TB" + std::to_string(20240000000 + i);
        o.order_date = "2024-05-01 12:00:00";
        o.channel = i % 3 == 0 ? "天猫旗舰店" : (i % 3 == 1 ? "抖音小店" : "拼多多");
        o.product = "无线降噪蓝牙耳机 Pro";
        o.paid = 299.0 + static_cast<double>(i % 100);
        o.expected_settlement = o.paid * 0.95;
        // Every tenth order, starting with order 0, is unpaid. For example, i = 10 has paid 309,
        // expected 293.55, received 0 and a discrepancy of 293.55.
        o.actual_received = i % 10 == 0 ? 0.0 : o.expected_settlement;
        o.discrepancy = o.expected_settlement - o.actual_received;
        o.rec_status = i % 10 == 0 ? "MISSING_PAYOUT" : "NORMAL";
        o.rec_desc = i % 10 == 0 ? "平台漏结算" : "已足额结算";
        // A copy goes into discrepancies before the order is moved into reconciled_orders;
        // 1,000,000 orders give 100,000 of them.
        if (i % 10 == 0) result.discrepancies.push_back(o);
        result.reconciled_orders.push_back(std::move(o));
    }
    for (int c = 0; c < 3; ++c) result.channel_stats.push_back({"渠道" + std::to_string(c), 1.0, 1.0, 0.1, 5.0, 0.5, 1, 0});
    // One unmatched statement per hundred orders, which is 10,000 for the default size.
    for (size_t i = 0; i < orders / 100; ++i) {
        result.orphan_statements.push_back({"LS" + std::to_string(i), "X" + std::to_string(i), "2024-05-02", "支付宝", 88.0,
                                            "入账", "无对应订单"});
    }
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    const size_t orders = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1000000;
    // Set before QApplication is constructed, because the platform plugin is chosen then; no
    // display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    palvenor::gui::theme::apply(app);
    PalvenorApp window;
    window.show();
    // Lets the empty window lay out and paint before any timing starts.
    QApplication::processEvents();

    auto t0 = Clock::now();
    // The result is built once and shared across the runs; building it is outside the timed parts.
    auto result = std::make_shared<const palvenor::ReconcileResult>(make_result(orders));
    std::printf("orders %zu, discrepancies %zu, orphans %zu (built in %.0f ms, not counted)\n", orders,
                result->discrepancies.size(), result->orphan_statements.size(), ms_since(t0));

    for (int tab : {0, 2, 3}) {
        window.tabview->setCurrentIndex(tab);
        // Each tab gets the same shared result, so the three runs differ only in which tab is
        // current.
        window.reconcile_result = result;
        t0 = Clock::now();
        window._render_results();
        const double render_ms = ms_since(t0);
        t0 = Clock::now();
        // Handles the events queued by _render_results before grabbing, so both count as paint
        // time.
        QApplication::processEvents();
        const QPixmap frame = window.grab();  // a full paint of the window
        const double paint_ms = ms_since(t0);
        std::printf("tab %d shown: _render_results %.1f ms, then paint %.1f ms\n", tab, render_ms, paint_ms);
    }
    std::fflush(nullptr);
    // Output is flushed first because _Exit skips stdio flushing. _Exit also skips destructors, so
    // tearing down the window and the result is not part of the run.
    std::_Exit(0);
}
