/*
 * Keeps every user-facing text of the .xls reader in one place: fixed messages as string_view
 * constants, plus two builders that splice a detail into a fixed frame. The reader throws them
 * through PalvenorError, using the std::string returned by the builders or a std::string copy of a
 * constant.
 */
#pragma once
// Every message the .xls reader shows to the user, side by side.

#include <string>
#include <string_view>

namespace palvenor::xls_messages {

// Thrown when the version in the workbook globals' BOF is the BIFF5 one.
inline constexpr std::string_view kBiff5 = "不支持 Excel 5.0/95 格式的 .xls，请另存为 .xlsx";
// Thrown as soon as the globals substream holds a FILEPASS record.
inline constexpr std::string_view kEncrypted =
    "该 .xls 文件已加密（设有打开密码），无法读取；请在 Excel 中取消密码后另存再导入";
inline constexpr std::string_view kEncryptedPackage =
    "该工作簿已加密（设有打开密码），无法读取；请在 Excel 中取消密码后另存再导入";
inline constexpr std::string_view kNotOle2 = "无法读取 .xls 文件：复合文档结构已损坏或不完整";
inline constexpr std::string_view kNoWorkbookStream = "无法读取 .xls 文件：文件中没有可读取的工作簿数据（可能不是 Excel 工作簿，或文件已损坏）";
// Thrown at the globals' EOF when no BOUNDSHEET with sheet type 0 was seen.
inline constexpr std::string_view kNoWorksheet = "该 .xls 工作簿中没有工作表";
// Thrown for any BOF version that is neither BIFF5 nor BIFF8.
inline constexpr std::string_view kUnknownVersion = "无法识别的 .xls 版本，请在 Excel 中另存为 .xlsx 后再导入";

// A structural fault inside the workbook stream; `what` says which.
inline std::string corrupt(std::string_view what) {
    // The reason is spliced between the fixed prefix and the closing full-width parenthesis, so
    // every corrupt-file message starts with the same words.
    std::string s = "无法读取 .xls 文件：文件已损坏（";
    s += what;
    s += "）";
    return s;
}

inline std::string unsupported_code_page(unsigned code_page) {
    // The code page is printed in decimal.
    return "无法读取 .xls 文件：不支持的文字编码（代码页 " + std::to_string(code_page) + "）";
}

// Reasons passed to corrupt().
inline constexpr std::string_view kRecordPastEnd = "记录长度超出数据流末尾";
inline constexpr std::string_view kRecordTooShort = "记录内容不完整";
inline constexpr std::string_view kStreamTooLarge = "数据流长度超出文件大小";
inline constexpr std::string_view kStreamUnreadable = "数据流无法完整读取";
// Used for an empty stream, a first record that is not a BOF, or a BOF whose substream type is not
// the globals.
inline constexpr std::string_view kNoBof = "数据流不以 BOF 记录开始";
// Thrown when the globals or the sheet run out of records before their EOF.
inline constexpr std::string_view kMissingEof = "缺少结束记录";
inline constexpr std::string_view kSstShort = "共享字符串表短于其声明的数量";
// Passed to ContinuedData when a STRING record and its CONTINUE records are read.
inline constexpr std::string_view kStringPastEnd = "字符串超出记录末尾";
// Thrown when a LABELSST index is at or past the count of shared strings.
inline constexpr std::string_view kSstIndex = "共享字符串索引超出范围";
// Thrown when the sheet offset lies at or past the stream's end, when no record is found there, or
// when that record is not a worksheet BOF.
inline constexpr std::string_view kSheetOffset = "工作表位置无效";
// Thrown for any cell column at or past 256.
inline constexpr std::string_view kCellOutsideSheet = "单元格位置超出工作表范围";

}  // namespace palvenor::xls_messages
