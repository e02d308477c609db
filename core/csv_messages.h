/*
 * Builds the Chinese error texts shown to the user when CSV reading fails, one function per
 * failure, so the wording stays in one place. Callers pass the line numbers, counts and limits
 * that fill them in.
 */
#pragma once
// Every message the CSV reader and its text decoding show the user, side by side.

#include <string>

#include <fmt/format.h>

namespace palvenor::csv_messages {

inline std::string empty_file() {
    return "文件为空：CSV 文件中没有任何内容（至少需要一行表头）";
}

inline std::string too_many_fields(size_t line, size_t fields, size_t header_fields) {
    return fmt::format("CSV 文件第 {} 行有 {} 个字段，多于表头的 {} 列；请检查该行是否多了逗号或引号未配对", line, fields,
                       header_fields);
}

inline std::string too_many_columns(size_t columns, size_t limit) {
    return fmt::format("CSV 文件的表头有 {} 列，超过了可读取的上限 {} 列；请确认这是一张正常的表格", columns, limit);
}

inline std::string unterminated_quote(size_t line) {
    return fmt::format("CSV 文件第 {} 行开始的带引号字段直到文件末尾都没有结束的引号；请检查引号是否配对", line);
}

inline std::string invalid_utf8(size_t offset) {
    // The offset is zero-based, so the message adds one to show the byte's position counted from
    // one.
    return fmt::format("文件第 {} 个字节处不是有效的 UTF-8 编码", offset + 1);
}

inline std::string invalid_in_both_encodings(size_t line) {
    return fmt::format("无法识别文件编码：内容既不是有效的 UTF-8，也不是有效的 GB18030（GBK）编码（第 {} 行附近）；"
                       "请将文件另存为 UTF-8 编码的 CSV 后重试",
                       line);
}

inline std::string decoder_unavailable() {
    return "无法打开 GB18030 编码转换器，不能读取非 UTF-8 编码的 CSV 文件";
}

}  // namespace palvenor::csv_messages
