#include "csv_reader.h"

#include "error.h"

namespace palvenor {

DataTable read_csv_content(std::string_view) { throw PalvenorError("暂不支持读取 CSV 文件"); }

}  // namespace palvenor
