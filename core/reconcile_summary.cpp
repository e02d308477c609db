/*
 * Accumulates grand totals and per-channel, per-product and per-day sums as each order arrives,
 * and rounds them only when summary, channel_stats, sku_stats or date_timeline builds its figures,
 * so every sum runs on unrounded values. Each breakdown is a vector indexed by the id its
 * TextInterner gave the text; intern appends an entry when a new id appears, which keeps the
 * interner and the vector the same length. Ids count up from 0 in first-appearance order.
 */
#include "reconcile_summary.h"

#include <algorithm>
#include <string>

#include "number_format.h"

namespace palvenor {

namespace {

constexpr size_t kTopProducts = 10;

// part / whole * 100 rounded, or 0.0 when whole is not above 0.
double percent_of(double part, double whole, double (*round)(double)) {
    // With round_2, part 1 and whole 3 give 33.33; with round_1 they give 33.3.
    return whole > 0 ? round(part / whole * 100.0) : 0.0;
}

}  // namespace

ReconcileSummaryBuilder::ReconcileSummaryBuilder() : channels_(16), products_(16), days_(64) {}

void ReconcileSummaryBuilder::add_order(const OrderFigures& o, uint32_t channel, uint32_t product, uint32_t day) {
    // Effects of the classification on the counters and status totals.
    switch (o.status) {
        case RecStatus::Normal: ++status_counts_.NORMAL; break;
        case RecStatus::MissingPayout:
            ++status_counts_.MISSING_PAYOUT;
            // A missing payout counts its whole expected settlement as missing money.
            total_missing_amount_ += o.expected;
            break;
        case RecStatus::FeeDiscrepancy:
            ++status_counts_.FEE_DISCREPANCY;
            // diff is expected minus received, so an underpayment adds a positive amount; an
            // over-payout adds nothing here.
            total_discrepancy_amount_ += o.diff;
            break;
        case RecStatus::OverPayout: ++status_counts_.FEE_DISCREPANCY; break;  // no counter of its own
        case RecStatus::Refunded:
            ++status_counts_.REFUNDED;
            // A refund counts its paid amount as refunded and still adds to GMV below.
            total_refund_amount_ += o.paid;
            break;
        case RecStatus::RefundMismatch: ++status_counts_.REFUND_MISMATCH; break;
    }

    // Every order, whatever its status, adds to the grand totals.
    total_gmv_ += o.paid;
    total_cost_ += o.cost;
    total_fee_ += o.fee;
    total_expected_ += o.expected;
    total_actual_received_ += o.received;

    // channel, product and day must be ids from channel_id, product_id and day_id; they index the
    // entries without a bounds check.
    ChannelEntry& c = channel_entries_[channel];
    c.gmv += o.paid;
    c.received += o.received;
    c.fee += o.fee;
    c.cost += o.cost;
    ++c.count;
    if (is_issue(o.status)) ++c.issues;

    ProductEntry& p = product_entries_[product];
    p.gmv += o.paid;
    // Product profit counts only orders with money received, so an unmatched order adds GMV but
    // deducts no cost, unlike channel profit, which deducts every order's cost.
    if (o.received > 0) p.profit += o.received - o.cost;
    ++p.orders;

    DayEntry& d = day_entries_[day];
    d.expected += o.expected;
    // The day's expected sum counts every order; its received sum skips zero and negative
    // receipts.
    if (o.received > 0) d.received += o.received;
}

ReconcileSummary ReconcileSummaryBuilder::summary(int64_t total_orders, int64_t total_statements,
                                                  int64_t orphan_count) const {
    ReconcileSummary s;
    s.total_orders = total_orders;
    s.total_statements = total_statements;
    s.total_gmv = round_2(total_gmv_);
    s.total_cost = round_2(total_cost_);
    s.total_fee = round_2(total_fee_);
    s.total_expected = round_2(total_expected_);
    s.total_actual_received = round_2(total_actual_received_);
    s.total_missing_amount = round_2(total_missing_amount_);
    s.total_discrepancy_amount = round_2(total_discrepancy_amount_);
    s.total_refund_amount = round_2(total_refund_amount_);
    // Profit comes from the unrounded totals and is rounded once, so it can differ by a cent from
    // the rounded total_actual_received minus the rounded total_cost.
    s.net_profit = round_2(total_actual_received_ - total_cost_);
    // The margin divides the rounded profit by the unrounded GMV.
    s.net_margin = percent_of(s.net_profit, total_gmv_, round_2);
    s.status_counts = status_counts_;
    s.orphan_count = orphan_count;
    return s;
}

std::vector<ChannelStat> ReconcileSummaryBuilder::channel_stats() const {
    std::vector<ChannelStat> out;
    out.reserve(channel_entries_.size());
    // Ids run from 0 in first-appearance order, so channels come out in the order they first
    // appeared.
    for (uint32_t id = 0; id < channel_entries_.size(); ++id) {
        const ChannelEntry& c = channel_entries_[id];
        ChannelStat s;
        s.channel = std::string(channels_.text(id));
        s.gmv = round_2(c.gmv);
        s.received = round_2(c.received);
        s.fee = round_2(c.fee);
        // The rate uses the unrounded sums: fee 3 on gmv 200 gives 1.5.
        s.fee_rate = percent_of(c.fee, c.gmv, round_2);
        s.profit = round_2(c.received - c.cost);
        s.count = c.count;
        s.issue_count = c.issues;
        out.push_back(std::move(s));
    }
    return out;
}

std::vector<SkuStat> ReconcileSummaryBuilder::sku_stats() const {
    std::vector<SkuStat> all;
    all.reserve(product_entries_.size());
    for (uint32_t id = 0; id < product_entries_.size(); ++id) {
        const ProductEntry& p = product_entries_[id];
        SkuStat s;
        s.product = std::string(products_.text(id));
        s.gmv = round_2(p.gmv);
        s.profit = round_2(p.profit);
        s.orders = p.orders;
        // One decimal, from unrounded sums: profit 10 on gmv 30 gives 33.3.
        s.margin = percent_of(p.profit, p.gmv, round_1);
        all.push_back(std::move(s));
    }
    // The stable sort on rounded profit keeps first-appearance order among products whose profits
    // round to the same cents.
    std::stable_sort(all.begin(), all.end(), [](const SkuStat& a, const SkuStat& b) { return a.profit > b.profit; });
    // Only the ten most profitable remain; with ten or fewer, all of them do.
    if (all.size() > kTopProducts) all.resize(kTopProducts);
    return all;
}

std::vector<TimelineEntry> ReconcileSummaryBuilder::date_timeline() const {
    // The days are sorted through a vector of ids, leaving the day entries in place.
    std::vector<uint32_t> order(day_entries_.size());
    for (uint32_t id = 0; id < order.size(); ++id) order[id] = id;
    // Byte order of UTF-8 texts is code point order.
    std::sort(order.begin(), order.end(), [this](uint32_t a, uint32_t b) { return days_.text(a) < days_.text(b); });
    std::vector<TimelineEntry> out;
    out.reserve(order.size());
    for (uint32_t id : order) {
        TimelineEntry e;
        e.date = std::string(days_.text(id));
        e.expected = round_2(day_entries_[id].expected);
        e.received = round_2(day_entries_[id].received);
        out.push_back(std::move(e));
    }
    return out;
}

}  // namespace palvenor
