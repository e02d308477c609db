/*
 * Defines the demo shop's fixed strings and the rules that turn one order's random draws into a
 * case kind, its amounts and an optional statement entry. case_for_roll maps a roll to a kind, and
 * order_amounts derives the money figures. order_statement uses both to decide which account
 * receives what, with a missing payout yielding no entry.
 */
#include "demo_catalog.h"

#include "number_format.h"

namespace palvenor::demo {

namespace {

constexpr std::string_view STATUS_COMPLETED = "已完成";
constexpr std::string_view STATUS_REFUNDED = "已退款";

constexpr std::string_view TYPE_SETTLEMENT = "订单结算入账";
constexpr std::string_view TYPE_REFUND = "退款出账";
constexpr std::string_view REMARK_NORMAL = "正常全额结算";
constexpr std::string_view REMARK_REFUND = "买家售后退款冲减";
constexpr std::string_view REMARK_DEDUCTION_PREFIX = "平台扣减运费险/服务考核费 \u00A5";

}  // namespace

// The bands are 82% Normal, 8% Refunded (0.82–0.90), 5% MissingPayout (0.90–0.95) and 5%
// FeeDiscrepancy. For example, a roll of 0.93 gives MissingPayout.
CaseKind case_for_roll(double roll) {
    if (roll < 0.82) return CaseKind::Normal;
    if (roll < 0.90) return CaseKind::Refunded;
    if (roll < 0.95) return CaseKind::MissingPayout;
    return CaseKind::FeeDiscrepancy;
}

std::string_view case_name(CaseKind kind) {
    switch (kind) {
        case CaseKind::Normal: return "NORMAL";
        case CaseKind::Refunded: return "REFUNDED";
        case CaseKind::MissingPayout: return "MISSING_PAYOUT";
        case CaseKind::FeeDiscrepancy: return "FEE_DISCREPANCY";
    }
    return "NORMAL";
}

std::string_view order_status_text(CaseKind kind) {
    return kind == CaseKind::Refunded ? STATUS_REFUNDED : STATUS_COMPLETED;
}

OrderAmounts order_amounts(const Product& product, int64_t quantity, double discount, const Channel& channel) {
    const double q = static_cast<double>(quantity);
    OrderAmounts a{};
    const double undiscounted = product.retail_price * q;
    a.paid = round_2(undiscounted - discount);
    a.cost = round_2(product.cost_price * q);
    a.fee = round_2(a.paid * channel.commission_rate);
    a.expected = round_2(a.paid - a.fee);
    return a;
}

// Normal settles to the channel's own account, a refund always leaves the Alipay account as the
// negative paid amount, and a fee discrepancy always lands in the bank account short by the
// deduction. For example, expected 7162.5 with deduction 120 gives 7042.5, and the remark ends
// with "120".
std::optional<StatementEntry> order_statement(CaseKind kind, const Channel& channel, const OrderAmounts& amounts,
                                              int64_t deduction) {
    switch (kind) {
        case CaseKind::Normal:
            return StatementEntry{channel.settlement_account, amounts.expected, TYPE_SETTLEMENT,
                                  std::string(REMARK_NORMAL)};
        case CaseKind::Refunded:
            return StatementEntry{ACCOUNT_ALIPAY, -amounts.paid, TYPE_REFUND, std::string(REMARK_REFUND)};
        case CaseKind::FeeDiscrepancy: {
            std::string remark(REMARK_DEDUCTION_PREFIX);
            remark += std::to_string(deduction);
            return StatementEntry{ACCOUNT_BANK, round_2(amounts.expected - static_cast<double>(deduction)),
                                  TYPE_SETTLEMENT, std::move(remark)};
        }
        case CaseKind::MissingPayout: break;
    }
    return std::nullopt;
}

}  // namespace palvenor::demo
