/*
 * Implements the helpers the window tests share, plus the suite's entry point. FakeBackend::engine
 * turns the backend's maps and optional callbacks into Engine functions, which the window's
 * workers call on their own threads. make_table, make_result and result_of build predictable
 * tables and results, and wait_until runs the Qt event loop so that queued worker callbacks are
 * delivered. main creates one offscreen QApplication with the theme and a watchdog for stray modal
 * windows, runs the tests, and waits for leftover workers before exiting.
 */
#include "gui_test_support.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <gtest/gtest.h>

#include "theme.h"
#include "worker.h"

namespace palvenor::gui::test_support {

Engine FakeBackend::engine() {
    Engine engine;
    // Looks up by path.string(). The unreadable map is checked first, so a path present in both
    // maps throws its message.
    engine.read_table = [this](const std::filesystem::path& path) {
        const std::string key = path.string();
        if (auto bad = unreadable.find(key); bad != unreadable.end()) throw PalvenorError(bad->second);
        if (auto found = files.find(key); found != files.end()) return found->second;
        throw PalvenorError("文件不存在: " + key);
    };
    engine.reconcile = [this](const DataTable& orders, const DataTable& statements) {
        {
            // Workers call this on their own threads, so the counter is changed under the mutex.
            const std::lock_guard lock(mutex);
            ++reconcile_calls;
        }
        // Uses the test's reconcile when set, and result_of otherwise.
        return reconcile ? reconcile(orders, statements) : result_of(orders, statements);
    };
    engine.generate_demo = [this] {
        // A test that triggers the demo must install generate_demo first.
        if (!generate_demo) throw PalvenorError("no demo in this test");
        return generate_demo();
    };
    engine.export_workbook = [this](const ReconcileResult& result, const std::string& path) {
        // A non-empty failure message wins; only successful exports record the path and the
        // result's order total.
        if (!export_failure.empty()) throw PalvenorError(export_failure);
        export_paths.push_back(path);
        exported_total_orders.push_back(result.summary.total_orders);
    };
    return engine;
}

DataTable make_table(size_t rows, const std::string& tag) {
    std::vector<DataTable::Record> records;
    for (size_t i = 0; i < rows; ++i) {
        // Each row holds one order-number cell named by the tag plus the index, so tag "T" with 3
        // rows gives T0, T1 and T2.
        records.push_back({{"订单号", CellValue::text(tag + std::to_string(i))}});
    }
    // Zero rows are built directly as a one-column table whose column is empty, so the header
    // still exists.
    if (records.empty()) return DataTable({"订单号"}, {Column::all_empty(0)});
    return DataTable::from_records(records);
}

ReconcileResult make_result(size_t orders, size_t discrepancies, size_t orphans, size_t channels) {
    ReconcileResult result;
    result.summary.total_orders = static_cast<int64_t>(orders);
    // Reconciled orders are A0, A1 and so on, with paid 100 plus the index. Discrepancies are
    // D-prefixed with discrepancy 10, orphans are S-prefixed with amount -5.5, and channels are 渠道
    // plus the index.
    for (size_t i = 0; i < orders; ++i) {
        ReconciledOrder order;
        order.order_id = "A" + std::to_string(i);
        order.order_date = "2024-05-01";
        order.channel = "天猫";
        order.product = "商品" + std::to_string(i);
        order.paid = 100.0 + static_cast<double>(i);
        order.rec_status = "NORMAL";
        order.rec_desc = "正常";
        result.reconciled_orders.push_back(order);
    }
    for (size_t i = 0; i < discrepancies; ++i) {
        ReconciledOrder order;
        order.order_id = "D" + std::to_string(i);
        order.rec_status = "MISSING_PAYOUT";
        order.discrepancy = 10.0;
        result.discrepancies.push_back(order);
    }
    for (size_t i = 0; i < orphans; ++i) {
        OrphanStatement s;
        s.stmt_id = "S" + std::to_string(i);
        s.amount = -5.5;
        result.orphan_statements.push_back(s);
    }
    for (size_t i = 0; i < channels; ++i) {
        ChannelStat c;
        c.channel = "渠道" + std::to_string(i);
        result.channel_stats.push_back(c);
    }
    return result;
}

ReconcileResult result_of(const DataTable& orders, const DataTable& statements) {
    // Lists at most 3 orders, while the totals use the full row counts: 9 orders and 4 statements
    // give 3 listed rows, total_orders 9 and total_statements 4.
    ReconcileResult result = make_result(std::min<size_t>(orders.row_count(), 3));
    result.summary.total_orders = static_cast<int64_t>(orders.row_count());
    result.summary.total_statements = static_cast<int64_t>(statements.row_count());
    return result;
}

bool wait_until(const std::function<bool()>& done) {
    QElapsedTimer guard;
    guard.start();
    while (!done()) {
        // Gives up after 30000 ms. Each pass handles events for up to 10 ms and then sleeps 1 ms,
        // so polling does not spin.
        if (guard.elapsed() > 30000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

}  // namespace palvenor::gui::test_support

// One QApplication for the whole suite, offscreen, with the product's theme,
// and a watchdog that closes any modal box that escaped the fake dialogs and
// fails the running test, so the suite can never hang on one.
int main(int argc, char** argv) {
    // Only an unset platform is forced to offscreen, and this must happen before QApplication is
    // built, because that is when the platform is read.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication removes the Qt options from argc and argv before Google Test parses the rest.
    QApplication app(argc, argv);
    palvenor::gui::theme::apply(app);
    ::testing::InitGoogleTest(&argc, argv);

    QTimer watchdog;
    QObject::connect(&watchdog, &QTimer::timeout, [] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            ADD_FAILURE() << "a modal window was left open: " << modal->windowTitle().toStdString();
            modal->close();
        }
    });
    // Every 100 ms the watchdog closes the active modal window, if any, and records a failure
    // against the running test.
    watchdog.start(100);

    const int code = RUN_ALL_TESTS();
    // Let any worker a test left behind finish before the process ends.
    palvenor::gui::test_support::wait_until([] { return palvenor::gui::running_worker_count() == 0; });
    std::fflush(nullptr);
    // std::_Exit skips static destructors and atexit handlers, so output is flushed just before
    // it.
    std::_Exit(code);
}
