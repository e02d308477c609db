// Writes audit workbooks and reads them back from the package XML.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <cctype>

#include "audit_workbook.h"
#include "audit_xlsx_probe.h"
#include "error.h"
#include "excel_exporter.h"

namespace fs = std::filesystem;
using namespace palvenor;
using namespace palvenor::xlsx_inspect;

namespace {

// Creates a unique directory with mkdtemp, which rewrites the trailing XXXXXX of the pattern in
// place. It removes the directory recursively on destruction, through the error_code overload so
// the destructor does not throw.
class ScratchDir {
public:
    ScratchDir() {
        std::string pattern = (fs::temp_directory_path() / "palvenor-export-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
        path_ = pattern;
    }
    ~ScratchDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    // Joins a name under the scratch directory. The result does not need to exist yet.
    fs::path operator/(const std::string& name) const { return path_ / name; }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

ReconciledOrder order(std::string id, std::string status, std::string desc = "说明") {
    ReconciledOrder o;
    o.order_id = std::move(id);
    o.order_date = "2026-03-01 10:00:00";
    o.channel = "天猫";
    o.product = "蓝牙耳机";
    o.paid = 1234.5;
    o.platform_fee = 61.73;
    o.expected_settlement = 1172.77;
    o.actual_received = 0;
    o.discrepancy = 1172.77;
    o.account = "支付宝";
    o.rec_status = std::move(status);
    o.rec_desc = std::move(desc);
    return o;
}

// Builds two channel rows and one order per status, with ids 000120 to 000125. The issue orders
// are also copied into discrepancies, and one orphan statement is added when asked. Some products
// and the account hold texts a spreadsheet would read as a formula or a number.
ReconcileResult sample_result(bool with_orphans = true) {
    ReconcileResult r;
    r.summary.total_gmv = 1234567.891;
    r.summary.total_actual_received = 1000;
    r.summary.net_profit = -2500.5;
    r.summary.net_margin = 0.0;
    r.summary.total_missing_amount = 1172.77;
    r.summary.total_discrepancy_amount = 3.2;
    r.summary.total_refund_amount = 88;
    // A total_orders of 0, a negative profit and a zero margin test how zero and negative values
    // are formatted: 0 笔, 0.0% and ¥-2,500.50.
    r.summary.total_orders = 0;
    // The fields are positional, in the order the overview table shows them: name, GMV, received,
    // fee, rate in percent, profit, order count and issue count. The first channel has 1 issue and
    // the second 0.
    ChannelStat tmall{"天猫", 12345.5, 11000, 617.28, 12.5, 3000, 7, 1};
    ChannelStat jd{"京东", 10, 10, 0, 0, 1, 2, 0};
    r.channel_stats = {tmall, jd};
    const char* statuses[] = {STATUS_NORMAL,      STATUS_MISSING_PAYOUT, STATUS_FEE_DISCREPANCY,
                              STATUS_OVER_PAYOUT, STATUS_REFUNDED,       STATUS_REFUND_MISMATCH};
    int n = 0;
    for (const char* status : statuses) {
        auto o = order("00012" + std::to_string(n++), status);
        r.reconciled_orders.push_back(o);
        // Only issue statuses go into discrepancies. The discrepancy sheet test expects every
        // status except NORMAL and REFUNDED there.
        if (is_issue_status(status)) r.discrepancies.push_back(o);
    }
    r.reconciled_orders[0].product = "=SUM(A1:A2)";
    r.reconciled_orders[0].account = "+8613800000000";
    r.reconciled_orders[4].product = "-2";
    r.reconciled_orders[5].product = "@cmd";
    if (with_orphans) {
        r.orphan_statements.push_back({"TX0001", "0099", "2026-03-02", "微信", -5.5, "退款", "无对应订单"});
    }
    return r;
}

// Exports the result and parses the written package. The export must return the path exactly as it
// was passed.
Package export_and_read(const ReconcileResult& result, const fs::path& path) {
    EXPECT_EQ(export_audit_excel(result, path.string()), path.string());
    return read_package(path.string());
}

// The style a cell shows, resolved through styles.xml.
struct ShownStyle {
    Font font;
    Fill fill;
    Border border;
    Xf xf;
};

// Resolves a cell's xf index through the font, fill and border tables. A cell that was never
// written resolves to style 0.
ShownStyle style_of(const Package& p, const Sheet& sheet, const std::string& ref) {
    const Cell* cell = sheet.cell(ref);
    const int index = cell ? cell->style : 0;
    const Xf& xf = p.styles.xfs.at(index);
    return {p.styles.fonts.at(xf.font), p.styles.fills.at(xf.fill), p.styles.borders.at(xf.border), xf};
}

std::string text_of(const Sheet& sheet, const std::string& ref) {
    const Cell* cell = sheet.cell(ref);
    return cell ? cell->text : "<none>";
}

bool is_text_cell(const Sheet& sheet, const std::string& ref) {
    const Cell* cell = sheet.cell(ref);
    return cell && (cell->type == "inlineStr" || cell->type == "s");
}

// Gives the column letter for a zero-based index. It only works up to Z, which covers the eleven
// columns used here.
std::string col(int i) { return std::string(1, static_cast<char>('A' + i)); }

// Every font must use the expected face with no theme scheme. Colours are stored as ARGB, so an
// RGB hex gets the FF alpha prefix.
void expect_font(const Font& font, const char* size, bool bold, const char* rgb, const std::string& where) {
    EXPECT_EQ(font.name, "微软雅黑") << where;
    EXPECT_FALSE(font.has_scheme) << where;
    EXPECT_EQ(font.size, size) << where;
    EXPECT_EQ(font.bold, bold) << where;
    EXPECT_EQ(font.color, std::string("FF") + rgb) << where;
}

// A nullptr colour means no fill, so the pattern must be none. Otherwise the fill is solid, with
// foreground and background both set to the colour.
void expect_fill(const Fill& fill, const char* rgb, const std::string& where) {
    if (rgb == nullptr) {
        EXPECT_EQ(fill.pattern, "none") << where;
        return;
    }
    EXPECT_EQ(fill.pattern, "solid") << where;
    EXPECT_EQ(fill.fg, std::string("FF") + rgb) << where;
    EXPECT_EQ(fill.bg, std::string("FF") + rgb) << where;
}

// Either all four sides are thin in E2E8F0, or all of them are absent. A missing side reads as
// empty, and no diagonal may be set.
void expect_thin_border(const Border& border, bool present, const std::string& where) {
    for (const char* side : {"left", "right", "top", "bottom"}) {
        auto style = border.style.count(side) ? border.style.at(side) : "";
        EXPECT_EQ(style, present ? "thin" : "") << where << " " << side;
        if (present) {
            EXPECT_EQ(border.color.at(side), "FFE2E8F0") << where << " " << side;
        }
    }
    auto diagonal = border.style.count("diagonal") ? border.style.at("diagonal") : "";
    EXPECT_EQ(diagonal, "") << where;
}

}  // namespace

// The sheets come in a fixed order, and the orphan sheet appears only when there are orphan
// statements. Only the first tab is selected, and no sheet has panes, filters, tab colours, print
// settings or sheet properties.
TEST(ExcelExporter, SheetSetOrderAndViews) {
    ScratchDir dir;
    for (const bool with_orphans : {true, false}) {
        const auto p = export_and_read(sample_result(with_orphans), dir / "report.xlsx");
        std::vector<std::string> expected{"财务审计总览", "异常差错排查", "全量订单对账底表"};
        if (with_orphans) expected.push_back("未匹配孤立流水");
        EXPECT_EQ(p.workbook.sheet_names, expected);
        // A missing activeTab attribute also means the first sheet.
        EXPECT_TRUE(p.workbook.active_tab.empty() || p.workbook.active_tab == "0");
        for (size_t i = 0; i < p.sheets.size(); ++i) {
            const Sheet& s = p.sheets[i];
            EXPECT_EQ(s.tab_selected, i == 0) << i;
            EXPECT_NE(s.show_grid_lines, "0") << i;
            for (const char* absent : {"pane", "autoFilter", "tabColor", "pageSetup", "printOptions", "sheetPr"}) {
                EXPECT_FALSE(s.has_element(absent)) << i << " " << absent;
            }
            // Only the overview sheet sets row heights.
            if (i > 0) {
                EXPECT_TRUE(s.row_heights.empty()) << i;
            }
        }
        // No style carries a number format or wrapping, so every value that appears formatted was
        // written as text.
        for (const Xf& xf : p.styles.xfs) {
            EXPECT_EQ(xf.num_fmt, 0);
            EXPECT_FALSE(xf.wrap);
        }
    }
}

// Each summary card is a label row over a value row, spread across two merged columns. Money shows
// as ¥ with thousands separators and two decimals, so 1234567.891 becomes ¥1,234,567.89.
TEST(ExcelExporter, OverviewCellsAndMerges) {
    ScratchDir dir;
    const auto p = export_and_read(sample_result(), dir / "r.xlsx");
    const Sheet& s = p.sheets[0];

    EXPECT_EQ(text_of(s, "A1"), "Palvenor Pro - 跨渠道电商财务核对审计报告");
    EXPECT_EQ(text_of(s, "A10"), "渠道维度对账透视与费率表现");
    const std::map<std::string, std::string> cards{
        {"A4", "销售总额 (GMV)"},        {"A5", "¥1,234,567.89"},
        {"C4", "实际回款到账"},          {"C5", "¥1,000.00"},
        {"E4", "真实净毛利"},            {"E5", "¥-2,500.50"},
        {"G4", "综合净利润率"},          {"G5", "0.0%"},
        {"A7", "\U0001F6A8 平台漏结算(丢失款)"}, {"A8", "¥1,172.77"},
        {"C7", "\u26A0\uFE0F 隐形多扣点/少结"},  {"C8", "¥3.20"},
        {"E7", "退款冲减总额"},          {"E8", "¥88.00"},
        {"G7", "核对订单总数"},          {"G8", "0 笔"},
    };
    for (const auto& [ref, text] : cards) {
        EXPECT_EQ(text_of(s, ref), text) << ref;
        EXPECT_TRUE(is_text_cell(s, ref)) << ref;
    }
    const std::vector<std::string> headings{"销售渠道", "订单数",   "销售GMV",      "实际到账",
                                            "平台佣金", "平均扣点率", "渠道贡献利润", "异常订单数"};
    for (int c = 0; c < 8; ++c) EXPECT_EQ(text_of(s, col(c) + "11"), headings[c]);

    const std::vector<std::string> row12{"天猫", "", "¥12,345.50", "¥11,000.00", "¥617.28", "12.5%", "¥3,000.00", ""};
    for (int c = 0; c < 8; ++c) {
        const std::string ref = col(c) + "12";
        // The order count and issue count are the only numeric cells. The rest of the channel row
        // is formatted text.
        if (c == 1 || c == 7) {
            ASSERT_NE(s.cell(ref), nullptr) << ref;
            EXPECT_EQ(s.cell(ref)->type, "") << ref;  // a number
            EXPECT_EQ(s.cell(ref)->number, c == 1 ? "7" : "1") << ref;
        } else {
            EXPECT_TRUE(is_text_cell(s, ref)) << ref;
            EXPECT_EQ(text_of(s, ref), row12[c]) << ref;
        }
    }
    // H13 is the second channel's issue count of 0, which is still written as a number.
    EXPECT_EQ(s.cell("H13")->number, "0");
    EXPECT_EQ(s.last_row, 13);

    const std::vector<std::string> merges{"A1:H1", "A4:B4", "C4:D4", "E4:F4", "G4:H4", "A5:B5", "C5:D5", "E5:F5",
                                          "G5:H5", "A7:B7", "C7:D7", "E7:F7", "G7:H7", "A8:B8", "C8:D8", "E8:F8",
                                          "G8:H8"};
    auto sorted = s.merges;
    auto expected = merges;
    std::sort(sorted.begin(), sorted.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sorted, expected);
    // The other cells of a merged range are not written at all: no value, no style.
    for (const char* ref : {"B1", "C1", "H1", "B4", "B5", "D4", "H8", "F7", "A3", "A6", "A9", "B2", "B10"}) {
        EXPECT_EQ(s.cell(ref), nullptr) << ref;
    }
    // Row 1 is 36 high and row 2 is 20 high. No other row height is set.
    EXPECT_EQ(s.row_heights, (std::map<int, std::string>{{1, "36"}, {2, "20"}}));
}

// The title, the audit line and the section heading have no fill or border. Card labels are small
// grey text and card values large bold text, both centred on a light fill.
TEST(ExcelExporter, OverviewStyles) {
    ScratchDir dir;
    const auto p = export_and_read(sample_result(), dir / "r.xlsx");
    const Sheet& s = p.sheets[0];

    auto a1 = style_of(p, s, "A1");
    expect_font(a1.font, "16", true, "0F172A", "A1");
    expect_fill(a1.fill, nullptr, "A1");
    expect_thin_border(a1.border, false, "A1");
    EXPECT_EQ(a1.xf.horizontal, "");
    EXPECT_EQ(a1.xf.vertical, "center");

    for (const auto& [ref, size, bold, rgb] :
         std::vector<std::tuple<std::string, const char*, bool, const char*>>{
             {"A2", "10", false, "64748B"}, {"A10", "12", true, "1E293B"}}) {
        auto st = style_of(p, s, ref);
        expect_font(st.font, size, bold, rgb, ref);
        expect_fill(st.fill, nullptr, ref);
        expect_thin_border(st.border, false, ref);
        EXPECT_EQ(st.xf.horizontal, "") << ref;
        EXPECT_EQ(st.xf.vertical, "") << ref;
    }
    for (const char* ref : {"A4", "C4", "G7", "A5", "E8", "G8"}) {
        auto st = style_of(p, s, ref);
        // ref[1] is the row digit: rows 5 and 8 hold values, while rows 4 and 7 hold labels.
        const bool value = ref[1] == '5' || ref[1] == '8';
        expect_font(st.font, value ? "18" : "10", value, value ? "0F172A" : "64748B", ref);
        expect_fill(st.fill, "F8FAFC", ref);
        expect_thin_border(st.border, false, ref);
        EXPECT_EQ(st.xf.horizontal, "center") << ref;
        EXPECT_EQ(st.xf.vertical, "center") << ref;
    }
    const char* aligns[] = {"center", "center", "right", "right", "right", "center", "right", "center"};
    for (int c = 0; c < 8; ++c) {
        auto head = style_of(p, s, col(c) + "11");
        expect_font(head.font, "11", true, "FFFFFF", col(c) + "11");
        expect_fill(head.fill, "1E3A8A", col(c) + "11");
        expect_thin_border(head.border, false, col(c) + "11");
        EXPECT_EQ(head.xf.horizontal, "center");
        EXPECT_EQ(head.xf.vertical, "center");
        // Only a nonzero issue count is shown in red on a red tint.
        for (const char* row : {"12", "13"}) {
            const std::string ref = col(c) + row;
            auto st = style_of(p, s, ref);
            const bool alert = ref == "H12";  // issue_count 1; H13 has 0
            expect_font(st.font, "10", alert, alert ? "DC2626" : "334155", ref);
            expect_fill(st.fill, alert ? "FEE2E2" : nullptr, ref);
            expect_thin_border(st.border, true, ref);
            EXPECT_EQ(st.xf.horizontal, aligns[c]) << ref;
            EXPECT_EQ(st.xf.vertical, "center") << ref;
        }
    }
}

// The audit line is a fixed prefix, a 19-character timestamp and a fixed suffix. The timestamp is
// checked character by character against the YYYY-MM-DD HH:MM:SS shape.
TEST(ExcelExporter, AuditLineAndTimestamp) {
    ScratchDir dir;
    const auto p = export_and_read(sample_result(), dir / "r.xlsx");
    // "审计执行时间: YYYY-MM-DD HH:MM:SS  |  数据来源: 本地双轨导入  |  审计结论: 核对完成"
    const std::string prefix = "审计执行时间: ";
    const std::string suffix = "  |  数据来源: 本地双轨导入  |  审计结论: 核对完成";
    const std::string line = text_of(p.sheets[0], "A2");
    ASSERT_EQ(line.size(), prefix.size() + 19 + suffix.size()) << line;
    EXPECT_EQ(line.substr(0, prefix.size()), prefix);
    EXPECT_EQ(line.substr(prefix.size() + 19), suffix);
    const std::string stamp = line.substr(prefix.size(), 19);
    for (size_t i = 0; i < stamp.size(); ++i) {
        const char expected = std::string("0000-00-00 00:00:00")[i];
        if (expected == '0') {
            EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(stamp[i]))) << stamp;
        } else {
            EXPECT_EQ(stamp[i], expected) << stamp;
        }
    }

