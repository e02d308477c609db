/*
 * Converts amount cells to doubles and falls back to a caller-given default whenever a cell holds
 * no finite decimal numeral. Single cell values and table columns share the text path, which
 * strips currency signs and grouping commas before parsing.
 */
#include "clean_numeric.h"

#include <cmath>
#include <string>

#include "number_format.h"
#include "numerals.h"
#include "text_utils.h"

namespace palvenor {

double clean_numeric_text(std::string_view text, double default_value) {
    if (text.empty()) return default_value;
    double value = 0.0;
    // Most amount texts carry no currency sign or grouping.
    const bool plain = text.find_first_of(",$\xC2\xEF") == std::string_view::npos;
    if (plain) {
        if (parse_decimal(trim_view(text), value)) return value;
        return default_value;
    }
    std::string cleaned;
    cleaned.reserve(text.size());
    // Signs are removed wherever they stand and the rest is trimmed afterwards: "¥ 1,234.50"
    // becomes "1234.50" and parses to 1234.5.
    for (size_t i = 0; i < text.size();) {
        if (text[i] == ',' || text[i] == '$') {
            ++i;
        } else if (text.compare(i, 2, "\u00A5") == 0) {
            i += 2;
        } else if (text.compare(i, 3, "\uFFE5") == 0) {
            i += 3;
        } else {
            cleaned.push_back(text[i++]);
        }
    }
    if (parse_decimal(trim_view(cleaned), value)) return value;
    return default_value;
}

double clean_numeric_value(const CellValue& val, double default_value) {
    switch (val.kind()) {
        case CellKind::Empty:
        case CellKind::MissingDateTime:
        case CellKind::Boolean:   // "True"/"False" are no numerals
        case CellKind::DateTime:  // neither is a date-time text
            return default_value;
        case CellKind::Integer: return static_cast<double>(val.as_integer());
        // NaN and infinities count as no amount.
        case CellKind::Real: return std::isfinite(val.as_real()) ? val.as_real() : default_value;
        case CellKind::Text: return clean_numeric_text(val.as_text(), default_value);
    }
    return default_value;
}

double clean_numeric_at(const Column& column, size_t row, double default_value) {
    switch (column.kind(row)) {
        case CellKind::Integer: return static_cast<double>(column.integer_at(row));
        case CellKind::Real: {
            const double v = column.real_at(row);
            return std::isfinite(v) ? v : default_value;
        }
        case CellKind::Text: return clean_numeric_text(column.text_at(row), default_value);
        default: return default_value;
    }
}

}  // namespace palvenor
