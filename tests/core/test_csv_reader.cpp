/*
 * Tests the CSV path in two layers. CsvTokenizer splits text into raw fields, and append_unescaped
 * undoes quoting. read_csv_content decodes the bytes, then names and types the columns of a
 * DataTable. Helpers flatten results to strings: tokenize gives field texts per record, cells_of
 * gives "kind:text" per cell, and error_of gives the error message. A character-by-character
 * reference tokenizer is compared with the real one on random text. Further tests cover typing,
 * naming, encodings, error messages, the consumption callback and exact parsing of reals.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "column_matching.h"
#include "csv_reader.h"
#include "csv_tokenizer.h"
#include "error.h"

using namespace palvenor;

namespace {

using Rows = std::vector<std::vector<std::string>>;

Rows tokenize(std::string_view text) {
    Rows out;
    CsvTokenizer tokenizer(text);
    CsvRecord record;
    // One CsvRecord is reused for every call; each field is copied into a std::string before the
    // next record is read.
    while (tokenizer.next_record(record)) {
        std::vector<std::string> fields;
        for (const CsvField& f : record) {
            std::string t;
            // Only a field flagged escaped goes through append_unescaped, so a doubled quote
            // becomes one; other fields are copied unchanged.
            if (f.escaped) append_unescaped(f.raw, t); else t = f.raw;
            fields.push_back(t);
        }
        out.push_back(fields);
    }
    return out;
}

// Each cell as "kind:cell_text".
Rows cells_of(const DataTable& table) {
    Rows out;
    for (size_t r = 0; r < table.row_count(); ++r) {
        std::vector<std::string> row;
        for (size_t c = 0; c < table.column_count(); ++c) {
            const CellValue v = table.column(c).get(r);
            // Joins kind and text as "int:123"; per the cases, an empty cell reads "empty:nan".
            row.push_back(std::string(kind_name(v.kind())) + ":" + cell_text(v));
        }
        out.push_back(row);
    }
    return out;
}

std::string error_of(std::string_view content) {
    try {
        // A DecodingError is caught first and marked in the returned text; any other PalvenorError
        // yields its message unchanged, and a read that does not throw yields "no error".
        read_csv_content(content);
    } catch (const DecodingError& e) {
        return std::string("DecodingError leaked: ") + e.what();
    } catch (const PalvenorError& e) {
        return e.what();
    }
    return "no error";
}

}  // namespace

TEST(CsvTokenizer, SplitsRecordsAndFields) {
    struct Case { const char* name; std::string text; Rows records; };
    // Empty lines never make records, but a line of blanks or one of separators does. CR, LF and
    // CRLF each end a record. Bytes after a closing quote join the field, and a quote inside an
    // unquoted field is plain text.
    const Case cases[] = {
        {"lf", "a,b\n1,2\n", {{"a", "b"}, {"1", "2"}}},
        {"crlf no final break", "a,b\r\n1,2", {{"a", "b"}, {"1", "2"}}},
        {"cr", "a,b\r1,2\r", {{"a", "b"}, {"1", "2"}}},
        {"mixed breaks", "a\r\nb\rc\nd", {{"a"}, {"b"}, {"c"}, {"d"}}},
        {"empty lines anywhere", "\n\r\n\ra\n\n\r\n\rb\n\n", {{"a"}, {"b"}}},
        {"separators only", "a,b\n,\n", {{"a", "b"}, {"", ""}}},
        {"trailing comma at end", "a,", {{"a", ""}}},
        {"blanks kept", " a , b \n  \n", {{" a ", " b "}, {"  "}}},
        {"quoted comma and breaks", "\"x,y\",\"l1\nl2\r\nl3\"\n", {{"x,y", "l1\nl2\r\nl3"}}},
        {"doubled quotes", "\"say \"\"hi\"\"\",\"\"\"\"\n", {{"say \"hi\"", "\""}}},
        {"empty quoted", "\"\",x\n", {{"", "x"}}},
        {"quoted at end of text", "a,\"b\"", {{"a", "b"}}},
        {"quote inside unquoted field", "ab\"c,d\n", {{"ab\"c", "d"}}},
        {"bytes after closing quote", "\"ab\"cd,e\n", {{"abcd", "e"}}},
        {"quoted field then crlf", "\"a\"\r\n\"b\"\r\n", {{"a"}, {"b"}}},
        {"long fields cross scan blocks", std::string(40, 'x') + "," + std::string(17, 'y') + "\n",
         {{std::string(40, 'x'), std::string(17, 'y')}}},
    };
    for (const Case& c : cases) EXPECT_EQ(tokenize(c.text), c.records) << c.name;
}

// The reading rules one character at a time, to check the block-scanning
// tokenizer against. Returns false for a quote left open.
static bool reference_tokenize(std::string_view text, Rows& records) {
    size_t pos = 0;
    const size_t n = text.size();
    while (pos < n) {
        // Line breaks at the start of a record are skipped, so any run of empty lines gives no
        // record.
        if (text[pos] == '\n' || text[pos] == '\r') {
            ++pos;
            continue;
        }
        std::vector<std::string> record;
        for (;;) {
            std::string field;
            // A quote opens quoting only as the first character of a field; anywhere else it is
            // kept as text.
            if (pos < n && text[pos] == '"') {
                ++pos;
                for (;;) {
                    if (pos >= n) return false;
                    if (text[pos] == '"') {
                        // Inside quoting, two quotes stand for one literal quote, while a single
                        // quote closes quoting.
                        if (pos + 1 < n && text[pos + 1] == '"') {
                            field += '"';
                            pos += 2;
                            continue;
                        }
                        ++pos;
                        break;
                    }
                    field += text[pos++];
                }
            }
            while (pos < n && text[pos] != ',' && text[pos] != '\n' && text[pos] != '\r') field += text[pos++];
            record.push_back(field);
            // Text may end without a final break; "a," ends here after its empty second field,
            // giving {"a", ""}.
            if (pos >= n) break;
            const char sep = text[pos++];
            if (sep == ',') continue;
            // A CRLF pair is consumed as one break; a lone CR or LF also ends the record.
            if (sep == '\r' && pos < n && text[pos] == '\n') ++pos;
            break;
        }
        records.push_back(record);
    }
    return true;
}

TEST(CsvTokenizer, AgreesWithTheRulesOnRandomText) {
    // The pieces include lone and doubled quotes and every kind of break, so random joins reach
    // open quotes, empty lines and quotes inside fields. The fixed seed makes any failure
    // repeatable.
    const std::string pieces[] = {"a", "bc", ",", "\"", "\n", "\r", "\r\n", " ", "订单", "0123456789abcdef", "\"\""};
    std::mt19937 rng(3);
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        const int count = static_cast<int>(rng() % 40);
        for (int i = 0; i < count; ++i) text += pieces[rng() % std::size(pieces)];
        Rows want;
        const bool ok = reference_tokenize(text, want);
        // When the reference finds a quote left open, the real tokenizer must throw; otherwise the
        // records must match exactly. ASSERT stops at the first mismatch and prints that text.
        if (ok) {
            ASSERT_EQ(tokenize(text), want) << testing::PrintToString(text);
        } else {
            ASSERT_THROW(tokenize(text), PalvenorError) << testing::PrintToString(text);
        }
    }
}

TEST(CsvTokenizer, UnterminatedQuoteIsAnErrorNamingItsLine) {
    for (const auto& [text, line] : std::vector<std::pair<std::string, std::string>>{
             {"a,\"bc\n", "第 1 行"}, {"a\r\nb\r\n\"x\ny", "第 3 行"}, {"a\n\"x\"\"", "第 2 行"}}) {
        try {
            tokenize(text);
            ADD_FAILURE() << text;
        } catch (const PalvenorError& e) {
            EXPECT_NE(std::string(e.what()).find(line), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("引号"), std::string::npos) << e.what();
        }
    }
}

TEST(CsvReader, TypesEachColumn) {
    struct Case { const char* name; std::string csv; std::vector<std::string> names; Rows cells; };
    // One kind is chosen per column. It is integer only when every cell is an integer numeral that
    // fits int64, with no empty cell. It is real when every non-empty cell is a decimal numeral
    // giving a finite double. It is boolean for true/false words in any case, with empties
    // allowed. Anything else makes every cell text, keeping its exact characters. An integer
    // beyond int64 makes the whole column text, not real, and quoting does not stop a numeral
    // being a number.
    const Case cases[] = {
        {"digit strings are integers", "订单号\n00123\n10001\n", {"订单号"}, {{"int:123"}, {"int:10001"}}},
        {"one empty field makes reals", "订单号,x\n10001,a\n,b\n", {"订单号", "x"},
         {{"real:10001.0", "text:a"}, {"empty:nan", "text:b"}}},
        {"quoted grouped amount keeps the column text", "金额\n\"1,234.50\"\n500\n", {"金额"},
         {{"text:1,234.50"}, {"text:500"}}},
        {"decimals", "v\n1.5\n2\n-3e2\n.5\n", {"v"}, {{"real:1.5"}, {"real:2.0"}, {"real:-300.0"}, {"real:0.5"}}},
        {"true/false words in any case", "f,g\nTRUE,true\nfalse,\nTrue,False\n", {"f", "g"},
         {{"bool:True", "bool:True"}, {"bool:False", "empty:nan"}, {"bool:True", "bool:False"}}},
        {"other words are text", "f\ntrue\nyes\n", {"f"}, {{"text:true"}, {"text:yes"}}},
        {"blanks around a numeral make text", "v\n 12\n13\n", {"v"}, {{"text: 12"}, {"text:13"}}},
        {"signs", "v\n+5\n-0\n-7\n", {"v"}, {{"int:5"}, {"int:0"}, {"int:-7"}}},
        {"64-bit limits", "v\n9223372036854775807\n-9223372036854775808\n", {"v"},
         {{"int:9223372036854775807"}, {"int:-9223372036854775808"}}},
        {"beyond 64 bits keeps every digit as text", "v\n12345678901234567890\n1\n", {"v"},
         {{"text:12345678901234567890"}, {"text:1"}}},
        {"a numeral that overflows a double is text", "v\n1e999\n1.5\n", {"v"}, {{"text:1e999"}, {"text:1.5"}}},
        {"no number forms beyond decimal numerals", "v\n1_000\n2\n", {"v"}, {{"text:1_000"}, {"text:2"}}},
        {"inf and nan words are text", "v\ninf\nnan\n", {"v"}, {{"text:inf"}, {"text:nan"}}},
        {"all-empty column", "a,b\n1,\n2,\"\"\n", {"a", "b"}, {{"int:1", "empty:nan"}, {"int:2", "empty:nan"}}},
        {"short lines padded", "a,b,c\n1\n2,x\n", {"a", "b", "c"},
         {{"int:1", "empty:nan", "empty:nan"}, {"int:2", "text:x", "empty:nan"}}},
        {"line of blanks is a row", "a,b\n  \n1,2\n", {"a", "b"}, {{"text:  ", "empty:nan"}, {"text:1", "real:2.0"}}},
        {"line of separators is a row of empty cells", "a,b\n,\n3,4\n", {"a", "b"},
         {{"empty:nan", "empty:nan"}, {"real:3.0", "real:4.0"}}},
        {"quotes removed, text exact", "t\n\"  a \"\n\"1\"\"2\"\n", {"t"}, {{"text:  a "}, {"text:1\"2"}}},
        {"quoted numerals are numbers", "v\n\"7\"\n8\n", {"v"}, {{"int:7"}, {"int:8"}}},
        {"header only", "a,b\r\n", {"a", "b"}, {}},
        {"empty lines between rows", "a\n\n1\n\n\n2\n\n", {"a"}, {{"int:1"}, {"int:2"}}},
    };
    for (const Case& c : cases) {
        const DataTable t = read_csv_content(c.csv);
        EXPECT_EQ(t.column_names(), c.names) << c.name;
        EXPECT_EQ(cells_of(t), c.cells) << c.name;
    }
}

TEST(CsvReader, NamesColumns) {
    struct Case { std::string csv; std::vector<std::string> names; };
    const Case cases[] = {
        {"金额,金额,金额\n", {"金额", "金额.1", "金额.2"}},
        {"金额,金额,金额.1\n", {"金额", "金额.2", "金额.1"}},  // a suffix never takes an existing name
        {",a,\"\"\n", {"未命名列1", "a", "未命名列3"}},
        {" ,a\n", {" ", "a"}},  // a header of blanks keeps its text
    };
    for (const Case& c : cases) EXPECT_EQ(read_csv_content(c.csv).column_names(), c.names) << c.csv;
    // Generated names serve no role.
    const DataTable t = read_csv_content(",x\n1,2\n");
    for (const auto* mapping : {&SALES_COLUMN_MAPPING, &STATEMENT_COLUMN_MAPPING}) {
        for (const RoleCandidates& role : *mapping) {
            const auto match = find_matched_column({t.column_names()[0]}, role.candidates);
            EXPECT_FALSE(match.has_value()) << role.role;
        }
    }
}

TEST(CsvReader, ByteOrderMarkAndGb18030) {
    // The UTF-8 BOM must be removed, or the first header would not equal its candidate exactly and
    // order_id would not match.
    const DataTable bom = read_csv_content("\xEF\xBB\xBF订单编号,金额\r\n1,2\r\n");
    EXPECT_EQ(bom.column_names()[0], "订单编号");
    EXPECT_EQ(find_matched_column(bom.column_names(), candidates_of(SALES_COLUMN_MAPPING, "order_id")), "订单编号");

    // 订单编号,销售渠道 / 10001,天猫旗舰店 in GB18030.
    const std::string gb = "\xB6\xA9\xB5\xA5\xB1\xE0\xBA\xC5,\xCF\xFA\xCA\xDB\xC7\xFE\xB5\xC0\r\n"
                           "10001,\xCC\xEC\xC3\xA8\xC6\xEC\xBD\xA2\xB5\xEA\r\n";
    const DataTable t = read_csv_content(gb);
    EXPECT_EQ(t.column_names(), (std::vector<std::string>{"订单编号", "销售渠道"}));
    EXPECT_EQ(cells_of(t), (Rows{{"int:10001", "text:天猫旗舰店"}}));

    // A GB18030 byte-order mark (U+FEFF) is removed as well.
    const DataTable gb_bom = read_csv_content("\x84\x31\x95\x33\xB6\xA9\xB5\xA5\xBA\xC5\n1\n");
    EXPECT_EQ(gb_bom.column_names()[0], "订单号");

    // A UTF-8 BOM in front of bytes that are not UTF-8 is dropped before the
    // GB18030 reading too, and does not swallow the first header byte.
    const DataTable mixed = read_csv_content("\xEF\xBB\xBF" "a\n\xB6\xA9\n");
    EXPECT_EQ(mixed.column_names()[0], "a");
    EXPECT_EQ(cells_of(mixed), (Rows{{"text:订"}}));
}

TEST(CsvReader, Errors) {
    struct Case { const char* name; std::string csv; std::vector<std::string> says; };
    const Case cases[] = {
        {"empty", "", {"文件为空"}},
        {"only empty lines", "\r\n\n\r", {"文件为空"}},
        {"only a BOM", "\xEF\xBB\xBF\n", {"文件为空"}},
        {"more fields than the header", "a,b\n1,2\n1,2,3\n", {"第 3 行", "3 个字段", "2 列"}},
        {"line numbers count physical lines", "a,b\n\n\"x\ny\",2\r\n1,2,\n", {"第 5 行"}},
        {"invalid in both encodings", "a,b\n1,\xFF\xFF\n", {"UTF-8", "GB18030", "第 2 行"}},
        {"truncated GB18030", "a\n\xB6\xA9\xB5", {"GB18030"}},
        {"unterminated quote", "a\n\"1\n2\n", {"第 2 行", "引号"}},
        {"GB18030 content with too many fields", "a\n\xB6\xA9,x\n", {"第 2 行"}},
        {"a line of a million separators", "a,b\n" + std::string(1000000, ',') + "\n", {"第 2 行", "1000001 个字段"}},
        {"a header wider than any spreadsheet", std::string(20000, ',') + "\n", {"20001 列", "16384"}},
    };
    for (const Case& c : cases) {
        const std::string message = error_of(c.csv);
        for (const std::string& part : c.says) EXPECT_NE(message.find(part), std::string::npos) << c.name << ": " << message;
    }
}

// The callback receives a growing count of input bytes already consumed. The test overwrites each
// reported prefix with '#', so if the reader revisited those bytes, the sampled cells would
// differ. 600000 rows are needed to get more than one report.
TEST(CsvReader, NeverReadsInputItDeclaredConsumed) {
    // Big enough for several consumption reports; every reported prefix is
    // overwritten at once, so reading it again would change the table.
    std::string content = "id,name,amount\n";
    const int rows = 600000;
    for (int i = 0; i < rows; ++i) content += std::to_string(100000 + i) + ",商品" + std::to_string(i % 7) + "," + std::to_string(i % 100) + ".5\n";
    size_t reported = 0;
    int reports = 0;
    const DataTable t = read_csv_content(content, [&](size_t consumed) {
        // Reports must never go backwards or past the end of the content.
        EXPECT_GE(consumed, reported);
        EXPECT_LE(consumed, content.size());
        for (size_t i = reported; i < consumed; ++i) content[i] = '#';
        reported = consumed;
        ++reports;
    });
    EXPECT_GT(reports, 1);
    ASSERT_EQ(t.row_count(), static_cast<size_t>(rows));
    // The first, a middle and the last row are sampled; each must hold its original text despite
    // the overwriting.
    for (size_t r : {size_t{0}, size_t{12345}, size_t{rows - 1}}) {
        EXPECT_EQ(cell_text(t.cell(r, "id")), std::to_string(100000 + r));
        EXPECT_EQ(cell_text(t.cell(r, "name")), "商品" + std::to_string(r % 7));
        EXPECT_EQ(cell_text(t.cell(r, "amount")), std::to_string(r % 100) + ".5");
    }
}

// Each decimal text must become exactly the double that strtod gives. The bits are compared, so
// -0.0 versus 0.0 and last-bit differences fail. The fixed list covers the largest finite double,
// a subnormal, underflow to zero, many leading zeros and 9007199254740993, which lies between two
// doubles.
TEST(CsvReader, RealsAreTheNearestDouble) {
    std::mt19937_64 rng(11);
    std::vector<std::string> texts = {"0.1", "-0.0", "1234.56", "999999999999999.9", "0.30000000000000004",
                                      "123456789012345678", "1.7976931348623157e308", "4.9e-324", "1e-400",
                                      "00000000000000000000001.5", "9007199254740993.0", "+2.5", "-.75"};
    for (int i = 0; i < 3000; ++i) {
        // Up to 16 random digits with the point 0-19 places from the right. When point is not
        // below the length, no point is inserted. Those pure digit strings must still read as
        // reals, because the rest of the column holds decimals.
        const uint64_t digits = rng() % 10000000000000000ULL;
        const int point = static_cast<int>(rng() % 20);
        std::string t = std::to_string(digits);
        if (point < static_cast<int>(t.size())) t.insert(t.size() - point, ".");
        if (rng() % 2) t = "-" + t;
        texts.push_back(t);
    }
    std::string csv = "v\n";
    for (const std::string& t : texts) csv += t + "\n";
    const DataTable table = read_csv_content(csv);
    ASSERT_EQ(table.row_count(), texts.size());
    for (size_t r = 0; r < texts.size(); ++r) {
        const CellValue v = table.column(0).get(r);
        // ASSERT stops here, so as_real is only reached on a Real cell.
        ASSERT_EQ(v.kind(), CellKind::Real) << texts[r];
        const double want = std::strtod(texts[r].c_str(), nullptr);
        const double got = v.as_real();
        EXPECT_EQ(std::memcmp(&want, &got, sizeof want), 0) << texts[r] << " read as " << got;
    }
}