    // mktime reads the fields as local time. tm_mon is zero-based, so 9 is October, and a tm_isdst
    // of -1 lets mktime decide daylight saving. audit_timestamp must give back the same clock
    // reading.
    std::tm morning{};
    morning.tm_year = 2026 - 1900;
    morning.tm_mon = 9;
    morning.tm_mday = 1;
    morning.tm_hour = 9;
    morning.tm_min = 5;
    morning.tm_sec = 7;
    morning.tm_isdst = -1;
    EXPECT_EQ(audit::audit_timestamp(std::mktime(&morning)), "2026-10-01 09:05:07");
}

TEST(ExcelExporter, DiscrepancySheetRowsAndHighlights) {
    ScratchDir dir;
    const auto p = export_and_read(sample_result(), dir / "r.xlsx");
    const Sheet& s = p.sheets[1];
    const std::vector<std::string> headings{"订单编号", "下单时间", "销售渠道", "商品名称", "买家实付", "平台佣金",
                                            "应结算金额", "实收到账", "差额(应收-实收)", "核对状态", "异常诊断分析"};
    for (int c = 0; c < 11; ++c) {
        EXPECT_EQ(text_of(s, col(c) + "1"), headings[c]);
        auto head = style_of(p, s, col(c) + "1");
        expect_fill(head.fill, "DC2626", "header");
        expect_thin_border(head.border, false, "header");
    }
    EXPECT_EQ(s.last_row, 5);
    const char* aligns[] = {"center", "center", "center", "left",   "right", "right",
                            "right",  "right",  "right",  "center", "left"};
    // Rows in the order of `discrepancies`: MISSING_PAYOUT, FEE_DISCREPANCY, OVER_PAYOUT, REFUND_MISMATCH.
    const struct {
        const char* status;
        const char* fill;
        const char* highlight;
    } rows[] = {{"MISSING_PAYOUT", "FEE2E2", "DC2626"},
                {"FEE_DISCREPANCY", "FEF3C7", "D97706"},
                {"OVER_PAYOUT", "FEF3C7", "D97706"},
                {"REFUND_MISMATCH", "FEF3C7", "D97706"}};
    // 000124 is the REFUNDED order, which is not an issue, so it has no row here.
    const char* ids[] = {"000121", "000122", "000123", "000125"};
    for (int i = 0; i < 4; ++i) {
        const std::string row = std::to_string(i + 2);
        EXPECT_EQ(text_of(s, "J" + row), rows[i].status);
        EXPECT_EQ(text_of(s, "A" + row), ids[i]);
        EXPECT_EQ(text_of(s, "E" + row), "¥1,234.50");
        for (int c = 0; c < 11; ++c) {
            const std::string ref = col(c) + row;
            EXPECT_TRUE(is_text_cell(s, ref)) << ref;
            auto st = style_of(p, s, ref);
            // c >= 8 covers columns I, J and K.
            const bool highlighted = c >= 8;
            expect_font(st.font, "10", highlighted, highlighted ? rows[i].highlight : "334155", ref);
            expect_fill(st.fill, rows[i].fill, ref);
            expect_thin_border(st.border, true, ref);
            EXPECT_EQ(st.xf.horizontal, aligns[c]) << ref;
            EXPECT_EQ(st.xf.vertical, "center") << ref;
        }
    }
}

