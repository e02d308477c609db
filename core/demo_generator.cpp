/*
 * Builds the demo sales table and statement table column by column from one stream of random
 * draws, then optionally saves both as workbooks. generate draws each order's fields in a fixed
 * order, appends them to SalesColumns and, when order_statement yields an entry, to
 * StatementColumns, then appends the extra statements that carry no order number. Because a seed
 * fixes only the sequence of draws, the order and conditions of every draw decide the whole
 * output. Moving, adding or skipping one draw changes every later value. The finish methods turn
 * the builders into DataTables whose headers come from the column mappings.
 */
#include "demo_generator.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <string_view>

#include "cell_value.h"
#include "column_matching.h"
#include "demo_catalog.h"
#include "demo_random.h"
#include "table_xlsx_writer.h"

namespace palvenor {

namespace {

using namespace demo;

// Every header is the first candidate of its role, so the reconciliation
// resolves each role of the demo tables by exact match.
std::vector<std::string> first_candidates(const ColumnMapping& mapping) {
    std::vector<std::string> names;
    // Assumes each role has at least one candidate. The names follow the mapping's order, so each
    // finish must push its columns in that same order.
    for (const RoleCandidates& r : mapping) names.emplace_back(r.candidates.front());
    return names;
}

// Dates of the days from the base date on, as "20261001" and "2026-10-01".
// Payout times lie at most 29 days after the base date.
class DayTexts {
public:
    // compact and dashed index the arrays unchecked, so every day offset passed in must lie in
    // 0..31.
    static constexpr int kDays = 32;
    DayTexts() {
        // civil_from_days turns each offset back into a calendar date, so month and year ends roll
        // over correctly.
        const int64_t base = days_from_civil(BASE_YEAR, BASE_MONTH, BASE_DAY);
        for (int d = 0; d < kDays; ++d) {
            int64_t y;
            unsigned m, day;
            civil_from_days(base + d, y, m, day);
            char buf[16];
            std::snprintf(buf, sizeof buf, "%04d%02u%02u", static_cast<int>(y), m, day);
            compact_[d].assign(buf, 8);
            std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(y), m, day);
            dashed_[d].assign(buf, 10);
        }
    }
    std::string_view compact(int day) const { return compact_[day]; }
    std::string_view dashed(int day) const { return dashed_[day]; }

private:
    std::array<std::string, kDays> compact_;
    std::array<std::string, kDays> dashed_;
};

// A point in time as whole minutes after the base time.
struct Minutes {
    int64_t value;
    // Example: value 3665 gives day 3665/1440 = 2, hour 785/60 = 13 and minute 5. Assumes a
    // non-negative value.
    int day() const { return static_cast<int>(value / 1440); }
    int hour() const { return static_cast<int>(value % 1440 / 60); }
    int minute() const { return static_cast<int>(value % 60); }
};

// Texts are assembled in one reused buffer: a million orders make no
// allocation per cell.
class TextAssembler {
public:
    TextAssembler& add(std::string_view s) {
        buf_.append(s);
        return *this;
    }
    TextAssembler& add(int64_t n) {
        char tmp[24];
        // 24 characters hold any int64_t, since the most is 19 digits plus a sign, so the result
        // needs no error check.
        const auto res = std::to_chars(tmp, tmp + sizeof tmp, n);
        buf_.append(tmp, static_cast<size_t>(res.ptr - tmp));
        return *this;
    }
    TextAssembler& add_two_digits(int n) {
        // Only correct for 0..99. Hours and minutes stay within that range.
        buf_.push_back(static_cast<char>('0' + n / 10));
        buf_.push_back(static_cast<char>('0' + n % 10));
        return *this;
    }
    std::string_view view() const { return buf_; }
    TextAssembler& clear() {
        buf_.clear();
        return *this;
    }

private:
    std::string buf_;
};

// "{year}-{month}-{day} {hour}:{minute}:00"
void time_text(TextAssembler& out, const DayTexts& days, Minutes t) {
    // Example: day 3, hour 9, minute 7 gives dashed(3) followed by " 09:07:00".
    out.clear().add(days.dashed(t.day())).add(" ").add_two_digits(t.hour()).add(":").add_two_digits(t.minute()).add(":00");
}

struct SalesColumns {
    explicit SalesColumns(size_t rows)
        : order_id(rows, rows * 20), order_time(rows, rows * 19), channel(rows, rows * 15),
          product(rows, rows * 24), status(rows, rows * 9) {
        // Reserving `rows` entries lets the generation loop push without reallocating.
        for (auto* v : {&cost, &paid, &fee, &expected}) v->reserve(rows);
        quantity.reserve(rows);
    }
    Column::TextBuilder order_id, order_time, channel, product, status;
    ColumnVector<int64_t> quantity;
    ColumnVector<double> cost, paid, fee, expected;

