#include "classification.h"

#include <cmath>

#include "number_format.h"

namespace palvenor {

const char* status_code(RecStatus status) {
    switch (status) {
        case RecStatus::Normal: return "NORMAL";
        case RecStatus::MissingPayout: return "MISSING_PAYOUT";
        case RecStatus::FeeDiscrepancy: return "FEE_DISCREPANCY";
        case RecStatus::OverPayout: return "OVER_PAYOUT";
        case RecStatus::Refunded: return "REFUNDED";
        case RecStatus::RefundMismatch: return "REFUND_MISMATCH";
    }
    return "NORMAL";
}

bool is_issue(RecStatus status) {
    return status == RecStatus::MissingPayout || status == RecStatus::FeeDiscrepancy ||
           status == RecStatus::OverPayout || status == RecStatus::RefundMismatch;
}

bool is_refund_status(std::string_view status_raw) {
    if (status_raw.find("\u9000") != std::string_view::npos) return true;  // 退
    // Unicode lower-casing maps no character other than A-Z onto the letters
    // of "cancel", so an ASCII case-insensitive search gives the same answer
    // as lower-casing the whole text first.
    static constexpr std::string_view kCancel = "cancel";
    if (status_raw.size() < kCancel.size()) return false;
    for (size_t i = 0; i + kCancel.size() <= status_raw.size(); ++i) {
        size_t k = 0;
        while (k < kCancel.size()) {
            char c = status_raw[i + k];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            if (c != kCancel[k]) break;
            ++k;
        }
        if (k == kCancel.size()) return true;
    }
    return false;
}

RecStatus classify_order(bool refund, bool matched, double received, double diff) {
    if (refund) {
        if (received < 0 || std::fabs(received) < 0.01) return RecStatus::Refunded;
        return RecStatus::RefundMismatch;
    }
    if (std::fabs(diff) < 0.05 && received > 0) return RecStatus::Normal;
    if (!matched) return RecStatus::MissingPayout;
    if (diff >= 0.05) return RecStatus::FeeDiscrepancy;
    if (diff <= -0.05) return RecStatus::OverPayout;
    // Matched, |diff| < 0.05 and received <= 0: the statements settled what
    // was owed (typically nothing against nothing). Reporting it as
    // over-paid by "¥0.00" would be a false alarm.
    return RecStatus::Normal;
}

std::string status_description(RecStatus status, double expected, double received, double diff) {
    switch (status) {
        case RecStatus::Normal: return "正常全额到账";
        case RecStatus::Refunded: return "退款已平账";
        case RecStatus::RefundMismatch: return "退款订单仍收到款项 \u00A5" + format_number(received);
        case RecStatus::MissingPayout:
            return "\u3010严重异常\u3011平台漏结算\uFF01漏款 " + format_money(expected);
        case RecStatus::FeeDiscrepancy: return "到账少于应结 (少结/多扣: " + format_money(diff) + ")";
        case RecStatus::OverPayout: return "实收大于应结 (多收: " + format_money(std::fabs(diff)) + ")";
    }
    return {};
}

}  // namespace palvenor
