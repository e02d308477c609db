#include "xlsx_reader.h"

#include "error.h"

namespace palvenor {

DataTable read_xlsx_content(std::string_view) { throw PalvenorError("暂不支持读取 .xlsx 工作簿"); }

}  // namespace palvenor
