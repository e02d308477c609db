/*
 * Tests the .xls reader in two ways. Fixture files are read through read_data_file, and workbooks
 * are also assembled record by record with the xls_test helpers: Book.stream() builds the workbook
 * stream, and wrap_ole2 puts it in a compound-file container for read_xls_content. The
 * record-level tests cover RK and MULRK numbers, cached formula results, shared strings split
 * across CONTINUE records, code pages, date systems and substreams to skip. A table of corrupted
 * or unsupported inputs checks that each one throws a PalvenorError with an exact message, or for
 * container damage just the common prefix, instead of returning a partial table.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "error.h"
#include "reconciler.h"
#include "workbook_table.h"
#include "xls_reader.h"
#include "xls_test_writer.h"

using namespace palvenor;
using namespace palvenor::xls_test;

namespace {

// Set by the build; the fixture .xls files are read from this directory.
const std::filesystem::path kData = PALVENOR_TEST_DATA_DIR;

std::vector<std::string> texts(const DataTable& t, std::string_view column) {
    std::vector<std::string> out;
    for (const CellValue& c : t.column_cells(column)) out.push_back(cell_text(c));
    return out;
}

DataTable read_book(const Book& book) { return read_xls_content(wrap_ole2(book.stream())); }

// Returns the error text, or a marker that never equals an expected message when nothing is
// thrown.
std::string error_of(std::string_view bytes) {
    try {
        read_xls_content(bytes);
    } catch (const PalvenorError& e) {
        return e.what();
    }
    return "(no error)";
}

// RK values: 30-bit integers or the top 30 bits of a double, optionally / 100.
uint32_t rk_int(int32_t v, bool div100 = false) { return (static_cast<uint32_t>(v) << 2) | 2u | (div100 ? 1u : 0u); }
// Keeps only the high 32 bits of the double, whose two low bits carry the flags. The doubles used
// here have zero low bits in that word (1.5 gives 3FF80000, 1234.0 gives 40934800), so setting the
// div100 flag changes no digit.
uint32_t rk_double(double v, bool div100 = false) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return static_cast<uint32_t>(bits >> 32) | (div100 ? 1u : 0u);
}

}  // namespace

// ---------------------------------------------------------------------------
// Files written by xlwt

TEST(XlsReader, ReadsEveryCellKindOfTheFirstSheet) {
    // The fixture's first sheet holds one column per cell kind. The numeric header 2026 comes back
    // as the name "2026", and error cells read as missing.
    const DataTable t = read_data_file(kData / "xls_kinds.xls");
    EXPECT_EQ(t.column_names(), (std::vector<std::string>{"订单编号", "金额", "是否退款", "下单时间", "付款日", "备注",
                                                          "2026", "错误", "中文日期", "小数"}));
    ASSERT_EQ(t.row_count(), 3u);
    EXPECT_EQ(texts(t, "订单编号"), (std::vector<std::string>{"A-1001", "A-1002", "A-1003"}));
    EXPECT_EQ(texts(t, "金额"), (std::vector<std::string>{"199.5", "88.0", "-12345678.25"}));
    EXPECT_EQ(texts(t, "是否退款"), (std::vector<std::string>{"True", "False", "True"}));
    EXPECT_EQ(t.cell(0, "是否退款").kind(), CellKind::Boolean);
    EXPECT_EQ(texts(t, "下单时间"),
              (std::vector<std::string>{"2026-10-01 08:05:00", "2026-10-01 23:59:59", "2026-12-31 00:00:00"}));
    EXPECT_EQ(texts(t, "付款日"),
              (std::vector<std::string>{"2026-10-02 00:00:00", "2026-10-03 00:00:00", "2027-01-01 00:00:00"}));
    EXPECT_EQ(texts(t, "备注"), (std::vector<std::string>{"首单", "nan", "Ünïcødé ✓"}));
    EXPECT_EQ(texts(t, "2026"), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(t.cell(0, "2026").kind(), CellKind::Integer);
    EXPECT_EQ(texts(t, "错误"), (std::vector<std::string>{"nan", "nan", "nan"}));
    EXPECT_EQ(texts(t, "中文日期"),
              (std::vector<std::string>{"2026-01-31 00:00:00", "2024-02-29 00:00:00", "1999-12-31 00:00:00"}));
    EXPECT_EQ(texts(t, "小数"), (std::vector<std::string>{"0.1", "-2.5", "1e+20"}));
}

TEST(XlsReader, ShortHeaderEmptyMiddleRowAndTrailingFormattedRows) {
    const DataTable t = read_data_file(kData / "xls_layout.xls");
    ASSERT_EQ(t.column_count(), 4u);  // the widest row decides
    EXPECT_EQ(t.column_names()[0], "订单号");
    EXPECT_EQ(t.column_names()[1], "金额");
    ASSERT_EQ(t.row_count(), 3u);  // formatted but empty rows at the end are no rows
    EXPECT_EQ(texts(t, "金额"), (std::vector<std::string>{"10.0", "nan", "30.0"}));
    // Only row 0 reaches the fourth column; the other rows are missing there.
    EXPECT_EQ(cell_text(t.column(3).get(0)), "多出的一列");
    EXPECT_TRUE(t.column(3).is_missing(1));
}

TEST(XlsReader, SharedStringsContinuedAcrossRecords) {
    // 400 strings overflow one record, so the shared-string table runs on in CONTINUE records. The
    // three patterns mix Chinese, ASCII and accented Latin text.
    const DataTable t = read_data_file(kData / "xls_many_strings.xls");
    ASSERT_EQ(t.row_count(), 400u);
    for (int i = 1; i <= 400; ++i) {
        std::string expected;
        if (i % 3 == 0) {
            expected = "交易流水说明第" + std::to_string(i) + "条：支付宝结算";
        } else if (i % 3 == 1) {
            expected = "Payout note " + std::to_string(i) + " café";
        } else {
            expected = "混合 mixed " + std::to_string(i) + " 行";
        }
        ASSERT_EQ(cell_text(t.cell(static_cast<size_t>(i - 1), "说明")), expected) << i;
        ASSERT_EQ(t.cell(static_cast<size_t>(i - 1), "序号").as_integer(), i);
    }
}

// ---------------------------------------------------------------------------
// Workbooks built record by record

TEST(XlsReader, DateSystems1900And1904) {
    for (bool date1904 : {false, true}) {
        Book book;
        book.date1904 = date1904;
        // One value per date source: a custom date format, a built-in date id reached through an
        // RK integer, a Chinese built-in date id, and a money format as the non-date control.
        book.sheet = {label(0, 0, 0, xl_string8("d")), label(0, 1, 0, xl_string8("builtin")),
                      label(0, 2, 0, xl_string8("zh")), label(0, 3, 0, xl_string8("money")),
                      number(1, 0, kXfCustomDate, 45000.5), rk(1, 1, kXfBuiltinDate, rk_int(45000)),
                      rk(1, 2, kXfZhBuiltinDate, rk_int(45000)), number(1, 3, kXfMoney, 45000.5)};
        const DataTable t = read_book(book);
        // Serial 45000 is 2023-03-15 in the 1900 system; the 1904 system starts 1,462 days later,
        // giving 2027-03-16. The .5 of 45000.5 shows as 12:00:00.
        const std::string day = date1904 ? "2027-03-16" : "2023-03-15";
        EXPECT_EQ(cell_text(t.cell(0, "d")), day + " 12:00:00") << date1904;
        EXPECT_EQ(cell_text(t.cell(0, "builtin")), day + " 00:00:00");
        EXPECT_EQ(cell_text(t.cell(0, "zh")), day + " 00:00:00");
        EXPECT_EQ(cell_text(t.cell(0, "money")), "45000.5");  // a number format with [Red] is no date
    }
}

TEST(XlsReader, RkEncodingsAndMulRk) {
    struct Case { uint32_t raw; const char* text; CellKind kind; };
    // Worked: rk_int(123) is 123 << 2 | 2 = 494. rk_int(12345, true) is 49380 | 3 = 49383, read as
    // 123.45. rk_int(-5000, true) scales to -50, a whole number, so it stays an integer, while
    // rk_double(1234.0, true) gives the real 12.34.
    const Case cases[] = {
        {rk_int(123), "123", CellKind::Integer},
        {rk_int(-7), "-7", CellKind::Integer},
        {rk_int(12345, true), "123.45", CellKind::Real},
        {rk_int(-5000, true), "-50", CellKind::Integer},  // whole after scaling
        {rk_double(1.5), "1.5", CellKind::Real},
        {rk_double(-0.25), "-0.25", CellKind::Real},
        {rk_double(1234.0, true), "12.34", CellKind::Real},
    };
    // Row 1 holds the values in one MULRK record, row 2 in single RK records.
    Book book;
    std::vector<std::pair<uint16_t, uint32_t>> mul;
    // Column c gets the header cN and one MULRK entry with format index 0.
    for (uint16_t c = 0; c < std::size(cases); ++c) {
        book.sheet.push_back(label(0, c, 0, xl_string8("c" + std::to_string(c))));
        mul.emplace_back(0, cases[c].raw);
    }
    // Row 1 comes from one MULRK record and row 2 from separate RK records, so both decoders must
    // agree cell by cell.
    book.sheet.push_back(mulrk(1, 0, mul));
    for (uint16_t c = 0; c < std::size(cases); ++c) book.sheet.push_back(rk(2, c, 0, cases[c].raw));
    const DataTable t = read_book(book);
    ASSERT_EQ(t.column_count(), std::size(cases));
    for (size_t c = 0; c < std::size(cases); ++c) {
        for (size_t r = 0; r < 2; ++r) {
            const CellValue v = t.column(c).get(r);
            EXPECT_EQ(v.kind(), cases[c].kind) << cases[c].text;
            const std::string text = cell_text(v);
            EXPECT_EQ(text, cases[c].text) << r;
        }
    }
}

TEST(XlsReader, FormulaCachedResults) {
    Book book;
    // As the column headers show, formula_special's fourth argument selects the cached result: 1
    // with value 1 is true, 2 with 0x07 is an error, 3 is empty, and 0 is a string that a
    // following string_result record supplies.
    book.sheet = {
        label(0, 0, 0, xl_string8("num")), label(0, 1, 0, xl_string8("bool")), label(0, 2, 0, xl_string8("err")),
        label(0, 3, 0, xl_string8("empty")), label(0, 4, 0, xl_string8("str")), label(0, 5, 0, xl_string8("date")),
        label(0, 6, 0, xl_string8("long")),
        formula_number(1, 0, 0, 2.5), formula_special(1, 1, 0, 1, 1), formula_special(1, 2, 0, 2, 0x07),
        formula_special(1, 3, 0, 3), formula_special(1, 4, 0, 0),
        // a shared-formula record may stand between a formula and its string
        record(0x04BC, std::string(10, '\0')), string_result(xl_string16(u"结算金额")),
        formula_number(1, 5, kXfCustomDate, 45000.75),
        // a string result running on in a CONTINUE record, switching from 8-bit to UTF-16
        formula_special(1, 6, 0, 0), string_result(u16le(6) + '\0' + "abc"), record(0x003C, "\x01" + utf16le(u"中文字")),
        // a string formula whose STRING record never comes is empty
        formula_special(2, 4, 0, 0), formula_number(2, 0, 0, 7),
    };
    const DataTable t = read_book(book);
    // Row 2's string formula is followed by another formula instead of its string, so it reads as
    // missing. The 7 prints as 7.0 because 2.5 makes the column real.
    EXPECT_EQ(texts(t, "num"), (std::vector<std::string>{"2.5", "7.0"}));
    EXPECT_EQ(t.cell(0, "bool").kind(), CellKind::Boolean);
    EXPECT_TRUE(t.cell(0, "bool").as_boolean());
    EXPECT_TRUE(t.cell(0, "err").is_missing());
    EXPECT_TRUE(t.cell(0, "empty").is_missing());
    EXPECT_EQ(texts(t, "str"), (std::vector<std::string>{"结算金额", "nan"}));
    // 45000.75 under a date format: 2023-03-15 plus three quarters of a day, 18:00.
    EXPECT_EQ(cell_text(t.cell(0, "date")), "2023-03-15 18:00:00");
    // The string result declares 6 characters in 8-bit form; the CONTINUE record's leading byte 1
    // switches the remaining three to UTF-16.
    EXPECT_EQ(cell_text(t.cell(0, "long")), "abc中文字");
}

TEST(XlsReader, SharedStringsSwitchWidthAtContinueAndSkipRunsAndPhonetics) {
    // String 0: 8-bit "abc" then, after a CONTINUE, UTF-16 "人民币".
    // String 1: UTF-16 with two rich-text runs and a phonetic block, all
    //           split by a CONTINUE in the middle of the runs.
    // String 2: header right at the end of a record: its characters start
    //           the next CONTINUE with their own option byte.
    const std::string s0_head = u16le(6) + '\0' + "abc";
    // Option byte 0x0D sets the UTF-16, phonetic and rich-text flags, so the run count 2 and the
    // phonetic size 5 come before the characters. The 8 bytes of runs are split, RUNS here and
    // RUNS in the next record, and the 5 phonetic bytes follow them.
    const std::string s1 = u16le(2) + '\x0D' + u16le(2) + u32le(5) + utf16le(u"退款") + "RUNS";
    const std::string s1_tail = "RUNS" + std::string(5, 'P');
    const std::string s2_head = u16le(3) + '\0';
    // The SST header declares 3 strings in total and 3 unique ones.
    std::string sst = record(0x00FC, u32le(3) + u32le(3) + s0_head);
    sst += record(0x003C, "\x01" + utf16le(u"人民币") + s1);
    sst += record(0x003C, s1_tail + s2_head);
    // This CONTINUE opens with option byte 0, so xyz is read as 8-bit.
    sst += record(0x003C, std::string("\0xyz", 4));
    Book book;
    book.sst = sst;
    book.sheet = {label(0, 0, 0, xl_string8("s")), label_sst(1, 0, 0, 0), label_sst(2, 0, 0, 1),
                  label_sst(3, 0, 0, 2)};
    const DataTable t = read_book(book);
    EXPECT_EQ(texts(t, "s"), (std::vector<std::string>{"abc人民币", "退款", "xyz"}));
}

TEST(XlsReader, EightBitTextUsesTheWorkbookCodePage) {
    struct Case { uint16_t code_page; std::string bytes; const char* text; };
    const Case cases[] = {
        {936, "\xD6\xD0\xCE\xC4", "中文"},
        {1252, "\x80 5", "€ 5"},
        {1200, "caf\xE9", "café"},  // a Unicode workbook: 8-bit characters are Latin-1
    };
    for (const Case& c : cases) {
        Book book;
        book.code_page = c.code_page;
        // The same bytes appear once in the SST and once as an inline label, and both must decode
        // with the workbook's code page; 1200 marks a Unicode workbook.
        book.sst = record(0x00FC, sst_record({xl_string8(c.bytes)}, 1));
        book.sheet = {label(0, 0, 0, xl_string8("h")), label(1, 0, 0, xl_string8(c.bytes)), label_sst(2, 0, 0, 0)};
        const DataTable t = read_book(book);
        EXPECT_EQ(texts(t, "h"), (std::vector<std::string>{c.text, c.text})) << c.code_page;
    }
}

TEST(XlsReader, SkipsChartSheetsAndEmbeddedSubstreams) {
    Book book;
    // With chart_sheet_first set, the reader must pass over the chart sheet and read the
    // worksheet.
    book.chart_sheet_first = true;
    book.sheet = {label(0, 0, 0, xl_string8("a")), number(1, 0, 0, 1),
                  // an embedded chart: its records are not cells of the sheet
                  bof(0x0020), number(5, 0, 0, 99), eof(), number(2, 0, 0, 2),
                  boolerr(3, 0, 1, false), blank(9, 0, 0)};
    const DataTable t = read_book(book);
    // Row 5 lies inside the embedded substream and row 9 holds only a blank, so neither adds a
    // row; the BOOLERR value 1 reads as True.
    EXPECT_EQ(texts(t, "a"), (std::vector<std::string>{"1", "2", "True"}));
}

TEST(XlsReader, EmptyWorksheetGivesAnEmptyTable) {
    Book book;
    book.sheet = {blank(0, 0, 0), blank(3, 2, 0)};
    const DataTable t = read_book(book);
    // Blank cells alone make no used range, even when they reach row 3.
    EXPECT_EQ(t.column_count(), 0u);
    EXPECT_EQ(t.row_count(), 0u);
}

// ---------------------------------------------------------------------------
// Hostile and unsupported input: a clear error, never a partial table

namespace {

// The OLE2 header: FAT sector list at 0x4C; directory entries name the
// stream's first sector at 0x74 and its size at 0x78.
uint32_t le32(const std::string& b, size_t at) {
    // Reads a little-endian 32-bit value; the top byte is widened before the shift so it does not
    // overflow int.
    return static_cast<uint8_t>(b[at]) | (static_cast<uint8_t>(b[at + 1]) << 8) |
           (static_cast<uint8_t>(b[at + 2]) << 16) | (static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24);
}
void put32(std::string& b, size_t at, uint32_t v) { b.replace(at, 4, u32le(v)); }

// A workbook whose Workbook stream is large enough to live in 512-byte sectors.
Book big_book() {
    Book book;
    book.sheet.push_back(label(0, 0, 0, xl_string8("n")));
    for (uint16_t r = 1; r <= 600; ++r) book.sheet.push_back(number(r, 0, 0, r));
    return book;
}

size_t workbook_dir_entry(const std::string& file) {
    // The header field at 0x30 is used as the directory's sector number. Sector n starts at 512 *
    // (n + 1) because the 512-byte header comes first.
    const uint32_t dir_sector = le32(file, 0x30);
    const size_t dir = 512 * (static_cast<size_t>(dir_sector) + 1);
    const std::string name = utf16le(u"Workbook");
    // Only the first directory sector is scanned, as four 128-byte entries compared with the
    // UTF-16 name.
    for (size_t e = dir; e + 128 <= dir + 512; e += 128) {
        if (file.compare(e, name.size(), name) == 0) return e;
    }
    // Throws when the entry is not in that sector, so a broken setup cannot pass silently.
    throw std::runtime_error("no Workbook entry");
}

}  // namespace

TEST(XlsReader, RejectsHostileAndUnsupportedInput) {
    const std::string good_stream = big_book().stream();
    const std::string good = wrap_ole2(good_stream);
    // The untouched container must read, so each corruption below is the only cause of its error.
    ASSERT_EQ(read_xls_content(good).row_count(), 600u);

    auto with_sheet = [](std::vector<std::string> records) {
        Book book;
        book.sheet = std::move(records);
        return wrap_ole2(book.stream());
    };
    auto with_globals = [](std::vector<std::string> records) {
        Book book;
        book.extra_globals = std::move(records);
        return wrap_ole2(book.stream());
    };
    auto with_sst = [](std::string sst) {
        Book book;
        book.sst = std::move(sst);
        book.sheet = {label_sst(0, 0, 0, 0)};
        return wrap_ole2(book.stream());
    };

    // A FAT entry pointing back at its own sector: a cyclic chain.
    std::string cyclic = good;
    {
        const size_t entry = workbook_dir_entry(cyclic);
        const uint32_t start = le32(cyclic, entry + 0x74);
        const size_t fat = 512 * (static_cast<size_t>(le32(cyclic, 0x4C)) + 1);
        // Worked: with the stream starting at sector s, the FAT entry at index s + 2 is rewritten
        // to s + 1.
        put32(cyclic, fat + 4 * (start + 2), start + 1);
    }
    // A stream whose directory entry claims far more than the file holds.
    std::string huge = good;
    // Claims a size just under 2^31 bytes for a far smaller file.
    put32(huge, workbook_dir_entry(huge) + 0x78, 0x7FFFFFF0);
    // A record length running past the end of the stream.
    std::string past_end = good_stream.substr(0, good_stream.size() - 4);
    // Drops the last four bytes of the stream and appends a record whose header declares a 14-byte
    // body but which keeps only six of those bytes, so the length runs past the end.
    past_end += record(0x0203, std::string(14, '\0')).substr(0, 10);
    std::string biff5_stream = good_stream;
    // Writes 0x0500 over the two bytes at offset 4, the version in the first record's body.
    biff5_stream.replace(4, 2, u16le(0x0500));

    // The sheet list's entry: its offset, and its sheet type.
    const size_t sheet_entry = good_stream.find(std::string("\x85\x00", 2)) + 4;
    std::string offset_into_globals = good_stream;
    // Offset 0 points at the globals' own first record instead of a sheet.
    put32(offset_into_globals, sheet_entry, 0);
    std::string offset_past_end = good_stream;
    put32(offset_past_end, sheet_entry, static_cast<uint32_t>(good_stream.size() + 10));
    std::string chart_only = good_stream;
    // Type 2 marks the only sheet as a chart, so no worksheet is left to read.
    chart_only[sheet_entry + 5] = 2;

    struct Case { const char* what; std::string bytes; std::string message; };
    // An empty message marks container damage, for which only the common prefix is required.
    const Case cases[] = {
        {"encrypted", with_globals({record(0x002F, std::string(54, '\0'))}),
         "该 .xls 文件已加密（设有打开密码），无法读取；请在 Excel 中取消密码后另存再导入"},
        {"Excel 5 Book stream", wrap_ole2(good_stream, "Book"), "不支持 Excel 5.0/95 格式的 .xls，请另存为 .xlsx"},
        {"Excel 5 BOF", wrap_ole2(biff5_stream), "不支持 Excel 5.0/95 格式的 .xls，请另存为 .xlsx"},
        {"encrypted .xlsx package", wrap_ole2("x", "EncryptedPackage"),
         "该工作簿已加密（设有打开密码），无法读取；请在 Excel 中取消密码后另存再导入"},
        {"no workbook stream", wrap_ole2("x", "WordDocument"), "无法读取 .xls 文件：文件中没有可读取的工作簿数据（可能不是 Excel 工作簿，或文件已损坏）"},
        {"OLE2 magic then garbage", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(600, 'x'),
         "无法读取 .xls 文件：复合文档结构已损坏或不完整"},
        {"truncated container", good.substr(0, good.size() / 2), ""},
        {"cyclic sector chain", cyclic, ""},
        {"stream size beyond the file", huge, ""},
        {"record past end", wrap_ole2(past_end), "无法读取 .xls 文件：文件已损坏（记录长度超出数据流末尾）"},
        {"SST shorter than its count", with_sst(record(0x00FC, sst_record({xl_string8("a")}, 5))),
         "无法读取 .xls 文件：文件已损坏（共享字符串表短于其声明的数量）"},
        {"CONTINUE chain that lies",
         with_sst(record(0x00FC, u32le(1) + u32le(1) + u16le(200) + '\0' + "abc") + record(0x003C, std::string("\0xy", 3))),
         "无法读取 .xls 文件：文件已损坏（共享字符串表短于其声明的数量）"},
        {"odd UTF-16 byte", with_sst(record(0x00FC, u32le(1) + u32le(1) + u16le(2) + '\x01' + "abc")),
         "无法读取 .xls 文件：文件已损坏（共享字符串表短于其声明的数量）"},
        {"string index out of range", with_sheet({label_sst(0, 0, 0, 3)}),
         "无法读取 .xls 文件：文件已损坏（共享字符串索引超出范围）"},
        {"label longer than its record", with_sheet({record(0x0204, u16le(0) + u16le(0) + u16le(0) + u16le(50) + '\0' + "ab")}),
         "无法读取 .xls 文件：文件已损坏（字符串超出记录末尾）"},
        {"short NUMBER record", with_sheet({record(0x0203, std::string(8, '\0'))}),
         "无法读取 .xls 文件：文件已损坏（记录内容不完整）"},
        {"column beyond IV", with_sheet({number(0, 300, 0, 1)}),
         "无法读取 .xls 文件：文件已损坏（单元格位置超出工作表范围）"},
        {"sheet offset into the globals", wrap_ole2(offset_into_globals),
         "无法读取 .xls 文件：文件已损坏（工作表位置无效）"},
        {"sheet offset past the end", wrap_ole2(offset_past_end), "无法读取 .xls 文件：文件已损坏（工作表位置无效）"},
        {"no worksheet", wrap_ole2(chart_only), "该 .xls 工作簿中没有工作表"},
        {"sheet without EOF", wrap_ole2(good_stream.substr(0, good_stream.size() - 4)),
         "无法读取 .xls 文件：文件已损坏（缺少结束记录）"},
    };
    for (const Case& c : cases) {
        const std::string message = error_of(c.bytes);
        if (c.message.empty()) {
            // rfind from position 0 can match only at the start, so this checks that the message
            // begins with the prefix.
            EXPECT_EQ(message.rfind("无法读取 .xls 文件：", 0), 0u) << c.what << ": " << message;
        } else {
            EXPECT_EQ(message, c.message) << c.what;
        }
    }
}

// The collector keeps only present cells, so these must still hold.
TEST(WorksheetCollectorSparse, LastValueWinsOutOfOrderCellsAndFarRightCells) {
    WorksheetCollector sheet;
    sheet.set_cell(0, 1, CellValue::text("b"));
    sheet.set_cell(0, 0, CellValue::text("a"));
    sheet.set_cell(1, 1, CellValue::integer(1));
    sheet.set_cell(1, 0, CellValue::integer(5));
    sheet.set_cell(1, 1, CellValue::integer(2));  // set twice: the last value counts
    sheet.set_cell(1, 1, CellValue());             // an empty cell stores nothing
    sheet.set_cell(2, 255, CellValue::integer(9));
    sheet.set_cell(2, 0, CellValue::integer(6));
    sheet.set_cell(2, 1, CellValue::integer(3));
    sheet.set_cell(4, 3, CellValue());  // empty rows at the end are no rows
    const DataTable t = sheet.finish();
    // Column 255 was set, so the table is 256 columns wide although columns 2–254 hold nothing.
    ASSERT_EQ(t.column_count(), 256u);
    // Rows 1 and 2 count; row 4 only received an empty cell.
    ASSERT_EQ(t.row_count(), 2u);
    // Setting (1,1) to an empty value did not erase the earlier 2, so column b reads 2 and 3.
    EXPECT_EQ(texts(t, "a"), (std::vector<std::string>{"5", "6"}));
    EXPECT_EQ(texts(t, "b"), (std::vector<std::string>{"2", "3"}));
    EXPECT_TRUE(t.column(255).is_missing(0));
    EXPECT_EQ(cell_text(t.column(255).get(1)), "9.0");  // a missing cell in the column: reals
}
