#include "xls_reader.h"

#include "error.h"

namespace palvenor {

DataTable read_xls_content(std::string_view) {
    throw PalvenorError("暂不支持旧版 .xls 工作簿，请在 Excel 中另存为 .xlsx 或 .csv 后再导入");
}

}  // namespace palvenor