// Every field stays text, including formula-like texts and digit-only ids, and no sheet may
// contain a formula element.
TEST(ExcelExporter, AllOrdersSheetTextsAndVerdicts) {
    ScratchDir dir;
    const auto p = export_and_read(sample_result(), dir / "r.xlsx");
    const Sheet& s = p.sheets[2];
    EXPECT_EQ(text_of(s, "I1"), "差额");
    EXPECT_EQ(text_of(s, "J1"), "资金到账账户");
    EXPECT_EQ(text_of(s, "K1"), "核对结论");
    expect_fill(style_of(p, s, "A1").fill, "1E3A8A", "A1");
    EXPECT_EQ(s.last_row, 7);
    // Formula-like and digit-only texts stay texts, unchanged.
    EXPECT_EQ(text_of(s, "A2"), "000120");
    EXPECT_EQ(text_of(s, "D2"), "=SUM(A1:A2)");
    EXPECT_EQ(text_of(s, "J2"), "+8613800000000");
    EXPECT_EQ(text_of(s, "D6"), "-2");
    EXPECT_EQ(text_of(s, "D7"), "@cmd");
    EXPECT_EQ(text_of(s, "B2"), "2026-03-01 10:00:00");
    for (const std::string& xml : p.sheet_xml) EXPECT_EQ(xml.find("<f>"), std::string::npos);
    // Only verdict column K is coloured: green when settled (NORMAL and REFUNDED) and red
    // otherwise.
    const bool settled[] = {true, false, false, false, true, false};  // NORMAL ... REFUND_MISMATCH
    for (int i = 0; i < 6; ++i) {
        const std::string row = std::to_string(i + 2);
        for (int c = 0; c < 11; ++c) {
            const std::string ref = col(c) + row;
            EXPECT_TRUE(is_text_cell(s, ref)) << ref;
            auto st = style_of(p, s, ref);
            expect_thin_border(st.border, true, ref);
            if (c < 10) {
                expect_font(st.font, "10", false, "334155", ref);
                expect_fill(st.fill, nullptr, ref);
            } else {
                expect_font(st.font, "10", true, settled[i] ? "16A34A" : "DC2626", ref);
                expect_fill(st.fill, settled[i] ? "DCFCE7" : "FEE2E2", ref);
                EXPECT_EQ(st.xf.horizontal, "left");
            }
        }
    }
}

