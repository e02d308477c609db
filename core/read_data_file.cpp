/*
 * Turns a file path, a byte buffer or a stream into a DataTable. A name ending in ".csv" in any
 * letter case picks the CSV reader; otherwise the leading bytes pick the reader, the zip signature
 * for .xlsx and the OLE2 signature for .xls, and anything else throws.
 */
#include <iterator>
#include <sstream>

#include "csv_reader.h"
#include "mapped_file.h"
#include "reconciler.h"
#include "text_utils.h"
#include "xls_reader.h"
#include "xlsx_reader.h"

namespace palvenor {

namespace {

bool names_csv(std::string_view name) {
    const std::string lower = to_lower(name);
    // The whole name is lowered first, so "DATA.CSV" also counts as CSV.
    return lower.size() >= 4 && lower.compare(lower.size() - 4, 4, ".csv") == 0;
}

DataTable read_workbook_content(std::string_view bytes) {
    if (bytes.empty()) throw PalvenorError("文件为空，不是有效的 Excel 工作簿");
    static constexpr std::string_view kZip = "PK\x03\x04";
    static constexpr std::string_view kOle2 = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
    // Only the signature is tested here; the rest of the bytes go to read_xlsx_content unchecked.
    if (bytes.substr(0, kZip.size()) == kZip) return read_xlsx_content(bytes);
    if (bytes.substr(0, kOle2.size()) == kOle2) return read_xls_content(bytes);
    throw PalvenorError("无法识别的文件格式：内容既不是 .xlsx 也不是 .xls 工作簿（CSV 文件的文件名须以 .csv 结尾）");
}

DataTable read_content(std::string_view bytes, std::string_view format_name) {
    if (names_csv(format_name)) return read_csv_content(bytes);
    return read_workbook_content(bytes);
}

}  // namespace

DataTable read_data_file(const std::filesystem::path& file_source) {
    const MappedFile file(file_source);
    const std::string name = file_source.string();
    if (names_csv(name)) {
        // Only the path form passes a release callback: as the CSV reader reports bytes consumed,
        // their mapped pages leave memory. Workbook content is read without one.
        return read_csv_content(file.bytes(), [&file](size_t consumed) { file.release_prefix(consumed); });
    }
    return read_workbook_content(file.bytes());
}

DataTable read_data_file(ByteContent file_source, std::string_view filename) {
    return read_content(file_source.bytes, filename);
}

DataTable read_data_file(std::istream& file_source, std::string_view filename) {
    // clear drops eof or fail flags left by earlier reads so that the seek can succeed; a stream
    // that cannot return to its start throws.
    file_source.clear();
    file_source.seekg(0, std::ios::beg);
    if (!file_source) throw PalvenorError("无法从头读取数据流");
    std::string content((std::istreambuf_iterator<char>(file_source)), std::istreambuf_iterator<char>());
    // bad, not fail, is tested, because reading up to the end also sets failbit.
    if (file_source.bad()) throw PalvenorError("读取数据流失败");
    return read_content(content, filename);
}

}  // namespace palvenor
