/*
 * Builds the user-facing texts of the .xlsx reader with fmt::format, each function taking the
 * details it embeds and returning a std::string for the caller to throw. All messages about a
 * damaged file share one leading phrase, so they read alike whatever layer raised them.
 */
#pragma once
// Every message the .xlsx reader (zip layer, XML layer, sheet reader) shows
// the user, side by side.

#include <fmt/format.h>

#include <string>
#include <string_view>

namespace palvenor::xlsx_messages {

// The bare form is the shared prefix alone. The overload below appends a detail in full-width
// parentheses, the frame that the other damaged-file messages reuse.
inline std::string corrupt() { return "文件已损坏或不是有效的 .xlsx 工作簿"; }
inline std::string corrupt(std::string_view detail) {
    return fmt::format("文件已损坏或不是有效的 .xlsx 工作簿（{}）", detail);
}
// The part name is printed as given.
inline std::string missing_part(std::string_view part) {
    return fmt::format("文件已损坏或不是有效的 .xlsx 工作簿（缺少部件 {}）", part);
}
inline std::string no_worksheet() { return "工作簿中没有工作表"; }
// The reason comes from the unzip layer and is printed after the part name.
inline std::string part_unreadable(std::string_view part, std::string_view reason) {
    return fmt::format("文件已损坏或不是有效的 .xlsx 工作簿（无法解压部件 {}：{}）", part, reason);
}
// The limit is given in MiB, so a byte limit must be shifted right by 20 first; any remainder is
// cut off.
inline std::string total_too_large(unsigned long long limit_mib) {
    return fmt::format("工作簿解压后过大（超过 {} MiB），已拒绝读取", limit_mib);
}
inline std::string part_too_large(std::string_view part, unsigned long long limit_mib) {
    return fmt::format("工作簿部件 {} 解压后过大（超过 {} MiB），已拒绝读取", part, limit_mib);
}
// The ratio is printed as a whole number followed by ":1".
inline std::string ratio_too_high(std::string_view part, unsigned long long ratio) {
    return fmt::format("工作簿部件 {} 解压后过大（压缩比超过 {}:1，疑似压缩炸弹），已拒绝读取", part, ratio);
}
// Names the part whose XML carried a DOCTYPE declaration.
inline std::string doctype_rejected(std::string_view part) {
    return fmt::format("工作簿部件 {} 含有 DOCTYPE 声明，出于安全原因拒绝读取", part);
}
// Both the line within the part and the parser's reason are shown.
inline std::string xml_error(std::string_view part, unsigned long line, std::string_view reason) {
    return fmt::format("文件已损坏或不是有效的 .xlsx 工作簿（部件 {} 第 {} 行 XML 错误：{}）", part, line, reason);
}
// xlsx_parts passes kMaxCellTextBytes >> 20, so a limit that is not a whole number of MiB is shown
// rounded down.
inline std::string text_too_long(unsigned long long limit_mib) {
    return fmt::format("工作簿中的单元格文本过长（超过 {} MiB），已拒绝读取", limit_mib);
}
inline std::string bad_cell_reference(std::string_view ref) {
    return fmt::format("文件已损坏或不是有效的 .xlsx 工作簿（无效的单元格引用 {}）", ref);
}
inline std::string bad_row_number(std::string_view text) {
    return fmt::format("文件已损坏或不是有效的 .xlsx 工作簿（无效的行号 {}）", text);
}
// The index is passed as text, exactly as it stood in the sheet.
inline std::string bad_shared_string(std::string_view index) {
    return fmt::format("文件已损坏或不是有效的 .xlsx 工作簿（共享字符串序号 {} 不存在）", index);
}
// Receives the raw Target attribute whenever resolve_target cannot map it to a package path.
inline std::string bad_target(std::string_view target) {
    return fmt::format("文件已损坏或不是有效的 .xlsx 工作簿（无效的部件路径 {}）", target);
}

}  // namespace palvenor::xlsx_messages
