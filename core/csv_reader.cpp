#include "csv_reader.h"

#include <charconv>
#include <optional>
#include <string>
#include <vector>

#include "column_typing.h"
#include "csv_messages.h"
#include "csv_tokenizer.h"
#include "error.h"
#include "header_naming.h"
#include "numerals.h"
#include "text_decoding.h"

namespace palvenor {

namespace {

// The text of a field, resolving quotes into `scratch` only when needed.
inline std::string_view field_text(const CsvField& f, std::string& scratch) {
    if (!f.escaped) return f.raw;
    scratch.clear();
    append_unescaped(f.raw, scratch);
    return scratch;
}

enum class NumeralForm { None, Integer, Decimal };

// One scan: an integer numeral, a decimal numeral or neither. `digits` counts
// the digits before any exponent; `exponent` tells whether there is one.
inline NumeralForm classify_numeral(std::string_view t, size_t& digits, bool& exponent) {
    const char* p = t.data();
    const char* const end = p + t.size();
    if (p < end && (*p == '+' || *p == '-')) ++p;
    digits = 0;
    exponent = false;
    const char* const digits_begin = p;
    while (p < end && static_cast<unsigned char>(*p - '0') < 10) ++p;
    digits = static_cast<size_t>(p - digits_begin);
    if (p == end) return digits > 0 ? NumeralForm::Integer : NumeralForm::None;
    if (*p == '.') {
        const char* const fraction = ++p;
        while (p < end && static_cast<unsigned char>(*p - '0') < 10) ++p;
        digits += static_cast<size_t>(p - fraction);
    }
    if (digits == 0) return NumeralForm::None;
    if (p < end && (*p == 'e' || *p == 'E')) {
        exponent = true;
        ++p;
        if (p < end && (*p == '+' || *p == '-')) ++p;
        const char* const exp_digits = p;
        while (p < end && static_cast<unsigned char>(*p - '0') < 10) ++p;
        if (p == exp_digits) return NumeralForm::None;
    }
    return p == end ? NumeralForm::Decimal : NumeralForm::None;
}

// Values of numerals the survey has accepted.
inline int64_t integer_value(std::string_view t) {
    const bool negative = t[0] == '-';
    const size_t start = (t[0] == '-' || t[0] == '+') ? 1 : 0;
    if (t.size() - start <= 18) {  // at most 18 digits always fit
        int64_t v = 0;
        for (size_t i = start; i < t.size(); ++i) v = v * 10 + (t[i] - '0');
        return negative ? -v : v;
    }
    int64_t v = 0;
    parse_int64(t, v);
    return v;
}

inline double real_value(std::string_view t) {
    // Exact fast path for the common "1234.56": at most 15 significant digits
    // and 22 decimals make mantissa and power of ten exact doubles, so one
    // correctly rounded division gives the nearest double.
    static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                         1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    size_t i = 0;
    const bool negative = t[0] == '-';
    if (t[0] == '-' || t[0] == '+') i = 1;
    uint64_t mantissa = 0;
    int digits = 0, decimals = 0;
    bool after_point = false, simple = true;
    for (; i < t.size(); ++i) {
        const char c = t[i];
        if (c >= '0' && c <= '9') {
            mantissa = mantissa * 10 + static_cast<uint64_t>(c - '0');
            if (mantissa != 0) ++digits;
            if (after_point) ++decimals;
        } else if (c == '.' && !after_point) {
            after_point = true;
        } else {
            simple = false;  // exponent
            break;
        }
        if (digits > 15 || decimals > 22) {
            simple = false;
            break;
        }
    }
    if (simple) {
        const double v = static_cast<double>(mantissa) / kPowers[decimals];
        return negative ? -v : v;
    }
    if (t[0] == '+') t.remove_prefix(1);
    double v = 0.0;
    const auto res = std::from_chars(t.data(), t.data() + t.size(), v);
    if (res.ec != std::errc() || res.ptr != t.data() + t.size()) parse_decimal(t, v);  // out of range: subnormal or zero
    return v;
}

enum class ColumnType { AllEmpty, Integer, Real, Boolean, Text };

// What the first pass learns about one column.
struct ColumnSurvey {
    bool maybe_integer = true;
    bool maybe_real = true;
    bool maybe_boolean = true;
    bool any_empty = false;
    bool any_present = false;
    size_t text_bytes = 0;

