/*
 * Declares the status codes and the plain records of one reconciliation result: a record per sales
 * order, one per statement row no order claims, a summary with status counts, and per-channel,
 * per-product and per-day breakdowns. Nothing here computes a figure.
 */
#pragma once
// The records of a reconciliation result. Field names are the ones the
// client, the CLI's JSON and the audit workbook use.

#include <cstdint>
#include <string>
#include <vector>

namespace palvenor {

// Status codes held in ReconciledOrder::rec_status.
inline constexpr const char* STATUS_NORMAL = "NORMAL";
inline constexpr const char* STATUS_MISSING_PAYOUT = "MISSING_PAYOUT";
inline constexpr const char* STATUS_FEE_DISCREPANCY = "FEE_DISCREPANCY";
inline constexpr const char* STATUS_OVER_PAYOUT = "OVER_PAYOUT";
inline constexpr const char* STATUS_REFUNDED = "REFUNDED";
inline constexpr const char* STATUS_REFUND_MISMATCH = "REFUND_MISMATCH";

// MISSING_PAYOUT, FEE_DISCREPANCY, OVER_PAYOUT and REFUND_MISMATCH.
bool is_issue_status(const std::string& rec_status);

// One sales order with the figures the matching gave it; rec_status holds one of the STATUS_ codes
// and rec_desc describes it.
struct ReconciledOrder {
    std::string order_id;
    std::string order_date;
    std::string channel;
    std::string product;
    double paid = 0.0;
    double platform_fee = 0.0;
    double expected_settlement = 0.0;
    // The sum of the amounts of every statement row carrying the order's number, or 0.0 when none
    // does.
    double actual_received = 0.0;
    // expected_settlement minus actual_received, rounded to cents.
    double discrepancy = 0.0;
    // The distinct accounts of the matched statement rows joined with ", ".
    std::string account;
    std::string status_raw;
    std::string rec_status;
    std::string rec_desc;
};

// A statement row whose order number no sales order carries.
struct OrphanStatement {
    std::string stmt_id;
    std::string order_id;
    std::string date;
    std::string account;
    double amount = 0.0;
    std::string type;
    std::string remark;
};

// There is no OVER_PAYOUT counter: such orders are counted under FEE_DISCREPANCY.
struct StatusCounts {
    int64_t NORMAL = 0;
    int64_t MISSING_PAYOUT = 0;
    int64_t FEE_DISCREPANCY = 0;
    int64_t REFUNDED = 0;
    int64_t REFUND_MISMATCH = 0;
};

struct ReconcileSummary {
    int64_t total_orders = 0;
    int64_t total_statements = 0;
    double total_gmv = 0.0;
    double total_cost = 0.0;
    double total_fee = 0.0;
    double total_expected = 0.0;
    double total_actual_received = 0.0;
    double total_missing_amount = 0.0;
    double total_discrepancy_amount = 0.0;
    double total_refund_amount = 0.0;
    double net_profit = 0.0;
    // A percentage of total_gmv: 12.34 means 12.34%.
    double net_margin = 0.0;
    StatusCounts status_counts;
    int64_t orphan_count = 0;
};

struct ChannelStat {
    std::string channel;
    double gmv = 0.0;
    double received = 0.0;
    double fee = 0.0;
    // Also a percentage, fee over gmv.
    double fee_rate = 0.0;
    double profit = 0.0;
    int64_t count = 0;
    int64_t issue_count = 0;
};

struct SkuStat {
    std::string product;
    double gmv = 0.0;
    double profit = 0.0;
    int64_t orders = 0;
    double margin = 0.0;
};

struct TimelineEntry {
    std::string date;
    double expected = 0.0;
    double received = 0.0;
};

struct ReconcileResult {
    ReconcileSummary summary;
    std::vector<ChannelStat> channel_stats;
    std::vector<SkuStat> sku_stats;  // at most 10
    // Sorted by day key.
    std::vector<TimelineEntry> date_timeline;
    std::vector<ReconciledOrder> discrepancies;
    std::vector<ReconciledOrder> reconciled_orders;
    std::vector<OrphanStatement> orphan_statements;
};

}  // namespace palvenor
