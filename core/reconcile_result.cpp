/*
 * Compares the text against the four issue codes; every other text, the empty one included, is no
 * issue.
 */
#include "reconcile_result.h"

namespace palvenor {

bool is_issue_status(const std::string& s) {
    return s == STATUS_MISSING_PAYOUT || s == STATUS_FEE_DISCREPANCY || s == STATUS_OVER_PAYOUT ||
           s == STATUS_REFUND_MISMATCH;
}

}  // namespace palvenor
