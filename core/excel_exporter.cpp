#include "excel_exporter.h"

#include "error.h"

namespace palvenor {

std::string export_audit_excel(const ReconcileResult&, const std::string&) {
    throw PalvenorError("导出功能尚未实现");
}

}  // namespace palvenor
