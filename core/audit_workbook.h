#pragma once
// The sheets of the audit workbook and the steps of one export. Internal to
// the exporter; the public entry is export_audit_excel (excel_exporter.h).

#include <cstdint>
#include <ctime>
#include <string>

#include "audit_sheet_writer.h"
#include "audit_styles.h"
#include "reconcile_result.h"

namespace palvenor::audit {

inline constexpr const char* OVERVIEW_SHEET = "财务审计总览";
inline constexpr const char* DISCREPANCY_SHEET = "异常差错排查";
inline constexpr const char* ALL_ORDERS_SHEET = "全量订单对账底表";
inline constexpr const char* ORPHAN_SHEET = "未匹配孤立流水";

// Rows of one sheet below its header row.
inline constexpr uint64_t MAX_SHEET_DATA_ROWS = 1048575;
// Rows above the channel table's first data row on the overview sheet.
inline constexpr uint64_t OVERVIEW_ROWS_ABOVE_CHANNELS = 11;

// "YYYY-MM-DD HH:MM:SS" in local time.
std::string audit_timestamp(std::time_t when);
std::string audit_line(const std::string& timestamp);

// Throws PalvenorError when a table does not fit in one sheet whose data rows
// are limited to `max_data_rows`.
void check_sheet_capacity(const ReconcileResult& result, uint64_t max_data_rows);

// Columns of each sheet.
inline constexpr uint16_t OVERVIEW_COLUMNS = 8;  // A to H
inline constexpr uint16_t ORDER_COLUMNS = 11;    // A to K
inline constexpr uint16_t ORPHAN_COLUMNS = 7;    // A to G

// Each fills its sheet; called once for the measuring pass and once for the
// output pass, with the same arguments.
void write_overview_sheet(SheetWriter& sheet, AuditPalette& palette, const ReconcileResult& result,
                          const std::string& timestamp);
void write_discrepancy_sheet(SheetWriter& sheet, AuditPalette& palette, const ReconcileResult& result);
void write_all_orders_sheet(SheetWriter& sheet, AuditPalette& palette, const ReconcileResult& result);
void write_orphan_sheet(SheetWriter& sheet, AuditPalette& palette, const ReconcileResult& result);

// export_audit_excel with the sheet capacity as a parameter, so tests can
// reach the capacity failure without a million orders.
std::string export_audit_excel_with_row_limit(const ReconcileResult& reconcile_result,
                                              const std::string& output_path, uint64_t max_data_rows);

}  // namespace palvenor::audit
