// The overview sheet: title, audit line, eight metric cards and the
// per-channel table.

#include <array>

#include <fmt/core.h>

#include "audit_sheet_writer.h"
#include "audit_workbook.h"
#include "number_format.h"

namespace palvenor::audit {

namespace {

constexpr const char* WORKBOOK_TITLE = "Palvenor Pro - 跨渠道电商财务核对审计报告";
constexpr const char* SECTION_TITLE = "渠道维度对账透视与费率表现";

struct MetricCard {
    const char* title;
    std::string value;
};

// Only appends a percent sign to format_number's text and does not scale by 100, so the value must
// already be in percent.
std::string percent_text(double value) { return format_number(value) + "%"; }

// The order decides the layout: cards 0–3 form the first block and 4–7 the second.
std::array<MetricCard, 8> metric_cards(const ReconcileSummary& summary) {
    return {{
        {"销售总额 (GMV)", format_money(summary.total_gmv)},
        {"实际回款到账", format_money(summary.total_actual_received)},
        {"真实净毛利", format_money(summary.net_profit)},
        {"综合净利润率", percent_text(summary.net_margin)},
        {"\U0001F6A8 平台漏结算(丢失款)", format_money(summary.total_missing_amount)},
        {"\u26A0\uFE0F 隐形多扣点/少结", format_money(summary.total_discrepancy_amount)},
        {"退款冲减总额", format_money(summary.total_refund_amount)},
        {"核对订单总数", std::to_string(summary.total_orders) + " 笔"},
    }};
}

struct ChannelColumn {
    const char* heading;
    HAlign align;
};

// The position in this array is the table column: the heading goes into row 11, and the alignment
// picks each data cell's style.
constexpr std::array<ChannelColumn, OVERVIEW_COLUMNS> CHANNEL_COLUMNS{{
    {"销售渠道", HAlign::center},
    {"订单数", HAlign::center},
    {"销售GMV", HAlign::right},
    {"实际到账", HAlign::right},
    {"平台佣金", HAlign::right},
    {"平均扣点率", HAlign::center},
    {"渠道贡献利润", HAlign::right},
    {"异常订单数", HAlign::center},
}};

// Card k occupies columns (k % 4) * 2 and the one after it. For example, card 5 lands in columns
// 2–3 (C:D) of the second card block. The titles and values go in two separate loops because
// SheetWriter rejects a row lower than the row already open.
void write_cards(SheetWriter& sheet, AuditPalette& palette, const ReconcileSummary& summary,
                 uint32_t first_card, uint32_t title_row) {
    const auto cards = metric_cards(summary);
    StyleId title_format = palette.card(metric_title_font);
    StyleId value_format = palette.card(metric_val_font);
    // Rows are written in order: all four titles of the row, then the values.
    for (uint32_t k = first_card; k < first_card + 4; ++k) {
        const auto column = static_cast<uint16_t>((k % 4) * 2);
        sheet.merged_text(title_row, column, column + 1, cards[k].title, title_format);
    }
    for (uint32_t k = first_card; k < first_card + 4; ++k) {
        const auto column = static_cast<uint16_t>((k % 4) * 2);
        sheet.merged_text(title_row + 1, column, column + 1, cards[k].value, value_format);
    }
}

}  // namespace

// Running this again for the second pass makes the same palette lookups, which return the same
// style ids.
void write_overview_sheet(SheetWriter& sheet, AuditPalette& palette, const ReconcileResult& result,
                          const std::string& timestamp) {
    // Row 1: the title across A1:H1.
    sheet.row_height(0, 36);
    sheet.merged_text(0, 0, OVERVIEW_COLUMNS - 1, WORKBOOK_TITLE,
                      palette.format({title_font, NO_FILL, false, HAlign::none, true}));

    // Row 2: the audit line.
    sheet.row_height(1, 20);
    sheet.text(1, 0, audit_line(timestamp), palette.format({subtitle_font}));

    // Rows 4-5 and 7-8: the metric cards.
    write_cards(sheet, palette, result.summary, 0, 3);
    // The second card block starts at row index 6, leaving row 7 empty between the blocks.
    write_cards(sheet, palette, result.summary, 4, 6);

    // Row 10: section title; row 11: the channel table's headings.
    sheet.text(9, 0, SECTION_TITLE, palette.format({section_font}));
    StyleId heading = palette.header(navy_fill);
    for (uint16_t column = 0; column < OVERVIEW_COLUMNS; ++column) {
        sheet.text(10, column, CHANNEL_COLUMNS[column].heading, heading);
    }

    // Each column's data style is looked up once, before the loop over the channels.
    std::array<StyleId, OVERVIEW_COLUMNS> cell{};
    for (uint16_t column = 0; column < OVERVIEW_COLUMNS; ++column) {
        cell[column] = palette.data(CHANNEL_COLUMNS[column].align);
    }
    StyleId issue_alert = palette.data(HAlign::center, alert_font, red_cell_fill);

    // The channel rows must start below heading row index 10. Otherwise open_cell throws
    // rows_out_of_order.
    auto row = static_cast<uint32_t>(OVERVIEW_ROWS_ABOVE_CHANNELS);
    for (const ChannelStat& stat : result.channel_stats) {
        sheet.text(row, 0, stat.channel, cell[0]);
        sheet.count(row, 1, stat.count, cell[1]);
        sheet.text(row, 2, format_money(stat.gmv), cell[2]);
        sheet.text(row, 3, format_money(stat.received), cell[3]);
        sheet.text(row, 4, format_money(stat.fee), cell[4]);
        sheet.text(row, 5, percent_text(stat.fee_rate), cell[5]);
        sheet.text(row, 6, format_money(stat.profit), cell[6]);
        // Only channels with at least one issue get the red alert style.
        sheet.count(row, 7, stat.issue_count, stat.issue_count > 0 ? issue_alert : cell[7]);
        ++row;
    }
}

}  // namespace palvenor::audit
