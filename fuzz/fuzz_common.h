/*
 * Property checks for the fuzz targets: check ends the run on the first property that fails,
 * check_table_shape and same_table test one or two parsed DataTables, and check_result ties a
 * ReconcileResult's order list, discrepancy list, orphans and counters to each other and to the
 * number of sales rows.
 */
#pragma once
// Checks shared by the fuzz targets. A failed check aborts, which libFuzzer
// reports as a crash with the input that caused it.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_set>

#include "data_table.h"
#include "reconcile_result.h"

namespace palvenor::fuzz {

inline void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "property violated: %s\n", what);
        std::abort();
    }
}

// Unique non-empty names and one cell per column in every row.
inline void check_table_shape(const DataTable& t) {
    // insert reports false in .second for a name already in the set, which is how a repeated
    // column name is caught.
    std::unordered_set<std::string> names;
    for (const std::string& n : t.column_names()) {
        check(!n.empty(), "column name is empty");
        check(names.insert(n).second, "column names repeat");
    }
    // Every column must hold exactly row_count cells; with 3 rows, a column of 2 cells fails.
    for (size_t c = 0; c < t.column_count(); ++c) check(t.column(c).size() == t.row_count(), "ragged column");
}

inline bool same_table(const DataTable& a, const DataTable& b) {
    // Names and row counts are compared first, so the cell loops below never index past either
    // table.
    if (a.column_names() != b.column_names() || a.row_count() != b.row_count()) return false;
    for (size_t c = 0; c < a.column_count(); ++c) {
        for (size_t r = 0; r < a.row_count(); ++r) {
            // Cells are compared only through operator==, negated, so the cell type needs nothing
            // more than equality.
            if (!(a.column(c).get(r) == b.column(c).get(r))) return false;
        }
    }
    return true;
}

inline void check_result(const ReconcileResult& res, size_t orders) {
    size_t issues = 0;
    for (const ReconciledOrder& o : res.reconciled_orders) {
        // The discrepancies must be exactly the issue rows of reconciled_orders in the same order:
        // the i-th issue row must match discrepancies[i] on id, status and description.
        if (is_issue_status(o.rec_status)) {
            // Checked before indexing, so an extra issue row aborts instead of reading past the
            // end of discrepancies.
            check(issues < res.discrepancies.size(), "more issue rows than discrepancies");
            const ReconciledOrder& d = res.discrepancies[issues];
            check(d.order_id == o.order_id && d.rec_status == o.rec_status && d.rec_desc == o.rec_desc,
                  "discrepancies differ from the issue rows");
            ++issues;
        }
    }
    // After the walk, any discrepancy rows left unmatched are rows with no issue status.
    check(issues == res.discrepancies.size(), "discrepancies hold rows that are no issue");
    check(res.reconciled_orders.size() == orders, "one reconciled order per sales row");
    check(res.summary.orphan_count == static_cast<int64_t>(res.orphan_statements.size()), "orphan_count");
    const StatusCounts& s = res.summary.status_counts;
    // The five counters must partition the orders, each order counted under exactly one status.
    check(s.NORMAL + s.MISSING_PAYOUT + s.FEE_DISCREPANCY + s.REFUNDED + s.REFUND_MISMATCH ==
              static_cast<int64_t>(orders),
          "status counters do not add up to the orders");
    check(res.sku_stats.size() <= 10, "more than ten products");
}

}  // namespace palvenor::fuzz
