#!/usr/bin/python3
"""Writes openpyxl_orders.xlsx, a small workbook as openpyxl writes it, for the
.xlsx reader's tests. Run from this folder with Debian's python3-openpyxl: /usr/bin/python3 make_openpyxl_orders.py"""
from datetime import date, datetime

import openpyxl

wb = openpyxl.Workbook()
ws = wb.active
ws.title = "订单"
ws.append(["订单编号", "下单时间", "实付金额", "数量", "已发货", "备注", "合计"])
ws.append(["10001", datetime(2026, 10, 1, 8, 5, 0), 168.75, 2, True, "首单_x0041_", "=C2*D2"])
ws.append(["10002", None, 3800, 1, False, None, "=C3*D3"])
ws.append(["10003", date(2026, 10, 2), -150.5, 3, True, "退款", None])
other = wb.create_sheet("其他")
other.append(["not", "this", "sheet"])
wb.save("openpyxl_orders.xlsx")
