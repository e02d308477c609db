// palvenor-cli reconcile: reconciles a sales-order file against a
// fund-statement file and prints the summary, or the whole result as JSON.

#include <cstdio>
#include <exception>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "commands.h"
#include "error.h"
#include "excel_exporter.h"
#include "number_format.h"
#include "reconciler.h"
#include "result_json.h"

namespace palvenor::cli {

namespace {

// Message for a failed write to standard output, used by print_summary and by the flush check in
// run_reconcile.
const char* const kOutputFailed = "输出无法写入";

const char* const kReconcileHelp =
    "用法：palvenor-cli reconcile 销售订单表 资金流水表 [--json] [-o 审计报表.xlsx]\n"
    "\n"
    "把销售订单表与资金流水表按订单号逐笔核对：\n"
    "汇总每个订单收到的流水金额，与应结算金额比较，判定为正常到账、平台漏结算、\n"
    "少结/多扣、多收、退款已平账或退款仍收款，并列出找不到对应订单的孤立流水。\n"
    "两张表可以是 .xlsx、.xls 或 .csv（UTF-8 或 GB18030）文件，表头中英文均可，\n"
    "系统会自动识别订单号、金额等字段。\n"
    "\n"
    "默认在屏幕上输出核对汇总：六项核心指标、各状态订单数、渠道汇总、\n"
    "异常订单数和未匹配流水数。\n"
    "\n"
    "选项：\n"
    "  --json              以 JSON 输出完整核对结果（汇总、渠道/商品/日期统计、\n"
    "                      异常订单、全部订单、孤立流水）\n"
    "  -o, --output 路径   另存一份 Excel 审计报表（.xlsx）\n"
    "  -h, --help          显示本说明\n"
    "\n"
    "退出状态：0 成功；1 命令用法有误；2 读取、核对或导出失败（原因写在标准错误上，\n"
    "使用 --json 时标准输出另有 {\"error\": \"原因\"}）。\n";

// An empty `report_path` means no Excel report is exported. `json` switches standard output from
// the text summary to the full JSON result.
struct Options {
    std::string orders_path;
    std::string statements_path;
    std::string report_path;
    bool json = false;
};

// Prints the message and the full help on standard error; returns 1 so callers can `return
// usage_error(...)`.
int usage_error(const std::string& message) {
    std::fprintf(stderr, "%s\n\n%s", message.c_str(), kReconcileHelp);
    return 1;
}

// A JSON text of one string, for the error object.
std::string json_quoted(std::string_view text) {
    std::string out = "\"";
    for (char ch : text) {
        // Casting to unsigned char keeps bytes 0x80 and above (UTF-8 sequences) at or above 0x20,
        // so they pass through unescaped.
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20) {
                    out += fmt::format("\\u{:04x}", c);
                } else {
                    out.push_back(ch);
                }
        }
    }
    out += "\"";
    return out;
}

// `output_begun`: part of the result may already be on standard output, where
// an error object would only make the JSON unreadable; the message then goes
// to standard error alone.
int failure(const Options& options, const std::string& message, bool output_begun) {
    std::fprintf(stderr, "核对失败：%s\n", message.c_str());
    // Standard error always gets the message. The JSON error object goes to standard output only
    // with --json and before any result was written there.
    if (options.json && !output_begun) std::printf("{\"error\": %s}\n", json_quoted(message).c_str());
    return 2;
}


