#include "reconciler.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "big_buffer.h"
#include "classification.h"
#include "number_format.h"
#include "reconcile_summary.h"
#include "text_interner.h"
#include "text_utils.h"

namespace palvenor {

namespace {

// The texts this module puts in front of the user or into a result.
namespace texts {
constexpr const char* kMissingSalesOrderId = "销售订单表未检测到【订单编号/订单号】字段，请检查文件！";
constexpr const char* kMissingStatementRoles = "资金流水表未检测到【关联订单号】或【到账金额】字段，请检查文件！";
// Defaults of an unresolved role.
constexpr std::string_view kNoOrderDate = "-";
constexpr std::string_view kDefaultChannel = "默认渠道";
constexpr std::string_view kDefaultProduct = "通用商品";
constexpr std::string_view kDefaultStatusRaw = "已完成";
constexpr std::string_view kDefaultDayKey = "2026-10-01";
constexpr std::string_view kDefaultAccounts = "银行";  // statement table without an account column
constexpr std::string_view kUnmatchedAccount = "未入账";
constexpr std::string_view kAccountSeparator = ", ";
constexpr std::string_view kMissingDateTimeText = "NaT";  // text of a missing date-time cell
constexpr std::string_view kOrphanNoDate = "-";
constexpr std::string_view kOrphanDefaultAccount = "默认账户";
constexpr std::string_view kOrphanDefaultType = "未知流水";
constexpr std::string_view kOrphanDefaultRemark = "订单表中无对应单号（孤立资金）";
constexpr std::string_view kOrphanStmtIdPrefix = "STMT";
}  // namespace texts

constexpr uint32_t kNone = TextInterner::npos;
constexpr size_t kDayKeyCodePoints = 10;
// Below this many orders the records are built on the calling thread alone.
constexpr size_t kParallelRecordThreshold = 50000;

// g++ 12 at -O3 reports a false -Wrestrict overlap inside std::string::assign
// from a view; the source never lies inside the destination here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
void set_text(std::string& out, std::string_view text) { out.assign(text.data(), text.size()); }
#pragma GCC diagnostic pop

// The column serving a role, or nullptr when no header matches it.
const Column* resolve_role(const DataTable& table, const ColumnMapping& mapping, std::string_view role) {
    const std::optional<std::string> header = find_matched_column(table.column_names(), candidates_of(mapping, role));
    if (!header) return nullptr;
    return &table.column(*table.column_index(*header));
}

struct SalesColumns {
    const Column* order_id;
    const Column* date;
    const Column* channel;
    const Column* product;
    const Column* cost;
    const Column* paid;
    const Column* fee;
    const Column* expected;
    const Column* status;
};

struct StatementColumns {
    const Column* stmt_id;
    const Column* order_id;
    const Column* date;
    const Column* account;
    const Column* amount;
    const Column* type;
    const Column* remark;
};

// The cell_text of a cell; a text cell is viewed in place, anything else is
// written into `buf`, whose capacity is reused from row to row.
std::string_view cell_text_view(const Column& column, size_t row, std::string& buf) {
    if (column.kind(row) == CellKind::Text) return column.text_at(row);
    column.cell_text_into(row, buf);
    return buf;
}

bool is_continuation_byte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }
bool is_visible_ascii(char c) { return c >= 0x21 && c <= 0x7E; }
// A lead byte of a three-byte sequence for U+4000..U+9FFF: common CJK, none
// of it white space.
bool is_cjk_lead(char c) { return static_cast<unsigned char>(c) >= 0xE4 && static_cast<unsigned char>(c) <= 0xE9; }

// trim_view(text): texts that start and end with a visible ASCII character or
// a complete common CJK character (nearly every cell) are returned as they
// are without decoding; the rest go through trim_view.
std::string_view trim_fast(std::string_view text) {
    const size_t n = text.size();
    if (n == 0) return text;
    const bool plain_start = is_visible_ascii(text[0]) ||
                             (n >= 3 && is_cjk_lead(text[0]) && is_continuation_byte(text[1]) &&
                              is_continuation_byte(text[2]));
    const bool plain_end = is_visible_ascii(text[n - 1]) ||
                           (n >= 3 && is_cjk_lead(text[n - 3]) && is_continuation_byte(text[n - 2]) &&
                            is_continuation_byte(text[n - 1]));
    return plain_start && plain_end ? text : trim_view(text);
}

std::string_view trimmed_text(const Column& column, size_t row, std::string& buf) {
    return trim_fast(cell_text_view(column, row, buf));
}

// first_code_points(text, kDayKeyCodePoints), without decoding an ASCII start.
std::string_view day_key_of(std::string_view text) {
    const size_t n = std::min(text.size(), kDayKeyCodePoints);
    for (size_t i = 0; i < n; ++i) {
        if (static_cast<unsigned char>(text[i]) >= 0x80) return first_code_points(text, kDayKeyCodePoints);
    }
    return text.substr(0, n);
}

double amount_at(const Column* column, size_t row) { return column ? clean_numeric_at(*column, row, 0.0) : 0.0; }

// "nan" in any letter case. No character outside A-Z lower-cases to an
// ASCII letter of "nan", so ASCII folding is Unicode lower-casing here.
bool is_nan_text(std::string_view text) {
    if (text.size() != 3) return false;
    return (text[0] | 0x20) == 'n' && (text[1] | 0x20) == 'a' && (text[2] | 0x20) == 'n';
}

// Asks for transparent huge pages on a large buffer before it is first
// written: a million result records are several hundred MiB.
void advise_huge_pages(void* data, size_t bytes) {
    constexpr uintptr_t kHuge = uintptr_t{2} << 20;
    if (bytes < 2 * kHuge) return;
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + kHuge - 1) & ~(kHuge - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(kHuge - 1);
    if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

// Hashes of the order-number texts of the rows, computed kAhead rows before
// their look-up so that the table slot is in cache when the look-up comes.
// `hash_of(row)` gives the hash of a row's text (any value for a row that is
// never looked up).
template <class HashOf>
class HashLookahead {
public:
    HashLookahead(const TextInterner& table, size_t rows, HashOf hash_of)
        : table_(table), rows_(rows), hash_of_(hash_of) {
        for (size_t r = 0; r < rows && r < kAhead; ++r) load(r);
    }

    // The hash of `row`; rows are asked for in increasing order, none skipped.
    uint64_t next(size_t row) {
        const uint64_t h = ring_[row % kAhead];
        if (row + kAhead < rows_) load(row + kAhead);
        return h;
    }

private:
    static constexpr size_t kAhead = 16;

    void load(size_t row) {
        const uint64_t h = hash_of_(row);
        ring_[row % kAhead] = h;
        table_.prefetch(h);
    }

    const TextInterner& table_;
    size_t rows_;
    HashOf hash_of_;
    uint64_t ring_[kAhead] = {};
};

// Statement rows grouped by order-number text.
class StatementGroups {
public:
    StatementGroups(const DataTable& statements, const StatementColumns& cols)
        : keys_(statements.row_count(), statements.row_count() * 24), group_of_row_(statements.row_count(), kNone) {
        const size_t rows = statements.row_count();
        sums_.reserve(rows);
        std::string buf, ahead_buf;
        HashLookahead ahead(keys_, rows, [&](size_t row) {
            return TextInterner::hash_text(trimmed_text(*cols.order_id, row, ahead_buf));
        });
        for (size_t r = 0; r < rows; ++r) {
            const uint64_t h = ahead.next(r);
            // A missing order-number cell joins no group.
            if (cols.order_id->is_missing(r)) continue;
            const uint32_t g = keys_.intern_hashed(trimmed_text(*cols.order_id, r, buf), h);
            if (g == sums_.size()) {
                sums_.push_back(0.0);
                first_account_.push_back(kNone);
            }
            group_of_row_[r] = g;
            sums_[g] += clean_numeric_at(*cols.amount, r, 0.0);
            if (cols.account && !cols.account->is_missing(r)) {
                add_account(g, accounts_.intern(cell_text_view(*cols.account, r, buf)));
            }
        }
        has_account_column_ = cols.account != nullptr;
        claimed_.assign(sums_.size(), 0);
    }

    uint32_t find_hashed(std::string_view order_text, uint64_t h) const { return keys_.find_hashed(order_text, h); }
    const TextInterner& keys() const { return keys_; }
    uint32_t group_of_row(size_t row) const { return group_of_row_[row]; }
    std::string_view key(uint32_t group) const { return keys_.text(group); }
    double total_received(uint32_t group) const { return sums_[group]; }

    // An order carries this group's order number.
    void claim(uint32_t group) { claimed_[group] = 1; }
    bool claimed(uint32_t group) const { return claimed_[group] != 0; }

    // The distinct account texts of the group in first-appearance order,
    // joined with ", ".
    void accounts_text(uint32_t group, std::string& out) const {
        if (!has_account_column_) {
            set_text(out, texts::kDefaultAccounts);
            return;
        }
        const uint32_t first = first_account_[group];
        if (first == kNone) {
            out.clear();
            return;
        }
        set_text(out, accounts_.text(first));
        if (group >= extra_head_.size()) return;
        for (uint32_t node = extra_head_[group]; node != kNone; node = extra_nodes_[node].next) {
            out.append(texts::kAccountSeparator);
            out.append(accounts_.text(extra_nodes_[node].account));
        }
    }

private:
    // Accounts after a group's first, a list per group in appearance order.
    struct AccountNode {
        uint32_t account;
        uint32_t next;
    };

    void add_account(uint32_t group, uint32_t account) {
        uint32_t& first = first_account_[group];
        if (first == kNone) {
            first = account;
            return;
        }
        if (first == account) return;
        if (group >= extra_head_.size()) {
            extra_head_.resize(first_account_.size(), kNone);
            extra_tail_.resize(first_account_.size(), kNone);
        }
        for (uint32_t node = extra_head_[group]; node != kNone; node = extra_nodes_[node].next) {
            if (extra_nodes_[node].account == account) return;
        }
        const auto node = static_cast<uint32_t>(extra_nodes_.size());
        extra_nodes_.push_back({account, kNone});
        if (extra_tail_[group] == kNone) {
            extra_head_[group] = node;
        } else {
            extra_nodes_[extra_tail_[group]].next = node;
        }
        extra_tail_[group] = node;
    }

    TextInterner keys_;
    TextInterner accounts_;
    ColumnVector<uint32_t> group_of_row_;
    ColumnVector<double> sums_;
    ColumnVector<uint32_t> first_account_;
    std::vector<AccountNode> extra_nodes_;
    std::vector<uint32_t> extra_head_;  // grows to cover groups with a second account
    std::vector<uint32_t> extra_tail_;
    std::vector<uint8_t> claimed_;
    bool has_account_column_ = false;
};

// What the per-order pass decided for one order, kept compact until the
// result records are built.
struct OrderOutcome {
    OrderFigures figures;
    uint32_t group;
    uint32_t status_text;
    uint32_t channel;
    uint32_t product;
};

SalesColumns resolve_sales(const DataTable& orders) {
    const ColumnMapping& m = SALES_COLUMN_MAPPING;
    SalesColumns c{};
    c.order_id = resolve_role(orders, m, "order_id");
    c.date = resolve_role(orders, m, "date");
    c.channel = resolve_role(orders, m, "channel");
    c.product = resolve_role(orders, m, "product");
    resolve_role(orders, m, "qty");  // resolved with the others; nothing reads a quantity
    c.cost = resolve_role(orders, m, "cost");
    c.paid = resolve_role(orders, m, "paid");
    c.fee = resolve_role(orders, m, "fee");
    c.expected = resolve_role(orders, m, "expected");
    c.status = resolve_role(orders, m, "status");
    return c;
}

StatementColumns resolve_statements(const DataTable& statements) {
    const ColumnMapping& m = STATEMENT_COLUMN_MAPPING;
    StatementColumns c{};
    c.stmt_id = resolve_role(statements, m, "stmt_id");
    c.order_id = resolve_role(statements, m, "order_id");
    c.date = resolve_role(statements, m, "date");
    c.account = resolve_role(statements, m, "account");
    c.amount = resolve_role(statements, m, "amount");
    c.type = resolve_role(statements, m, "type");
    c.remark = resolve_role(statements, m, "remark");
    return c;
}

// Work run on a helper thread when one is to be had. join() waits for it and
// rethrows its failure; without a thread, join() runs the work on the caller.
// A task still running when its owner unwinds is waited for.
class BackgroundTask {
public:
    BackgroundTask(std::function<void()> work, bool use_thread) : work_(std::move(work)) {
        if (!use_thread) return;
        try {
            thread_ = std::thread([this] {
                try {
                    work_();
                } catch (...) {
                    failure_ = std::current_exception();
                }
            });
        } catch (const std::system_error&) {
            // No thread to be had: join() does the work.
        }
    }
    BackgroundTask(const BackgroundTask&) = delete;
    BackgroundTask& operator=(const BackgroundTask&) = delete;
    ~BackgroundTask() {
        if (thread_.joinable()) thread_.join();
    }

    void join() {
        if (thread_.joinable()) {
            thread_.join();
            if (failure_) std::rethrow_exception(failure_);
        } else if (!done_) {
            done_ = true;
            work_();
        }
    }

private:
    std::function<void()> work_;
    std::thread thread_;
    std::exception_ptr failure_;
    bool done_ = false;
};

bool use_helper_thread(size_t orders) {
    return orders >= kParallelRecordThreshold && std::thread::hardware_concurrency() >= 2;
}

// A vector of `n` default records whose pages are advised for huge pages
// before the records first touch them.
std::vector<ReconciledOrder> make_record_vector(size_t n) {
    std::vector<ReconciledOrder> records;
    records.reserve(n);
    advise_huge_pages(records.data(), n * sizeof(ReconciledOrder));
    records.resize(n);
    return records;
}

// The texts of a result record that come straight from the sales row: the
// same texts the matching pass interns, so they need nothing from it and can
// be written while it runs. The records are appended to `records`, reserved
// for all rows first, so each is written once, while in cache.
void fill_order_texts(const SalesColumns& cols, size_t rows, std::vector<ReconciledOrder>& records) {
    records.reserve(rows);
    advise_huge_pages(records.data(), rows * sizeof(ReconciledOrder));
    std::string buf;
    for (size_t r = 0; r < rows; ++r) {
        ReconciledOrder& rec = records.emplace_back();
        set_text(rec.order_id, trimmed_text(*cols.order_id, r, buf));
        if (cols.date) {
            cols.date->cell_text_into(r, rec.order_date);
        } else {
            set_text(rec.order_date, texts::kNoOrderDate);
        }
        set_text(rec.channel, cols.channel ? trimmed_text(*cols.channel, r, buf) : texts::kDefaultChannel);
        set_text(rec.product, cols.product ? trimmed_text(*cols.product, r, buf) : texts::kDefaultProduct);
        set_text(rec.status_raw, cols.status ? trimmed_text(*cols.status, r, buf) : texts::kDefaultStatusRaw);
    }
}

// Completes the result records of orders [begin, end) with the outcome of
// the matching pass, and copies the issue records into `discrepancies` from
// `first_discrepancy` on.
void complete_order_records(const StatementGroups& groups, const ColumnVector<OrderOutcome>& outcomes,
                            std::vector<ReconciledOrder>& records, std::vector<ReconciledOrder>& discrepancies,
                            size_t first_discrepancy, size_t begin, size_t end) {
    size_t next_discrepancy = first_discrepancy;
    for (size_t r = begin; r < end; ++r) {
        const OrderOutcome& o = outcomes[r];
        ReconciledOrder& rec = records[r];
        rec.paid = o.figures.paid;
        rec.platform_fee = o.figures.fee;
        rec.expected_settlement = o.figures.expected;
        rec.actual_received = o.figures.received;
        rec.discrepancy = o.figures.diff;
        if (o.group == kNone) {
            set_text(rec.account, texts::kUnmatchedAccount);
        } else {
            groups.accounts_text(o.group, rec.account);
        }
        set_text(rec.rec_status, status_code(o.figures.status));
        rec.rec_desc = status_description(o.figures.status, o.figures.expected, o.figures.received, o.figures.diff);
        // The discrepancy list holds copies of the issue records, in order.
        if (is_issue(o.figures.status)) discrepancies[next_discrepancy++] = rec;
    }
}

// Completes `records` and fills result.reconciled_orders and result.discrepancies.
void finish_order_records(const StatementGroups& groups, const ColumnVector<OrderOutcome>& outcomes,
                          std::vector<ReconciledOrder> records, ReconcileResult& result) {
    const size_t n = outcomes.size();
    const size_t mid = n / 2;
    size_t issues_before_mid = 0, issues = 0;
    for (size_t r = 0; r < n; ++r) {
        if (r == mid) issues_before_mid = issues;
        if (is_issue(outcomes[r].figures.status)) ++issues;
    }
    if (mid == n) issues_before_mid = issues;
    std::vector<ReconciledOrder> discrepancies = make_record_vector(issues);
    {
        // The records are independent: the second half is completed on a helper thread.
        BackgroundTask second_half(
            [&] { complete_order_records(groups, outcomes, records, discrepancies, issues_before_mid, mid, n); },
            use_helper_thread(n));
        complete_order_records(groups, outcomes, records, discrepancies, 0, 0, mid);
        second_half.join();
    }
    result.reconciled_orders = std::move(records);
    result.discrepancies = std::move(discrepancies);
}

// `nat_is_order_number`: some order's number reads "NaT".
std::vector<OrphanStatement> collect_orphans(const DataTable& statements, const StatementColumns& cols,
                                             const StatementGroups& groups, bool nat_is_order_number) {
    std::vector<OrphanStatement> orphans;
    const size_t rows = statements.row_count();
    std::string missing_buf;
    for (size_t r = 0; r < rows; ++r) {
        const uint32_t g = groups.group_of_row(r);
        std::string_view order_text;
        bool known;
        if (g != kNone) {
            order_text = groups.key(g);
            known = groups.claimed(g);
        } else {
            // A missing order-number cell joins no group but still has its
            // text: "nan", never an orphan, or "NaT" in a column of
            // date-times, which is one unless an order carries that number.
            order_text = trimmed_text(*cols.order_id, r, missing_buf);
            known = nat_is_order_number && order_text == texts::kMissingDateTimeText;
        }
        if (order_text.empty() || known || is_nan_text(order_text)) continue;
        OrphanStatement o;
        if (cols.stmt_id) {
            cols.stmt_id->cell_text_into(r, o.stmt_id);
        } else {
            set_text(o.stmt_id, texts::kOrphanStmtIdPrefix);
            o.stmt_id.append(std::to_string(r));
        }
        set_text(o.order_id, order_text);
        if (cols.date) cols.date->cell_text_into(r, o.date); else set_text(o.date, texts::kOrphanNoDate);
        if (cols.account) cols.account->cell_text_into(r, o.account); else set_text(o.account, texts::kOrphanDefaultAccount);
        o.amount = clean_numeric_at(*cols.amount, r, 0.0);
        if (cols.type) cols.type->cell_text_into(r, o.type); else set_text(o.type, texts::kOrphanDefaultType);
        if (cols.remark) cols.remark->cell_text_into(r, o.remark); else set_text(o.remark, texts::kOrphanDefaultRemark);
        orphans.push_back(std::move(o));
    }
    return orphans;
}

}  // namespace

ReconcileResult reconcile_datasets(const DataTable& df_orders, const DataTable& df_statements) {
    // Every role of both tables is resolved before any row is read.
    const SalesColumns sales = resolve_sales(df_orders);
    const StatementColumns stmts = resolve_statements(df_statements);
    if (!sales.order_id) throw PalvenorError(texts::kMissingSalesOrderId);
    if (!stmts.order_id || !stmts.amount) throw PalvenorError(texts::kMissingStatementRoles);

    // The record texts taken straight from the sales rows are written on a
    // helper thread while this one groups the statements and matches orders.
    const size_t n_orders = df_orders.row_count();
    std::vector<ReconciledOrder> records;
    BackgroundTask order_texts(
        [&] {
            fill_order_texts(sales, n_orders, records);
        },
        use_helper_thread(n_orders));

    StatementGroups groups(df_statements, stmts);

    ReconcileSummaryBuilder breakdowns;
    TextInterner status_texts(16);
    std::vector<uint8_t> status_is_refund;
    ColumnVector<OrderOutcome> outcomes(n_orders);

    std::string order_buf, text_buf, ahead_buf;
    bool nat_is_order_number = false;
    HashLookahead ahead(groups.keys(), n_orders, [&](size_t row) {
        return TextInterner::hash_text(trimmed_text(*sales.order_id, row, ahead_buf));
    });
    for (size_t r = 0; r < n_orders; ++r) {
        OrderOutcome& o = outcomes[r];
        OrderFigures& f = o.figures;

        const std::string_view order_text = trimmed_text(*sales.order_id, r, order_buf);
        o.group = groups.find_hashed(order_text, ahead.next(r));
        const bool matched = o.group != kNone;
        if (order_text == texts::kMissingDateTimeText) nat_is_order_number = true;
        // The order's number is known now, so a statement carrying it is no orphan.
        if (matched) groups.claim(o.group);

        const std::string_view status_raw =
            sales.status ? trimmed_text(*sales.status, r, text_buf) : texts::kDefaultStatusRaw;
        o.status_text = status_texts.intern(status_raw);
        if (o.status_text == status_is_refund.size()) status_is_refund.push_back(is_refund_status(status_raw));

        o.channel = breakdowns.channel_id(sales.channel ? trimmed_text(*sales.channel, r, text_buf)
                                                        : texts::kDefaultChannel);
        o.product = breakdowns.product_id(sales.product ? trimmed_text(*sales.product, r, text_buf)
                                                        : texts::kDefaultProduct);
        const uint32_t day = breakdowns.day_id(
            sales.date ? day_key_of(cell_text_view(*sales.date, r, text_buf))
                       : texts::kDefaultDayKey);

        f.paid = amount_at(sales.paid, r);
        f.fee = amount_at(sales.fee, r);
        f.cost = amount_at(sales.cost, r);
        // Paid minus commission stands in only when there is no expected-settlement column at all.
        f.expected = sales.expected ? amount_at(sales.expected, r) : f.paid - f.fee;
        f.received = matched ? groups.total_received(o.group) : 0.0;
        f.diff = round_2(f.expected - f.received);
        f.status = classify_order(status_is_refund[o.status_text] != 0, matched, f.received, f.diff);

        breakdowns.add_order(f, o.channel, o.product, day);
    }

    ReconcileResult result;
    order_texts.join();
    finish_order_records(groups, outcomes, std::move(records), result);
    result.orphan_statements = collect_orphans(df_statements, stmts, groups, nat_is_order_number);
    result.summary = breakdowns.summary(static_cast<int64_t>(n_orders), static_cast<int64_t>(df_statements.row_count()),
                                        static_cast<int64_t>(result.orphan_statements.size()));
    result.channel_stats = breakdowns.channel_stats();
    result.sku_stats = breakdowns.sku_stats();
    result.date_timeline = breakdowns.date_timeline();
    return result;
}

ReconcileResult reconcile_files(const std::filesystem::path& orders_file_path,
                                const std::filesystem::path& statements_file_path) {
    const DataTable orders = read_data_file(orders_file_path);
    const DataTable statements = read_data_file(statements_file_path);
    return reconcile_datasets(orders, statements);
}

}  // namespace palvenor
