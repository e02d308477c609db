// palvenor-cli inspect FILE: shows the table that a file is read as (column
// names, every cell with its kind and text) and which column serves each
// role, as JSON on standard output.

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>

#include <nlohmann/json.hpp>

#include "commands.h"
#include "reconciler.h"

namespace palvenor::cli {

namespace {

using Json = nlohmann::ordered_json;

// Printed to standard output for --help. It documents the JSON fields that run_inspect emits, so
// keep it in step with the output code below.
const char* const kInspectHelp =
    "用法：palvenor-cli inspect 文件\n"
    "\n"
    "按桌面程序读取文件的同样方式读取一张表（.xlsx、.xls 或 .csv；CSV 可为 UTF-8 或 GB18030/GBK 编码），\n"
    "并以 JSON 输出读到的内容，便于查看“为什么某一列没有被识别”：\n"
    "\n"
    "  file      所读的文件\n"
    "  columns   列名（按表中顺序；空表头会得到“未命名列N”，重复的列名会加上 .1、.2）\n"
    "  rows      每一行的每个单元格：[类型, 文本]。类型为 empty（空）、nat（空日期）、int（整数）、\n"
    "            real（小数）、text（文本）、datetime（日期时间）或 bool（是/否）\n"
    "  roles     按表头词库识别出的列：sales 为销售订单表的 10 个字段，statements 为资金流水表的\n"
    "            7 个字段；值为匹配到的列名，null 表示没有找到\n"
    "\n"
    "退出状态：0 成功；1 用法错误；2 文件无法读取（原因输出到标准错误）。\n";

// Short usage line for argument errors, always written to standard error.
const char* const kInspectUsage = "用法：palvenor-cli inspect 文件（加 --help 查看说明）\n";

// For each role in the mapping, find_matched_column looks for the role's candidate headings among
// `columns`. The role name becomes the key and the matched column name, or JSON null, the value.
// ordered_json keeps the roles in mapping order.
Json roles_of(const std::vector<std::string>& columns, const ColumnMapping& mapping) {
    Json roles = Json::object();
    for (const RoleCandidates& role : mapping) {
        const auto match = find_matched_column(columns, role.candidates);
        roles[std::string(role.role)] = match ? Json(*match) : Json(nullptr);
    }
    return roles;
}

// Compact output (indent -1) with ensure_ascii off, so Chinese text stays UTF-8. Invalid UTF-8
// bytes are replaced with U+FFFD rather than making dump throw.
std::string dump(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

}  // namespace

// Takes exactly one non-option argument, the file. A --help reached before any error prints the
// full help and returns 0.
int run_inspect(const Args& args) {
    std::string path;
    for (const std::string& a : args) {
        if (a == "--help" || a == "-h") {
            std::fputs(kInspectHelp, stdout);
            return 0;
        }
        // A lone "-" has size 1, so it is treated as a path rather than an unknown option.
        if (a.size() > 1 && a[0] == '-') {
            std::fprintf(stderr, "未知选项：%s\n%s", a.c_str(), kInspectUsage);
            return 1;
        }
        // A second path is a usage error, exit 1.
        if (!path.empty()) {
            std::fputs(kInspectUsage, stderr);
            return 1;
        }
        path = a;
    }
    if (path.empty()) {
        std::fputs(kInspectUsage, stderr);
        return 1;
    }

    // Read errors exit with status 2 before anything is written, so standard output stays empty.
    DataTable table;
    try {
        table = read_data_file(std::filesystem::path(path));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "无法读取文件：%s\n", e.what());
        return 2;
    }

    // Rows are written one at a time, so a large table never becomes one JSON document in memory.
    std::ostream& out = std::cout;
    const std::vector<std::string>& columns = table.column_names();
    out << "{\n  \"file\": " << dump(Json(path)) << ",\n  \"columns\": " << dump(Json(columns))
        << ",\n  \"rows\": [";
    // `row` and `text` are reused for every row, keeping their allocations across iterations.
    Json row = Json::array();
    std::string text;
    for (size_t r = 0; r < table.row_count(); ++r) {
        row.clear();
        for (size_t c = 0; c < table.column_count(); ++c) {
            const Column& column = table.column(c);
            // Fills the reused buffer with the cell's text; the kind is read separately through
            // kind_name.
            column.cell_text_into(r, text);
            row.push_back(Json::array({kind_name(column.kind(r)), text}));
        }
        // Each row starts on a new line, with a comma before every row but the first: "\n
        // [...],\n    [...]".
        out << (r == 0 ? "\n    " : ",\n    ") << dump(row);
    }
    // An empty table closes as "[]" on the same line; otherwise the bracket goes on its own line.
    out << (table.row_count() == 0 ? "]" : "\n  ]") << ",\n  \"roles\": {\n    \"sales\": "
        << dump(roles_of(columns, SALES_COLUMN_MAPPING)) << ",\n    \"statements\": "
        << dump(roles_of(columns, STATEMENT_COLUMN_MAPPING)) << "\n  }\n}\n";
    out.flush();
    // The stream state is checked only once, after the flush, so a failure in any earlier << also
    // shows up here. Output may already be partial by then.
    if (!out) {
        std::fputs("写出结果失败\n", stderr);
        return 2;
    }
    return 0;
}

}  // namespace palvenor::cli
