/*
 * Entry point of palvenor-cli. It reads the subcommand from the first argument and passes the
 * remaining arguments to the matching run_ function, whose return value becomes the exit status.
 */
#include <cstdio>
#include <cstring>
#include <iostream>

#include "commands.h"

namespace {

const char* const kUsage =
    "palvenor-cli —— 衡账明鉴 命令行工具\n"
    "\n"
    "用法：\n"
    "  palvenor-cli inspect 文件               查看文件被读成的表格与识别出的字段（JSON）\n"
    "  palvenor-cli reconcile 订单表 流水表    核对两张表并输出汇总\n"
    "  palvenor-cli demo --sales 路径 --statements 路径   生成演示数据\n"
    "\n"
    "每个命令加 --help 可查看详细说明。\n";

}  // namespace

int main(int argc, char** argv) {
    // Lets std::cout buffer on its own rather than through C stdio; inspect writes its JSON
    // through std::cout.
    std::ios::sync_with_stdio(false);
    // With no command, usage goes to standard error with exit 1; an explicit --help or -h sends it
    // to standard output with exit 0.
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        std::fputs(kUsage, argc < 2 ? stderr : stdout);
        return argc < 2 ? 1 : 0;
    }
    const std::string command = argv[1];
    const palvenor::cli::Args args(argv + 2, argv + argc);
    if (command == "inspect") return palvenor::cli::run_inspect(args);
    if (command == "reconcile") return palvenor::cli::run_reconcile(args);
    if (command == "demo") return palvenor::cli::run_demo(args);
    // An unrecognised command is a usage error: the name, then the usage text, and exit 1.
    std::fprintf(stderr, "未知命令：%s\n\n%s", command.c_str(), kUsage);
    return 1;
}
