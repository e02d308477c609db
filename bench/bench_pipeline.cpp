// Times one stage of the pipeline per process, so the printed peak memory
// belongs to that stage alone:
//   bench_pipeline read FILE
//   bench_pipeline reconcile ORDERS STATEMENTS      (reading excluded from the time)
//   bench_pipeline export ORDERS STATEMENTS OUT.xlsx (reading and reconciling excluded)
//   bench_pipeline run PROGRAM [ARGS...]            (a whole command, stdout to /dev/null)
// Prints one line: "<stage> <seconds> s, peak <MiB> MiB".
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "palvenor.h"

namespace {

// Peak resident size of this process so far; ru_maxrss is in KiB on Linux, so dividing by 1024
// gives MiB.
double peak_mib_self() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return static_cast<double>(ru.ru_maxrss) / 1024.0;
}

using Clock = std::chrono::steady_clock;
double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

int usage() {
    std::fputs("usage: bench_pipeline read FILE | reconcile O S | export O S OUT | run PROGRAM [ARGS...]\n", stderr);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace palvenor;
    // Every mode needs at least one argument after it. The reconcile and export modes also check
    // for their extra arguments below, and fall through to usage when any are missing.
    if (argc < 3) return usage();
    const std::string mode = argv[1];
    try {
        if (mode == "read") {
            const auto t0 = Clock::now();
            const DataTable t = read_data_file(argv[2]);
            std::printf("read %.3f s, peak %.0f MiB (%zu rows)\n", seconds_since(t0), peak_mib_self(), t.row_count());
        } else if (mode == "reconcile" && argc >= 4) {
            const DataTable o = read_data_file(argv[2]);
            const DataTable s = read_data_file(argv[3]);
            const auto t0 = Clock::now();
            const ReconcileResult r = reconcile_datasets(o, s);
            std::printf("reconcile %.3f s, peak %.0f MiB (%zu orders, %zu discrepancies)\n", seconds_since(t0),
                        peak_mib_self(), r.reconciled_orders.size(), r.discrepancies.size());
        } else if (mode == "export" && argc >= 5) {
            // Reading and reconciling finish before the clock starts, so only export_audit_excel
            // is timed.
            const ReconcileResult r = reconcile_files(argv[2], argv[3]);
            // The peak never falls, so the final figure equals this one unless the export itself
            // needs more memory than reading and reconciling did.
            const double before = peak_mib_self();
            const auto t0 = Clock::now();
            export_audit_excel(r, argv[4]);
            std::printf("export %.3f s, peak %.0f MiB (%.0f MiB before exporting)\n", seconds_since(t0),
                        peak_mib_self(), before);
        } else if (mode == "run") {
            const auto t0 = Clock::now();
            // The measured time includes the fork and exec as well as the command's own run.
            const pid_t pid = fork();
            if (pid == 0) {
                const int devnull = open("/dev/null", O_WRONLY);
                // Only standard output is redirected; the command's standard error still reaches
                // the terminal.
                dup2(devnull, 1);
                // execv does no PATH search, so PROGRAM must be a path. argv + 2 is already
                // null-terminated, because argv[argc] is null.
                execv(argv[2], argv + 2);
                // Reached only when execv fails. _exit skips the copied stdio buffers and atexit
                // handlers, and status 127 makes the parent report a failure.
                _exit(127);
            }
            int status = 0;
            rusage ru{};
            // wait4 fills ru with the child's usage, so the peak printed is the command's, not
            // this process's.
            wait4(pid, &status, 0, &ru);
            const double secs = seconds_since(t0);
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
                // This prints the raw wait status, not the exit code.
                std::fprintf(stderr, "command failed (status %d)\n", status);
                return 2;
            }
            std::printf("run %.3f s, peak %.0f MiB\n", secs, static_cast<double>(ru.ru_maxrss) / 1024.0);
        } else {
            return usage();
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
    return 0;
}