    void observe(std::string_view t) {
        if (t.empty()) {
            any_empty = true;
            return;
        }
        any_present = true;
        text_bytes += t.size();
        if (maybe_integer || maybe_real) {
            size_t digits;
            bool exponent;
            switch (classify_numeral(t, digits, exponent)) {
                case NumeralForm::Integer:
                    if (digits > 18) {
                        int64_t ignored;
                        // Beyond 64 bits: not a number, so the column keeps its digits as text.
                        if (!parse_int64(t, ignored)) maybe_integer = maybe_real = false;
                    }
                    break;
                case NumeralForm::Decimal:
                    maybe_integer = false;
                    if (exponent || digits >= 300) {
                        double ignored;
                        if (!parse_decimal(t, ignored)) maybe_real = false;  // not finite
                    }
                    break;
                case NumeralForm::None: maybe_integer = maybe_real = false; break;
            }
        }
        if (maybe_boolean) {
            bool ignored;
            if (!parse_boolean_word(t, ignored)) maybe_boolean = false;
        }
    }

    ColumnType type() const {
        if (!any_present) return ColumnType::AllEmpty;
        if (maybe_integer && !any_empty) return ColumnType::Integer;
        if (maybe_real) return ColumnType::Real;
        if (maybe_boolean) return ColumnType::Boolean;
        return ColumnType::Text;
    }
};

// Second pass: writes one column's cells straight into its typed buffers.
// Buffers are reserved from the survey and filled by appending, so memory is
// touched only as the cells arrive.
class ColumnWriter {
public:
    ColumnWriter(const ColumnSurvey& survey, size_t rows) : type_(survey.type()), rows_(rows) {
        const bool masked = survey.any_empty && type_ != ColumnType::AllEmpty;
        if (masked) valid_.reserve(rows);
        masked_ = masked;
        switch (type_) {
            case ColumnType::Integer: ints_.reserve(rows); break;
            case ColumnType::Real: reals_.reserve(rows); break;
            case ColumnType::Boolean: bools_.reserve(rows); break;
            case ColumnType::Text:
                check_column_text_bytes(survey.text_bytes);
                chars_.reserve(survey.text_bytes);
                offsets_.reserve(rows + 1);
                offsets_.push_back(0);
                break;
            case ColumnType::AllEmpty: break;
        }
    }

    void add(std::string_view t) {
        if (t.empty()) {
            add_missing();
            return;
        }
        if (masked_) valid_.push_back(1);
        switch (type_) {
            case ColumnType::Integer: ints_.push_back(integer_value(t)); break;
            case ColumnType::Real: reals_.push_back(real_value(t)); break;
            case ColumnType::Boolean: {
                bool v = false;
                parse_boolean_word(t, v);
                bools_.push_back(v ? 1 : 0);
                break;
            }
            case ColumnType::Text:
                chars_.insert(chars_.end(), t.begin(), t.end());
                offsets_.push_back(static_cast<TextOffset>(chars_.size()));
                break;
            case ColumnType::AllEmpty: break;
        }
    }

    void add_missing() {
        if (masked_) valid_.push_back(0);
        switch (type_) {
            case ColumnType::Integer: ints_.push_back(0); break;  // not reached: such a column is never Integer
            case ColumnType::Real: reals_.push_back(0.0); break;
            case ColumnType::Boolean: bools_.push_back(0); break;
            case ColumnType::Text: offsets_.push_back(static_cast<TextOffset>(chars_.size())); break;
            case ColumnType::AllEmpty: break;
        }
    }

