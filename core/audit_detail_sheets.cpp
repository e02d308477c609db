// The three detail sheets: problem orders, all orders and unmatched
// statements. One table each, headings in row 1, data from row 2.

#include <array>

#include "audit_sheet_writer.h"
#include "audit_workbook.h"
#include "number_format.h"

namespace palvenor::audit {

namespace {

// One column of a detail sheet: its heading text and the horizontal alignment shared by its
// heading and its data cells.
struct DetailColumn {
    const char* heading;
    HAlign align;
};

// Zero-based, so columns 8 to 10 (I, J, K) — difference, status and diagnosis — use the highlight
// font.
constexpr uint16_t FIRST_HIGHLIGHTED_DISCREPANCY_COLUMN = 8;  // I
// Zero-based column 10, the verdict column of the all-orders sheet, which gets its own colour per
// row.
constexpr uint16_t VERDICT_COLUMN = 10;                       // K

// The position of each entry fixes its column: write_order_figures and the sheet writers index
// cells by these positions, so reordering here means changing those indexes too.
constexpr std::array<DetailColumn, ORDER_COLUMNS> DISCREPANCY_COLUMNS{{
    {"订单编号", HAlign::center},
    {"下单时间", HAlign::center},
    {"销售渠道", HAlign::center},
    {"商品名称", HAlign::left},
    {"买家实付", HAlign::right},
    {"平台佣金", HAlign::right},
    {"应结算金额", HAlign::right},
    {"实收到账", HAlign::right},
    {"差额(应收-实收)", HAlign::right},
    {"核对状态", HAlign::center},
    {"异常诊断分析", HAlign::left},
}};

constexpr std::array<DetailColumn, ORDER_COLUMNS> ALL_ORDER_COLUMNS{{
    {"订单编号", HAlign::center},
    {"下单时间", HAlign::center},
    {"销售渠道", HAlign::center},
    {"商品名称", HAlign::left},
    {"买家实付", HAlign::right},
    {"平台佣金", HAlign::right},
    {"应结算金额", HAlign::right},
    {"实收到账", HAlign::right},
    {"差额", HAlign::right},
    {"资金到账账户", HAlign::center},
    {"核对结论", HAlign::left},
}};

// Columns A to G, in the order write_orphan_sheet fills them.
constexpr std::array<DetailColumn, ORPHAN_COLUMNS> ORPHAN_STATEMENT_COLUMNS{{
    {"流水交易号", HAlign::center},
    {"关联订单号(缺失)", HAlign::center},
    {"入账时间", HAlign::center},
    {"资金账户", HAlign::center},
    {"发生金额", HAlign::right},
    {"流水类型", HAlign::center},
    {"审计备注说明", HAlign::left},
}};

// Writes row 0 with a single heading style built from `fill` and shared by every heading cell.
template <size_t N>
void write_headings(SheetWriter& sheet, AuditPalette& palette, const std::array<DetailColumn, N>& columns,
                    int64_t fill) {
    StyleId heading = palette.header(fill);
    for (uint16_t column = 0; column < N; ++column) sheet.text(0, column, columns[column].heading, heading);
}

template <size_t N>
using FormatRow = std::array<StyleId, N>;

// The formats of one row: cell_font (or `highlight_font` from column
// `first_highlighted` on), the column's alignment and `fill` on every cell.
template <size_t N>
FormatRow<N> row_formats(AuditPalette& palette, const std::array<DetailColumn, N>& columns, int64_t fill,
                         const FontStyle& highlight_font, size_t first_highlighted) {
    // The styles are resolved once per sheet and reused for every row, rather than looked up per
    // cell.
    FormatRow<N> formats{};
    for (size_t column = 0; column < N; ++column) {
        // Passing N as `first_highlighted` leaves every column in cell_font, as the plain rows do.
        const FontStyle& font = column >= first_highlighted ? highlight_font : cell_font;
        formats[column] = palette.data(columns[column].align, font, fill);
    }
    return formats;
}

// Columns A to I, common to both order sheets.
void write_order_figures(SheetWriter& sheet, uint32_t row, const ReconciledOrder& order,
                         StyleId const* formats) {
    // `formats` must hold at least nine entries, one for each of columns A to I.
    auto f = [&](size_t column) { return formats[column]; };
    sheet.text(row, 0, order.order_id, f(0));
    sheet.text(row, 1, order.order_date, f(1));
    sheet.text(row, 2, order.channel, f(2));
    sheet.text(row, 3, order.product, f(3));
    // Amounts are written as text produced by format_money, not as numeric cells.
    sheet.text(row, 4, format_money(order.paid), f(4));
    sheet.text(row, 5, format_money(order.platform_fee), f(5));
    sheet.text(row, 6, format_money(order.expected_settlement), f(6));
    sheet.text(row, 7, format_money(order.actual_received), f(7));
    sheet.text(row, 8, format_money(order.discrepancy), f(8));
}

// Only NORMAL and REFUNDED count as settled; every other status, including REFUND_MISMATCH, gets
// the problem style.
bool is_settled_status(const std::string& rec_status) {
    return rec_status == STATUS_NORMAL || rec_status == STATUS_REFUNDED;
}

}  // namespace

// One row per entry of result.discrepancies, in that order, starting at row 1 below the headings.
void write_discrepancy_sheet(SheetWriter& sheet, AuditPalette& palette, const ReconcileResult& result) {
    write_headings(sheet, palette, DISCREPANCY_COLUMNS, red_header_fill);

    const auto red_row = row_formats(palette, DISCREPANCY_COLUMNS, red_cell_fill, alert_font,
                                     FIRST_HIGHLIGHTED_DISCREPANCY_COLUMN);
    const auto amber_row = row_formats(palette, DISCREPANCY_COLUMNS, amber_cell_fill, warning_font,
                                       FIRST_HIGHLIGHTED_DISCREPANCY_COLUMN);
    uint32_t row = 1;
    for (const ReconciledOrder& order : result.discrepancies) {
        // MISSING_PAYOUT rows are red; every other problem status is amber.
        const auto& formats = order.rec_status == STATUS_MISSING_PAYOUT ? red_row : amber_row;
        write_order_figures(sheet, row, order, formats.data());
        // The status goes in as its stored code, with the diagnosis text beside it.
        sheet.text(row, 9, order.rec_status, formats[9]);
        sheet.text(row, 10, order.rec_desc, formats[10]);
        ++row;
    }
}

void write_all_orders_sheet(SheetWriter& sheet, AuditPalette& palette, const ReconcileResult& result) {
    write_headings(sheet, palette, ALL_ORDER_COLUMNS, navy_fill);

    // No fill and no highlighted columns; only the verdict cell carries colour on this sheet.
    const auto plain = row_formats(palette, ALL_ORDER_COLUMNS, NO_FILL, cell_font, ORDER_COLUMNS);
    StyleId settled_verdict = palette.data(HAlign::left, success_font, green_cell_fill);
    StyleId problem_verdict = palette.data(HAlign::left, alert_font, red_cell_fill);
    uint32_t row = 1;
    for (const ReconciledOrder& order : result.reconciled_orders) {
        write_order_figures(sheet, row, order, plain.data());
        sheet.text(row, 9, order.account, plain[9]);
        sheet.text(row, VERDICT_COLUMN, order.rec_desc,
                   is_settled_status(order.rec_status) ? settled_verdict : problem_verdict);
        ++row;
    }
}

void write_orphan_sheet(SheetWriter& sheet, AuditPalette& palette, const ReconcileResult& result) {
    write_headings(sheet, palette, ORPHAN_STATEMENT_COLUMNS, amber_header_fill);

    // The orphan sheet uses the same plain, unhighlighted styling for every cell.
    const auto plain = row_formats(palette, ORPHAN_STATEMENT_COLUMNS, NO_FILL, cell_font, ORPHAN_COLUMNS);
    uint32_t row = 1;
    for (const OrphanStatement& statement : result.orphan_statements) {
        sheet.text(row, 0, statement.stmt_id, plain[0]);
        sheet.text(row, 1, statement.order_id, plain[1]);
        sheet.text(row, 2, statement.date, plain[2]);
        sheet.text(row, 3, statement.account, plain[3]);
        // The amount is formatted text, like the money columns of the order sheets.
        sheet.text(row, 4, format_money(statement.amount), plain[4]);
        sheet.text(row, 5, statement.type, plain[5]);
        sheet.text(row, 6, statement.remark, plain[6]);
        ++row;
    }
}

}  // namespace palvenor::audit
