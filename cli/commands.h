#pragma once
// The subcommands of palvenor-cli. Each takes the arguments after its name and
// returns the process exit status: 0 success, 1 usage error, 2 failure.

#include <string>
#include <vector>

namespace palvenor::cli {

using Args = std::vector<std::string>;

int run_inspect(const Args& args);
int run_reconcile(const Args& args);
int run_demo(const Args& args);

}  // namespace palvenor::cli
