/*
 * Turns a shared, read-only ReconcileResult into four Qt table models, one per result view. The
 * base ResultTableModel holds the column list, the result pointer and a cached row count.
 * show_result swaps the pointer inside a model reset and asks the subclass's rows_of for the
 * count. A view then asks data for one cell at a time. data goes through cell_text, which checks
 * bounds and calls the subclass's text_of; that picks the list entry and hands it to a cell
 * function that formats text by column index. Each subclass's constructor fixes headings, widths
 * and alignments in the same order those cell functions switch on.
 */
#include "result_models.h"

#include <QSize>
#include <algorithm>
#include <climits>
#include <string>

#include "number_format.h"
#include "theme.h"

namespace palvenor::gui {

namespace {

constexpr Qt::Alignment CENTRE = Qt::AlignCenter;
constexpr Qt::Alignment LEFT = Qt::AlignLeft | Qt::AlignVCenter;
constexpr Qt::Alignment RIGHT = Qt::AlignRight | Qt::AlignVCenter;

// Builds the QString from the string's data and size as UTF-8, so its length does not rely on a
// terminating null.
QString text(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
QString money(double value) { return text(format_money(value)); }

// Qt row counts are int, so a longer list is shown as INT_MAX rows. For example, 5 stays 5, while
// a size of INT_MAX + 1 gives INT_MAX.
int clamp_rows(size_t n) { return static_cast<int>(std::min<size_t>(n, INT_MAX)); }

// The cells of a reconciled order in the discrepancy view's column order.
QString discrepancy_cell(const ReconciledOrder& o, int column) {
    // Cases 0 to 9 line up with the ten columns in DiscrepancyTableModel's constructor. Reordering
    // one side without the other puts values under the wrong headings. An index past the list
    // gives an empty cell.
    switch (column) {
        case 0: return text(o.order_id);
        case 1: return text(o.order_date);
        case 2: return text(o.channel);
        case 3: return text(o.product);
        case 4: return money(o.paid);
        case 5: return money(o.platform_fee);
        case 6: return money(o.expected_settlement);
        case 7: return money(o.actual_received);
        case 8: return money(o.discrepancy);
        case 9: return text(o.rec_desc);
        default: return {};
    }
}

// Compared with the discrepancy cells, this leaves out the platform fee and adds rec_status at
// index 7, matching the nine AllOrdersTableModel columns.
QString all_orders_cell(const ReconciledOrder& o, int column) {
    switch (column) {
        case 0: return text(o.order_id);
        case 1: return text(o.order_date);
        case 2: return text(o.channel);
        case 3: return text(o.product);
        case 4: return money(o.paid);
        case 5: return money(o.expected_settlement);
        case 6: return money(o.actual_received);
        case 7: return text(o.rec_status);
        case 8: return text(o.rec_desc);
        default: return {};
    }
}

// Counts use QString::number, money fields go through money, and fee_rate gets a percent sign
// after format_number; indexes follow ChannelTableModel's eight columns.
QString channel_cell(const ChannelStat& c, int column) {
    switch (column) {
        case 0: return text(c.channel);
        case 1: return QString::number(c.count);
        case 2: return money(c.gmv);
        case 3: return money(c.received);
        case 4: return money(c.fee);
        case 5: return text(format_number(c.fee_rate)) + QLatin1Char('%');
        case 6: return money(c.profit);
        case 7: return QString::number(c.issue_count) + QStringLiteral(" 笔");
        default: return {};
    }
}

QString orphan_cell(const OrphanStatement& s, int column) {
    switch (column) {
        case 0: return text(s.stmt_id);
        case 1: return text(s.date);
        case 2: return text(s.account);
        case 3: return money(s.amount);
        case 4: return text(s.type);
        case 5: return text(s.remark);
        default: return {};
    }
}

}  // namespace

ResultTableModel::ResultTableModel(std::vector<ResultColumn> columns, QObject* parent)
    : QAbstractTableModel(parent), columns_(std::move(columns)) {}

// The reset brackets both assignments, so views drop every cached index and re-read the counts.
// rows_ is computed once here and rowCount just returns it. A null result sets rows_ to zero
// without calling rows_of, which keeps rows_of's rule that it runs only while a result is held.
void ResultTableModel::show_result(std::shared_ptr<const ReconcileResult> result) {
    beginResetModel();
    result_ = std::move(result);
    rows_ = result_ ? rows_of(*result_) : 0;
    endResetModel();
}

// A flat table has no children, so any valid parent gets zero rows; only the invisible root
// reports rows_.
int ResultTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int ResultTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QString ResultTableModel::cell_text(int row, int column) const {
    // Guards against a cleared model and out-of-range indexes, so text_of and the subclass's
    // vector indexing see only 0 <= row < rows_ and a column inside the list. For example, with 3
    // discrepancies, row 3 returns an empty string instead of reading past the end.
    if (!result_ || row < 0 || row >= rows_ || column < 0 || column >= columnCount()) return {};
    return text_of(*result_, row, column);
}

QVariant ResultTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    switch (role) {
        case Qt::DisplayRole: return cell_text(index.row(), index.column());
        // Alignment and size hint are read per column from columns_; only the display role formats
        // text.
        case Qt::TextAlignmentRole: return QVariant::fromValue(columns_[index.column()].alignment);
        // Every row is the same height; with uniform row heights the view asks only once.
        case Qt::SizeHintRole: return QSize(columns_[index.column()].width, theme::ROW_HEIGHT);
        default: return {};
    }
}

QVariant ResultTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Vertical headers and out-of-range sections return an empty variant, so only column headings
    // show text.
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
    if (role == Qt::DisplayRole) return columns_[section].heading;
    // Headings are centred whatever alignment the column's cells use.
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    return {};
}

