/*
 * Builds small in-memory DataTables for the reconciliation tests. The one-letter helpers wrap
 * CellValue constructors, and make_table turns row-major cell lists into one Column per header.
 * sales_table and statement_table emit one row per Order or Statement under the demo headers. Each
 * struct field has a fixed default, so a test sets only the fields its case depends on.
 */
#pragma once
// Small tables built in code for the reconciliation tests.

#include <string>
#include <vector>

#include "cell_value.h"
#include "data_table.h"

namespace palvenor::testing_tables {

inline CellValue T(const std::string& s) { return CellValue::text(s); }
inline CellValue R(double d) { return CellValue::real(d); }
inline CellValue I(int64_t i) { return CellValue::integer(i); }
inline CellValue E() { return CellValue::empty(); }

// Columns named `names`, one row per inner vector (cells in column order).
inline DataTable make_table(const std::vector<std::string>& names, const std::vector<std::vector<CellValue>>& rows) {
    std::vector<Column> columns;
    for (size_t c = 0; c < names.size(); ++c) {
        std::vector<CellValue> cells;
        // row.at(c) throws std::out_of_range when a row has fewer cells than there are names;
        // cells past names.size() are never read.
        for (const auto& row : rows) cells.push_back(row.at(c));
        // Each column is built from all its cells at once, so the column's kind is decided by the
        // whole column, not by a single row.
        columns.push_back(Column::from_cells(cells));
    }
    return DataTable(names, std::move(columns));
}

// The demo layout's headers, each the first candidate of its role.
inline const std::vector<std::string> kSalesHeaders = {"订单编号", "下单时间", "销售渠道", "商品名称", "购买数量",
                                                       "商品成本", "买家实付", "平台佣金", "应结算金额", "订单状态"};
inline const std::vector<std::string> kStatementHeaders = {"流水交易号", "关联订单号", "入账时间", "资金账户",
                                                           "实收到账金额", "流水类型", "对账备注"};

struct Order {
    CellValue id;
    double expected = 0.0;
    std::string status = "已完成";
    double paid = 0.0;
    double fee = 0.0;
    double cost = 0.0;
    std::string channel = "天猫旗舰店";
    std::string product = "胡桃木轻奢茶几";
    std::string date = "2026-10-02 10:00:00";
};

struct Statement {
    CellValue order_id;
    double amount = 0.0;
    std::string account = "招商银行";
    std::string stmt_id = "STMT1";
};

inline DataTable sales_table(const std::vector<Order>& orders) {
    std::vector<std::vector<CellValue>> rows;
    for (const Order& o : orders) {
        // Cell order must follow kSalesHeaders exactly, since make_table matches cells to names by
        // position; quantity is always the integer 1.
        rows.push_back({o.id, T(o.date), T(o.channel), T(o.product), I(1), R(o.cost), R(o.paid), R(o.fee),
                        R(o.expected), T(o.status)});
    }
    return make_table(kSalesHeaders, rows);
}

inline DataTable statement_table(const std::vector<Statement>& statements) {
    std::vector<std::vector<CellValue>> rows;
    for (const Statement& s : statements) {
        // Every statement row shares the same entry time, type and remark; only the statement id,
        // order id, account and amount vary per row.
        rows.push_back({T(s.stmt_id), s.order_id, T("2026-10-03 09:00:00"), T(s.account), R(s.amount),
                        T("订单结算入账"), T("正常全额结算")});
    }
    return make_table(kStatementHeaders, rows);
}

}  // namespace palvenor::testing_tables
