#include "excel_exporter.h"

#include <cerrno>
#include <memory>
#include <vector>

#include "atomic_save.h"
#include "audit_package_check.h"
#include "audit_messages.h"
#include "audit_workbook.h"
#include "error.h"

namespace palvenor {

namespace audit {

namespace {

struct WorkbookFree {
    void operator()(lxw_workbook* workbook) const { lxw_workbook_free(workbook); }
};
using WorkbookHandle = std::unique_ptr<lxw_workbook, WorkbookFree>;

// A generous estimate of the biggest sheet's XML: each cell costs its text
// plus its markup. Above 3 GiB the package needs ZIP64 members (a member is
// limited to 4 GiB otherwise); below it ZIP64 stays off for the widest
// compatibility with older spreadsheet programs.
bool needs_zip64(const ReconcileResult& result) {
    constexpr uint64_t MARKUP_PER_CELL = 96;
    constexpr uint64_t LIMIT = 3ull << 30;
    auto order_sheet = [](const std::vector<ReconciledOrder>& orders) {
        uint64_t bytes = 0;
        for (const ReconciledOrder& o : orders) {
            bytes += 11 * MARKUP_PER_CELL + 5 * 24 + o.order_id.size() + o.order_date.size() + o.channel.size() +
                     o.product.size() + o.account.size() + o.rec_status.size() + o.rec_desc.size();
        }
        return bytes;
    };
    uint64_t orphans = 0;
    for (const OrphanStatement& st : result.orphan_statements) {
        orphans += 7 * MARKUP_PER_CELL + 24 + st.stmt_id.size() + st.order_id.size() + st.date.size() +
                   st.account.size() + st.type.size() + st.remark.size();
    }
    return order_sheet(result.reconciled_orders) > LIMIT || order_sheet(result.discrepancies) > LIMIT ||
           orphans > LIMIT;
}

// Failures of file operations, for which errno tells the reason (no space,
// no permission); for the others errno may be stale.
bool is_file_system_failure(lxw_error error) {
    switch (error) {
        case LXW_ERROR_CREATING_XLSX_FILE:
        case LXW_ERROR_CREATING_TMPFILE:
        case LXW_ERROR_READING_TMPFILE:
        case LXW_ERROR_ZIP_FILE_OPERATION:
        case LXW_ERROR_ZIP_CLOSE: return true;
        default: return false;
    }
}

// The 1-based last row of each sheet, in workbook order.
std::vector<uint32_t> expected_last_rows(const ReconcileResult& result) {
    std::vector<uint32_t> rows{
        static_cast<uint32_t>(OVERVIEW_ROWS_ABOVE_CHANNELS + result.channel_stats.size()),
        static_cast<uint32_t>(1 + result.discrepancies.size()),
        static_cast<uint32_t>(1 + result.reconciled_orders.size()),
    };
    if (!result.orphan_statements.empty()) rows.push_back(static_cast<uint32_t>(1 + result.orphan_statements.size()));
    return rows;
}

}  // namespace

std::string audit_timestamp(std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

std::string audit_line(const std::string& timestamp) {
    return "审计执行时间: " + timestamp + "  |  数据来源: 本地双轨导入  |  审计结论: 核对完成";
}

void check_sheet_capacity(const ReconcileResult& result, uint64_t max_data_rows) {
    // The overview's channel table starts below eleven rows of its own, which
    // take the place of one header row on the other sheets.
    const uint64_t channel_rows = result.channel_stats.size() + OVERVIEW_ROWS_ABOVE_CHANNELS - 1;
    const struct {
        const char* sheet;
        uint64_t rows;
    } tables[] = {
        {ALL_ORDERS_SHEET, result.reconciled_orders.size()},
        {DISCREPANCY_SHEET, result.discrepancies.size()},
        {ORPHAN_SHEET, result.orphan_statements.size()},
        {OVERVIEW_SHEET, channel_rows},
    };
    for (const auto& table : tables) {
        if (table.rows > max_data_rows) {
            throw PalvenorError(audit_messages::too_many_rows(table.sheet, table.rows, max_data_rows));
        }
    }
}

std::string export_audit_excel_with_row_limit(const ReconcileResult& reconcile_result,
                                              const std::string& output_path, uint64_t max_data_rows) {
    check_sheet_capacity(reconcile_result, max_data_rows);
    const OutputLocation location = plan_output(output_path);

    // Rows go straight to libxlsxwriter's temporary files as they are written,
    // so memory stays flat however many orders there are. Nothing is written
    // at the output location before workbook_close.
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.use_zip64 = needs_zip64(reconcile_result) ? LXW_TRUE : LXW_FALSE;
    WorkbookHandle workbook(workbook_new_opt(location.temp.c_str(), &options));
    if (!workbook) {
        throw PalvenorError(audit_messages::writer_failed("无法创建工作簿", "内存不足"));
    }

    AuditPalette palette(workbook.get());
    write_overview_sheet(workbook.get(), palette, reconcile_result, audit_timestamp(std::time(nullptr)));
    write_discrepancy_sheet(workbook.get(), palette, reconcile_result);
    write_all_orders_sheet(workbook.get(), palette, reconcile_result);
    if (!reconcile_result.orphan_statements.empty()) {
        write_orphan_sheet(workbook.get(), palette, reconcile_result);
    }

    prepare_output_directory(location);
    errno = 0;
    const lxw_error closed = workbook_close(workbook.release());
    const int close_errno = errno;
    if (closed != LXW_NO_ERROR) {
        discard_temp(location);
        if (close_errno != 0 && is_file_system_failure(closed)) {
            throw PalvenorError(audit_messages::cannot_save(output_path, close_errno));
        }
        throw PalvenorError(audit_messages::writer_failed("无法保存审计报表“" + output_path + "”",
                                                          lxw_strerror(closed)));
    }
    if (!sheets_complete(location.temp.string(), expected_last_rows(reconcile_result))) {
        discard_temp(location);
        throw PalvenorError(audit_messages::incomplete_output(output_path));
    }
    try {
        commit_output(location);
    } catch (...) {
        discard_temp(location);
        throw;
    }
    return output_path;
}

}  // namespace audit

std::string export_audit_excel(const ReconcileResult& reconcile_result, const std::string& output_path) {
    return audit::export_audit_excel_with_row_limit(reconcile_result, output_path, audit::MAX_SHEET_DATA_ROWS);
}

}  // namespace palvenor
