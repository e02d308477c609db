// The main window driven through its own dialog interface and a fake engine.

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTreeView>
#include <gtest/gtest.h>

#include "gui_test_support.h"
#include "palvenor_app.h"
#include "theme.h"
#include "worker.h"

using namespace palvenor;
using namespace palvenor::gui;
using namespace palvenor::gui::test_support;

namespace {

// The status line shown while a reconciliation is in progress; several tests also expect it to
// remain after a failed run.
const QString RUNNING = QStringLiteral("⚡ 正在执行双轨表头模糊匹配与差错核算...");

// Each test gets a fresh window that uses FakeDialogs and the fixture's FakeBackend.
class AppTest : public ::testing::Test {
protected:
    void SetUp() override { create_window(); }

    void TearDown() override {
        // Opens every gate so that workers still blocked in a gated reconcile can finish before
        // the window is destroyed.
        for (auto& gate : gates) gate.second->open();
        EXPECT_TRUE(wait_until([] { return running_worker_count() == 0; }));
        window.reset();
    }

    void create_window() {
        // The window takes ownership of the dialogs, and dialogs keeps a raw pointer to them.
        // Assigning window destroys any earlier window, while backend data such as files carries
        // over.
        auto fake = std::make_unique<FakeDialogs>();
        dialogs = fake.get();
        window = std::make_unique<PalvenorApp>(std::move(fake), backend.engine());
    }

    // Makes the fake reconciliation of an order table with `rows` rows wait
    // until the test opens the gate.
    Gate& gate_for_rows(size_t rows) {
        // Gates are keyed by the row count of the order table, so a test can hold one run while
        // another passes.
        auto& gate = gates[rows];
        if (!gate) gate = std::make_shared<Gate>();
        return *gate;
    }
    void gate_reconciliations() {
        // Runs on worker threads: the gate is looked up under gates_mutex, but waited on outside
        // it. A row count with no gate runs straight through.
        backend.reconcile = [this](const DataTable& orders, const DataTable& statements) {
            std::shared_ptr<Gate> gate;
            {
                const std::lock_guard lock(gates_mutex);
                gate = gates.count(orders.row_count()) ? gates[orders.row_count()] : nullptr;
            }
            if (gate) gate->wait();
            return result_of(orders, statements);
        };
    }

    void load(void (PalvenorApp::*select)(), const std::string& path, size_t rows, const std::string& tag = "T") {
        // Registers the table under the path and queues the path as the next open-dialog answer;
        // the selector is called through a member pointer.
        backend.files[path] = make_table(rows, tag);
        dialogs->open_answers.push_back(QString::fromStdString(path));
        (window.get()->*select)();
    }
    void load_both(size_t orders = 3, size_t statements = 4) {
        load(&PalvenorApp::select_orders_file, "/data/orders.csv", orders);
        load(&PalvenorApp::select_statements_file, "/data/stmts.csv", statements);
    }
    // Completion is taken from the run button, which start_reconcile disables and the finished run
    // enables again.
    bool run_finished() const { return window->btn_run_reconcile->isEnabled(); }
    void run_and_wait() {
        window->start_reconcile();
        ASSERT_TRUE(wait_until([this] { return run_finished(); }));
    }
    void show_result(ReconcileResult result) {
        // Bypasses the engine: the result is set directly and rendered.
        window->reconcile_result = std::make_shared<const ReconcileResult>(std::move(result));
        window->_render_results();
    }
    std::vector<QString> card_texts() const {
        // The card order here is the order of every expected card vector in the tests.
        return {window->card_gmv->text(),     window->card_received->text(), window->card_profit->text(),
                window->card_missing->text(), window->card_fee_disc->text(), window->card_refund->text()};
    }
    static int rows(QTreeView* view) { return view->model()->rowCount(); }
    // Reads the display text of the model cell.
    static QString cell(QTreeView* view, int row, int column) {
        return view->model()->index(row, column).data().toString();
    }

