// Reading a legacy .xls workbook: 65,535 data rows x 10 columns (texts from
// the shared-string table, integers, reals, two date columns, booleans),
// written record by record, then read through read_data_file.
//   bench_read_xls [OUT.xls]   (also keeps the generated file at OUT.xls)
// Prints the file size and the best and median read time of 5 runs.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "reconciler.h"
#include "xls_test_writer.h"

namespace {

using Clock = std::chrono::steady_clock;

// Widens each byte to one UTF-16 unit, which is correct only for ASCII text such as the digits
// passed here.
std::u16string ascii16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// The shared-string table holds the ten headers at 0–9, the five channels at 10–14, fifty product
// names from product_base (15), and one order number per data row from order_base (65). Cells hold
// these indices instead of the text.
std::string make_workbook(uint16_t data_rows) {
    using namespace palvenor::xls_test;
    const std::vector<std::u16string> headers = {u"订单编号", u"渠道", u"商品名称", u"数量", u"单价",
                                                 u"实付金额", u"下单时间", u"结算日期", u"手续费", u"是否退款"};
    const std::vector<std::u16string> channels = {u"天猫旗舰店", u"京东自营", u"拼多多", u"抖音小店", u"微信小程序"};
    std::vector<std::u16string> strings = headers;
    strings.insert(strings.end(), channels.begin(), channels.end());
    const uint32_t product_base = static_cast<uint32_t>(strings.size());
    for (int p = 0; p < 50; ++p) strings.push_back(u"商品-" + ascii16(std::to_string(1000 + p)) + u" 标准装");
    const uint32_t order_base = static_cast<uint32_t>(strings.size());
    for (uint32_t r = 0; r < data_rows; ++r) strings.push_back(ascii16("SO20261001" + std::to_string(100000 + r)));

    Book book;
    book.sst = sst_records(strings);
    book.sheet.reserve(static_cast<size_t>(data_rows) * 10 + 10);
    // Header row 0 has one shared-string cell per column.
    for (uint16_t c = 0; c < headers.size(); ++c) book.sheet.push_back(label_sst(0, c, 0, c));
    for (uint32_t i = 0; i < data_rows; ++i) {
        // Data rows start at 1; with 65,535 data rows the last row is 65,535, the largest value a
        // uint16_t holds.
        const uint16_t row = static_cast<uint16_t>(i + 1);
        const int qty = 1 + static_cast<int>(i % 5);
        const double price = 19.9 + (i % 50);
        book.sheet.push_back(label_sst(row, 0, 0, order_base + i));
        // headers.size() + i % 5 skips the ten header strings to reach the channel names.
        book.sheet.push_back(label_sst(row, 1, 0, static_cast<uint32_t>(headers.size()) + i % 5));
        book.sheet.push_back(label_sst(row, 2, 0, product_base + i % 50));
        // An RK value with bit 1 set holds an integer in its upper 30 bits; quantity 3 is stored
        // as (3 << 2) | 2 = 14.
        book.sheet.push_back(rk(row, 3, 0, (static_cast<uint32_t>(qty) << 2) | 2u));
        book.sheet.push_back(number(row, 4, kXfMoney, price));
        book.sheet.push_back(number(row, 5, kXfMoney, price * qty - 0.01 * (i % 7)));
        // Each row adds 1/1440 of a day, one minute, to the date serial.
        book.sheet.push_back(number(row, 6, kXfCustomDate, 46296.0 + i / 1440.0));  // 2026-10-01 onwards
        book.sheet.push_back(rk(row, 7, kXfBuiltinDate, (static_cast<uint32_t>(46300 + i % 90) << 2) | 2u));
        // With bits 0 and 1 both set, the value is an integer divided by 100. So i = 0 stores 50,
        // which reads back as 0.50, and the values run up to 3.49.
        book.sheet.push_back(rk(row, 8, 0, (static_cast<uint32_t>(50 + i % 300) << 2) | 3u));  // /100
        // The cell is true on every thirteenth row, starting with row 1.
        book.sheet.push_back(boolerr(row, 9, i % 13 == 0 ? 1 : 0, false));
    }
    return wrap_ole2(book.stream());
}

// Hostile shape: one cell per row at the last column (IV), 65,536 rows.
std::string make_sparse_wide_workbook() {
    using namespace palvenor::xls_test;
    Book book;
    // Each row holds one number, equal to its zero-based row index, in column 255, the last
    // column.
    for (uint32_t r = 0; r < 65536; ++r) book.sheet.push_back(number(static_cast<uint16_t>(r), 255, 0, r));
    return wrap_ole2(book.stream());
}

double peak_mib() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return static_cast<double>(ru.ru_maxrss) / 1024.0;
}

}  // namespace

int main(int argc, char** argv) {
    {
        // First, so that the peak memory printed here is its own.
        const std::string wide = make_sparse_wide_workbook();
        const auto t0 = Clock::now();
        // Read from memory through ByteContent, so no file is written for this case.
        const palvenor::DataTable t = palvenor::read_data_file(palvenor::ByteContent{wide});
        std::printf("sparse wide sheet (one cell per row in column IV): %.1f MiB file, %zu x %zu, %.3f s, peak %.0f MiB\n",
                    wide.size() / 1048576.0, t.row_count(), t.column_count(),
                    std::chrono::duration<double>(Clock::now() - t0).count(), peak_mib());
    }
    const auto g0 = Clock::now();
    // 65,535 data rows plus the header fill every row a sheet can hold.
    const std::string bytes = make_workbook(65535);
    const double gen = std::chrono::duration<double>(Clock::now() - g0).count();
    const std::filesystem::path path =
        argc > 1 ? std::filesystem::path(argv[1]) : std::filesystem::temp_directory_path() / "bench_read_xls.xls";
    // The temporary stream closes at the end of this statement, so the whole file is on disk
    // before the first read.
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    std::printf("generated %s: %.1f MiB in %.2f s\n", path.c_str(), bytes.size() / 1048576.0, gen);

    std::vector<double> times;
    size_t rows = 0, cols = 0;
    std::string first_row;
    // Five reads of the same file. The row count, column count and first row are overwritten on
    // each run, so the values printed come from the last run.
    for (int run = 0; run < 5; ++run) {
        const auto t0 = Clock::now();
        const palvenor::DataTable t = palvenor::read_data_file(path);
        times.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
        rows = t.row_count();
        cols = t.column_count();
        first_row.clear();
        // cell(0, name) is the first data row; its cells are joined with " | " in column order.
        for (const std::string& name : t.column_names()) first_row += palvenor::cell_text(t.cell(0, name)) + " | ";
    }
    // After sorting, times.front() is the best run and times[2] is the median of the five.
    std::sort(times.begin(), times.end());
    std::printf("read_data_file .xls: %zu rows x %zu columns, best %.3f s, median %.3f s (target <= 0.5 s), peak %.0f MiB\n",
                rows, cols, times.front(), times[times.size() / 2], peak_mib());
    std::printf("first row: %s\n", first_row.c_str());
    // The file is kept only when a path was given.
    if (argc <= 1) std::filesystem::remove(path);
    return 0;
}