// The orphan sheet has an amber header and one row per orphan statement. The amount is formatted
// as money with its minus sign kept.
TEST(ExcelExporter, OrphanSheet) {
    ScratchDir dir;
    const auto p = export_and_read(sample_result(), dir / "r.xlsx");
    const Sheet& s = p.sheets[3];
    const std::vector<std::string> headings{"流水交易号", "关联订单号(缺失)", "入账时间", "资金账户",
                                            "发生金额",   "流水类型",         "审计备注说明"};
    const std::vector<std::string> values{"TX0001", "0099", "2026-03-02", "微信", "¥-5.50", "退款", "无对应订单"};
    const char* aligns[] = {"center", "center", "center", "center", "right", "center", "left"};
    for (int c = 0; c < 7; ++c) {
        EXPECT_EQ(text_of(s, col(c) + "1"), headings[c]);
        expect_fill(style_of(p, s, col(c) + "1").fill, "D97706", "header");
        const std::string ref = col(c) + "2";
        EXPECT_EQ(text_of(s, ref), values[c]);
        EXPECT_TRUE(is_text_cell(s, ref));
        auto st = style_of(p, s, ref);
        expect_font(st.font, "10", false, "334155", ref);
        expect_fill(st.fill, nullptr, ref);
        EXPECT_EQ(st.xf.horizontal, aligns[c]);
    }
    EXPECT_EQ(s.last_row, 2);
    // width_of(8) is column H. The orphan sheet has seven columns, so there is no width past G.
    EXPECT_EQ(s.width_of(8), "");  // nothing beyond G
}

