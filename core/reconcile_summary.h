#pragma once
// Running totals, status counters and the channel, product and day
// breakdowns of one reconciliation, and the figures built from them.

#include <cstdint>
#include <string_view>
#include <vector>

#include "classification.h"
#include "reconcile_result.h"
#include "text_interner.h"

namespace palvenor {

// One order's figures as the totals and breakdowns take them.
struct OrderFigures {
    double paid = 0.0;
    double cost = 0.0;
    double fee = 0.0;
    double expected = 0.0;
    double received = 0.0;  // the group's sum, or 0.0 when unmatched
    double diff = 0.0;      // rounded to cents
    RecStatus status = RecStatus::Normal;
};

class ReconcileSummaryBuilder {
public:
    ReconcileSummaryBuilder();

    // Ids of the channel, product and day texts, interned on first sight so
    // that every breakdown keeps first-appearance order.
    uint32_t channel_id(std::string_view channel) { return intern(channels_, channel_entries_, channel); }
    uint32_t product_id(std::string_view product) { return intern(products_, product_entries_, product); }
    uint32_t day_id(std::string_view day_key) { return intern(days_, day_entries_, day_key); }

    std::string_view channel_text(uint32_t id) const { return channels_.text(id); }
    std::string_view product_text(uint32_t id) const { return products_.text(id); }

    // Feeds one order, after classification, in sales-table order.
    void add_order(const OrderFigures& order, uint32_t channel, uint32_t product, uint32_t day);

    ReconcileSummary summary(int64_t total_orders, int64_t total_statements, int64_t orphan_count) const;
    std::vector<ChannelStat> channel_stats() const;
    std::vector<SkuStat> sku_stats() const;  // top 10 by rounded profit, stable
    std::vector<TimelineEntry> date_timeline() const;  // by day key, code point order

private:
    struct ChannelEntry {
        double gmv = 0.0, received = 0.0, fee = 0.0, cost = 0.0;
        int64_t count = 0, issues = 0;
    };
    struct ProductEntry {
        double gmv = 0.0, profit = 0.0;
        int64_t orders = 0;
    };
    struct DayEntry {
        double expected = 0.0, received = 0.0;
    };

    template <class Entry>
    static uint32_t intern(TextInterner& texts, std::vector<Entry>& entries, std::string_view text) {
        const uint32_t id = texts.intern(text);
        if (id == entries.size()) entries.emplace_back();
        return id;
    }

    double total_gmv_ = 0.0, total_cost_ = 0.0, total_fee_ = 0.0, total_expected_ = 0.0,
           total_actual_received_ = 0.0;
    double total_missing_amount_ = 0.0, total_discrepancy_amount_ = 0.0, total_refund_amount_ = 0.0;
    StatusCounts status_counts_;

    TextInterner channels_, products_, days_;
    std::vector<ChannelEntry> channel_entries_;
    std::vector<ProductEntry> product_entries_;
    std::vector<DayEntry> day_entries_;
};

}  // namespace palvenor
