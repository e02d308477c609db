/* Writes reconcile_orders.xlsx and reconcile_statements.xlsx for the CLI's
 * end-to-end test: order numbers stored as numbers in the sales workbook and
 * as text in the statement workbook, an order time stored as a date-time.
 * Build and run from this folder:
 *   cc make_reconcile_xlsx.c -o /tmp/make_reconcile_xlsx -lxlsxwriter && /tmp/make_reconcile_xlsx */
#include <xlsxwriter.h>

int main(void) {
    lxw_workbook* wb = workbook_new("reconcile_orders.xlsx");
    lxw_worksheet* ws = workbook_add_worksheet(wb, "订单");
    lxw_format* when = workbook_add_format(wb);
    format_set_num_format(when, "yyyy-mm-dd hh:mm:ss");
    const char* headers[] = {"订单号", "下单时间", "店铺", "商品名称", "实付金额", "佣金", "状态"};
    for (int c = 0; c < 7; ++c) worksheet_write_string(ws, 0, c, headers[c], NULL);
    const double ids[] = {10001, 10002, 10003};
    const double paid[] = {1280, 699, 899};
    const double fee[] = {57.6, 38.45, 26.97};
    const char* status[] = {"已完成", "已完成", "Cancelled"};
    for (int r = 0; r < 3; ++r) {
        lxw_datetime t = {2026, 10, 1 + r, 14, 22, 0};
        worksheet_write_number(ws, r + 1, 0, ids[r], NULL);
        worksheet_write_datetime(ws, r + 1, 1, &t, when);
        worksheet_write_string(ws, r + 1, 2, "天猫旗舰店", NULL);
        worksheet_write_string(ws, r + 1, 3, "胡桃木轻奢茶几", NULL);
        worksheet_write_number(ws, r + 1, 4, paid[r], NULL);
        worksheet_write_number(ws, r + 1, 5, fee[r], NULL);
        worksheet_write_string(ws, r + 1, 6, status[r], NULL);
    }
    if (workbook_close(wb) != LXW_NO_ERROR) return 1;

    wb = workbook_new("reconcile_statements.xlsx");
    ws = workbook_add_worksheet(wb, "流水");
    const char* sheaders[] = {"交易号", "订单号", "到账金额", "Bank"};
    for (int c = 0; c < 4; ++c) worksheet_write_string(ws, 0, c, sheaders[c], NULL);
    const char* refs[] = {"10001", " 10002 ", "A-1"};
    const double amounts[] = {1222.4, 600, 50};
    const char* banks[] = {"招商银行", "支付宝", "招商银行"};
    for (int r = 0; r < 3; ++r) {
        char id[16];
        lxw_snprintf(id, sizeof id, "T%d", r + 1);
        worksheet_write_string(ws, r + 1, 0, id, NULL);
        worksheet_write_string(ws, r + 1, 1, refs[r], NULL);
        worksheet_write_number(ws, r + 1, 2, amounts[r], NULL);
        worksheet_write_string(ws, r + 1, 3, banks[r], NULL);
    }
    return workbook_close(wb) == LXW_NO_ERROR ? 0 : 1;
}
