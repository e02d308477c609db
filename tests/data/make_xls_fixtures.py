#!/usr/bin/python3
"""Writes the small .xls fixtures of the .xls reader tests with python3-xlwt.

Run from this folder with Debian's python3 (python3-xlwt installed):
    /usr/bin/python3 make_xls_fixtures.py
"""
import datetime

import xlwt


def kinds():
    """Every cell kind xlwt writes, on the first of two sheets."""
    wb = xlwt.Workbook(encoding="utf-8")
    sheet = wb.add_sheet("订单")
    other = wb.add_sheet("其他")
    other.write(0, 0, "不应读取")

    date_style = xlwt.easyxf(num_format_str="YYYY-MM-DD")
    datetime_style = xlwt.easyxf(num_format_str="YYYY-MM-DD HH:MM:SS")
    builtin_date = xlwt.easyxf(num_format_str="M/D/YY")  # built-in format 14
    zh_date = xlwt.easyxf(num_format_str='yyyy"年"m"月"d"日"')
    money = xlwt.easyxf(num_format_str="#,##0.00")
    header = ["订单编号", "金额", "是否退款", "下单时间", "付款日", "备注", 2026, "错误", "中文日期", "小数"]
    for c, h in enumerate(header):
        sheet.write(0, c, h)
    rows = [
        ("A-1001", 199.5, True, datetime.datetime(2026, 10, 1, 8, 5, 0), datetime.date(2026, 10, 2),
         "首单", 1, "#DIV/0!", datetime.date(2026, 1, 31), 0.1),
        ("A-1002", 88, False, datetime.datetime(2026, 10, 1, 23, 59, 59), datetime.date(2026, 10, 3),
         None, 2, 0x2A, datetime.date(2024, 2, 29), -2.5),
        ("A-1003", -12345678.25, True, datetime.datetime(2026, 12, 31, 0, 0, 0), datetime.date(2027, 1, 1),
         "Ünïcødé ✓", 3, None, datetime.date(1999, 12, 31), 1e20),
    ]
    for r, row in enumerate(rows, start=1):
        for c, v in enumerate(row):
            if v is None:
                sheet.write(r, c, None, money)  # a formatted blank cell
            elif c == 7:
                sheet.row(r).set_cell_error(c, v)
            elif c == 3:
                sheet.write(r, c, v, datetime_style)
            elif c == 4:
                sheet.write(r, c, v, date_style if r != 2 else builtin_date)
            elif c == 8:
                sheet.write(r, c, v, zh_date)
            elif c == 1:
                sheet.write(r, c, v, money)
            else:
                sheet.write(r, c, v)
    wb.save("xls_kinds.xls")


def layout():
    """A header shorter than the widest row, an empty row in the middle and
    formatted but empty rows at the end."""
    wb = xlwt.Workbook(encoding="utf-8")
    sheet = wb.add_sheet("Sheet1")
    sheet.write(0, 0, "订单号")
    sheet.write(0, 1, "金额")
    sheet.write(1, 0, "1001")
    sheet.write(1, 1, 10)
    sheet.write(1, 3, "多出的一列")
    # row 2 stays empty
    sheet.write(3, 0, "1003")
    sheet.write(3, 1, 30)
    blank = xlwt.easyxf("pattern: pattern solid, fore_colour yellow")
    for r in range(4, 9):
        for c in range(0, 5):
            sheet.write(r, c, None, blank)
    wb.save("xls_layout.xls")


def many_strings():
    """Enough distinct strings that the shared-string table runs on in
    CONTINUE records, mixing Latin-1 and Chinese text."""
    wb = xlwt.Workbook(encoding="utf-8")
    sheet = wb.add_sheet("流水")
    sheet.write(0, 0, "序号")
    sheet.write(0, 1, "说明")
    for i in range(1, 401):
        sheet.write(i, 0, i)
        if i % 3 == 0:
            text = "交易流水说明第%d条：支付宝结算" % i
        elif i % 3 == 1:
            text = "Payout note %d café" % i
        else:
            text = "混合 mixed %d 行" % i
        sheet.write(i, 1, text)
    wb.save("xls_many_strings.xls")


if __name__ == "__main__":
    kinds()
    layout()
    many_strings()
