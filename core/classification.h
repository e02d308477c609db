#pragma once
// The six order statuses, the rules that pick one, and their descriptions.

#include <cstdint>
#include <string>
#include <string_view>

namespace palvenor {

enum class RecStatus : uint8_t { Normal, MissingPayout, FeeDiscrepancy, OverPayout, Refunded, RefundMismatch };

// "NORMAL", "MISSING_PAYOUT", ... as held in ReconciledOrder::rec_status.
const char* status_code(RecStatus status);

// MISSING_PAYOUT, FEE_DISCREPANCY, OVER_PAYOUT and REFUND_MISMATCH.
bool is_issue(RecStatus status);

// A refunded or cancelled order: the trimmed status text contains "退", or
// contains "cancel" in any letter case.
bool is_refund_status(std::string_view status_raw);

// The first rule that applies, in rule order:
//   1a refund, received < 0 or |received| < 0.01      -> REFUNDED
//   1b any other refund                               -> REFUND_MISMATCH
//   2  |diff| < 0.05 and received > 0                 -> NORMAL
//   3  no statement group for the order               -> MISSING_PAYOUT
//   4  diff >= 0.05                                   -> FEE_DISCREPANCY
//   5  diff <= -0.05                                  -> OVER_PAYOUT
//   6  what is left: a matched order whose statements brought in nothing
//      (or a net outflow) while nothing was owed either -> NORMAL
// `diff` is the expected settlement minus received, already rounded to cents.
RecStatus classify_order(bool refund, bool matched, double received, double diff);

// The Chinese description that goes with the status.
std::string status_description(RecStatus status, double expected, double received, double diff);

}  // namespace palvenor
