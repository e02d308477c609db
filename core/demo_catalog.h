#pragma once
// What the demo data is made of: the shop's channels and products, the
// case kinds with their roll thresholds, and the rules that turn one order's
// draws into its amounts and its statement.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace palvenor::demo {

struct Channel {
    std::string_view name;
    double weight;
    double commission_rate;
    std::string_view settlement_account;  // receives a full settlement
};

struct Product {
    std::string_view name;
    double retail_price;
    double cost_price;
};

inline constexpr std::string_view ACCOUNT_BANK = "招商银行(企业基本户)";
inline constexpr std::string_view ACCOUNT_ALIPAY = "企业支付宝(结算专户)";

inline constexpr std::array<Channel, 4> CHANNELS = {{
    {"天猫旗舰店", 4, 0.045, ACCOUNT_BANK},
    {"抖音小店", 3, 0.055, ACCOUNT_ALIPAY},
    {"拼多多专卖店", 2, 0.03, ACCOUNT_ALIPAY},
    {"微信小程序", 1, 0.03, ACCOUNT_BANK},
}};
inline constexpr std::array<double, 4> CHANNEL_WEIGHTS = [] {
    std::array<double, 4> w{};
    for (size_t i = 0; i < CHANNELS.size(); ++i) w[i] = CHANNELS[i].weight;
    return w;
}();

inline constexpr std::array<Product, 6> PRODUCTS = {{
    {"意式极简真皮沙发", 3800.0, 1900.0},
    {"胡桃木轻奢茶几", 1280.0, 580.0},
    {"人体工学透气转椅", 699.0, 310.0},
    {"北欧棉麻单人休闲椅", 899.0, 420.0},
    {"现代极简悬浮床", 4200.0, 2200.0},
    {"奶油风云朵餐桌", 2399.0, 1100.0},
}};

inline constexpr std::array<int64_t, 3> QUANTITIES = {1, 2, 3};
inline constexpr std::array<double, 3> QUANTITY_WEIGHTS = {8, 1.5, 0.5};

// A discount is drawn only for an undiscounted amount above the threshold.
inline constexpr std::array<double, 4> DISCOUNTS = {0, 50, 100, 200};
inline constexpr double DISCOUNT_THRESHOLD = 1000.0;

inline constexpr int BASE_YEAR = 2026, BASE_MONTH = 10, BASE_DAY = 1;
inline constexpr size_t ORDER_COUNT = 260;
inline constexpr int64_t ORDER_COUNTER_START = 10001;
inline constexpr int64_t STATEMENT_COUNTER_START = 50001;

// Closed ranges of the time draws.
inline constexpr int ORDER_DAYS_MIN = 0, ORDER_DAYS_MAX = 25;
inline constexpr int ORDER_HOUR_MIN = 8, ORDER_HOUR_MAX = 22;
inline constexpr int ORDER_MINUTE_MIN = 0, ORDER_MINUTE_MAX = 59;
inline constexpr int PAYOUT_DAYS_MIN = 1, PAYOUT_DAYS_MAX = 3;
inline constexpr int PAYOUT_HOURS_MIN = 1, PAYOUT_HOURS_MAX = 6;
inline constexpr int DEDUCTION_MIN = 60, DEDUCTION_MAX = 180;

enum class CaseKind { Normal, Refunded, MissingPayout, FeeDiscrepancy };

// The case kind of a status roll r in [0, 1).
CaseKind case_for_roll(double roll);
// "NORMAL", "REFUNDED", "MISSING_PAYOUT", "FEE_DISCREPANCY": the status code a
// reconciliation gives an order of this kind.
std::string_view case_name(CaseKind kind);
// "已完成" or "已退款".
std::string_view order_status_text(CaseKind kind);

struct OrderAmounts {
    double paid;
    double cost;
    double fee;
    double expected;
};

// Amounts of one order, each rounded to 2 decimals on the exact double.
OrderAmounts order_amounts(const Product& product, int64_t quantity, double discount, const Channel& channel);

struct StatementEntry {
    std::string_view account;
    double amount;
    std::string_view type;
    std::string remark;
};

// The statement an order of this kind gets; none for a missing payout.
// `deduction` counts only for FEE_DISCREPANCY.
std::optional<StatementEntry> order_statement(CaseKind kind, const Channel& channel, const OrderAmounts& amounts,
                                              int64_t deduction);

// The four statements that belong to no order.
inline constexpr size_t EXTRA_STATEMENT_COUNT = 4;
inline constexpr int EXTRA_DAYS_MIN = 5, EXTRA_DAYS_MAX = 25;
inline constexpr std::array<double, 4> EXTRA_AMOUNTS = {200.0, 500.0, 1200.0, -150.0};
inline constexpr std::string_view EXTRA_ACCOUNT = ACCOUNT_BANK;
inline constexpr std::string_view EXTRA_TYPE_EVEN = "平台季度营销奖励";
inline constexpr std::string_view EXTRA_TYPE_ODD = "账户管理费扣减";
inline constexpr std::string_view EXTRA_REMARK = "非订单类资金往来流水";
inline constexpr std::string_view EXTRA_POSTING_TIME = "12:00:00";

}  // namespace palvenor::demo
