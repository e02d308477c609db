/*
 * Serialises a ReconcileResult to JSON through JsonStream, a 1 MiB buffer in front of a FILE that
 * tracks comma placement with one flag. write_result_json emits the summary, then the channel, SKU
 * and timeline arrays, the discrepancies, the reconciled orders and the orphan statements, using
 * write_order for both order lists. Each value and each begin call first asks separator() for a
 * comma. key(), begin_object() and begin_array() then set the flag so the next value starts
 * without one, while value calls and end calls clear it so the next sibling gets a comma. Write
 * failures surface as PalvenorError from write_through or from the final fflush.
 */
#include "result_json.h"

#include <cmath>
#include <cstring>
#include <string_view>
#include <vector>

#include "error.h"
#include "number_format.h"
#include "text_utils.h"

namespace palvenor {

namespace {

class JsonStream {
public:
    // The buffer is allocated at full size up front, and used_ counts its filled prefix.
    explicit JsonStream(std::FILE* out) : out_(out), buf_(kBufferSize) {}

    // Text that does not fit in the remaining room forces a flush first. Text longer than the
    // whole buffer is then written straight to the file, which keeps the bytes in order.
    void raw(std::string_view text) {
        if (text.size() > room()) {
            flush();
            if (text.size() > buf_.size()) {
                write_through(text);
                return;
            }
        }
        std::memcpy(buf_.data() + used_, text.data(), text.size());
        used_ += text.size();
    }
    void put(char c) {
        if (room() == 0) flush();
        buf_[used_++] = c;
    }

    // "key":
    void key(std::string_view name) {
        separator();
        put('"');
        raw(name);  // member names are plain ASCII
        raw("\":");
        first_ = true;  // the value that follows takes no comma
    }

    void begin_object() { separator(); put('{'); first_ = true; }
    void end_object() { put('}'); first_ = false; }
    void begin_array() { separator(); put('['); first_ = true; }
    void end_array() { put(']'); first_ = false; }

    // Writes a JSON integer; like every value call, it clears first_ so the next member is
    // preceded by a comma.
    void integer(int64_t value) {
        separator();
        // 24 bytes hold the longest int64 text, -9223372036854775808 (20 characters), plus the
        // terminator.
        char tmp[24];
        const int n = std::snprintf(tmp, sizeof tmp, "%lld", static_cast<long long>(value));
        raw(std::string_view(tmp, static_cast<size_t>(n)));
        first_ = false;
    }

    void number(double value) {
        separator();
        if (!std::isfinite(value)) {
            raw("null");
        } else {
            // format_number_to writes straight into the buffer and returns the end pointer, so at
            // least kFormatNumberMaxChars bytes must be free; after a flush the whole buffer is
            // free.
            if (room() < kFormatNumberMaxChars) flush();
            used_ = static_cast<size_t>(format_number_to(buf_.data() + used_, value) - buf_.data());
        }
        first_ = false;
    }

    void string(std::string_view text) {
        separator();
        put('"');
        // On the fast path, fully valid text needs no per-code-point decoding.
        if (find_invalid_utf8(text) == std::string_view::npos) {
            escape_valid(text);
        } else {
            // Each invalid byte becomes U+FFFD so that the output stays UTF-8.
            size_t pos = 0;
            while (pos < text.size()) {
                const size_t start = pos;
                const char32_t cp = next_code_point(text, pos);
                // An invalid byte decodes as U+FFFD with a one-byte advance. A U+FFFD actually
                // encoded in the text spans three bytes and is copied as it stands.
                if (cp == 0xFFFD && pos - start == 1) {
                    raw("\uFFFD");
                } else {
                    escape_valid(text.substr(start, pos - start));
                }
            }
        }
        put('"');
        first_ = false;
    }

    void flush() {
        if (used_ > 0) write_through(std::string_view(buf_.data(), used_));
        used_ = 0;
    }

private:
    static constexpr size_t kBufferSize = size_t{1} << 20;

    // Valid UTF-8 passes through; quotes, backslashes and control
    // characters are escaped.
    void escape_valid(std::string_view text) {
        size_t pos = 0;
        while (pos < text.size()) {
            // Finds the longest run of bytes that need no escaping, so the run is copied with a
            // single raw call. Bytes 0x80 and above pass through unchanged, as does 0x7F.
            size_t run = pos;
            while (run < text.size()) {
                const auto c = static_cast<unsigned char>(text[run]);
                if (c < 0x20 || c == '"' || c == '\\') break;
                ++run;
            }
            raw(text.substr(pos, run - pos));
            // The run reached the end of the text, so no byte remains to escape.
            if (run >= text.size()) return;
            const auto c = static_cast<unsigned char>(text[run]);
            switch (c) {
                case '"': raw("\\\""); break;
                case '\\': raw("\\\\"); break;
                case '\n': raw("\\n"); break;
                case '\r': raw("\\r"); break;
                case '\t': raw("\\t"); break;
                case '\b': raw("\\b"); break;
                case '\f': raw("\\f"); break;
                default: {
                    char tmp[8];
                    std::snprintf(tmp, sizeof tmp, "\\u%04x", c);
                    raw(tmp);
                }
            }
            // Steps past the byte that was just escaped.
            pos = run + 1;
        }
    }

    void separator() {
        if (!first_) put(',');
    }
    size_t room() const { return buf_.size() - used_; }
    void write_through(std::string_view bytes) {
        // A short count from fwrite is treated as failure and is not retried.
        if (std::fwrite(bytes.data(), 1, bytes.size(), out_) != bytes.size()) {
            throw PalvenorError("写出 JSON 失败：输出无法写入");
        }
    }