// With no data, the overview still ends at the channel header on row 11, and the count and margin
// render as zero. Both order sheets keep only their header rows, and no orphan sheet is written.
TEST(ExcelExporter, EmptyTablesKeepTheirHeaderRows) {
    ScratchDir dir;
    ReconcileResult empty;
    const auto p = export_and_read(empty, dir / "r.xlsx");
    ASSERT_EQ(p.sheets.size(), 3u);
    EXPECT_EQ(p.sheets[0].last_row, 11);
    EXPECT_EQ(text_of(p.sheets[0], "G8"), "0 笔");
    EXPECT_EQ(text_of(p.sheets[0], "G5"), "0.0%");
    EXPECT_EQ(p.sheets[1].last_row, 1);
    EXPECT_EQ(p.sheets[2].last_row, 1);
}

// Stored <col width> values follow longest + 3, clamped to 12..42, with code
// points above U+007F counting 2.
TEST(ExcelExporter, ColumnWidthsStoredExactly) {
    // Each case sets only the product text and reads the width of that column. For example, 39
    // letters give 42 exactly at the clamp, and 38 letters give 41.
    const struct {
        std::string product;
        const char* width;
    } cases[] = {
        {"x", "12"},                                     // heading 商品名称 (8) -> 11 -> 12
        {"abcdefghij", "13"},                            // 10 + 3
        {std::string(38, 'a'), "41"},
        {std::string(39, 'a'), "42"},
        {std::string(300, 'a'), "42"},
        {"蓝牙降噪耳机旗舰版", "21"},                    // 9 CJK = 18
        {"\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600", "13"},  // 5 emoji = 10
        {"\u26A0\uFE0Fabcdef", "13"},                    // 2 + 2 + 6 = 10
        {"¥1,234,567.89", "17"},                         // the yen sign counts 2: 14
    };
    ScratchDir dir;
    for (const auto& c : cases) {
        ReconcileResult r;
        r.reconciled_orders.push_back(order("1", STATUS_NORMAL, "ok"));
        r.reconciled_orders[0].product = c.product;
        const auto p = export_and_read(r, dir / "w.xlsx");
        // width_of is 1-based, so 4 is column D, the product column.
        EXPECT_EQ(p.sheets[2].width_of(4), c.width) << c.product;
    }
}

