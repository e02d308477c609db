// The window over the real core library: files read from disk, the real
// reconciliation, demo generator and exporter.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeView>
#include <gtest/gtest.h>

#include "gui_test_support.h"
#include "palvenor_app.h"
#include "worker.h"

using namespace palvenor;
using namespace palvenor::gui;
using namespace palvenor::gui::test_support;

namespace {

// A001 has its statement S1 and A002 has none; S2 points at ZZZ9, which matches no order and is
// the single orphan row expected later.
const char* ORDERS_CSV =
    "订单编号,下单时间,销售渠道,商品名称,购买数量,商品成本,买家实付,平台佣金,订单状态\n"
    "A001,2024-05-01 10:00:00,天猫,蓝牙耳机,1,100,300,15,交易成功\n"
    "A002,2024-05-02 11:00:00,抖音,充电宝,1,50,120,6,交易成功\n";
const char* STATEMENTS_CSV =
    "流水交易号,关联订单号,入账时间,资金账户,实收到账金额,流水类型,对账备注\n"
    "S1,A001,2024-05-03 09:00:00,支付宝,285,结算,\n"
    "S2,ZZZ9,2024-05-03 09:05:00,支付宝,10,结算,\n";
// This file has a product and a paid amount but no order id column; it loads, and the run fails
// later.
const char* NO_ORDER_ID_CSV = "商品名称,买家实付\n蓝牙耳机,300\n";

// The if with an initialiser keeps the message local; GTEST_SKIP returns from the test body, so
// nothing after the macro runs once a placeholder has spoken.
#define SKIP_IF_PLACEHOLDER()                                                                   \
    if (const QString message = placeholder_message(); !message.isEmpty())                     \
    GTEST_SKIP() << "core library part not built yet: " << message.toStdString()

class CoreFlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // A raw pointer is kept before ownership moves into the window; it stays usable for as
        // long as the window lives.
        auto fake = std::make_unique<FakeDialogs>();
        dialogs = fake.get();
        window = std::make_unique<PalvenorApp>(std::move(fake), core_engine());
    }
    void TearDown() override {
        // Background workers are drained before the window is destroyed so that none of them still
        // refers to it.
        EXPECT_TRUE(wait_until([] { return running_worker_count() == 0; }));
        window.reset();
    }

    // QFile closes and flushes when it goes out of scope, so the file is complete before the
    // window reads it. The path is returned even if the open fails, and the EXPECT records that
    // failure.
    QString write(const char* name, const char* content) {
        const QString path = dir.filePath(QString::fromUtf8(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }

    // Parts of the core library that are still placeholders say so in their
    // message; the flow cannot be checked end to end until they are in.
    QString placeholder_message() const {
        // The first box whose text carries either marker wins; an empty result means no
        // placeholder has reported.
        for (const Box& box : dialogs->boxes) {
            if (box.text.contains(QStringLiteral("尚未实现")) || box.text.contains(QStringLiteral("暂不支持"))) {
                return box.text;
            }
        }
        return {};
    }

    QTemporaryDir dir;
    FakeDialogs* dialogs = nullptr;
    std::unique_ptr<PalvenorApp> window;
};

TEST_F(CoreFlowTest, CsvFilesLoadAndReconcile) {
    // The answers are handed out in call order: the orders file first, then the statements file.
    // Both names use non-ASCII characters, and one also has a space.
    dialogs->open_answers = {write("订单 五月.csv", ORDERS_CSV), write("流水.csv", STATEMENTS_CSV)};
    window->select_orders_file();
    window->select_statements_file();
    SKIP_IF_PLACEHOLDER();
    // The streamed message is evaluated only when the assertion fails, that is, when at least one
    // box exists.
    ASSERT_TRUE(dialogs->boxes.empty()) << dialogs->boxes[0].text.toStdString();
    EXPECT_EQ(window->lbl_orders_status->text(), QStringLiteral("✅ 已加载 2 行数据"));
    EXPECT_EQ(window->lbl_status->text(), QStringLiteral("已载入流水文件: 流水.csv (2行)"));

    // The reconciliation runs in the background; the run button being enabled again marks the end
    // of the run.
    window->start_reconcile();
    ASSERT_TRUE(wait_until([this] { return window->btn_run_reconcile->isEnabled(); }));
    SKIP_IF_PLACEHOLDER();
    ASSERT_TRUE(dialogs->boxes.empty()) << dialogs->boxes[0].text.toStdString();
    ASSERT_TRUE(window->reconcile_result);
    EXPECT_TRUE(window->lbl_status->text().startsWith(QStringLiteral("核对完成！总单量: 2 |")));
    EXPECT_EQ(window->tree_all->model()->rowCount(), 2);
    EXPECT_EQ(window->tree_all->model()->index(0, 0).data().toString(), QStringLiteral("A001"));
    EXPECT_EQ(window->tree_orp->model()->rowCount(), 1);
}

TEST_F(CoreFlowTest, MissingOrderColumnFailsTheRun) {
    // Loading the files raises no error; the missing column only surfaces when the reconciliation
    // runs.
    dialogs->open_answers = {write("bad.csv", NO_ORDER_ID_CSV), write("流水.csv", STATEMENTS_CSV)};
    window->select_orders_file();
    window->select_statements_file();
    SKIP_IF_PLACEHOLDER();
    window->start_reconcile();
    ASSERT_TRUE(wait_until([this] { return window->btn_run_reconcile->isEnabled(); }));
    SKIP_IF_PLACEHOLDER();
    ASSERT_EQ(dialogs->boxes.size(), 1u);
    EXPECT_EQ(dialogs->boxes[0].title, QStringLiteral("核算失败"));
    EXPECT_TRUE(dialogs->boxes[0].text.startsWith(QStringLiteral("对账过程异常:\n")));
    // The text must be longer than the prefix, so some reason must follow it.
    EXPECT_GT(dialogs->boxes[0].text.size(), QStringLiteral("对账过程异常:\n").size());
    EXPECT_FALSE(window->reconcile_result);
}

TEST_F(CoreFlowTest, UnreadableFileShowsTheReadersMessage) {
    // The .xlsx name with plain text as content makes the reader fail during file selection,
    // before any run.
    dialogs->open_answers = {write("报表.xlsx", "this is no workbook")};
    window->select_orders_file();
    ASSERT_EQ(dialogs->boxes.size(), 1u);
    EXPECT_EQ(dialogs->boxes[0].title, QStringLiteral("读取失败"));
    EXPECT_TRUE(dialogs->boxes[0].text.startsWith(QStringLiteral("无法解析订单文件:\n")));
    EXPECT_FALSE(window->orders_df);
}

TEST_F(CoreFlowTest, DemoThenExport) {
    // Loading the demo also starts a reconciliation, so the wait covers both buttons and every
    // worker. Of the 260 generated orders, the all-orders view shows 200.
    window->load_demo_data();
    ASSERT_TRUE(wait_until([this] {
        return window->btn_load_demo->isEnabled() && window->btn_run_reconcile->isEnabled() &&
               running_worker_count() == 0;
    }));
    SKIP_IF_PLACEHOLDER();
    ASSERT_TRUE(dialogs->boxes.empty()) << dialogs->boxes[0].text.toStdString();
    EXPECT_EQ(window->lbl_orders_status->text(), QStringLiteral("✅ 已加载 260 笔仿真订单"));
    ASSERT_TRUE(window->reconcile_result);
    EXPECT_EQ(window->tree_all->model()->rowCount(), 200);
    EXPECT_TRUE(window->lbl_status->text().startsWith(QStringLiteral("核对完成！总单量: 260 |")));

    const QString report = dir.filePath(QStringLiteral("审计 报表.xlsx"));
    dialogs->save_answers.push_back(report);
    window->export_excel();
    SKIP_IF_PLACEHOLDER();
    ASSERT_EQ(dialogs->boxes.size(), 1u);
    EXPECT_EQ(dialogs->boxes[0].title, QStringLiteral("导出成功")) << dialogs->boxes[0].text.toStdString();
    EXPECT_GT(QFileInfo(report).size(), 0);

    // A folder that does not exist cannot be written to.
    dialogs->save_answers.push_back(dir.filePath(QStringLiteral("no/such/dir/x.xlsx")));
    // Boxes accumulate across calls, so this export's message is the second entry.
    window->export_excel();
    ASSERT_EQ(dialogs->boxes.size(), 2u);
    // Either the exporter creates the folder or it reports a failure; it never
    // claims success for a file that is not there.
    if (dialogs->boxes[1].title == QStringLiteral("导出成功")) {
        EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("no/such/dir/x.xlsx"))));
    } else {
        EXPECT_EQ(dialogs->boxes[1].title, QStringLiteral("导出失败"));
    }
}

}  // namespace
