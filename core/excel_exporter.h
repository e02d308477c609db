#pragma once
// The audit workbook export.

#include <string>

#include "reconcile_result.h"

namespace palvenor {

// Writes the result as a styled .xlsx audit workbook and returns output_path
// as passed in. Throws PalvenorError with a clear message on failure; an
// existing file at output_path is left untouched then.
std::string export_audit_excel(const ReconcileResult& reconcile_result,
                               const std::string& output_path = "Palvenor_Audit_Report.xlsx");

}  // namespace palvenor
