/*
 * Holds every user-visible string of the desktop client as inline QString constants built with
 * QStringLiteral, so every translation unit shares one definition without a separate source file.
 * Fixed texts are plain constants. Texts with a variable part are inline functions that join
 * literals around QString::number of a count or around a string the caller has already formatted.
 * No amount is formatted here: money values reach status_done already written out as text.
 */
#pragma once
// Every text the desktop client shows, side by side, so the wording can be
// reviewed in one place. Texts with a variable part are small functions.

#include <QString>
#include <QtGlobal>

namespace palvenor::gui::texts {

// Window and header.
inline const QString WINDOW_TITLE = QStringLiteral("Palvenor Pro (衡账明鉴) - 跨渠道电商财务双轨对账系统 [纯本地离线版]");
inline const QString TITLE = QStringLiteral("⚡ Palvenor Pro (衡账明鉴)");
inline const QString SUBTITLE =
    QStringLiteral("跨渠道电商订单与资金流水智能双轨对账 | 专治平台漏结款、隐藏多扣费 | 100% 本地离线安全");
// The count 260 is written into the text itself, here and in STATUS_GENERATING, so it does not
// follow the size of the generated data and must be edited by hand if that changes.
inline const QString BTN_LOAD_DEMO = QStringLiteral("✨ 加载演示仿真数据 (260笔)");
inline const QString BTN_EXPORT = QStringLiteral("📊 导出审计级 Excel");
inline const QString BTN_RUN = QStringLiteral("🚀 立即执行智能双轨核对 (秒级对账)");

// File panels.
inline const QString TRACK_WAITING = QStringLiteral("等待导入 (.xlsx / .csv)");
inline const QString ORDERS_TITLE = QStringLiteral("📁 轨 1：销售订单表");
inline const QString STMTS_TITLE = QStringLiteral("💳 轨 2：资金流水表");
inline const QString ORDERS_PATH_HINT = QStringLiteral("支持淘宝/天猫/拼多多/抖音/ERP导出的任意订单表");
inline const QString STMTS_PATH_HINT = QStringLiteral("支持企业支付宝/微信商户/招商等网银流水对账单");
inline const QString BTN_PICK_ORDERS = QStringLiteral("选择销售订单文件...");
inline const QString BTN_PICK_STMTS = QStringLiteral("选择资金流水文件...");

// Metric card titles and initial values.
inline const QString CARD_GMV = QStringLiteral("销售GMV总额");
inline const QString CARD_RECEIVED = QStringLiteral("实际回款到账");
inline const QString CARD_PROFIT = QStringLiteral("真实净毛利 (净利率)");
inline const QString CARD_MISSING = QStringLiteral("🚨 平台漏结算 (丢钱)");
// Written as escapes: U+26A0 followed by U+FE0F, the variation selector that asks for emoji
// presentation; theme.h orders the fonts so that this pair is drawn in colour.
inline const QString CARD_FEE_DISC = QStringLiteral("\u26A0\uFE0F 隐形多扣点/少结");
inline const QString CARD_REFUND = QStringLiteral("🔄 退款已冲减");
// Card values shown before any run, one per shape of value: a plain amount, an amount with a
// percentage in brackets, and an amount with an order count.
inline const QString ZERO_MONEY = QStringLiteral("¥0.00");
inline const QString ZERO_PROFIT = QStringLiteral("¥0.00 (0%)");
inline const QString ZERO_COUNTED = QStringLiteral("¥0.00 (0单)");

// Tabs.
inline const QString TAB_DISCREPANCIES = QStringLiteral("🚨 异常差错排查清单");
inline const QString TAB_CHANNELS = QStringLiteral("📊 渠道利润与扣点透视");
inline const QString TAB_ALL_ORDERS = QStringLiteral("📋 全量订单核对底表");
inline const QString TAB_ORPHANS = QStringLiteral("🔍 未匹配孤立资金流水");

// Status bar.
inline const QString STATUS_READY =
    QStringLiteral("就绪 | 请导入订单表与流水表，或点击右上角【加载演示仿真数据】快速体验");
inline const QString SAFE_NOTE = QStringLiteral("🔒 绿色免安装 · 本地离线计算 · 绝不向公有云上传任何财务数据");
inline const QString STATUS_RUNNING = QStringLiteral("⚡ 正在执行双轨表头模糊匹配与差错核算...");
inline const QString STATUS_GENERATING = QStringLiteral("正在生成 260 笔真实业务仿真测试数据...");

// Joins the order total, formatted with QString::number, to the two amounts exactly as given. For
// example, 260 with "¥1.00" and "¥2.00" gives 总单量: 260, then 漏打款损失: ¥1.00, then 异常多扣: ¥2.00,
// separated by vertical bars.
inline QString status_done(qint64 total_orders, const QString& missing, const QString& discrepancy) {
    return QStringLiteral("核对完成！总单量: ") + QString::number(total_orders) + QStringLiteral(" | 漏打款损失: ") +
           missing + QStringLiteral(" | 异常多扣: ") + discrepancy + QStringLiteral(" | 可点击右上角导出 Excel");
}

// Picking files.
inline const QString FILTER_TABLES = QStringLiteral("Excel 或 CSV 表格 (*.xlsx *.xls *.csv)");
inline const QString FILTER_ALL = QStringLiteral("所有文件 (*)");
inline const QString DIALOG_PICK_ORDERS = QStringLiteral("选择销售订单表");
inline const QString DIALOG_PICK_STMTS = QStringLiteral("选择资金流水表");

// User files and demo data differ only in the unit word that follows the number.
inline QString orders_loaded(qint64 n) { return QStringLiteral("✅ 已加载 ") + QString::number(n) + QStringLiteral(" 行数据"); }
inline QString stmts_loaded(qint64 n) { return QStringLiteral("✅ 已加载 ") + QString::number(n) + QStringLiteral(" 行流水"); }
// file_name is inserted verbatim, so the caller decides whether a full path or a bare name is
// shown; the row count follows in brackets.
inline QString orders_status_line(const QString& file_name, qint64 n) {
    return QStringLiteral("已载入订单文件: ") + file_name + QStringLiteral(" (") + QString::number(n) + QStringLiteral("行)");
}
inline QString stmts_status_line(const QString& file_name, qint64 n) {
    return QStringLiteral("已载入流水文件: ") + file_name + QStringLiteral(" (") + QString::number(n) + QStringLiteral("行)");
}
// The reader's message goes on its own line, after a fixed prefix that names which track failed.
inline QString orders_read_error(const QString& error) { return QStringLiteral("无法解析订单文件:\n") + error; }
inline QString stmts_read_error(const QString& error) { return QStringLiteral("无法解析流水文件:\n") + error; }

// Demo data.
inline QString demo_orders_loaded(qint64 n) {
    return QStringLiteral("✅ 已加载 ") + QString::number(n) + QStringLiteral(" 笔仿真订单");
}
inline QString demo_stmts_loaded(qint64 n) {
    return QStringLiteral("✅ 已加载 ") + QString::number(n) + QStringLiteral(" 笔仿真流水");
}
inline const QString DEMO_ORDERS_PATH = QStringLiteral("[内置仿真] sales_orders_demo (含天猫/抖音/拼多多)");
inline const QString DEMO_STMTS_PATH = QStringLiteral("[内置仿真] bank_statements_demo (含网银/支付宝)");

// Export.
inline const QString DIALOG_SAVE_REPORT = QStringLiteral("保存财务审计报表");
inline const QString FILTER_WORKBOOK = QStringLiteral("Excel 工作簿 (*.xlsx)");
// Given without the leading dot, unlike FILTER_WORKBOOK and proposed_report_name, which spell
// .xlsx themselves.
inline const QString WORKBOOK_SUFFIX = QStringLiteral("xlsx");
// stamp is placed unchanged between the fixed prefix and .xlsx, so characters that are not allowed
// in file names must be kept out of it by the caller.
inline QString proposed_report_name(const QString& stamp) {
    return QStringLiteral("电商财务核对审计报表_") + stamp + QStringLiteral(".xlsx");
}
inline QString export_done(const QString& path) { return QStringLiteral("🎉 审计级 Excel 报表已生成！\n路径: ") + path; }
inline QString export_error(const QString& error) { return QStringLiteral("无法导出 Excel 文件:\n") + error; }

// Box titles and fixed box texts.
inline const QString BOX_READ_FAILED = QStringLiteral("读取失败");
inline const QString BOX_RUN_FAILED = QStringLiteral("核算失败");
inline const QString BOX_EXPORT_FAILED = QStringLiteral("导出失败");
inline const QString BOX_DEMO_FAILED = QStringLiteral("生成失败");
inline const QString BOX_MISSING_DATA = QStringLiteral("缺少数据");
inline const QString BOX_NOTICE = QStringLiteral("提示");
inline const QString BOX_EXPORT_DONE = QStringLiteral("导出成功");
inline const QString MISSING_DATA =
    QStringLiteral("请先导入【销售订单表】和【资金流水表】，或点击右上角【加载演示仿真数据】！");
inline const QString NO_RESULT_TO_EXPORT = QStringLiteral("暂无对账数据，请先执行核对！");
// Same shape as the read and export errors: a fixed prefix, a newline, then the message.
inline QString run_error(const QString& error) { return QStringLiteral("对账过程异常:\n") + error; }

// A failure that carries no message of its own (not a std::exception).
inline const QString UNKNOWN_ERROR = QStringLiteral("未知错误");

}  // namespace palvenor::gui::texts