    // Moves the vectors out, so call it once, after all rows are appended.
    DataTable finish() {
        std::vector<Column> cols;
        cols.push_back(order_id.finish());
        cols.push_back(order_time.finish());
        cols.push_back(channel.finish());
        cols.push_back(product.finish());
        cols.push_back(Column::integers(std::move(quantity)));
        cols.push_back(Column::reals(std::move(cost)));
        cols.push_back(Column::reals(std::move(paid)));
        cols.push_back(Column::reals(std::move(fee)));
        cols.push_back(Column::reals(std::move(expected)));
        cols.push_back(status.finish());
        return DataTable(first_candidates(SALES_COLUMN_MAPPING), std::move(cols));
    }
};

struct StatementColumns {
    // `rows` is an upper bound, because orders without a statement entry append nothing.
    explicit StatementColumns(size_t rows)
        : stmt_id(rows, rows * 21), order_id(rows, rows * 20), posting_time(rows, rows * 19),
          account(rows, rows * 27), type(rows, rows * 18), remark(rows, rows * 20) {
        amount.reserve(rows);
    }
    Column::TextBuilder stmt_id, order_id, posting_time, account, type, remark;
    ColumnVector<double> amount;

    DataTable finish() {
        std::vector<Column> cols;
        cols.push_back(stmt_id.finish());
        cols.push_back(order_id.finish());
        cols.push_back(posting_time.finish());
        cols.push_back(account.finish());
        cols.push_back(Column::reals(std::move(amount)));
        cols.push_back(type.finish());
        cols.push_back(remark.finish());
        return DataTable(first_candidates(STATEMENT_COLUMN_MAPPING), std::move(cols));
    }
};

// The tables hold exactly the cells that the generated records carry (texts,
// integers, reals; the empty order number of the extra statements is the
// empty text), built column by column so that a million orders need neither
// a million records nor a cell object per field. No column typing is applied.
DemoDatasets generate(DemoRandom& random, size_t orders) {
    // Built once, on the first call, and shared by later calls.
    static const DayTexts days;
    SalesColumns sales(orders);
    StatementColumns statements(orders + EXTRA_STATEMENT_COUNT);
    // order_id is kept separate because the statement row reuses its view after `text` has been
    // overwritten by time_text.
    TextAssembler order_id, text;

    for (size_t i = 0; i < orders; ++i) {
        const int64_t d = random.uniform_int(ORDER_DAYS_MIN, ORDER_DAYS_MAX);
        const int64_t h = random.uniform_int(ORDER_HOUR_MIN, ORDER_HOUR_MAX);
        const int64_t m = random.uniform_int(ORDER_MINUTE_MIN, ORDER_MINUTE_MAX);
        const Minutes order_time{d * 1440 + h * 60 + m};
        // The counter comes from i, so ids stay unique even when many orders share a day. Example:
        // i = 0 on day 2 gives "ORD", then compact(2), then ORDER_COUNTER_START.
        order_id.clear().add("ORD").add(days.compact(order_time.day())).add(ORDER_COUNTER_START + static_cast<int64_t>(i));

        const Channel& channel = CHANNELS[random.weighted_index(CHANNEL_WEIGHTS)];
        const Product& product = PRODUCTS[random.choice_index(PRODUCTS.size())];
        const int64_t quantity = QUANTITIES[random.weighted_index(QUANTITY_WEIGHTS)];
        const double undiscounted = product.retail_price * static_cast<double>(quantity);
        // The discount draw happens only above the threshold. Changing this condition shifts all
        // later draws for a given seed.
        const double discount = undiscounted > DISCOUNT_THRESHOLD ? DISCOUNTS[random.choice_index(DISCOUNTS.size())] : 0.0;
        const OrderAmounts amounts = order_amounts(product, quantity, discount, channel);
        // One roll decides the status text, whether a deduction is drawn and what statement entry,
        // if any, follows.
        const CaseKind kind = case_for_roll(random.uniform_real());

        sales.order_id.append(order_id.view());
        time_text(text, days, order_time);
        sales.order_time.append(text.view());
        sales.channel.append(channel.name);
        sales.product.append(product.name);
        sales.quantity.push_back(quantity);
        sales.cost.push_back(amounts.cost);
        sales.paid.push_back(amounts.paid);
        sales.fee.push_back(amounts.fee);
        sales.expected.push_back(amounts.expected);
        sales.status.append(order_status_text(kind));

        // Drawn for every order, and the statement counter moves on for every
        // order, so a missing payout leaves a gap in the statement numbers.
        const int64_t pd = random.uniform_int(PAYOUT_DAYS_MIN, PAYOUT_DAYS_MAX);
        const int64_t ph = random.uniform_int(PAYOUT_HOURS_MIN, PAYOUT_HOURS_MAX);
        // The payout day index must stay below DayTexts::kDays.
        const Minutes payout_time{order_time.value + pd * 1440 + ph * 60};
        const int64_t deduction = kind == CaseKind::FeeDiscrepancy ? random.uniform_int(DEDUCTION_MIN, DEDUCTION_MAX) : 0;
        const std::optional<StatementEntry> entry = order_statement(kind, channel, amounts, deduction);
        // Skipping comes after the payout draws, so orders without an entry still consume the same
        // draws.
        if (!entry) continue;
        // Uses i rather than a count of written statements, which leaves a gap for each skipped
        // order.
        text.clear().add("STMT").add(days.compact(payout_time.day())).add(STATEMENT_COUNTER_START + static_cast<int64_t>(i));
        statements.stmt_id.append(text.view());
        statements.order_id.append(order_id.view());
        time_text(text, days, payout_time);
        statements.posting_time.append(text.view());
        statements.account.append(entry->account);
        statements.amount.push_back(entry->amount);
        statements.type.append(entry->type);
        statements.remark.append(entry->remark);
    }

    for (size_t j = 0; j < EXTRA_STATEMENT_COUNT; ++j) {
        // The day indexes DayTexts directly, so this range must lie in 0..31.
        const int day = static_cast<int>(random.uniform_int(EXTRA_DAYS_MIN, EXTRA_DAYS_MAX));
        const double amount = EXTRA_AMOUNTS[random.choice_index(EXTRA_AMOUNTS.size())];
        // Example: j = 3 gives "STMT", then compact(day), then "99003".
        text.clear().add("STMT").add(days.compact(day)).add("9900").add(static_cast<int64_t>(j));
        statements.stmt_id.append(text.view());
        statements.order_id.append("");
        text.clear().add(days.dashed(day)).add(" ").add(EXTRA_POSTING_TIME);
        statements.posting_time.append(text.view());
        statements.account.append(EXTRA_ACCOUNT);
        statements.amount.push_back(amount);
        // Even and odd j alternate between the two types.
        statements.type.append(j % 2 == 0 ? EXTRA_TYPE_EVEN : EXTRA_TYPE_ODD);
        statements.remark.append(EXTRA_REMARK);
    }

    return DemoDatasets{sales.finish(), statements.finish()};
}

// A present but empty path counts as not given.
bool given(const std::optional<std::filesystem::path>& path) { return path && !path->empty(); }

}  // namespace

DemoDatasets generate_demo_datasets(const std::optional<std::filesystem::path>& sales_path,
                                    const std::optional<std::filesystem::path>& statements_path) {
    // The process-wide lock is held only while generating. Saving happens after it is released.
    DemoDatasets data = with_process_random([](DemoRandom& random) { return generate(random, ORDER_COUNT); });
    // Sales are saved first, so if that save throws, the statements file is not written.
    if (given(sales_path)) save_table_xlsx(data.sales, *sales_path);
    if (given(statements_path)) save_table_xlsx(data.statements, *statements_path);
    return data;
}

DemoDatasets generate_demo_datasets_seeded(size_t orders, uint64_t seed) {
    // The engine is local, so seeded calls share no state with the process-wide generator or with
    // each other.
    std::mt19937_64 engine(seed);
    DemoRandom random(engine);
    return generate(random, orders);
}

}  // namespace palvenor