    FakeBackend backend;
    FakeDialogs* dialogs = nullptr;
    std::unique_ptr<PalvenorApp> window;
    std::mutex gates_mutex;
    std::map<size_t, std::shared_ptr<Gate>> gates;
};

TEST_F(AppTest, StartsEmptyWithInitialTexts) {
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Palvenor Pro (衡账明鉴) - 跨渠道电商财务双轨对账系统 [纯本地离线版]"));
    EXPECT_EQ(window->size(), QSize(1200, 820));
    EXPECT_EQ(window->minimumSize(), QSize(1050, 720));
    // The profit card also shows a percentage, and the missing and fee cards show order counts.
    EXPECT_EQ(card_texts(), (std::vector<QString>{"¥0.00", "¥0.00", "¥0.00 (0%)", "¥0.00 (0单)", "¥0.00 (0单)", "¥0.00"}));
    EXPECT_FALSE(window->btn_export->isEnabled());
    EXPECT_TRUE(window->btn_load_demo->isEnabled());
    EXPECT_TRUE(window->btn_run_reconcile->isEnabled());
    EXPECT_EQ(window->tabview->currentIndex(), 0);
    ASSERT_EQ(window->tabview->count(), 4);
    EXPECT_EQ(window->tabview->tabText(0), QStringLiteral("🚨 异常差错排查清单"));
    EXPECT_EQ(window->tabview->tabText(3), QStringLiteral("🔍 未匹配孤立资金流水"));
    EXPECT_EQ(window->tabview->widget(2), window->tab_all_orders);
    EXPECT_EQ(window->lbl_status->text(),
              QStringLiteral("就绪 | 请导入订单表与流水表，或点击右上角【加载演示仿真数据】快速体验"));
    EXPECT_EQ(window->lbl_orders_status->text(), QStringLiteral("等待导入 (.xlsx / .csv)"));
    EXPECT_EQ(window->lbl_stmts_path->text(), QStringLiteral("支持企业支付宝/微信商户/招商等网银流水对账单"));
    // All four result views start empty, with sorting and root decoration off.
    for (QTreeView* view : {window->tree_disc, window->tree_ch, window->tree_all, window->tree_orp}) {
        EXPECT_EQ(rows(view), 0);
        EXPECT_FALSE(view->isSortingEnabled());
        EXPECT_FALSE(view->rootIsDecorated());
    }
    EXPECT_FALSE(window->orders_df || window->statements_df || window->reconcile_result);
    EXPECT_TRUE(window->orders_path.isEmpty() && window->statements_path.isEmpty());
}

TEST_F(AppTest, WindowCannotShrinkBelowMinimum) {
    // The window is shown first so that the resize goes through the widget system and the minimum
    // size applies.
    window->show();
    window->resize(600, 400);
    EXPECT_GE(window->width(), 1050);
    EXPECT_GE(window->height(), 720);
}

TEST_F(AppTest, MainAreaSitsInsideABandOfTheWindowColour) {
    window->show();
    window->resize(1200, 800);
    QApplication::processEvents();
    QWidget* central = window->centralWidget();
    auto* main_container = window->findChild<QFrame*>(QStringLiteral("main_container"));
    auto* header = window->findChild<QFrame*>(QStringLiteral("header_frame"));
    ASSERT_TRUE(main_container && header);
    const QRect area(main_container->mapTo(central, QPoint(0, 0)), main_container->size());
    EXPECT_EQ(area.left(), 16);
    // QRect::right() is left + width - 1, so the right margin is the central width minus 1 minus
    // right, which must also be 16.
    EXPECT_EQ(central->width() - 1 - area.right(), 16);
    // The main area starts 12 pixels below the header.
    EXPECT_EQ(area.top(), header->height() + 12);
}

// What each track shows after a successful load.
struct TrackCase {
    const char* name;
    void (PalvenorApp::*select)();
    QString dialog_title;
    std::shared_ptr<const DataTable> PalvenorApp::*table;
    QString PalvenorApp::*path;
    QLabel* PalvenorApp::*status_label;
    QLabel* PalvenorApp::*path_label;
    QString loaded_text;   // for 3 rows
    // The status line names only the file, never the folder.
    QString status_line;   // for "订单 五月.csv" and 3 rows
    QString error_prefix;
};

const TrackCase TRACKS[] = {
    {"orders", &PalvenorApp::select_orders_file, QStringLiteral("选择销售订单表"), &PalvenorApp::orders_df,
     &PalvenorApp::orders_path, &PalvenorApp::lbl_orders_status, &PalvenorApp::lbl_orders_path,
     QStringLiteral("✅ 已加载 3 行数据"), QStringLiteral("已载入订单文件: 订单 五月.csv (3行)"),
     QStringLiteral("无法解析订单文件:\n")},
    {"statements", &PalvenorApp::select_statements_file, QStringLiteral("选择资金流水表"), &PalvenorApp::statements_df,
     &PalvenorApp::statements_path, &PalvenorApp::lbl_stmts_status, &PalvenorApp::lbl_stmts_path,
     QStringLiteral("✅ 已加载 3 行流水"), QStringLiteral("已载入流水文件: 订单 五月.csv (3行)"),
     QStringLiteral("无法解析流水文件:\n")},
};

TEST_F(AppTest, LoadingAFileShowsItsNameAndRowCount) {
    for (const TrackCase& track : TRACKS) {
        SCOPED_TRACE(track.name);
        // A new window per track means open_calls starts empty, so each track records exactly one
        // dialog call.
        create_window();
        load(track.select, "/home/财务/五月/订单 五月.csv", 3);

        ASSERT_EQ(dialogs->open_calls.size(), 1u);
        EXPECT_EQ(dialogs->open_calls[0].title, track.dialog_title);
        EXPECT_EQ(dialogs->open_calls[0].filters,
                  (QStringList{QStringLiteral("Excel 或 CSV 表格 (*.xlsx *.xls *.csv)"), QStringLiteral("所有文件 (*)")}));
        ASSERT_TRUE(window.get()->*track.table);
        EXPECT_EQ((window.get()->*track.table)->row_count(), 3u);
        EXPECT_EQ(window.get()->*track.path, QStringLiteral("/home/财务/五月/订单 五月.csv"));
        QLabel* status = window.get()->*track.status_label;
        EXPECT_EQ(status->text(), track.loaded_text);
        EXPECT_TRUE(status->property(theme::LOADED_PROPERTY).toBool());
        EXPECT_EQ(status->palette().color(QPalette::WindowText), QColor(theme::LOADED_TEXT));
        EXPECT_EQ((window.get()->*track.path_label)->text(), QStringLiteral("订单 五月.csv"));
        EXPECT_EQ(window->lbl_status->text(), track.status_line);
        // The full path shows nowhere in the window.
        for (QLabel* label : window->findChildren<QLabel*>()) EXPECT_FALSE(label->text().contains("/home/"));
        // Loading touches nothing else.
        EXPECT_FALSE(window->reconcile_result);
        EXPECT_FALSE(window->btn_export->isEnabled());
        EXPECT_TRUE(dialogs->boxes.empty());
    }
}

// make_table(0) still has its header, so a header-only file counts as a successful load with 0
// rows.
TEST_F(AppTest, HeaderOnlyFileLoadsWithZeroRows) {
    load(&PalvenorApp::select_orders_file, "/data/empty.csv", 0);
    EXPECT_EQ(window->lbl_orders_status->text(), QStringLiteral("✅ 已加载 0 行数据"));
    EXPECT_EQ(window->lbl_status->text(), QStringLiteral("已载入订单文件: empty.csv (0行)"));
}

TEST_F(AppTest, CancelledDialogChangesNothing) {
    // An empty answer stands for a cancelled dialog: no table, no label change, no box.
    dialogs->open_answers.push_back(QString());
    window->select_orders_file();
    EXPECT_FALSE(window->orders_df);
    EXPECT_EQ(window->lbl_orders_status->text(), QStringLiteral("等待导入 (.xlsx / .csv)"));
    EXPECT_TRUE(dialogs->boxes.empty());
}

TEST_F(AppTest, FailedLoadKeepsThePreviousTableAndTexts) {
    for (const TrackCase& track : TRACKS) {
        SCOPED_TRACE(track.name);
        create_window();
        load(track.select, "/data/good.csv", 3);
        const auto table_before = window.get()->*track.table;
        const QString status_before = (window.get()->*track.status_label)->text();
        const QString line_before = window->lbl_status->text();

        // FakeBackend checks unreadable before files, so this path throws the given message.
        backend.unreadable["/data/bad.xlsx"] = "工作簿已损坏";
        dialogs->open_answers.push_back(QStringLiteral("/data/bad.xlsx"));
        (window.get()->*track.select)();

        ASSERT_EQ(dialogs->boxes.size(), 1u);
        EXPECT_EQ(dialogs->boxes[0].kind, QStringLiteral("error"));
        EXPECT_EQ(dialogs->boxes[0].title, QStringLiteral("读取失败"));
        // The error text is the track's prefix plus the engine's message.
        EXPECT_EQ(dialogs->boxes[0].text, track.error_prefix + QStringLiteral("工作簿已损坏"));
        EXPECT_EQ(window.get()->*track.table, table_before);
        EXPECT_EQ(window.get()->*track.path, QStringLiteral("/data/good.csv"));
        EXPECT_EQ((window.get()->*track.status_label)->text(), status_before);
        EXPECT_EQ((window.get()->*track.path_label)->text(), QStringLiteral("good.csv"));
        EXPECT_EQ(window->lbl_status->text(), line_before);
    }
}

TEST_F(AppTest, PickingTheSameFileAgainReadsItAgain) {
    load(&PalvenorApp::select_orders_file, "/data/orders.csv", 3);
    const auto first = window->orders_df;
    // The same path with a new table must give a new table pointer and the new count of 7, so a
    // repeated pick is not cached.
    load(&PalvenorApp::select_orders_file, "/data/orders.csv", 7);
    EXPECT_NE(window->orders_df, first);
    EXPECT_EQ(window->orders_df->row_count(), 7u);
    EXPECT_EQ(window->lbl_orders_status->text(), QStringLiteral("✅ 已加载 7 行数据"));
}

TEST_F(AppTest, RunWithAMissingTrackWarnsAndStartsNothing) {
    // Covers both missing-track cases on fresh windows: nothing loaded, then only statements
    // loaded.
    for (int loaded = 0; loaded < 2; ++loaded) {
        create_window();
        if (loaded) load(&PalvenorApp::select_statements_file, "/data/stmts.csv", 2);
        const QString line_before = window->lbl_status->text();
        window->start_reconcile();
        ASSERT_EQ(dialogs->boxes.size(), 1u);
        EXPECT_EQ(dialogs->boxes[0].kind, QStringLiteral("warning"));
        EXPECT_EQ(dialogs->boxes[0].title, QStringLiteral("缺少数据"));
        EXPECT_EQ(dialogs->boxes[0].text,
                  QStringLiteral("请先导入【销售订单表】和【资金流水表】，或点击右上角【加载演示仿真数据】！"));
        EXPECT_TRUE(window->btn_run_reconcile->isEnabled());
        EXPECT_EQ(window->lbl_status->text(), line_before);
    }
    EXPECT_EQ(running_worker_count(), 0);
    // No worker started and the engine was never called in either case.
    EXPECT_EQ(backend.reconcile_calls, 0);
}

TEST_F(AppTest, RenderFillsCardsViewsAndStatusLine) {
    ReconcileResult result = make_result(260, 2, 1, 1);
    auto& s = result.summary;
    s.total_gmv = 1234567.891;
    s.total_actual_received = 1000;
    s.net_profit = -12.5;
    s.net_margin = 12.0;
    s.total_missing_amount = 300;
    s.total_discrepancy_amount = 45.6;
    s.total_refund_amount = 0.004;
    // The cards take their order counts from status_counts, not from the list lengths: 11 fee
    // discrepancies are shown while 2 are listed.
    s.status_counts.MISSING_PAYOUT = 2;
    s.status_counts.FEE_DISCREPANCY = 11;
    result.discrepancies[1].discrepancy = -3.2;
    window->tabview->setCurrentIndex(2);
    show_result(result);

    // 1234567.891 rounds to ¥1,234,567.89 with grouping, and 0.004 rounds to ¥0.00.
    EXPECT_EQ(card_texts(), (std::vector<QString>{"¥1,234,567.89", "¥1,000.00", "¥-12.50 (12.0%)", "¥300.00 (2单)",
                                                  "¥45.60 (11单)", "¥0.00"}));
    EXPECT_EQ(rows(window->tree_disc), 2);
    // Column 8 shows the signed discrepancy, so -3.2 appears as ¥-3.20.
    EXPECT_EQ(cell(window->tree_disc, 1, 8), QStringLiteral("¥-3.20"));
    EXPECT_EQ(rows(window->tree_ch), 1);
    EXPECT_EQ(rows(window->tree_all), 200);  // the first 200 of 260, in order
    EXPECT_EQ(cell(window->tree_all, 0, 0), QStringLiteral("A0"));
    EXPECT_EQ(cell(window->tree_all, 199, 0), QStringLiteral("A199"));
    EXPECT_EQ(rows(window->tree_orp), 1);
    EXPECT_TRUE(window->btn_export->isEnabled());
    EXPECT_EQ(window->lbl_status->text(),
              QStringLiteral("核对完成！总单量: 260 | 漏打款损失: ¥300.00 | 异常多扣: ¥45.60 | 可点击右上角导出 Excel"));
    EXPECT_EQ(window->tabview->currentIndex(), 2);  // a render keeps the selected tab

    // A second render replaces everything; an empty list stays empty.
    show_result(make_result(5));
    EXPECT_EQ(rows(window->tree_disc), 0);
    EXPECT_EQ(rows(window->tree_ch), 0);
    EXPECT_EQ(rows(window->tree_all), 5);
    EXPECT_EQ(rows(window->tree_orp), 0);
    EXPECT_EQ(window->card_profit->text(), QStringLiteral("¥0.00 (0.0%)"));
    EXPECT_EQ(window->card_missing->text(), QStringLiteral("¥0.00 (0单)"));
}

TEST_F(AppTest, ResultRowsAreTwentyFourPixelsHigh) {
    window->show();
    // Three channels give the channel view a first row to measure.
    show_result(make_result(10, 10, 10, 3));
    for (QTreeView* view : {window->tree_disc, window->tree_ch, window->tree_all, window->tree_orp}) {
        EXPECT_EQ(view->visualRect(view->model()->index(0, 0)).height(), 24) << view->objectName().toStdString();
    }
}

TEST_F(AppTest, RunRendersTheResultOfTheTablesLoaded) {
    load_both(3, 4);
    // Holding the 3-order run lets the test see the in-progress state before the result arrives.
    gate_for_rows(3);
    gate_reconciliations();
    window->start_reconcile();
    EXPECT_EQ(window->lbl_status->text(), RUNNING);
    EXPECT_FALSE(window->btn_run_reconcile->isEnabled());
    EXPECT_TRUE(window->btn_load_demo->isEnabled());  // only the run button waits

    // Only opening the gate lets the worker return.
    gates[3]->open();
    ASSERT_TRUE(wait_until([this] { return run_finished(); }));
    ASSERT_TRUE(window->reconcile_result);
    EXPECT_EQ(window->reconcile_result->summary.total_orders, 3);
    EXPECT_EQ(window->reconcile_result->summary.total_statements, 4);
    EXPECT_TRUE(window->lbl_status->text().startsWith(QStringLiteral("核对完成！总单量: 3 |")));
    EXPECT_TRUE(window->btn_export->isEnabled());
    EXPECT_TRUE(dialogs->boxes.empty());
}

TEST_F(AppTest, FailedRunKeepsThePreviousResult) {
    load_both(3, 4);
    run_and_wait();
    const auto previous = window->reconcile_result;
    const auto cards = card_texts();

    // The first run above succeeded, so this failure must leave its result, cards and rows in
    // place.
    backend.reconcile = [](const DataTable&, const DataTable&) -> ReconcileResult {
        throw PalvenorError("销售订单表中未找到订单号列");
    };
    bool run_button_enabled_at_box = true;
    // Captures the run button's state at the moment the box is shown.
    dialogs->on_box = [&](const Box&) { run_button_enabled_at_box = window->btn_run_reconcile->isEnabled(); };
    run_and_wait();

    ASSERT_EQ(dialogs->boxes.size(), 1u);
    EXPECT_EQ(dialogs->boxes[0].title, QStringLiteral("核算失败"));
    EXPECT_EQ(dialogs->boxes[0].text, QStringLiteral("对账过程异常:\n销售订单表中未找到订单号列"));
    EXPECT_FALSE(run_button_enabled_at_box);  // the box comes before the button is enabled again
    EXPECT_EQ(window->reconcile_result, previous);
    EXPECT_EQ(card_texts(), cards);
    EXPECT_EQ(rows(window->tree_all), 3);
    // A failed run leaves the in-progress text on the status line.
    EXPECT_EQ(window->lbl_status->text(), RUNNING);
    EXPECT_TRUE(window->btn_export->isEnabled());
}

TEST_F(AppTest, AFailureThatIsNoStdExceptionStillEndsTheRun) {
    load_both();
    // A thrown int must still end the run with a generic error message.
    backend.reconcile = [](const DataTable&, const DataTable&) -> ReconcileResult { throw 42; };
    run_and_wait();
    ASSERT_EQ(dialogs->boxes.size(), 1u);
    EXPECT_EQ(dialogs->boxes[0].text, QStringLiteral("对账过程异常:\n未知错误"));
}

TEST_F(AppTest, FilePickedDuringARunDoesNotChangeThatRun) {
    load_both(3, 4);
    gate_for_rows(3);
    gate_reconciliations();
    window->start_reconcile();
    // Loading during a run replaces orders_df at once, while the gated run keeps the 3-row table
    // it started with.
    load(&PalvenorApp::select_orders_file, "/data/newer.csv", 9);
    EXPECT_EQ(window->lbl_orders_path->text(), QStringLiteral("newer.csv"));

    gates[3]->open();
    ASSERT_TRUE(wait_until([this] { return run_finished(); }));
    EXPECT_EQ(window->reconcile_result->summary.total_orders, 3);
    EXPECT_EQ(window->orders_df->row_count(), 9u);
}

TEST_F(AppTest, OverlappingRunsEndWithTheLastToFinish) {
    load_both(3, 4);
    gate_for_rows(3);
    // Gating both row counts lets the test choose which run finishes first.
    gate_for_rows(5);
    gate_reconciliations();
    window->start_reconcile();  // run A on 3 orders
    load(&PalvenorApp::select_orders_file, "/data/more.csv", 5);
    window->start_reconcile();  // run B on 5 orders, started while A runs

    gates[5]->open();  // B finishes first
    ASSERT_TRUE(wait_until([this] { return window->reconcile_result != nullptr; }));
    EXPECT_EQ(window->reconcile_result->summary.total_orders, 5);
    // B's callback enables the run button although A still runs.
    ASSERT_TRUE(wait_until([this] { return run_finished(); }));
    // Run A is still blocked on its gate.
    EXPECT_EQ(running_worker_count(), 1);

    gates[3]->open();  // A finishes last: its result stays on screen
    // Whichever run finishes last overwrites the result, so A's 3 orders replace B's 5.
    ASSERT_TRUE(wait_until([this] { return window->reconcile_result->summary.total_orders == 3; }));
    ASSERT_TRUE(wait_until([] { return running_worker_count() == 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(window->reconcile_result->summary.total_orders, 3);
    EXPECT_TRUE(window->lbl_status->text().startsWith(QStringLiteral("核对完成！总单量: 3 |")));
}

TEST_F(AppTest, ClosingTheWindowWhileAWorkerRunsDropsItsResult) {
    load_both(3, 4);
    gate_for_rows(3);
    gate_reconciliations();
    window->start_reconcile();
    // The worker is still blocked in reconcile when the window is destroyed.
    window.reset();  // the worker still waits on its gate

    gates[3]->open();
    ASSERT_TRUE(wait_until([] { return running_worker_count() == 0; }));
    QCoreApplication::processEvents();  // nothing is delivered to the destroyed window
    create_window();                    // for TearDown
}

TEST(MailboxTest, PostsInOrderAndDropsAfterClose) {
    QObject target;
    // Posts go to the target's thread through the event loop.
    auto mailbox = std::make_shared<Mailbox>(&target);
    std::vector<int> ran;
    EXPECT_TRUE(mailbox->post([&] { ran.push_back(1); }));
    EXPECT_TRUE(mailbox->post([&] { ran.push_back(2); }));
    EXPECT_TRUE(ran.empty());  // queued, not run in place
    QCoreApplication::processEvents();
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));

    mailbox->close();
    // After close, post refuses with false and the closure never runs.
    EXPECT_FALSE(mailbox->post([&] { ran.push_back(3); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(ran.size(), 2u);
}

DemoDatasets demo_tables(size_t orders, size_t statements) {
    // The DEMO and FLOW tags keep demo cells apart from tables loaded from files.
    return {make_table(orders, "DEMO"), make_table(statements, "FLOW")};
}

TEST_F(AppTest, DemoLoadsBothTracksAndRunsAtOnce) {
    load(&PalvenorApp::select_orders_file, "/data/picked.csv", 2);
    backend.generate_demo = [] { return demo_tables(6, 8); };
    // Gating the 6-order run keeps the automatically started reconciliation visible as still
    // running.
    gate_for_rows(6);
    gate_reconciliations();

    window->load_demo_data();
    // The message always names 260 rows, whatever size the generator returns.
    EXPECT_EQ(window->lbl_status->text(), QStringLiteral("正在生成 260 笔真实业务仿真测试数据..."));
    EXPECT_FALSE(window->btn_load_demo->isEnabled());

    ASSERT_TRUE(wait_until([this] { return window->btn_load_demo->isEnabled(); }));
    // The reconciliation already started when the demo button came back.
    EXPECT_FALSE(window->btn_run_reconcile->isEnabled());
    EXPECT_EQ(window->lbl_status->text(), RUNNING);
    EXPECT_EQ(window->lbl_orders_status->text(), QStringLiteral("✅ 已加载 6 笔仿真订单"));
    EXPECT_EQ(window->lbl_stmts_status->text(), QStringLiteral("✅ 已加载 8 笔仿真流水"));
    EXPECT_TRUE(window->lbl_stmts_status->property(theme::LOADED_PROPERTY).toBool());
    EXPECT_EQ(window->lbl_orders_path->text(), QStringLiteral("[内置仿真] sales_orders_demo (含天猫/抖音/拼多多)"));
    EXPECT_EQ(window->lbl_stmts_path->text(), QStringLiteral("[内置仿真] bank_statements_demo (含网银/支付宝)"));
    // The demo leaves the file paths untouched: the earlier pick stays, and the statements path
    // stays empty.
    EXPECT_EQ(window->orders_path, QStringLiteral("/data/picked.csv"));
    EXPECT_TRUE(window->statements_path.isEmpty());

    gates[6]->open();
    ASSERT_TRUE(wait_until([this] { return run_finished(); }));
    ASSERT_TRUE(window->reconcile_result);
    EXPECT_EQ(window->reconcile_result->summary.total_orders, 6);
    EXPECT_EQ(window->reconcile_result->summary.total_statements, 8);
    EXPECT_TRUE(window->btn_export->isEnabled());
}

TEST_F(AppTest, FailedDemoKeepsTablesAndStartsNoRun) {
    load(&PalvenorApp::select_orders_file, "/data/picked.csv", 2);
    const auto orders_before = window->orders_df;
    // A failing generator must leave both tables as they were and start no reconciliation.
    backend.generate_demo = []() -> DemoDatasets { throw PalvenorError("随机数源不可用"); };
    window->load_demo_data();
    ASSERT_TRUE(wait_until([this] { return window->btn_load_demo->isEnabled(); }));

    ASSERT_EQ(dialogs->boxes.size(), 1u);
    EXPECT_EQ(dialogs->boxes[0].title, QStringLiteral("生成失败"));
    EXPECT_EQ(dialogs->boxes[0].text, QStringLiteral("随机数源不可用"));
    EXPECT_EQ(window->orders_df, orders_before);
    EXPECT_FALSE(window->statements_df);
    // The generating message stays on the status line after the failure.
    EXPECT_EQ(window->lbl_status->text(), QStringLiteral("正在生成 260 笔真实业务仿真测试数据..."));
    EXPECT_EQ(backend.reconcile_calls, 0);
}

TEST_F(AppTest, ExportWithoutAResultWarns) {
    // Without a result, the export warns before any save dialog opens.
    window->export_excel();
    ASSERT_EQ(dialogs->boxes.size(), 1u);
    EXPECT_EQ(dialogs->boxes[0].kind, QStringLiteral("warning"));
    EXPECT_EQ(dialogs->boxes[0].title, QStringLiteral("提示"));
    EXPECT_EQ(dialogs->boxes[0].text, QStringLiteral("暂无对账数据，请先执行核对！"));
    EXPECT_TRUE(dialogs->save_calls.empty());
}

TEST_F(AppTest, ExportWritesTheResultOnScreen) {
    show_result(make_result(12));
    const QString line = window->lbl_status->text();

    // The first export is cancelled: nothing is written and no box is shown.
    dialogs->save_answers.push_back(QString());  // cancelled
    window->export_excel();
    EXPECT_TRUE(backend.export_paths.empty());
    EXPECT_TRUE(dialogs->boxes.empty());

    dialogs->save_answers.push_back(QStringLiteral("/报表/审计.xlsx"));
    window->export_excel();
    ASSERT_EQ(dialogs->save_calls.size(), 2u);
    const auto& call = dialogs->save_calls[1];
    EXPECT_EQ(call.title, QStringLiteral("保存财务审计报表"));
    // The suggested name carries an 8-digit date and a 6-digit time.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^电商财务核对审计报表_\\d{8}_\\d{6}\\.xlsx$")).match(call.file_name).hasMatch())
        << call.file_name.toStdString();
    EXPECT_EQ(call.filter, QStringLiteral("Excel 工作簿 (*.xlsx)"));
    EXPECT_EQ(call.default_suffix, QStringLiteral("xlsx"));
    EXPECT_EQ(backend.export_paths, (std::vector<std::string>{"/报表/审计.xlsx"}));
    ASSERT_EQ(dialogs->boxes.size(), 1u);
    EXPECT_EQ(dialogs->boxes[0].kind, QStringLiteral("info"));
    EXPECT_EQ(dialogs->boxes[0].title, QStringLiteral("导出成功"));
    EXPECT_EQ(dialogs->boxes[0].text, QStringLiteral("🎉 审计级 Excel 报表已生成！\n路径: /报表/审计.xlsx"));
    EXPECT_EQ(window->lbl_status->text(), line);  // an export changes nothing in the window
}

TEST_F(AppTest, ExportFailureShowsTheErrorAndAllowsRetry) {
    show_result(make_result(12));
    // The export throws this message until it is cleared.
    backend.export_failure = "文件被其他程序占用";
    dialogs->save_answers.push_back(QStringLiteral("/报表/审计.xlsx"));
    window->export_excel();
    ASSERT_EQ(dialogs->boxes.size(), 1u);
    EXPECT_EQ(dialogs->boxes[0].kind, QStringLiteral("error"));
    EXPECT_EQ(dialogs->boxes[0].title, QStringLiteral("导出失败"));
    EXPECT_EQ(dialogs->boxes[0].text, QStringLiteral("无法导出 Excel 文件:\n文件被其他程序占用"));
    // A failed export leaves the export button enabled, so the export can be retried.
    EXPECT_TRUE(window->btn_export->isEnabled());

    backend.export_failure.clear();
    dialogs->save_answers.push_back(QStringLiteral("/报表/审计.xlsx"));
    window->export_excel();
    EXPECT_EQ(backend.export_paths.size(), 1u);
}

TEST_F(AppTest, ExportKeepsTheResultThatWasOnScreenWhenPressed) {
    show_result(make_result(12));
    // A run completes while the save dialog is open.
    dialogs->while_save_dialog_open = [this] { show_result(make_result(99)); };
    dialogs->save_answers.push_back(QStringLiteral("/报表/a.xlsx"));
    window->export_excel();
    EXPECT_EQ(backend.exported_total_orders, (std::vector<int64_t>{12}));
}

TEST_F(AppTest, ExportAfterNewFilesWritesTheEarlierResult) {
    load_both(3, 4);
    run_and_wait();
    // New files alone do not replace the result, so the export writes the 3-order result.
    load(&PalvenorApp::select_orders_file, "/data/other.csv", 8);
    dialogs->save_answers.push_back(QStringLiteral("/报表/b.xlsx"));
    window->export_excel();
    EXPECT_EQ(backend.exported_total_orders, (std::vector<int64_t>{3}));
}

}  // namespace
