/*
 * Checks the CSV and XLSX table writers against one shared table of awkward cells. It covers
 * append_csv_field's quoting, the exact bytes save_table_csv writes, and a round trip of
 * save_table_xlsx through read_data_file in both memory modes. Each file test works in a fresh
 * temporary directory and counts its entries afterwards, so a leftover temporary file or a second
 * output shows up as an extra entry. The failure tests aim the writers at a missing parent
 * directory or at a path held by a directory, and expect a PalvenorError with that path left as it
 * was.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "data_table.h"
#include "error.h"
#include "reconciler.h"
#include "table_csv_writer.h"
#include "table_xlsx_writer.h"

using namespace palvenor;
namespace fs = std::filesystem;

namespace {

fs::path fresh_dir(const std::string& name) {
    // The process id keeps concurrent test processes apart, and remove_all clears what an aborted
    // earlier run left behind, so entries() starts from zero.
    const fs::path dir = fs::temp_directory_path() / ("palvenor_writers_" + name + "_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

size_t entries(const fs::path& dir) {
    // Counts direct children only; after a save the tests expect exactly one, the target itself,
    // with no temporary file beside it.
    return static_cast<size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

// Cells that a writer must not alter: texts that look like formulas or
// numbers, XML specials, blanks at the ends, the empty text.
DataTable awkward_table() {
    using R = DataTable::Record;
    auto row = [](std::string a, CellValue b, CellValue c) {
        // The third header holds a comma and quotes, so the CSV header line itself must be quoted;
        // every record uses the same three keys, giving one row per call.
        return R{{"文本", CellValue::text(std::move(a))}, {"数", std::move(b)}, {"备注, \"引号\"", std::move(c)}};
    };
    return DataTable::from_records({
        row("=1+1", CellValue::integer(7), CellValue::text("a,b")),
        row("  两端空格  ", CellValue::real(31.45), CellValue::text("say \"hi\"")),
        row("<&>", CellValue::integer(-3), CellValue::text("line\nbreak")),
        row("00123", CellValue::real(0.1 + 0.2), CellValue::text("")),
        row("", CellValue::real(1e20), CellValue::text("tail\r")),
    });
}

}  // namespace

TEST(CsvWriter, QuotesOnlyWhatNeedsIt) {
    struct Case { const char* in; const char* out; };
    // A field is quoted only when it holds a comma, a double quote, LF or CR, and inner quotes are
    // doubled. Blanks at the ends, the empty text and non-ASCII text stay bare.
    const Case cases[] = {
        {"plain", "plain"},          {"", ""},
        {" blanks ", " blanks "},    {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""}, {"two\nlines", "\"two\nlines\""},
        {"cr\r", "\"cr\r\""},        {"招商银行(企业基本户)", "招商银行(企业基本户)"},
    };
    for (const Case& c : cases) {
        std::string out;
        append_csv_field(out, c.in);
        EXPECT_EQ(out, c.out) << c.in;
    }
}

TEST(CsvWriter, WritesCellTextsAndReplacesTheFile) {
    const fs::path dir = fresh_dir("csv");
    const fs::path path = dir / "t.csv";
    // The old content is longer than the new, so an exact match below proves the file was replaced
    // rather than overwritten in place with a stale tail.
    std::ofstream(path) << "old content that is longer than the new one, much longer, really much longer";
    save_table_csv(awkward_table(), path);
    // Lines end in CRLF while breaks inside quoted fields stay as they are. Reals print in
    // shortest round-trip form: 0.1 + 0.2 gives 0.30000000000000004 and 1e20 gives 1e+20. The
    // empty text in row 4 becomes an empty unquoted field just before CRLF.
    EXPECT_EQ(slurp(path),
              "文本,数,\"备注, \"\"引号\"\"\"\r\n"
              "=1+1,7,\"a,b\"\r\n"
              "  两端空格  ,31.45,\"say \"\"hi\"\"\"\r\n"
              "<&>,-3,\"line\nbreak\"\r\n"
              "00123,0.30000000000000004,\r\n"
              ",1e+20,\"tail\r\"\r\n");
    EXPECT_EQ(entries(dir), 1u);
    fs::remove_all(dir);
}

TEST(CsvWriter, SingleColumnEmptyFieldKeepsItsLine) {
    const fs::path dir = fresh_dir("csv1");
    const DataTable t = DataTable::from_records({{{"关联订单号", CellValue::text("A")}},
                                                 {{"关联订单号", CellValue::text("")}},
                                                 {{"关联订单号", CellValue::text("B")}}});
    save_table_csv(t, dir / "one.csv");
    // In a one-column table a bare empty field would give a blank line, so it is written as a pair
    // of quotes, and read_data_file still counts three rows.
    EXPECT_EQ(slurp(dir / "one.csv"), "关联订单号\r\nA\r\n\"\"\r\nB\r\n");
    EXPECT_EQ(read_data_file(dir / "one.csv").row_count(), 3u);
    fs::remove_all(dir);
}

TEST(CsvWriter, FailureLeavesNoFile) {
    const fs::path dir = fresh_dir("csvfail");
    // The parent directories do not exist, so the save must fail.
    EXPECT_THROW(save_table_csv(awkward_table(), dir / "no" / "such" / "dir.csv"), PalvenorError);
    // A directory sitting at the target path makes the save fail; the count of one below shows
    // that only this directory remains.
    fs::create_directories(dir / "taken.csv");
    EXPECT_THROW(save_table_csv(awkward_table(), dir / "taken.csv"), PalvenorError);
    EXPECT_EQ(entries(dir), 1u);
    fs::remove_all(dir);
}

class XlsxWriterModes : public ::testing::TestWithParam<XlsxMemoryMode> {};

TEST_P(XlsxWriterModes, CellsReadBackUnchanged) {
    const fs::path dir = fresh_dir("xlsx");
    const fs::path path = dir / "t.xlsx";
    std::ofstream(path) << "not a workbook";
    const DataTable t = awkward_table();
    save_table_xlsx(t, path, GetParam());
    EXPECT_EQ(entries(dir), 1u);
    const DataTable back = read_data_file(path);
    ASSERT_EQ(back.column_names(), t.column_names());
    ASSERT_EQ(back.row_count(), t.row_count());
    const std::vector<std::string> texts = {"=1+1", "  两端空格  ", "<&>", "00123"};
    for (size_t r = 0; r < texts.size(); ++r) {
        // A text column in the workbook, but "00123" alone would not make it integers: "=1+1" is there too.
        EXPECT_EQ(back.cell(r, "文本"), CellValue::text(texts[r])) << r;
    }
    // An empty text does not survive the workbook: it reads back as an Empty cell, here and in row
    // 3 of the third column.
    EXPECT_EQ(back.cell(4, "文本").kind(), CellKind::Empty);
    EXPECT_EQ(back.cell(1, "数"), CellValue::real(31.45));
    // Reals read back bit-equal, even 1e20.
    EXPECT_EQ(back.cell(4, "数"), CellValue::real(1e20));
    EXPECT_EQ(back.cell(2, "备注, \"引号\""), CellValue::text("line\nbreak"));
    EXPECT_EQ(back.cell(3, "备注, \"引号\"").kind(), CellKind::Empty);
    EXPECT_EQ(back.cell(4, "备注, \"引号\""), CellValue::text("tail\r"));
    fs::remove_all(dir);
}

TEST_P(XlsxWriterModes, FailureCarriesAMessageAndKeepsTheTarget) {
    const fs::path dir = fresh_dir("xlsxfail");
    fs::create_directories(dir / "taken.xlsx");
    try {
        save_table_xlsx(awkward_table(), dir / "taken.xlsx", GetParam());
        FAIL() << "expected an error";
    } catch (const PalvenorError& e) {
        // The message must name the target file so the failing save can be identified.
        EXPECT_NE(std::string(e.what()).find("taken.xlsx"), std::string::npos) << e.what();
    }
    // The directory occupying the target is kept, and nothing else is added beside it.
    EXPECT_TRUE(fs::is_directory(dir / "taken.xlsx"));
    EXPECT_EQ(entries(dir), 1u);
    EXPECT_THROW(save_table_xlsx(awkward_table(), dir / "missing" / "t.xlsx", GetParam()), PalvenorError);
    fs::remove_all(dir);
}

// Runs each XlsxWriterModes test once per memory mode, so both write paths must meet the same
// expectations.
INSTANTIATE_TEST_SUITE_P(Both, XlsxWriterModes,
                         ::testing::Values(XlsxMemoryMode::InMemory, XlsxMemoryMode::Streaming));
