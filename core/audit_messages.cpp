/*
 * Builds the Chinese error messages shown when exporting or saving the audit report. Each function
 * returns a formatted string, which callers such as atomic_save.cpp wrap in PalvenorError.
 * describe_error_number turns an errno value into a short explanation, and every message that
 * takes an error number uses it.
 */
#include "audit_messages.h"

#include <cerrno>
#include <cstring>

#include <fmt/core.h>

namespace palvenor::audit_messages {

namespace {

// Inserts a comma wherever the digits remaining to the right are a multiple of three. For 1048575
// (seven digits), commas go before index 1 and index 4, giving "1,048,575".
std::string grouped(uint64_t value) {
    std::string digits = std::to_string(value);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
        out.push_back(digits[i]);
    }
    return out;
}

}  // namespace

// `capacity` counts data rows only, excluding the heading row, as the message states.
std::string too_many_rows(const std::string& sheet_name, uint64_t rows_needed, uint64_t capacity) {
    return fmt::format(
        "无法导出审计报表：工作表“{}”需要写入 {} 行数据，但一个工作表除表头外最多只能容纳 {} 行数据。"
        "请缩小核对范围（例如按月份拆分订单）后再导出。",
        sheet_name, grouped(rows_needed), grouped(capacity));
}

std::string text_too_long(const std::string& sheet_name, const std::string& cell_ref) {
    return fmt::format(
        "无法导出审计报表：工作表“{}”的单元格 {} 文本过长，超过了 Excel 单元格最多 32,767 个字符的上限。",
        sheet_name, cell_ref);
}

std::string output_path_empty() { return "无法保存审计报表：未指定保存路径。"; }

std::string output_path_is_directory(const std::string& path) {
    return fmt::format("无法保存审计报表：“{}”是一个已存在的文件夹，请另选一个文件名。", path);
}

std::string parent_is_file(const std::string& directory, const std::string& file_in_the_way) {
    return fmt::format("无法创建保存目录“{}”：路径中的“{}”是一个已存在的文件，而不是文件夹。", directory,
                       file_in_the_way);
}

std::string cannot_create_directory(const std::string& directory, int error_number) {
    return fmt::format("无法创建保存目录“{}”：{}。", directory, describe_error_number(error_number));
}

// commit_output uses this for both flush and rename failures, which happen before the target is
// replaced, so the note that the original file is untouched holds there.
std::string cannot_save(const std::string& path, int error_number) {
    return fmt::format("无法保存审计报表“{}”：{}。原有文件（如有）未被改动。", path,
                       describe_error_number(error_number));
}

std::string write_failed(const std::string& path, int error_number) {
    return fmt::format(
        "无法保存审计报表“{}”：写入文件时出错（{}），生成的报表不完整，已放弃保存。原有文件（如有）未被改动。", path,
        describe_error_number(error_number));
}

// Reports rows written out of order, which the message calls an internal program error.
std::string rows_out_of_order(const std::string& sheet_name, const std::string& cell_ref) {
    return fmt::format("生成审计报表失败：工作表“{}”的单元格 {} 未按行顺序写入（程序内部错误）。", sheet_name, cell_ref);
}

// Several errno values share a text where the user's remedy is the same, e.g. EACCES and EPERM, or
// ENOSPC and EDQUOT.
std::string describe_error_number(int error_number) {
    switch (error_number) {
        case EACCES:
        case EPERM: return "没有写入权限";
        case ENOSPC:
        case EDQUOT: return "磁盘空间不足";
        case EROFS: return "磁盘或目录为只读";
        case ENOENT: return "目录不存在";
        case ENOTDIR: return "路径中有一部分不是文件夹";
        case EISDIR: return "目标是一个文件夹";
        case ENAMETOOLONG: return "路径或文件名过长";
        case EBUSY:
        case ETXTBSY: return "文件正被其他程序占用";
        case EMFILE:
        case ENFILE: return "打开的文件过多";
        case EIO: return "磁盘读写错误";
        case EFBIG: return "文件超过了系统允许的大小";
        case EXDEV: return "临时文件与目标不在同一磁盘";
        // Zero gets an explicit "unknown error" instead of strerror's text for no error.
        case 0: return "未知错误";
        // Other codes show both the number and the system's own description.
        default: return fmt::format("系统错误 {}（{}）", error_number, std::strerror(error_number));
    }
}

}  // namespace palvenor::audit_messages