TEST(ExcelExporter, OverviewAndDetailSpansAllGetWidths) {
    ScratchDir dir;
    const auto p = export_and_read(sample_result(), dir / "r.xlsx");
    const Sheet& overview = p.sheets[0];
    EXPECT_EQ(overview.width_of(1), "42");  // title and audit line
    EXPECT_EQ(overview.width_of(2), "12");  // 订单数 and small counts; B4.. are merged, empty
    // Merged cells that are left empty add nothing, so each column takes its width only from the
    // cells written into it.
    EXPECT_EQ(overview.width_of(3), "23");  // ⚠️ 隐形多扣点/少结 measures 20
    EXPECT_EQ(overview.width_of(8), "13");  // 异常订单数 measures 10
    EXPECT_EQ(overview.width_of(9), "");
    // Both order sheets give a width to each of their eleven columns, and to none beyond.
    for (int c = 1; c <= 11; ++c) {
        EXPECT_NE(p.sheets[1].width_of(c), "") << c;
        EXPECT_NE(p.sheets[2].width_of(c), "") << c;
    }
    EXPECT_EQ(p.sheets[1].width_of(12), "");
    EXPECT_EQ(p.sheets[2].width_of(1), "12");  // 订单编号 (8) and six-digit ids
    EXPECT_EQ(p.sheets[3].width_of(2), "19");  // 关联订单号(缺失) measures 16
}

// Excel-style escaping: a literal _xHHHH_ gets its underscore escaped as _x005F_, and NUL, control
// characters and carriage returns become _xHHHH_. Bytes that are not valid UTF-8 become U+FFFD,
// and so does the encoded U+FFFF. The probe reads the stored text, so these forms are what it
// sees.
TEST(ExcelExporter, TextsThatNeedEscapingReadBackUnchanged) {
    ScratchDir dir;
    ReconcileResult r;
    r.reconciled_orders.push_back(order("1", STATUS_NORMAL));
    r.reconciled_orders[0].product = "literal _x0041_ and _X00e9_";
    // The length argument keeps the embedded NUL, where a plain literal would stop at it.
    r.reconciled_orders[0].rec_desc = std::string("nul\0here", 8);
    r.reconciled_orders[0].account = "bad\xFF\xFEutf8\xEF\xBF\xBF";
    r.reconciled_orders[0].channel = "ctl\x01x";
    r.reconciled_orders.push_back(order("2", STATUS_NORMAL));
    r.reconciled_orders[1].rec_desc = "two\r\nlines\r";
    const auto p = export_and_read(r, dir / "e.xlsx");
    const Sheet& s = p.sheets[2];
    // Stored in Excel's escape form, which Excel decodes back to the original.
    EXPECT_EQ(text_of(s, "D2"), "literal _x005F_x0041_ and _x005F_X00e9_");
    EXPECT_EQ(text_of(s, "K2"), "nul_x0000_here");
    EXPECT_EQ(text_of(s, "J2"), "bad\uFFFD\uFFFDutf8\uFFFD");
    EXPECT_EQ(text_of(s, "C2"), "ctl_x0001_x");
    // A raw carriage return would come back as a line feed.
    EXPECT_EQ(text_of(s, "K3"), "two_x000D_\nlines_x000D_");
}