// Builds the whole summary in one string and writes it with a single fwrite. A short count means
// the write failed, and that throws with kOutputFailed.
void print_summary(const ReconcileResult& r, std::FILE* out) {
    const ReconcileSummary& s = r.summary;
    std::string text;
    text += fmt::format("核对完成：销售订单 {} 笔，资金流水 {} 条\n\n", s.total_orders, s.total_statements);
    text += "核心指标\n";
    text += fmt::format("  销售GMV总额            {}\n", format_money(s.total_gmv));
    text += fmt::format("  实际回款到账           {}\n", format_money(s.total_actual_received));
    text += fmt::format("  真实净毛利 (净利率)    {} ({}%)\n", format_money(s.net_profit), format_number(s.net_margin));
    text += fmt::format("  🚨 平台漏结算 (丢钱)   {} ({}单)\n", format_money(s.total_missing_amount),
                        s.status_counts.MISSING_PAYOUT);
    text += fmt::format("  ⚠️ 隐形多扣点/少结     {} ({}单)\n", format_money(s.total_discrepancy_amount),
                        s.status_counts.FEE_DISCREPANCY);
    text += fmt::format("  🔄 退款已冲减          {}\n\n", format_money(s.total_refund_amount));

    text += "订单状态\n";
    text += fmt::format("  正常全额到账        NORMAL           {:>10} 单\n", s.status_counts.NORMAL);
    text += fmt::format("  平台漏结算          MISSING_PAYOUT   {:>10} 单\n", s.status_counts.MISSING_PAYOUT);
    // Overpaid orders have no counter of their own; they are counted under FEE_DISCREPANCY, as the
    // label says.
    text += fmt::format("  少结/多扣（含多收） FEE_DISCREPANCY  {:>10} 单\n", s.status_counts.FEE_DISCREPANCY);
    text += fmt::format("  退款已平账          REFUNDED         {:>10} 单\n", s.status_counts.REFUNDED);
    text += fmt::format("  退款仍收到款项      REFUND_MISMATCH  {:>10} 单\n\n", s.status_counts.REFUND_MISMATCH);

    text += "渠道汇总\n";
    // With no channels a placeholder line is printed, so the section is never empty.
    if (r.channel_stats.empty()) {
        text += "  （无订单）\n";
    }
    for (const ChannelStat& c : r.channel_stats) {
        text += fmt::format("  {}：订单 {} 笔｜GMV {}｜实际到账 {}｜佣金 {}｜扣点率 {}%｜毛利 {}｜异常 {} 笔\n",
                            c.channel, c.count, format_money(c.gmv), format_money(c.received), format_money(c.fee),
                            format_number(c.fee_rate), format_money(c.profit), c.issue_count);
    }
    text += "\n";
    text += fmt::format("异常订单：{} 笔\n", r.discrepancies.size());
    text += fmt::format("未匹配的孤立流水：{} 条\n", s.orphan_count);
    // A partial write counts as failure: the summary is either fully written or reported as
    // failed.
    if (std::fwrite(text.data(), 1, text.size(), out) != text.size()) throw PalvenorError(kOutputFailed);
}

}  // namespace

// Parses the arguments, reconciles the two files, optionally exports the audit report, then prints
// the summary or JSON. Returns 0, 1 or 2 as commands.h describes.
int run_reconcile(const Args& args) {
    Options options;
    std::vector<std::string> positional;
    // Options and file names may appear in any order. --help returns 0 at once, even after other
    // arguments.
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "-h" || a == "--help") {
            std::fputs(kReconcileHelp, stdout);
            return 0;
        } else if (a == "--json") {
            options.json = true;
        } else if (a == "-o" || a == "--output") {
            // The argument after -o is taken literally as the report path, even when it starts
            // with '-'.
            if (i + 1 >= args.size()) return usage_error(fmt::format("选项 {} 后面缺少报表路径", a));
            options.report_path = args[++i];
            if (options.report_path.empty()) return usage_error("报表路径不能为空");
        } else if (a.size() > 1 && a[0] == '-') {
            return usage_error(fmt::format("未知选项：{}", a));
        } else {
            positional.push_back(a);
        }
    }
    // Exactly two file names are needed: the first is the sales-order table, the second the
    // fund-statement table.
    if (positional.size() != 2) return usage_error("需要两个文件：销售订单表和资金流水表");
    options.orders_path = positional[0];
    options.statements_path = positional[1];

    // Set once standard output may hold result text; from then on failure() writes the error to
    // standard error only.
    bool output_begun = false;
    try {
        const ReconcileResult result = reconcile_files(options.orders_path, options.statements_path);
        // The report comes first, so that a failed export never follows a
        // JSON result already written.
        if (!options.report_path.empty()) export_audit_excel(result, options.report_path);
        // Set after the export and before the first write to standard output, so an export error
        // still gets the JSON error object.
        output_begun = true;
        if (options.json) {
            // Writes the full result as JSON directly to standard output.
            write_result_json(result, stdout);
        } else {
            print_summary(result, stdout);
            if (!options.report_path.empty()) std::printf("\n审计报表已导出：%s\n", options.report_path.c_str());
            // A write that failed before this point leaves the error flag set
            // even when the flush itself has nothing left to write.
            if (std::fflush(stdout) != 0 || std::ferror(stdout)) throw PalvenorError(kOutputFailed);
        }
    } catch (const std::bad_alloc&) {
        // Memory exhaustion gets a fixed message, because bad_alloc's what() text depends on the
        // implementation.
        return failure(options, "内存不足，无法完成核对", output_begun);
    } catch (const std::exception& e) {
        // Every other standard exception reports its own what() text.
        return failure(options, e.what(), output_begun);
    }
    return 0;
}

}  // namespace palvenor::cli
