#include <cstdio>

#include "commands.h"

namespace palvenor::cli {

int run_reconcile(const Args&) {
    std::fputs("该命令尚未实现\n", stderr);
    return 2;
}

}  // namespace palvenor::cli