TEST(ExcelExporter, ReturnsThePathAsPassedAndCreatesParents) {
    ScratchDir dir;
    const auto nested = dir / "a" / "b" / "c" / "report.xlsx";
    const auto p = export_and_read(sample_result(), nested);
    EXPECT_EQ(p.sheets.size(), 4u);

    // A relative path comes back unchanged and lands in the current directory.
    const auto previous = fs::current_path();
    // This changes the process-wide current directory. It is restored right after the two calls,
    // before the checks that use dir.
    fs::current_path(dir.path());
    std::string returned;
    EXPECT_NO_THROW(returned = export_audit_excel(sample_result()));
    EXPECT_NO_THROW(export_audit_excel(sample_result(), "sub/rel.xlsx"));
    fs::current_path(previous);
    EXPECT_EQ(returned, "Palvenor_Audit_Report.xlsx");
    EXPECT_TRUE(fs::is_regular_file(dir / "Palvenor_Audit_Report.xlsx"));
    EXPECT_TRUE(fs::is_regular_file(dir / "sub" / "rel.xlsx"));
}

TEST(ExcelExporter, ReplacesAnExistingReport) {
    ScratchDir dir;
    const auto path = dir / "r.xlsx";
    export_and_read(sample_result(true), path);
    // The second export, without orphans, replaces the first, so the report now has three sheets.
    const auto p = export_and_read(sample_result(false), path);
    EXPECT_EQ(p.sheets.size(), 3u);
    // Only the report remains: no temporary file is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator{}), 1);
}

