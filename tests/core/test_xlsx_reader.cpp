/*
 * Tests for the xlsx reader: helpers build workbook packages in memory (xlsx, standard_parts,
 * replace_part, make_zip), read_xlsx_content or read_data_file turns the bytes into a DataTable,
 * and each test checks column names, row counts, per-cell kinds and the printed text from
 * cell_text. Row 1 always supplies the header, so data row indices start at 0 with the sheet's
 * second row. The tests cover cell types and number-format dates, the used range, relationship
 * resolution, and the error messages for malformed packages and size limits. They also test the
 * text helpers parse_cell_reference and parse_iso_datetime, and read one workbook file from the
 * test data directory.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "reconciler.h"
#include "xlsx_reader.h"
#include "xlsx_test_package.h"
#include "xlsx_text.h"

using namespace palvenor;
using namespace palvenor::test;

namespace {

// Builds an inline-string cell; the text is pasted in without escaping, so it must already be
// valid XML character data.
std::string inline_cell(const std::string& ref, const std::string& text) {
    return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
}

// Turns a zero-based column index into spreadsheet letters by bijective base 26, prepending one
// letter per step: 0 gives "A", 26 gives c=27 → 'A' then c=1 → 'A', so "AA", and 16383 gives
// "XFD".
std::string column_letters(size_t col) {
    std::string s;
    for (size_t c = col + 1; c > 0; c = (c - 1) / 26) s.insert(s.begin(), static_cast<char>('A' + (c - 1) % 26));
    return s;
}

// A header row h0..hN and one data row holding the given cells (each an XML
// fragment "<c ...>...</c>" without r), one per column.
DataTable one_row_table(const std::vector<std::string>& cells, const PackageOptions& o = {}) {
    // The header cells are named h0, h1, ... so each data cell lands in its own column of sheet
    // row 2, which becomes data row 0.
    std::string header = "<row r=\"1\">", data = "<row r=\"2\">";
    for (size_t i = 0; i < cells.size(); ++i) {
        header += inline_cell(column_letters(i) + "1", "h" + std::to_string(i));
        std::string cell = cells[i];
        // Position 2 relies on every fragment starting with "<c"; the reference is spliced in
        // before the cell's other attributes.
        cell.insert(2, " r=\"" + column_letters(i) + "2\"");  // after "<c"
        data += cell;
    }
    return read_xlsx_content(xlsx(header + "</row>" + data + "</row>", o));
}

// Arguments go row first, then column, while the table is reached column first through
// column(col).get(row).
std::string text_at(const DataTable& t, size_t row, size_t col) { return cell_text(t.column(col).get(row)); }

// Passes only when reading throws a PalvenorError whose message contains the fragment; returning
// normally is a failure, and other exception types escape the try.
void expect_error(const std::string& bytes, const std::string& fragment, const ZipLimits& limits = {}) {
    try {
        read_xlsx_content(bytes, limits);
        ADD_FAILURE() << "no error, expected: " << fragment;
    } catch (const PalvenorError& e) {
        EXPECT_NE(std::string(e.what()).find(fragment), std::string::npos) << e.what();
    }
}

}  // namespace

// All cases share one data row, one column per case, so each column holds exactly one value and is
// typed by it alone.
TEST(XlsxReader, EveryCellKind) {
    struct Case {
        const char* cell;
        CellKind kind;
        const char* text;
    };
    // Shared-string cases use indices 0 and 1 of o.shared below; the " 1 " case shows the index is
    // read with surrounding spaces ignored.
    const Case cases[] = {
        {R"(<c t="s"><v>0</v></c>)", CellKind::Text, "富文本 "},  // runs joined, phonetic run left out
        {R"(<c t="s"><v> 1 </v></c>)", CellKind::Text, "plain"},
        {R"(<c t="inlineStr"><is><t>inline</t></is></c>)", CellKind::Text, "inline"},
        {R"(<c t="inlineStr"><is><r><t>a</t></r><r><t>b</t></r><rPh><t>x</t></rPh></is></c>)", CellKind::Text, "ab"},
        {R"(<c t="str"><f>A1&amp;"x"</f><v>abc</v></c>)", CellKind::Text, "abc"},
        {R"(<c t="b"><v>1</v></c>)", CellKind::Boolean, "True"},
        {R"(<c t="b"><f>1=2</f><v>0</v></c>)", CellKind::Boolean, "False"},
        {R"(<c t="e"><f>1/0</f><v>#DIV/0!</v></c>)", CellKind::Empty, "nan"},
        {R"(<c t="d"><v>2026-10-01T08:05:00</v></c>)", CellKind::DateTime, "2026-10-01 08:05:00"},
        {R"(<c t="d"><v>2026-10-01</v></c>)", CellKind::DateTime, "2026-10-01 00:00:00"},
        {R"(<c t="d"><v>2026-10-01T08:05:00.1234567Z</v></c>)", CellKind::DateTime, "2026-10-01 08:05:00.123457"},
        {R"(<c t="n"><v>42</v></c>)", CellKind::Integer, "42"},
        {R"(<c><v>-7</v></c>)", CellKind::Integer, "-7"},
        {R"(<c><v>100.0</v></c>)", CellKind::Integer, "100"},
        {R"(<c><v>1E3</v></c>)", CellKind::Integer, "1000"},
        {R"(<c><v>3.5</v></c>)", CellKind::Real, "3.5"},
        {R"(<c><v>1234567890123456789</v></c>)", CellKind::Integer, "1234567890123456789"},
        {R"(<c><v>9223372036854775808</v></c>)", CellKind::Real, "9.223372036854776e+18"},
        {R"(<c><f>1+1</f><v>2</v></c>)", CellKind::Integer, "2"},
        {R"(<c><f>1+1</f></c>)", CellKind::Empty, "nan"},
        {R"(<c t="str"><f>""</f><v></v></c>)", CellKind::Empty, "nan"},
        {R"(<c t="inlineStr"><is><t>a_x000D_b_x005F_x0041_ _x4E2D_</t></is></c>)", CellKind::Text, "a\rb_x0041_ 中"},
        {R"(<c t="inlineStr"><is><t>_xD83D__xDE00_ _xD83D_</t></is></c>)", CellKind::Text, "😀 \uFFFD"},
        {R"(<c t="inlineStr"><is><t>_x41_ _xZZZZ_</t></is></c>)", CellKind::Text, "_x41_ _xZZZZ_"},
        // Number formats decide dates.
        {R"(<c s="1"><v>46296</v></c>)", CellKind::DateTime, "2026-10-01 00:00:00"},
        {R"(<c s="2"><v>46296.336805555555</v></c>)", CellKind::DateTime, "2026-10-01 08:05:00"},
        {R"(<c s="3"><v>46296.5</v></c>)", CellKind::DateTime, "2026-10-01 12:00:00"},
        {R"(<c s="4"><v>46296</v></c>)", CellKind::Integer, "46296"},
        {R"(<c s="5"><v>46296.25</v></c>)", CellKind::Real, "46296.25"},
        {R"(<c s="6"><v>1.5</v></c>)", CellKind::DateTime, "1900-01-01 12:00:00"},
        {R"(<c s="7"><v>46296</v></c>)", CellKind::Integer, "46296"},
        {R"(<c s="8"><v>46296</v></c>)", CellKind::Integer, "46296"},
        {R"(<c s="99"><v>46296</v></c>)", CellKind::Integer, "46296"},  // unknown style: no date
    };
    // Entry 0 has two formatted runs and a phonetic run, entry 1 a plain text element.
    PackageOptions o;
    o.shared = {R"(<r><t>富</t></r><r><rPr><b/></rPr><t xml:space="preserve">文本 </t></r><rPh sb="0" eb="1"><t>フ</t></rPh>)",
                "<t>plain</t>"};
    std::vector<std::string> cells;
    for (const Case& c : cases) cells.push_back(c.cell);
    const DataTable t = one_row_table(cells, o);
    ASSERT_EQ(t.row_count(), 1u);
    ASSERT_EQ(t.column_count(), std::size(cases));
    // Kinds are checked per cell because the tests further down show a column can mix kinds.
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(t.column(i).kind(0), cases[i].kind) << cases[i].cell;
        EXPECT_EQ(text_at(t, 0, i), cases[i].text) << cases[i].cell;
    }
}

TEST(XlsxReader, DateSystems) {
    // 1904: serial 0 is 1904-01-01; the same day as 46296 in the 1900 system is 44834.
    PackageOptions o;
    o.date1904 = true;
    // The fraction 0.336805555555 of a day is 485 minutes, which is 08:05.
    const DataTable t = one_row_table({R"(<c s="1"><v>0</v></c>)", R"(<c s="2"><v>44834.336805555555</v></c>)"}, o);
    EXPECT_EQ(text_at(t, 0, 0), "1904-01-01 00:00:00");
    EXPECT_EQ(text_at(t, 0, 1), "2026-10-01 08:05:00");
    // 1900: Excel's day 60 (the fictitious 1900-02-29) and the days around it.
    const DataTable u = one_row_table({R"(<c s="1"><v>59</v></c>)", R"(<c s="1"><v>61</v></c>)", R"(<c s="1"><v>1</v></c>)"});
    EXPECT_EQ(text_at(u, 0, 0), "1900-02-28 00:00:00");
    EXPECT_EQ(text_at(u, 0, 1), "1900-03-01 00:00:00");
    EXPECT_EQ(text_at(u, 0, 2), "1900-01-01 00:00:00");
}

TEST(XlsxReader, CustomFormatReplacingBuiltinId) {
    Parts parts = standard_parts(R"(<row r="1"><c t="inlineStr"><is><t>h</t></is></c></row><row r="2"><c s="1"><v>46296</v></c></row>)");
    // The styles part from styles(true) redefines number format 1, and the serial then stays the
    // plain integer 46296 instead of a date.
    replace_part(parts, "xl/styles.xml", styles(true));
    const DataTable t = read_xlsx_content(make_zip(parts));
    EXPECT_EQ(text_at(t, 0, 0), "46296");
}

// A row without r follows the previous row, and a cell without r follows the previous cell: row 5
// starts at B5, so the next cell is C5, and the unnumbered row after it is row 6.
TEST(XlsxReader, CellsAndRowsWithoutReferences) {
    const DataTable t = read_xlsx_content(xlsx(
        "<row><c t=\"inlineStr\"><is><t>a</t></is></c><c t=\"inlineStr\"><is><t>b</t></is></c>"
        "<c t=\"inlineStr\"><is><t>c</t></is></c></row>"
        "<row><c><v>1</v></c><c><v>2</v></c></row>"
        "<row r=\"5\"><c r=\"B5\"><v>3</v></c><c><v>4</v></c></row>"
        "<row><c><v>5</v></c></row>"));
    ASSERT_EQ(t.column_names(), (std::vector<std::string>{"a", "b", "c"}));
    ASSERT_EQ(t.row_count(), 5u);  // rows 2..6; rows 3 and 4 are empty rows in the middle
    // Numbers print as "1.0" rather than "1" because every column here also holds missing cells,
    // which makes it a real column.
    const char* expected[5][3] = {{"1.0", "2.0", "nan"}, {"nan", "nan", "nan"}, {"nan", "nan", "nan"},
                                  {"nan", "3.0", "4.0"}, {"5.0", "nan", "nan"}};
    for (size_t r = 0; r < 5; ++r) {
        for (size_t c = 0; c < 3; ++c) EXPECT_EQ(text_at(t, r, c), expected[r][c]) << r << "," << c;
    }
}

// Row 3 holds only a styled empty cell but is kept because row 4 has data, while rows 5 and 9 have
// no value and end the used range.
TEST(XlsxReader, UsedRange) {
    // Header shorter than the widest row; an empty middle row is kept; trailing
    // rows holding only empty, styled or error cells are dropped.
    const DataTable t = read_xlsx_content(xlsx(
        "<row r=\"1\">" + inline_cell("A1", "订单号") + "</row>"
        "<row r=\"2\"><c r=\"A2\"><v>1</v></c><c r=\"C2\"><v>9</v></c></row>"
        "<row r=\"3\"><c r=\"A3\" s=\"1\"/></row>"
        "<row r=\"4\"><c r=\"A4\"><v>2</v></c></row>"
        "<row r=\"5\"><c r=\"A5\" s=\"2\"/><c r=\"B5\" t=\"e\"><v>#N/A</v></c></row>"
        "<row r=\"9\"><c r=\"C9\" t=\"str\"><f>\"\"</f><v></v></c></row>"));
    // Column C is counted because of C2, although the header names only A; the reader generates
    // nonempty, distinct names for B and C.
    ASSERT_EQ(t.column_count(), 3u);
    EXPECT_EQ(t.column_names()[0], "订单号");
    EXPECT_FALSE(t.column_names()[1].empty());
    EXPECT_NE(t.column_names()[1], t.column_names()[2]);
    // The three data rows are sheet rows 2, 3 and 4.
    ASSERT_EQ(t.row_count(), 3u);
    EXPECT_EQ(text_at(t, 0, 0), "1.0");
    EXPECT_EQ(text_at(t, 1, 0), "nan");
    EXPECT_EQ(text_at(t, 2, 0), "2.0");
    EXPECT_EQ(text_at(t, 0, 1), "nan");
    EXPECT_EQ(text_at(t, 0, 2), "9.0");  // the missing cells below make it a real column
}

// A sheet with no rows yields no columns at all; a header-only sheet yields named columns and zero
// rows, with the numeric cell 5 used as a name.
TEST(XlsxReader, EmptySheetAndHeaderOnly) {
    EXPECT_EQ(read_xlsx_content(xlsx("")).column_count(), 0u);
    const DataTable t = read_xlsx_content(xlsx("<row r=\"1\">" + inline_cell("A1", "x") + "<c r=\"B1\"><v>5</v></c></row>"));
    EXPECT_EQ(t.column_names(), (std::vector<std::string>{"x", "5"}));
    EXPECT_EQ(t.row_count(), 0u);
}

TEST(XlsxReader, DateColumnWithEmptyCellReadsNaT) {
    const DataTable t = read_xlsx_content(xlsx(
        "<row r=\"1\">" + inline_cell("A1", "下单时间") + "</row>"
        "<row r=\"2\"><c r=\"A2\" s=\"2\"><v>46296.336805555555</v></c></row>"
        "<row r=\"3\"><c r=\"A3\" s=\"2\"/></row>"
        "<row r=\"4\"><c r=\"A4\" s=\"1\"><v>46297</v></c></row>"));
    ASSERT_EQ(t.row_count(), 3u);
    EXPECT_EQ(text_at(t, 0, 0), "2026-10-01 08:05:00");
    // An empty cell in a date-formatted column becomes MissingDateTime, which prints as NaT rather
    // than nan.
    EXPECT_EQ(t.column(0).kind(1), CellKind::MissingDateTime);
    EXPECT_EQ(text_at(t, 1, 0), "NaT");
    EXPECT_EQ(text_at(t, 2, 0), "2026-10-02 00:00:00");
}

// Column A mixes the numerals "10001" and "00123" with the number 7 and becomes Integer, so
// "00123" loses its leading zeros; "A-100" keeps column B as text.
TEST(XlsxReader, TextNumeralsFollowTheColumnTypingRule) {
    PackageOptions o;
    o.shared = {"<t>10001</t>", "<t>00123</t>", "<t>A-100</t>"};
    const DataTable t = read_xlsx_content(xlsx(
        "<row r=\"1\">" + inline_cell("A1", "订单号") + inline_cell("B1", "编号") + "</row>"
        "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>0</v></c><c r=\"B2\" t=\"s\"><v>0</v></c></row>"
        "<row r=\"3\"><c r=\"A3\" t=\"s\"><v>1</v></c><c r=\"B3\" t=\"s\"><v>2</v></c></row>"
        "<row r=\"4\"><c r=\"A4\"><v>7</v></c><c r=\"B4\"><v>7</v></c></row>",
        o));
    EXPECT_EQ(t.column(0).kind(0), CellKind::Integer);
    EXPECT_EQ(text_at(t, 1, 0), "123");
    EXPECT_EQ(t.column(1).kind(0), CellKind::Text);
    EXPECT_EQ(text_at(t, 0, 1), "10001");
    EXPECT_EQ(text_at(t, 1, 1), "A-100");
    // The stored number 7 in the text column B keeps its own Integer kind.
    EXPECT_EQ(t.column(1).kind(2), CellKind::Integer);
}

// Each case lays out its own package parts so that the sheet can be reached only through the
// relationship targets.
TEST(XlsxReader, FollowsRelationships) {
    const std::string sheet_a = worksheet("<row r=\"1\">" + inline_cell("A1", "first") + "</row>");
    const std::string sheet_b = worksheet("<row r=\"1\">" + inline_cell("A1", "second") + "</row>");
    // Sheet B with rId7 is listed first, so workbook order and rId order disagree.
    const std::string two_sheets = R"(<sheet name="B" sheetId="2" r:id="rId7"/><sheet name="A" sheetId="1" r:id="rId1"/>)";
    struct Case {
        const char* what;
        Parts parts;
        const char* header;
    };
    // In the second case the target is relative to xl/: "../sheets/x/../s%201.xml" collapses to
    // sheets/s 1.xml, with %20 decoded to a space.
    const Case cases[] = {
        {"absolute targets, workbook outside xl/",
         {{"_rels/.rels", relationships({{"r1", "officeDocument", "/book/main.xml"}})},
          {"book/main.xml", workbook(R"(<sheet name="S" sheetId="1" r:id="rId1"/>)")},
          {"book/_rels/main.xml.rels", relationships({{"rId1", "worksheet", "/data/s.xml"}})},
          {"data/s.xml", sheet_a}},
         "first"},
        {"relative targets with ..",
         {{"_rels/.rels", relationships({{"r1", "officeDocument", "./xl/workbook.xml"}})},
          {"xl/workbook.xml", workbook(R"(<sheet name="S" sheetId="1" r:id="rId1"/>)")},
          {"xl/_rels/workbook.xml.rels", relationships({{"rId1", "worksheet", "../sheets/x/../s%201.xml"}})},
          {"sheets/s 1.xml", sheet_a}},
         "first"},
        {"first sheet in workbook order, not rId order; part names in another letter case",
         {{"_rels/.rels", relationships({{"r1", "officeDocument", "xl/workbook.xml"}})},
          {"xl/workbook.xml", workbook(two_sheets)},
          {"xl/_rels/workbook.xml.rels",
           relationships({{"rId1", "worksheet", "worksheets/sheet1.xml"}, {"rId7", "worksheet", "Worksheets/Sheet2.XML"}})},
          {"xl/worksheets/sheet1.xml", sheet_a},
          {"xl/worksheets/sheet2.xml", sheet_b}},
         "second"},
        {"a chart sheet first is passed over",
         {{"_rels/.rels", relationships({{"r1", "officeDocument", "xl/workbook.xml"}})},
          {"xl/workbook.xml", workbook(two_sheets)},
          {"xl/_rels/workbook.xml.rels",
           relationships({{"rId1", "worksheet", "worksheets/sheet1.xml"}, {"rId7", "chartsheet", "chartsheets/c.xml"}})},
          {"xl/worksheets/sheet1.xml", sheet_a},
          {"xl/chartsheets/c.xml", "<chartsheet/>"}},
         "first"},
    };
    // Errors are caught per case, so the failure message names the case that threw.
    for (const Case& c : cases) {
        try {
            const DataTable t = read_xlsx_content(make_zip(c.parts));
            ASSERT_EQ(t.column_count(), 1u) << c.what;
            EXPECT_EQ(t.column_names()[0], c.header) << c.what;
        } catch (const PalvenorError& e) {
            ADD_FAILURE() << c.what << ": " << e.what();
        }
    }
}

TEST(XlsxReader, PrefixedNamespaceElements) {
    const std::string sheet = R"(<x:worksheet xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
                              R"(<x:sheetData><x:row r="1"><x:c r="A1" t="inlineStr"><x:is><x:t>h</x:t></x:is></x:c></x:row>)"
                              R"(<x:row r="2"><x:c r="A2"><x:v>5</x:v></x:c></x:row></x:sheetData></x:worksheet>)";
    Parts parts = standard_parts("");
    // Every element carries the x: prefix, so the reader must match on the namespace rather than
    // on unprefixed names.
    replace_part(parts, "xl/worksheets/sheet1.xml", sheet);
    const DataTable t = read_xlsx_content(make_zip(parts));
    EXPECT_EQ(t.column_names()[0], "h");
}

TEST(XlsxReader, SparseFarCellsDoNotAllocateWholeRows) {
    // One cell at column XFD in each of 3000 rows: 49 million cells in the
    // used range, which must cost neither memory nor time per empty cell.
    std::string rows = "<row r=\"1\">" + inline_cell("A1", "h") + "</row>";
    for (int r = 2; r <= 3001; ++r) rows += "<row r=\"" + std::to_string(r) + "\"><c r=\"XFD" + std::to_string(r) + "\"><v>1</v></c></row>";
    const DataTable t = read_xlsx_content(xlsx(rows));
    // Column XFD makes the table 16384 columns wide, and 16384 × 3000 gives the roughly 49 million
    // cells.
    EXPECT_EQ(t.column_count(), 16384u);
    EXPECT_EQ(t.row_count(), 3000u);
    // The last column has a value in every row, so it stays Integer and prints "1", while column
    // 100 has none.
    EXPECT_EQ(text_at(t, 2999, 16383), "1");
    EXPECT_EQ(text_at(t, 0, 100), "nan");
}

TEST(XlsxReader, HostileInput) {
    const std::string good = xlsx("<row r=\"1\">" + inline_cell("A1", "h") + "</row>");
    const std::string corrupt = "文件已损坏或不是有效的 .xlsx 工作簿";
    // Cutting the archive in half, dropping its last 10 bytes, and a zip signature followed by
    // junk must all give the same corrupt-file message.
    expect_error(good.substr(0, good.size() / 2), corrupt);
    expect_error(good.substr(0, good.size() - 10), corrupt);
    expect_error("PK\x03\x04 garbage", corrupt);

    // The far corner of the sheet claims 17 billion cells.
    expect_error(xlsx(R"(<row r="1"><c r="A1"><v>1</v></c></row><row r="1048576"><c r="XFD1048576"><v>1</v></c></row>)"),
                 "工作表单元格数量超出上限");
    // XFE is column 16385, one past XFD.
    expect_error(xlsx(R"(<row r="1"><c r="XFE1"><v>1</v></c></row>)"), "列数超出上限");
    // Eight column letters fail parsing before any column limit is checked.
    expect_error(xlsx(R"(<row r="1"><c r="ABCDEFGH1"><v>1</v></c></row>)"), "无效的单元格引用");
    // Row 1048577 is one past the last allowed row; row 0 is refused because row numbers start at
    // 1.
    expect_error(xlsx(R"(<row r="1048577"><c><v>1</v></c></row>)"), "行数超出上限");
    expect_error(xlsx(R"(<row r="0"><c><v>1</v></c></row>)"), "无效的行号");
    // The message quotes the shared-string index that does not exist in the package.
    expect_error(xlsx(R"(<row r="1"><c t="s"><v>3</v></c></row>)"), "共享字符串序号 3 不存在");
    // The cell is never closed before </row>, so the XML parser reports the error.
    expect_error(xlsx(R"(<row r="1"><c><v>1</v></row>)"), "XML 错误");

    // Entity declarations never get a chance: any DOCTYPE is refused.
    Parts doctype = standard_parts("");
    replace_part(doctype, "xl/worksheets/sheet1.xml",
                 R"(<?xml version="1.0"?><!DOCTYPE lolz [<!ENTITY lol "lol"><!ENTITY lol2 "&lol;&lol;&lol;&lol;">]>)"
                 R"(<worksheet><sheetData><row><c t="inlineStr"><is><t>&lol2;</t></is></c></row></sheetData></worksheet>)");
    expect_error(make_zip(doctype), "DOCTYPE");

    Parts no_workbook = standard_parts("");
    // The indices rely on the part order produced by standard_parts.
    no_workbook.erase(no_workbook.begin() + 2);  // xl/workbook.xml
    expect_error(make_zip(no_workbook), "缺少部件 xl/workbook.xml");
    // An archive with no relationship parts fails at _rels/.rels, the first part the reader needs.
    expect_error(make_zip({{"readme.txt", "hello"}}), "缺少部件 _rels/.rels");
    Parts no_sheet = standard_parts("");
    no_sheet.erase(no_sheet.begin() + 4);  // xl/worksheets/sheet1.xml
    expect_error(make_zip(no_sheet), "缺少部件 xl/worksheets/sheet1.xml");
    Parts not_a_workbook = standard_parts("");
    replace_part(not_a_workbook, "xl/workbook.xml", "<document/>");
    // The main document exists, but its root element is not a workbook.
    expect_error(make_zip(not_a_workbook), "主文档不是 Excel 工作簿");
}

// CSV text is refused both under a workbook file name and with no name given.
TEST(XlsxReader, CsvContentUnderWorkbookNameIsRejected) {
    const std::string csv = "订单号,金额\n1,2\n";
    EXPECT_THROW(read_data_file(ByteContent{csv}, "orders.xlsx"), PalvenorError);
    EXPECT_THROW(read_data_file(ByteContent{csv}), PalvenorError);
}

TEST(XlsxReader, DecompressionBombsStopEarly) {
    // A sheet part of blanks inflates 1000-fold: the ratio check stops it long
    // before it is read whole.
    std::string blanks = worksheet("");
    // 24u << 20 is 25,165,824 spaces, which compress to fewer than 200,000 bytes in the package.
    blanks.insert(blanks.find("<sheetData>"), std::string(24u << 20, ' '));
    Parts parts = standard_parts("");
    replace_part(parts, "xl/worksheets/sheet1.xml", blanks);
    const std::string bomb = make_zip(parts);
    ASSERT_LT(bomb.size(), 200'000u);
    expect_error(bomb, "压缩比超过 1000:1");

    // Caps on one part and on the whole package (lowered for the test).
    ZipLimits part_cap;
    // With a 1 MiB cap on one part, the part-size error comes first.
    part_cap.max_part_bytes = 1u << 20;
    expect_error(bomb, "解压后过大（超过 1 MiB）", part_cap);
    ZipLimits total_cap;
    total_cap.max_total_bytes = 2u << 20;
    // Raising the ratio threshold to 64 MiB, above the sheet's 24 MiB, keeps the ratio check
    // quiet, so the 2 MiB total cap is what trips.
    total_cap.ratio_check_from_bytes = 64u << 20;
    expect_error(bomb, "工作簿解压后过大（超过 2 MiB）", total_cap);
}

// References map to zero-based row and column: "b7" gives row 6, column 1, so lowercase letters
// are accepted.
TEST(XlsxText, CellReferences) {
    struct Case {
        const char* ref;
        bool ok;
        uint32_t row, col;
    };
    // Rejected forms include row 0, a missing row or column, trailing letters, $ anchors and a
    // ten-digit row.
    const Case cases[] = {{"A1", true, 0, 0},      {"b7", true, 6, 1},         {"Z9", true, 8, 25},
                          {"AA1", true, 0, 26},    {"XFD1048576", true, 1048575, 16383},
                          {"A0", false, 0, 0},     {"1", false, 0, 0},         {"A", false, 0, 0},
                          {"A1B", false, 0, 0},    {"$A$1", false, 0, 0},      {"A1234567890", false, 0, 0}};
    for (const Case& c : cases) {
        const auto r = parse_cell_reference(c.ref);
        ASSERT_EQ(r.has_value(), c.ok) << c.ref;
        if (r) {
            EXPECT_EQ(r->row, c.row) << c.ref;
            EXPECT_EQ(r->col, c.col) << c.ref;
        }
    }
}

TEST(XlsxText, IsoDates) {
    struct Case {
        const char* in;
        const char* out;  // nullptr: not a date
    };
    // An offset is dropped rather than applied, fractions round to microseconds (.9999996 carries
    // into the next day, 2024-03-01), a time alone is placed on 1899-12-30, and 2023-02-29 fails
    // because 2023 is not a leap year.
    const Case cases[] = {
        {"2026-10-01", "2026-10-01 00:00:00"},
        {"2026-10-01T08:05", "2026-10-01 08:05:00"},
        {"2026-10-01 08:05:07.5", "2026-10-01 08:05:07.500000"},
        {"2026-10-01T08:05:07+08:00", "2026-10-01 08:05:07"},
        {"2024-02-29T23:59:59.9999996", "2024-03-01 00:00:00"},
        {"08:05:00", "1899-12-30 08:05:00"},
        {"2023-02-29", nullptr},
        {"2026-13-01", nullptr},
        {"2026-10-01T25:00", nullptr},
        {"2026/10/01", nullptr},
        {"2026-10-01x", nullptr},
    };
    for (const Case& c : cases) {
        const auto dt = parse_iso_datetime(c.in);
        if (c.out == nullptr) {
            EXPECT_FALSE(dt.has_value()) << c.in;
        } else {
            ASSERT_TRUE(dt.has_value()) << c.in;
            EXPECT_EQ(datetime_text(*dt), c.out) << c.in;
        }
    }
}

// The file is located through PALVENOR_TEST_DATA_DIR, and only the first sheet is read.
TEST(XlsxReader, WorkbookWrittenByOpenpyxl) {
    // Inline strings, t="n" and t="b" cells, date styles, formulas without a
    // stored result, a second sheet that is not read (tests/data/make_openpyxl_orders.py).
    const DataTable t = read_data_file(std::filesystem::path(PALVENOR_TEST_DATA_DIR) / "openpyxl_orders.xlsx");
    EXPECT_EQ(t.column_names(), (std::vector<std::string>{"订单编号", "下单时间", "实付金额", "数量", "已发货", "备注", "合计"}));
    ASSERT_EQ(t.row_count(), 3u);
    // The last column's formulas have no stored result and read as nan, and the empty order time
    // in row 2 reads as NaT.
    const char* expected[3][7] = {
        {"10001", "2026-10-01 08:05:00", "168.75", "2", "True", "首单A", "nan"},
        {"10002", "NaT", "3800.0", "1", "False", "nan", "nan"},
        {"10003", "2026-10-02 00:00:00", "-150.5", "3", "True", "退款", "nan"},
    };
    for (size_t r = 0; r < 3; ++r) {
        for (size_t c = 0; c < 7; ++c) EXPECT_EQ(text_at(t, r, c), expected[r][c]) << r << "," << c;
    }
    EXPECT_EQ(t.column(0).kind(0), CellKind::Integer);
}
