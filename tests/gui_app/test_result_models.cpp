// The four result views: their columns and how each cell is written.

#include <QHeaderView>
#include <QTreeView>
#include <gtest/gtest.h>

#include "gui_test_support.h"
#include "palvenor_app.h"
#include "result_models.h"

using namespace palvenor;
using namespace palvenor::gui;

namespace {

// One expected column: id and heading are compared with the model, width with the view's header
// section (skipped for the last column), and align is a letter turned into flags by alignment_of.
struct ExpectedColumn {
    const char* id;
    const char* heading;
    int width;
    char align;  // 'c', 'l' or 'r'
};

// Any letter other than 'l' or 'r', including 'c', means centred both ways, which matches the
// flags the models store for centred columns.
Qt::Alignment alignment_of(char a) {
    switch (a) {
        case 'l': return Qt::AlignLeft | Qt::AlignVCenter;
        case 'r': return Qt::AlignRight | Qt::AlignVCenter;
        default: return Qt::AlignCenter;
    }
}

void expect_columns(QTreeView* view, const std::vector<ExpectedColumn>& expected) {
    auto* model = dynamic_cast<ResultTableModel*>(view->model());
    // The ASSERTs leave the helper early on a wrong model type or column count, so the loop below
    // never indexes past the model's columns.
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->columnCount(), static_cast<int>(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        const int c = static_cast<int>(i);
        // Every failure inside this iteration is labelled with the column id, so a wrong heading
        // or width names its column.
        SCOPED_TRACE(expected[i].id);
        EXPECT_STREQ(model->columns()[i].id, expected[i].id);
        EXPECT_EQ(model->headerData(c, Qt::Horizontal).toString(), QString::fromUtf8(expected[i].heading));
        EXPECT_EQ(model->columns()[i].alignment, alignment_of(expected[i].align));
        // The last column stretches to the view's edge; the others keep their width.
        if (i + 1 < expected.size()) {
            EXPECT_EQ(view->header()->sectionSize(c), expected[i].width);
        }
    }
}

// Members are built in declaration order, so the backend exists before the window takes its engine
// and is destroyed after the window.
class ResultViewsTest : public ::testing::Test {
protected:
    test_support::FakeBackend backend;
    PalvenorApp window{std::make_unique<test_support::FakeDialogs>(), backend.engine()};
};

TEST_F(ResultViewsTest, ColumnsOfEachView) {
    expect_columns(window.tree_disc, {{"order_id", "订单编号", 140, 'c'},
                                      {"date", "下单时间", 110, 'c'},
                                      {"channel", "销售渠道", 90, 'c'},
                                      {"product", "商品名称", 130, 'l'},
                                      {"paid", "买家实付", 80, 'r'},
                                      {"fee", "平台佣金", 70, 'r'},
                                      {"expected", "应结算", 80, 'r'},
                                      {"received", "实收到账", 80, 'r'},
                                      {"diff", "差额(少结/漏收)", 100, 'r'},
                                      {"desc", "异常诊断结论", 220, 'l'}});
    // The channel and orphan views give every column the same width; only the discrepancy and
    // all-orders views mix widths and alignments.
    expect_columns(window.tree_ch, {{"channel", "销售渠道", 120, 'c'},
                                    {"orders", "订单总数", 120, 'c'},
                                    {"gmv", "销售GMV", 120, 'c'},
                                    {"received", "实际到账", 120, 'c'},
                                    {"fee", "平台扣点佣金", 120, 'c'},
                                    {"rate", "平均扣点率", 120, 'c'},
                                    {"profit", "渠道贡献毛利", 120, 'c'},
                                    {"issues", "异常订单笔数", 120, 'c'}});
    expect_columns(window.tree_all, {{"order_id", "订单编号", 140, 'c'},
                                     {"date", "下单时间", 110, 'c'},
                                     {"channel", "渠道", 90, 'c'},
                                     {"product", "商品名称", 140, 'l'},
                                     {"paid", "实付金额", 80, 'r'},
                                     {"expected", "应结算", 80, 'r'},
                                     {"received", "实收", 80, 'r'},
                                     {"status", "状态", 80, 'c'},
                                     {"desc", "核对结果", 180, 'l'}});
    expect_columns(window.tree_orp, {{"stmt_id", "流水交易号", 140, 'c'},
                                     {"date", "发生时间", 140, 'c'},
                                     {"account", "资金账户", 140, 'c'},
                                     {"amount", "发生金额", 140, 'c'},
                                     {"type", "流水类型", 140, 'c'},
                                     {"remark", "审计备注", 140, 'c'}});
}

TEST_F(ResultViewsTest, ViewsAreReadOnlyAndOnlyTheLongListsHaveScrollBars) {
    // The four views share these settings: no editing, headers that do not sort on click, uniform
    // row heights and no horizontal bar.
    for (QTreeView* view : {window.tree_disc, window.tree_ch, window.tree_all, window.tree_orp}) {
        EXPECT_EQ(view->editTriggers(), QAbstractItemView::NoEditTriggers);
        EXPECT_FALSE(view->header()->sectionsClickable());
        EXPECT_TRUE(view->uniformRowHeights());
        EXPECT_EQ(view->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    }
    // Only the two order lists keep a vertical bar at all times; the channel and orphan views
    // never show one.
    EXPECT_EQ(window.tree_disc->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(window.tree_disc->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(window.tree_all->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(window.tree_ch->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(window.tree_orp->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // The model refuses edits on its own through flags and setData, so turning off the view's edit
    // triggers is not the only guard.
    DiscrepancyTableModel model;
    auto result = std::make_shared<const ReconcileResult>(test_support::make_result(0, 1));
    model.show_result(result);
    EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.setData(model.index(0, 0), QStringLiteral("x")));
}

// cell_text gives the formatted text of a cell, so comparing whole rows checks both the column
// order and the formatting.
QStringList row_texts(const ResultTableModel& model, int row) {
    QStringList texts;
    for (int c = 0; c < model.columnCount(); ++c) texts << model.cell_text(row, c);
    return texts;
}

TEST(ResultModelsTest, CellsAreWrittenAsTheViewsShowThem) {
    ReconcileResult result;
    // One order goes into both lists so that the two order views can be compared over the same
    // data; money is written as ¥ with thousands commas and two decimals, e.g. 1299.5 becomes
    // "¥1,299.50".
    ReconciledOrder order{"TB-001", "2024-05-01 10:00:00", "天猫", "蓝牙耳机", 1299.5, 64.98, 1234.52, 1000.0,
                          234.52, "支付宝", "交易成功", "FEE_DISCREPANCY", "少结 ¥234.52"};
    result.discrepancies.push_back(order);
    result.reconciled_orders.push_back(order);
    // The fields map to columns out of order: the seventh field, 42, is the order count in the
    // second column, 5.0 becomes "5.0%" and the last field, 3, becomes "3 笔".
    result.channel_stats.push_back({"抖音", 20000.0, 18000.0, 1000.0, 5.0, 3500.25, 42, 3});
    // A channel with no sales still gets zeros rather than blanks, and a negative profit keeps its
    // sign after the ¥: -10.0 becomes "¥-10.00".
    result.channel_stats.push_back({"拼多多", 0.0, 0.0, 0.0, 0.0, -10.0, 0, 0});
    // The second field, "TB-404", has no column in the orphan view and does not appear in the row.
    result.orphan_statements.push_back({"LS-9", "TB-404", "2024-05-02", "招商银行", -88.0, "退款", "无对应订单"});
    auto shared = std::make_shared<const ReconcileResult>(result);

    DiscrepancyTableModel disc;
    disc.show_result(shared);
    EXPECT_EQ(row_texts(disc, 0), (QStringList{"TB-001", "2024-05-01 10:00:00", "天猫", "蓝牙耳机", "¥1,299.50", "¥64.98",
                                               "¥1,234.52", "¥1,000.00", "¥234.52", "少结 ¥234.52"}));
    AllOrdersTableModel all;
    all.show_result(shared);
    // The all-orders view leaves out the fee and difference columns and shows the status code
    // exactly as stored.
    EXPECT_EQ(row_texts(all, 0), (QStringList{"TB-001", "2024-05-01 10:00:00", "天猫", "蓝牙耳机", "¥1,299.50",
                                              "¥1,234.52", "¥1,000.00", "FEE_DISCREPANCY", "少结 ¥234.52"}));
    ChannelTableModel channels;
    channels.show_result(shared);
    EXPECT_EQ(row_texts(channels, 0), (QStringList{"抖音", "42", "¥20,000.00", "¥18,000.00", "¥1,000.00", "5.0%",
                                                   "¥3,500.25", "3 笔"}));
    EXPECT_EQ(row_texts(channels, 1), (QStringList{"拼多多", "0", "¥0.00", "¥0.00", "¥0.00", "0.0%", "¥-10.00", "0 笔"}));
    OrphanTableModel orphans;
    orphans.show_result(shared);
    EXPECT_EQ(row_texts(orphans, 0), (QStringList{"LS-9", "2024-05-02", "招商银行", "¥-88.00", "退款", "无对应订单"}));

    // After clear, reading a row that no longer exists returns an empty string.
    orphans.clear();
    EXPECT_EQ(orphans.rowCount(), 0);
    EXPECT_EQ(orphans.cell_text(0, 0), QString());
}

TEST(ResultModelsTest, AllOrdersViewStopsAtTwoHundred) {
    AllOrdersTableModel all;
    // The same model is reused, so each show_result must replace the rows it held before. The
    // count is min(n, 200): 199 gives 199, 201 gives 200 and 100000 gives 200.
    for (size_t n : {0u, 199u, 200u, 201u, 100000u}) {
        all.show_result(std::make_shared<const ReconcileResult>(test_support::make_result(n)));
        EXPECT_EQ(all.rowCount(), static_cast<int>(std::min<size_t>(n, 200))) << n;
    }
}

}  // namespace