    Column finish() {
        switch (type_) {
            case ColumnType::Integer: return Column::integers(std::move(ints_), std::move(valid_));
            case ColumnType::Real: return Column::reals(std::move(reals_), std::move(valid_));
            case ColumnType::Boolean: return Column::booleans(std::move(bools_), std::move(valid_));
            case ColumnType::Text: return Column::texts(std::move(chars_), std::move(offsets_), std::move(valid_));
            case ColumnType::AllEmpty: break;
        }
        return Column::all_empty(rows_);
    }

private:
    ColumnType type_;
    size_t rows_;
    bool masked_ = false;
    ColumnVector<uint8_t> valid_;
    ColumnVector<int64_t> ints_;
    ColumnVector<double> reals_;
    ColumnVector<uint8_t> bools_;
    ColumnVector<char> chars_;
    ColumnVector<TextOffset> offsets_;
};

// The widest table a spreadsheet program can hold; a wider header line is no
// table but a hostile or broken file.
constexpr size_t kMaxColumns = 16384;

// How often the second pass reports consumed input.
constexpr size_t kReleaseStep = size_t{1} << 20;

DataTable parse_csv_text(std::string_view text, const ConsumedBytesCallback& on_consumed) {
    CsvRecord fields;
    std::string scratch;

    CsvTokenizer header_reader(text);
    fields.set_limit(kMaxColumns);
    if (!header_reader.next_record(fields)) throw PalvenorError(csv_messages::empty_file());
    if (fields.size() > kMaxColumns) throw PalvenorError(csv_messages::too_many_columns(fields.size(), kMaxColumns));
    std::vector<std::optional<std::string>> header_texts;
    header_texts.reserve(fields.size());
    for (const CsvField& f : fields) {
        const std::string_view t = field_text(f, scratch);
        header_texts.emplace_back(t.empty() ? std::nullopt : std::optional<std::string>(std::string(t)));
    }
    const size_t column_count = header_texts.size();
    const size_t body_start = header_reader.position();
    fields.set_limit(column_count);

    // Pass 1: row count, field-count check and each column's type and size.
    std::vector<ColumnSurvey> surveys(column_count);
    size_t rows = 0;
    {
        CsvTokenizer reader(text, body_start);
        while (reader.next_record(fields)) {
            if (fields.size() > column_count) {
                throw PalvenorError(csv_messages::too_many_fields(csv_line_number(text, reader.record_start()),
                                                                  fields.size(), column_count));
            }
            for (size_t c = 0; c < fields.size(); ++c) surveys[c].observe(field_text(fields[c], scratch));
            for (size_t c = fields.size(); c < column_count; ++c) surveys[c].any_empty = true;
            ++rows;
        }
    }

    // Pass 2: the values, straight into the column buffers.
    std::vector<ColumnWriter> writers;
    writers.reserve(column_count);
    for (const ColumnSurvey& s : surveys) writers.emplace_back(s, rows);
    {
        CsvTokenizer reader(text, body_start);
        size_t reported = 0;
        while (reader.next_record(fields)) {
            for (size_t c = 0; c < fields.size(); ++c) writers[c].add(field_text(fields[c], scratch));
            for (size_t c = fields.size(); c < column_count; ++c) writers[c].add_missing();
            if (on_consumed && reader.position() - reported >= kReleaseStep) {
                reported = reader.position();
                on_consumed(reported);
            }
        }
    }

    std::vector<Column> columns;
    columns.reserve(column_count);
    for (ColumnWriter& w : writers) columns.push_back(w.finish());
    return DataTable(make_column_names(header_texts), std::move(columns));
}

}  // namespace

DataTable read_csv_content(std::string_view bytes, const ConsumedBytesCallback& on_consumed) {
    bool utf8 = true;
    try {
        check_utf8(bytes);
    } catch (const DecodingError&) {
        utf8 = false;
    }
    if (utf8) {
        const std::string_view text = strip_utf8_bom(bytes);
        const size_t skipped = bytes.size() - text.size();
        ConsumedBytesCallback shifted;
        if (on_consumed) shifted = [&](size_t n) { on_consumed(n + skipped); };
        return parse_csv_text(text, shifted);
    }
    // A UTF-8 byte-order mark in front of text that is not UTF-8 after all
    // (a GBK line appended to a UTF-8 file) is still no content: read as
    // GB18030 it would turn into characters glued to the first header.
    const std::string_view body = strip_utf8_bom(bytes);
    const size_t raw_skipped = bytes.size() - body.size();
    ConsumedBytesCallback body_consumed;
    if (on_consumed) body_consumed = [&](size_t n) { on_consumed(n + raw_skipped); };
    // The decoded text is our own copy, given back as the parse goes on.
    DecodedText decoded = decode_gb18030(body, body_consumed);
    const std::string_view text = strip_utf8_bom(decoded.text());
    const size_t skipped = decoded.text().size() - text.size();
    return parse_csv_text(text, [&](size_t n) { decoded.release_prefix(n + skipped); });
}

}  // namespace palvenor