Qt::ItemFlags ResultTableModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    // Cells can be selected but not edited, and ItemNeverHasChildren tells the view it need not
    // ask for children.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

// Each entry gives id, heading, width and alignment, and the order must follow the cases in
// discrepancy_cell.
DiscrepancyTableModel::DiscrepancyTableModel(QObject* parent)
    : ResultTableModel({{"order_id", QStringLiteral("订单编号"), 140, CENTRE},
                        {"date", QStringLiteral("下单时间"), 110, CENTRE},
                        {"channel", QStringLiteral("销售渠道"), 90, CENTRE},
                        {"product", QStringLiteral("商品名称"), 130, LEFT},
                        {"paid", QStringLiteral("买家实付"), 80, RIGHT},
                        {"fee", QStringLiteral("平台佣金"), 70, RIGHT},
                        {"expected", QStringLiteral("应结算"), 80, RIGHT},
                        {"received", QStringLiteral("实收到账"), 80, RIGHT},
                        {"diff", QStringLiteral("差额(少结/漏收)"), 100, RIGHT},
                        {"desc", QStringLiteral("异常诊断结论"), 220, LEFT}},
                       parent) {}

int DiscrepancyTableModel::rows_of(const ReconcileResult& result) const {
    return clamp_rows(result.discrepancies.size());
}

QString DiscrepancyTableModel::text_of(const ReconcileResult& result, int row, int column) const {
    // cell_text has already checked row against rows_, so the size_t cast never sees a negative
    // value.
    return discrepancy_cell(result.discrepancies[static_cast<size_t>(row)], column);
}

ChannelTableModel::ChannelTableModel(QObject* parent)
    : ResultTableModel({{"channel", QStringLiteral("销售渠道"), 120, CENTRE},
                        {"orders", QStringLiteral("订单总数"), 120, CENTRE},
                        {"gmv", QStringLiteral("销售GMV"), 120, CENTRE},
                        {"received", QStringLiteral("实际到账"), 120, CENTRE},
                        {"fee", QStringLiteral("平台扣点佣金"), 120, CENTRE},
                        {"rate", QStringLiteral("平均扣点率"), 120, CENTRE},
                        {"profit", QStringLiteral("渠道贡献毛利"), 120, CENTRE},
                        {"issues", QStringLiteral("异常订单笔数"), 120, CENTRE}},
                       parent) {}

int ChannelTableModel::rows_of(const ReconcileResult& result) const { return clamp_rows(result.channel_stats.size()); }

QString ChannelTableModel::text_of(const ReconcileResult& result, int row, int column) const {
    return channel_cell(result.channel_stats[static_cast<size_t>(row)], column);
}

AllOrdersTableModel::AllOrdersTableModel(QObject* parent)
    : ResultTableModel({{"order_id", QStringLiteral("订单编号"), 140, CENTRE},
                        {"date", QStringLiteral("下单时间"), 110, CENTRE},
                        {"channel", QStringLiteral("渠道"), 90, CENTRE},
                        {"product", QStringLiteral("商品名称"), 140, LEFT},
                        {"paid", QStringLiteral("实付金额"), 80, RIGHT},
                        {"expected", QStringLiteral("应结算"), 80, RIGHT},
                        {"received", QStringLiteral("实收"), 80, RIGHT},
                        {"status", QStringLiteral("状态"), 80, CENTRE},
                        {"desc", QStringLiteral("核对结果"), 180, LEFT}},
                       parent) {}

int AllOrdersTableModel::rows_of(const ReconcileResult& result) const {
    // Caps the rows at ALL_ORDERS_LIMIT: 350 reconciled orders show 200 rows, while 50 show all
    // 50. text_of indexes from the front, so the first entries are the ones shown.
    return clamp_rows(std::min<size_t>(result.reconciled_orders.size(), ALL_ORDERS_LIMIT));
}

QString AllOrdersTableModel::text_of(const ReconcileResult& result, int row, int column) const {
    return all_orders_cell(result.reconciled_orders[static_cast<size_t>(row)], column);
}

// All six columns share one width and centre alignment, the amount column included.
OrphanTableModel::OrphanTableModel(QObject* parent)
    : ResultTableModel({{"stmt_id", QStringLiteral("流水交易号"), 140, CENTRE},
                        {"date", QStringLiteral("发生时间"), 140, CENTRE},
                        {"account", QStringLiteral("资金账户"), 140, CENTRE},
                        {"amount", QStringLiteral("发生金额"), 140, CENTRE},
                        {"type", QStringLiteral("流水类型"), 140, CENTRE},
                        {"remark", QStringLiteral("审计备注"), 140, CENTRE}},
                       parent) {}

int OrphanTableModel::rows_of(const ReconcileResult& result) const {
    return clamp_rows(result.orphan_statements.size());
}

QString OrphanTableModel::text_of(const ReconcileResult& result, int row, int column) const {
    return orphan_cell(result.orphan_statements[static_cast<size_t>(row)], column);
}

}  // namespace palvenor::gui
