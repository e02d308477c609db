/*
 * Holds the header vocabularies for sales and statement sheets and picks which header of a loaded
 * sheet fills one role. A role's candidates are looked up by name and then matched against all
 * headers in two passes, exact before containment. A looser containment hit therefore never wins
 * over an exact one further down the candidate list.
 */
#include "column_matching.h"

#include "error.h"
#include "text_utils.h"

namespace palvenor {

const ColumnMapping SALES_COLUMN_MAPPING = {
    {"order_id", {"订单编号", "订单号", "订单SN", "Order ID", "Order No", "订单ID", "子订单号", "商户单号", "交易单号"}},
    {"date", {"下单时间", "付款时间", "创建时间", "交易时间", "日期", "Date", "Order Time", "支付时间"}},
    {"channel", {"销售渠道", "渠道", "平台", "店铺", "店铺名称", "Channel", "Platform", "Store", "来源"}},
    {"product", {"商品名称", "商品标题", "产品名称", "宝贝名称", "Product", "Item Name", "Title", "规格名称"}},
    {"qty", {"购买数量", "数量", "件数", "Qty", "Quantity", "商品件数"}},
    {"cost", {"商品成本", "成本", "总成本", "采购成本", "Cost", "进货价", "成本价"}},
    {"paid", {"买家实付", "实付金额", "支付金额", "成交金额", "销售额", "Paid Amount", "GMV", "总金额", "实付款"}},
    {"fee", {"平台佣金", "佣金", "服务费", "扣点", "扣点金额", "Commission", "Platform Fee", "技术服务费"}},
    {"expected", {"应结算金额", "结算金额", "应收金额", "应收到账", "Expected Settlement", "Settlement", "商家实收"}},
    {"status", {"订单状态", "交易状态", "状态", "Status", "Order Status", "履约状态"}},
};

const ColumnMapping STATEMENT_COLUMN_MAPPING = {
    {"stmt_id", {"流水交易号", "流水号", "交易号", "凭证号", "Statement ID", "Transaction ID", "账单流水号"}},
    {"order_id", {"关联订单号", "商户订单号", "订单号", "业务单号", "Order ID", "Reference", "外部单号", "业务基础单号"}},
    {"date", {"入账时间", "交易时间", "结算时间", "发生时间", "Date", "Payout Time", "记账时间"}},
    {"account", {"资金账户", "收支账户", "银行账户", "结算账户", "Account", "Bank", "对方账户", "收款账号"}},
    {"amount", {"实收到账金额", "到账金额", "发生额", "收支金额", "入账金额", "Amount", "Received", "收入金额", "发生金额(元)"}},
    {"type", {"流水类型", "业务类型", "收支类型", "Type", "交易类型", "摘要"}},
    {"remark", {"对账备注", "备注", "摘要", "说明", "Remark", "Notes", "交易说明"}},
};

// A linear scan over the roles. An unknown role is a caller error and throws rather than returning
// an empty list.
const std::vector<std::string_view>& candidates_of(const ColumnMapping& mapping, std::string_view role) {
    for (const RoleCandidates& r : mapping) {
        if (r.role == role) return r.candidates;
    }
    throw PalvenorError("未知的字段角色：" + std::string(role));
}

std::optional<std::string> find_matched_column(const std::vector<std::string>& df_columns,
                                               const std::vector<std::string_view>& candidate_keys) {
    std::vector<std::string> header_keys;
    header_keys.reserve(df_columns.size());
    for (const std::string& h : df_columns) header_keys.push_back(to_lower(trim_view(h)));
    std::vector<std::string> cand_keys;
    cand_keys.reserve(candidate_keys.size());
    for (std::string_view c : candidate_keys) cand_keys.push_back(to_lower(c));

    // Candidates form the outer loop, so candidate priority decides first and header position only
    // breaks ties. With headers "成交金额" and "实付金额", role paid picks "实付金额" because it is listed
    // earlier.
    for (const std::string& c : cand_keys) {
        for (size_t i = 0; i < header_keys.size(); ++i) {
            if (header_keys[i] == c) return df_columns[i];
        }
    }
    // Byte containment of valid UTF-8 texts is code point containment.
    for (const std::string& c : cand_keys) {
        for (size_t i = 0; i < header_keys.size(); ++i) {
            const std::string& h = header_keys[i];
            if (h.find(c) != std::string::npos || c.find(h) != std::string::npos) return df_columns[i];
        }
    }
    return std::nullopt;
}

}  // namespace palvenor