namespace {

// Runs the action and returns the PalvenorError message, or <no error> when the action returns
// normally. Any other exception type passes through to the test.
std::string error_of(const std::function<void()>& action) {
    try {
        action();
    } catch (const PalvenorError& e) {
        return e.what();
    }
    return "<no error>";
}

// Writes raw bytes, so the later comparison with read_file is exact.
void write_file(const fs::path& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

// Two kinds of failure must leave an existing file byte-for-byte intact. One is a cell text over
// 32,767 characters, reported with its sheet and cell: K5 is the fourth order's description.
TEST(ExcelExporter, FailuresLeaveTheExistingReportAlone) {
    ScratchDir dir;
    const auto path = dir / "keep.xlsx";
    write_file(path, "previous report");

    // A text longer than a cell can hold.
    auto too_long = sample_result();
    too_long.reconciled_orders[3].rec_desc = std::string(40000, 'z');
    auto message = error_of([&] { export_audit_excel(too_long, path.string()); });
    EXPECT_NE(message.find("全量订单对账底表"), std::string::npos) << message;
    EXPECT_NE(message.find("K5"), std::string::npos) << message;
    EXPECT_NE(message.find("32,767"), std::string::npos) << message;
    EXPECT_EQ(read_file(path), "previous report");

    // More orders than the sheet holds: refused before anything is written,
    // not even the missing directories.
    message = error_of([&] {
        // Six orders plus a header cannot fit under a limit of 5 rows. The export is refused
        // before any missing directory is created.
        audit::export_audit_excel_with_row_limit(sample_result(), (dir / "new" / "keep.xlsx").string(), 5);
    });
    EXPECT_NE(message.find("全量订单对账底表"), std::string::npos) << message;
    EXPECT_NE(message.find("最多只能容纳 5 行"), std::string::npos) << message;
    EXPECT_FALSE(fs::exists(dir / "new"));
    message = error_of([&] { audit::export_audit_excel_with_row_limit(sample_result(), path.string(), 5); });
    EXPECT_NE(message.find("6 行"), std::string::npos) << message;
    EXPECT_EQ(read_file(path), "previous report");

    // Only keep.xlsx remains, with no temporary file beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator{}), 1);
}

// With three channel rows, a limit of 12 is refused and the message names the overview sheet,
// while 13 is accepted. The export's message must equal check_sheet_capacity's message for an
// equal result.
TEST(ExcelExporter, RowLimitMessageStatesTheSheetCapacity) {
    ScratchDir dir;
    ReconcileResult r;
    r.channel_stats.resize(3);
    const auto message = error_of([&] {
        audit::export_audit_excel_with_row_limit(r, (dir / "x.xlsx").string(), 12);
    });
    EXPECT_NE(message.find("财务审计总览"), std::string::npos) << message;
    // The lambda is called at once to build a result equal to r.
    EXPECT_EQ(message, error_of([] { audit::check_sheet_capacity([] {
                  ReconcileResult big;
                  big.channel_stats.resize(3);
                  return big;
              }(), 12); }));
    EXPECT_EQ(error_of([&] { audit::check_sheet_capacity(r, 13); }), "<no error>");
}

// Each path that cannot name a new file gets a message naming the problem. The cases are a parent
// that is a file, even several levels up, a target that is a directory, also with a trailing
// separator, and an empty path. None may change the existing file or directory.
TEST(ExcelExporter, UnusableOutputPathsGiveClearErrors) {
    ScratchDir dir;
    write_file(dir / "afile", "x");
    fs::create_directories(dir / "adir" / "inside");

    const struct {
        fs::path path;
        const char* expected;
    } cases[] = {
        {dir / "afile" / "r.xlsx", "是一个已存在的文件"},
        {dir / "afile" / "deeper" / "r.xlsx", "是一个已存在的文件"},
        {dir / "adir", "是一个已存在的文件夹"},
        {dir.path() / "adir" / "", "是一个已存在的文件夹"},
        {fs::path(""), "未指定保存路径"},
    };
    for (const auto& c : cases) {
        const auto message = error_of([&] { export_audit_excel(sample_result(), c.path.string()); });
        EXPECT_NE(message.find(c.expected), std::string::npos) << c.path << ": " << message;
    }
    EXPECT_EQ(read_file(dir / "afile"), "x");
    EXPECT_TRUE(fs::is_directory(dir / "adir" / "inside"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "adir"), fs::directory_iterator{}), 1);
}

// The 32,767 limit is counted in UTF-16 units, not bytes: 32,767 three-byte CJK characters fit.
// 32,768 ASCII characters fail, and the file is not created.
TEST(ExcelExporter, CellTextLimitIsCountedInCharacters) {
    ScratchDir dir;
    auto at_limit = sample_result();
    at_limit.reconciled_orders[0].rec_desc = std::string(32767, 'z');
    std::string cjk;
    for (int i = 0; i < 32767; ++i) cjk += "账";  // 3 bytes each, 32,767 characters
    at_limit.reconciled_orders[2].product = cjk;
    const auto p = export_and_read(at_limit, dir / "limit.xlsx");
    // Comparing byte lengths shows the CJK text was stored whole.
    EXPECT_EQ(p.sheets[2].cell("D4")->text.size(), cjk.size());

    auto over = sample_result();
    over.orphan_statements[0].remark = std::string(32768, 'z');
    const auto message = error_of([&] { export_audit_excel(over, (dir / "over.xlsx").string()); });
    EXPECT_NE(message.find("未匹配孤立流水"), std::string::npos) << message;
    // G2 is the remark cell of the first orphan row.
    EXPECT_NE(message.find("G2"), std::string::npos) << message;
    EXPECT_FALSE(fs::exists(dir / "over.xlsx"));

    // Excel counts UTF-16 units: an emoji is two of them.
    std::string emoji;
    for (int i = 0; i < 16383; ++i) emoji += "\U0001F4B0";
    // 16,383 emoji count two units each, so adding one letter makes exactly 32,767 units. One more
    // emoji instead would make 32,768.
    auto emoji_at_limit = sample_result();
    emoji_at_limit.orphan_statements[0].remark = emoji + "z";
    EXPECT_NO_THROW(export_audit_excel(emoji_at_limit, (dir / "emoji.xlsx").string()));
    auto emoji_over = sample_result();
    emoji_over.orphan_statements[0].remark = emoji + "\U0001F4B0";  // 16,384 code points
    EXPECT_NE(error_of([&] { export_audit_excel(emoji_over, (dir / "emoji_over.xlsx").string()); }).find("G2"),
              std::string::npos);
    EXPECT_FALSE(fs::exists(dir / "emoji_over.xlsx"));
}

// A write that fails part way (disk full, file size limit) must not end in a
// "successful" report with rows missing. A file-size limit makes the writes
// fail, even for root.
TEST(ExcelExporter, FailedTemporaryWritesAreNotReportedAsSuccess) {
    ScratchDir dir;
    const auto path = dir / "keep.xlsx";
    write_file(path, "previous report");
    ReconcileResult big;
    for (int i = 0; i < 20000; ++i) big.reconciled_orders.push_back(order(std::to_string(i), STATUS_NORMAL));

    // Lowers the soft file-size limit to 64 KiB for this process. SIGXFSZ is ignored so that a
    // write past the limit fails with an error instead of ending the process.
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    const auto previous_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const auto message = error_of([&] { export_audit_excel(big, path.string()); });
    // The limit and the handler are restored before any check, so later tests run unconstrained.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous_handler);

    // 20000 orders exceed 64 KiB, so the export must report an incomplete report. The old file
    // must remain and no temporary may be left beside it.
    EXPECT_NE(message.find("报表不完整"), std::string::npos) << message;
    EXPECT_EQ(read_file(path), "previous report");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator{}), 1);
}
