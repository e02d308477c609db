/*
 * Decides one storage type for a column of workbook cells and builds the typed column. type_cells
 * scans the cells once and clears an integer, number, boolean and date-time flag as cells rule
 * each out. It then builds the first kind still possible, in that order, using parse_boolean_word
 * and the shared numeral parsers for text cells. A missing-cell mask is built only when some cell
 * is missing.
 */
#include "column_typing.h"

#include <cmath>

#include "numerals.h"

namespace palvenor {

// Exact ASCII case-insensitive match with no trimming, so " true" or "yes" is no boolean word; out
// is written only on success.
bool parse_boolean_word(std::string_view t, bool& out) {
    auto iequals = [](std::string_view a, std::string_view b) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i) {
            char c = a[i];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            if (c != b[i]) return false;
        }
        return true;
    };
    if (iequals(t, "true")) {
        out = true;
        return true;
    }
    if (iequals(t, "false")) {
        out = false;
        return true;
    }
    return false;
}

Column type_cells(const std::vector<CellValue>& cells) {
    const size_t n = cells.size();
    bool any_missing = false, any_present = false;
    bool all_int = true, all_num = true, all_bool = true, all_dt = true;
    for (const CellValue& c : cells) {
        if (c.is_missing()) {
            any_missing = true;
            continue;
        }
        any_present = true;
        switch (c.kind()) {
            case CellKind::Integer: all_bool = all_dt = false; break;
            case CellKind::Real: all_int = all_bool = all_dt = false; break;
            case CellKind::Boolean: all_int = all_num = all_dt = false; break;
            case CellKind::DateTime: all_int = all_num = all_bool = false; break;
            case CellKind::Text: {
                all_dt = false;
                const std::string& t = c.as_text();
                int64_t i;
                double d;
                bool b;
                const bool integer_numeral = is_integer_numeral(t);
                const bool fits = integer_numeral && parse_int64(t, i);
                if (all_int && !fits) all_int = false;
                // A digit string beyond 64 bits (a long order number) keeps its
                // text: as a double it would lose digits.
                if (all_num && ((integer_numeral && !fits) || !parse_decimal(t, d))) all_num = false;
                if (all_bool && !parse_boolean_word(t, b)) all_bool = false;
                break;
            }
            default: break;
        }
        // Once every flag is false, the remaining cells cannot change the outcome.
        if (!all_int && !all_num && !all_bool && !all_dt) break;
    }
    if (!any_present) return Column::all_empty(n);
    // Integer columns carry no validity mask here, so one missing cell sends integer numerals to
    // reals: "1", empty, "3" give 1.0, 0.0 marked invalid, and 3.0.
    if (all_int && !any_missing) {
        ColumnVector<int64_t> v(n, 0);
        for (size_t r = 0; r < n; ++r) {
            const CellValue& c = cells[r];
            // Text cells were already checked to fit, so this parse cannot fail.
            if (c.kind() == CellKind::Integer) v[r] = c.as_integer(); else parse_int64(c.as_text(), v[r]);
        }
        return Column::integers(std::move(v));
    }
    ColumnVector<uint8_t> valid;
    // The mask stays empty when nothing is missing, and each later builder receives it either way.
    if (any_missing) {
        valid.resize(n);
        for (size_t r = 0; r < n; ++r) valid[r] = cells[r].is_missing() ? 0 : 1;
    }
    if (all_num) {
        ColumnVector<double> v(n, 0.0);
        for (size_t r = 0; r < n; ++r) {
            const CellValue& c = cells[r];
            switch (c.kind()) {
                case CellKind::Integer: v[r] = static_cast<double>(c.as_integer()); break;
                case CellKind::Real: v[r] = c.as_real(); break;
                case CellKind::Text: parse_decimal(c.as_text(), v[r]); break;
                default: break;
            }
        }
        return Column::reals(std::move(v), std::move(valid));
    }
    if (all_bool) {
        ColumnVector<uint8_t> v(n, 0);
        for (size_t r = 0; r < n; ++r) {
            const CellValue& c = cells[r];
            bool b = false;
            if (c.kind() == CellKind::Boolean) b = c.as_boolean(); else if (c.kind() == CellKind::Text) parse_boolean_word(c.as_text(), b);
            v[r] = b ? 1 : 0;
        }
        return Column::booleans(std::move(v), std::move(valid));
    }
    if (all_dt) {
        ColumnVector<int64_t> v(n, 0);
        for (size_t r = 0; r < n; ++r) {
            // Missing rows keep 0 and are told apart only by the mask.
            if (!cells[r].is_missing()) v[r] = cells[r].as_datetime().micros;
        }
        return Column::datetimes(std::move(v), std::move(valid));
    }
    // Mixed kinds, or text that is no numeral or boolean word, keep each cell as read; a
    // twenty-digit order number is one such case.
    return Column::from_cells(cells);
}

}  // namespace palvenor
