// Times read_data_file on an .xlsx of ROWS rows x 10 mixed columns (order
// number text, Chinese channel text, integer quantity, real amount and fee,
// date-time, boolean, integer customer id, SKU text, remark with gaps).
//   bench_xlsx_read [ROWS] [DIR]     (default 200000 rows, /tmp)
// Writes the workbook twice with libxlsxwriter: constant-memory mode (inline
// strings) and ordinary mode (shared strings), then reads each three times and
// prints the best wall time and the peak memory of the process.
#include <sys/resource.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "reconciler.h"

namespace {

using Clock = std::chrono::steady_clock;

// CPU time of the process: on a shared machine the wall time also counts
// waiting for a core, so both are printed.
double cpu_seconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

double peak_mib() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return static_cast<double>(ru.ru_maxrss) / 1024.0;
}

bool write_workbook(const std::string& path, long rows, bool constant_memory) {
    lxw_workbook_options options = {};
    options.constant_memory = constant_memory ? LXW_TRUE : LXW_FALSE;
    lxw_workbook* wb = workbook_new_opt(path.c_str(), &options);
    if (wb == nullptr) return false;
    lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
    lxw_format* date_format = workbook_add_format(wb);
    format_set_num_format(date_format, "yyyy-mm-dd hh:mm:ss");
    const char* headers[] = {"订单编号", "销售渠道", "数量", "实付金额", "手续费",
                             "下单时间", "已发货", "客户编号", "商品SKU", "备注"};
    for (int c = 0; c < 10; ++c) worksheet_write_string(ws, 0, static_cast<lxw_col_t>(c), headers[c], nullptr);
    const char* channels[] = {"天猫旗舰店", "京东自营", "抖音小店", "拼多多", "微信小程序"};
    char buf[64];
    for (long r = 1; r <= rows; ++r) {
        const auto row = static_cast<lxw_row_t>(r);
        std::snprintf(buf, sizeof buf, "SO2026%08ld", r);
        worksheet_write_string(ws, row, 0, buf, nullptr);
        worksheet_write_string(ws, row, 1, channels[r % 5], nullptr);
        worksheet_write_number(ws, row, 2, static_cast<double>(1 + r % 7), nullptr);
        worksheet_write_number(ws, row, 3, 19.9 + static_cast<double>(r % 1000) * 1.37, nullptr);
        worksheet_write_number(ws, row, 4, static_cast<double>(r % 300) * 0.05, nullptr);
        lxw_datetime dt = {2026, 1 + static_cast<int>(r % 12), 1 + static_cast<int>(r % 28),
                           static_cast<int>(r % 24), static_cast<int>(r % 60), static_cast<double>(r % 60)};
        worksheet_write_datetime(ws, row, 5, &dt, date_format);
        worksheet_write_boolean(ws, row, 6, r % 3 != 0, nullptr);
        worksheet_write_number(ws, row, 7, static_cast<double>(100000 + r % 50000), nullptr);
        std::snprintf(buf, sizeof buf, "SKU-%04ld", r % 500);
        worksheet_write_string(ws, row, 8, buf, nullptr);
        if (r % 4 == 0) worksheet_write_string(ws, row, 9, "客户要求开具发票", nullptr);
    }
    return workbook_close(wb) == LXW_NO_ERROR;
}

}  // namespace

int main(int argc, char** argv) {
    const long rows = argc > 1 ? std::atol(argv[1]) : 200000;
    const std::filesystem::path dir = argc > 2 ? argv[2] : "/tmp";
    for (const bool constant_memory : {true, false}) {
        const std::string path =
            (dir / ("bench_xlsx_" + std::to_string(rows) + (constant_memory ? "_inline" : "_shared") + ".xlsx")).string();
        if (!std::filesystem::exists(path) && !write_workbook(path, rows, constant_memory)) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 2;
        }
        double best = 1e9, best_cpu = 1e9;
        size_t table_rows = 0, table_cols = 0;
        for (int run = 0; run < 3; ++run) {
            const auto t0 = Clock::now();
            const double c0 = cpu_seconds();
            try {
                const palvenor::DataTable t = palvenor::read_data_file(std::filesystem::path(path));
                table_rows = t.row_count();
                table_cols = t.column_count();
            } catch (const std::exception& e) {
                std::fprintf(stderr, "%s\n", e.what());
                return 2;
            }
            best = std::min(best, std::chrono::duration<double>(Clock::now() - t0).count());
            best_cpu = std::min(best_cpu, cpu_seconds() - c0);
        }
        std::printf("xlsx read (%s strings): %zu rows x %zu columns, file %.1f MB, best of 3: %.3f s wall, %.3f s CPU, peak %.0f MiB\n",
                    constant_memory ? "inline" : "shared", table_rows, table_cols,
                    static_cast<double>(std::filesystem::file_size(path)) / 1e6, best, best_cpu, peak_mib());
    }
    return 0;
}