    std::FILE* out_;
    std::vector<char> buf_;
    size_t used_ = 0;
    bool first_ = true;
};

// Both discrepancies and reconciled_orders use this, so the two lists share one object layout.
void write_order(JsonStream& j, const ReconciledOrder& o) {
    j.begin_object();
    j.key("order_id"); j.string(o.order_id);
    j.key("order_date"); j.string(o.order_date);
    j.key("channel"); j.string(o.channel);
    j.key("product"); j.string(o.product);
    j.key("paid"); j.number(o.paid);
    j.key("platform_fee"); j.number(o.platform_fee);
    j.key("expected_settlement"); j.number(o.expected_settlement);
    j.key("actual_received"); j.number(o.actual_received);
    j.key("discrepancy"); j.number(o.discrepancy);
    j.key("account"); j.string(o.account);
    j.key("status_raw"); j.string(o.status_raw);
    j.key("rec_status"); j.string(o.rec_status);
    j.key("rec_desc"); j.string(o.rec_desc);
    j.end_object();
}

void write_summary(JsonStream& j, const ReconcileSummary& s) {
    j.begin_object();
    j.key("total_orders"); j.integer(s.total_orders);
    j.key("total_statements"); j.integer(s.total_statements);
    j.key("total_gmv"); j.number(s.total_gmv);
    j.key("total_cost"); j.number(s.total_cost);
    j.key("total_fee"); j.number(s.total_fee);
    j.key("total_expected"); j.number(s.total_expected);
    j.key("total_actual_received"); j.number(s.total_actual_received);
    j.key("total_missing_amount"); j.number(s.total_missing_amount);
    j.key("total_discrepancy_amount"); j.number(s.total_discrepancy_amount);
    j.key("total_refund_amount"); j.number(s.total_refund_amount);
    j.key("net_profit"); j.number(s.net_profit);
    j.key("net_margin"); j.number(s.net_margin);
    // key() leaves first_ set, so the nested begin_object() adds no comma after the colon.
    j.key("status_counts");
    j.begin_object();
    j.key("NORMAL"); j.integer(s.status_counts.NORMAL);
    j.key("MISSING_PAYOUT"); j.integer(s.status_counts.MISSING_PAYOUT);
    j.key("FEE_DISCREPANCY"); j.integer(s.status_counts.FEE_DISCREPANCY);
    j.key("REFUNDED"); j.integer(s.status_counts.REFUNDED);
    j.key("REFUND_MISMATCH"); j.integer(s.status_counts.REFUND_MISMATCH);
    j.end_object();
    j.key("orphan_count"); j.integer(s.orphan_count);
    j.end_object();
}

}  // namespace

void write_result_json(const ReconcileResult& result, std::FILE* out) {
    JsonStream j(out);
    j.begin_object();
    j.key("summary");
    write_summary(j, result.summary);

    j.key("channel_stats");
    j.begin_array();
    for (const ChannelStat& c : result.channel_stats) {
        j.begin_object();
        j.key("channel"); j.string(c.channel);
        j.key("gmv"); j.number(c.gmv);
        j.key("received"); j.number(c.received);
        j.key("fee"); j.number(c.fee);
        j.key("fee_rate"); j.number(c.fee_rate);
        j.key("profit"); j.number(c.profit);
        j.key("count"); j.integer(c.count);
        j.key("issue_count"); j.integer(c.issue_count);
        j.end_object();
    }
    j.end_array();

    j.key("sku_stats");
    j.begin_array();
    for (const SkuStat& s : result.sku_stats) {
        j.begin_object();
        j.key("product"); j.string(s.product);
        j.key("gmv"); j.number(s.gmv);
        j.key("profit"); j.number(s.profit);
        j.key("orders"); j.integer(s.orders);
        j.key("margin"); j.number(s.margin);
        j.end_object();
    }
    j.end_array();

    j.key("date_timeline");
    j.begin_array();
    for (const TimelineEntry& e : result.date_timeline) {
        j.begin_object();
        j.key("date"); j.string(e.date);
        j.key("expected"); j.number(e.expected);
        j.key("received"); j.number(e.received);
        j.end_object();
    }
    j.end_array();

    j.key("discrepancies");
    j.begin_array();
    for (const ReconciledOrder& o : result.discrepancies) write_order(j, o);
    j.end_array();

    j.key("reconciled_orders");
    j.begin_array();
    for (const ReconciledOrder& o : result.reconciled_orders) write_order(j, o);
    j.end_array();

    j.key("orphan_statements");
    j.begin_array();
    for (const OrphanStatement& o : result.orphan_statements) {
        j.begin_object();
        j.key("stmt_id"); j.string(o.stmt_id);
        j.key("order_id"); j.string(o.order_id);
        j.key("date"); j.string(o.date);
        j.key("account"); j.string(o.account);
        j.key("amount"); j.number(o.amount);
        j.key("type"); j.string(o.type);
        j.key("remark"); j.string(o.remark);
        j.end_object();
    }
    j.end_array();

    j.end_object();
    // The trailing newline goes into the buffer before the final flush.
    j.put('\n');
    j.flush();
    // flush() only hands bytes to stdio, and fflush pushes stdio's own buffer out. This way a
    // write error still held there is reported here rather than lost.
    if (std::fflush(out) != 0) throw PalvenorError("写出 JSON 失败：输出无法写入");
}

}  // namespace palvenor
