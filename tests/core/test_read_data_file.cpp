/*
 * Exercises read_data_file on paths, in-memory bytes and streams. A name ending in .csv in any
 * letter case goes to the CSV reader, and any other name goes to the workbook reader. GB18030 is
 * tried when the first decoding fails. TempDir gives each test a scratch folder that is deleted
 * with it, and error_of turns a thrown PalvenorError into its message so tests can search it for
 * the expected wording.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>

#include "reconciler.h"

using namespace palvenor;

namespace {

namespace fs = std::filesystem;

class TempDir {
public:
    // The folder name carries the process id, so separate test processes don't collide. Within one
    // process each TempDir must be destroyed before the next is made, since they share the path.
    TempDir() : path_(fs::temp_directory_path() / ("palvenor_rdf_" + std::to_string(::getpid()))) {
        fs::create_directories(path_);
    }
    ~TempDir() { fs::remove_all(path_); }
    fs::path write(const std::string& name, const std::string& content) const {
        const fs::path p = path_ / name;
        // Binary mode writes the \r\n and encoded bytes unchanged. The temporary stream is closed
        // at the end of this statement, so the file is complete before its path is returned.
        std::ofstream(p, std::ios::binary) << content;
        return p;
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Other exception types pass through and fail the test.
std::string error_of(const std::function<void()>& read) {
    try {
        read();
    } catch (const PalvenorError& e) {
        return e.what();
    }
    return "no error";
}

const std::string kCsv = "订单号,金额\n00123,1.5\n";

}  // namespace

TEST(ReadDataFile, CsvByNameInAnyLetterCase) {
    const TempDir dir;
    for (const char* name : {"orders.csv", "ORDERS.CSV", "Orders.Csv"}) {
        const DataTable t = read_data_file(dir.write(name, kCsv));
        EXPECT_EQ(t.column_names(), (std::vector<std::string>{"订单号", "金额"})) << name;
        EXPECT_EQ(cell_text(t.cell(0, "订单号")), "123") << name;
    }
    // Other names go to the workbook reader, which rejects CSV content.
    for (const char* name : {"orders.csv.xlsx", "orders.txt", "orders"}) {
        // orders.csv.xlsx shows that only the last extension decides the reader.
        const std::string message = error_of([&] { read_data_file(dir.write(name, kCsv)); });
        EXPECT_NE(message.find("无法识别的文件格式"), std::string::npos) << name << ": " << message;
    }
}

TEST(ReadDataFile, BytesAndStreams) {
    const DataTable t = read_data_file(ByteContent{kCsv}, "data.CSV");
    EXPECT_EQ(t.row_count(), 1u);
    // Without a name the same bytes must fail. Only that some PalvenorError occurs is checked.
    EXPECT_NE(error_of([] { read_data_file(ByteContent{kCsv}); }), "no error");

    // A stream already read to its end is still read from its first byte.
    std::istringstream stream(kCsv);
    stream.ignore(std::numeric_limits<std::streamsize>::max());
    // Confirms the precondition, since an unread stream would not show the rewind.
    ASSERT_TRUE(stream.eof());
    const DataTable from_stream = read_data_file(stream, "x.csv");
    EXPECT_EQ(from_stream.column_names(), t.column_names());
    EXPECT_EQ(cell_text(from_stream.cell(0, "金额")), "1.5");

    // GB18030 bytes take the second attempt in every form.
    const std::string gb = "\xB6\xA9\xB5\xA5\xBA\xC5\n1\n";
    EXPECT_EQ(read_data_file(ByteContent{gb}, "a.csv").column_names()[0], "订单号");
    std::istringstream gb_stream(gb);
    EXPECT_EQ(read_data_file(gb_stream, "a.csv").column_names()[0], "订单号");
}

TEST(ReadDataFile, FileErrors) {
    const TempDir dir;
    EXPECT_NE(error_of([&] { read_data_file(dir.path() / "missing.csv"); }).find("文件不存在"), std::string::npos);
    // A folder gives the folder message both with no extension and with a .csv name, so this check
    // comes before the choice of reader.
    EXPECT_NE(error_of([&] { read_data_file(dir.path()); }).find("文件夹"), std::string::npos);
    fs::create_directories(dir.path() / "folder.csv");
    EXPECT_NE(error_of([&] { read_data_file(dir.path() / "folder.csv"); }).find("文件夹"), std::string::npos);
    EXPECT_NE(error_of([&] { read_data_file(dir.write("empty.csv", "")); }).find("文件为空"), std::string::npos);
    // Content that both decodings reject must give a message naming GB18030, showing the second
    // attempt was made.
    const std::string both = error_of([&] { read_data_file(dir.write("bad.csv", "a\n\xFF\xFE\n")); });
    EXPECT_NE(both.find("GB18030"), std::string::npos) << both;
}

TEST(ReadDataFile, LargeMappedCsvIsReadWholeInBothEncodings) {
    // Larger than several release steps of the mapped input: every row must
    // still be read from the file's own bytes.
    const TempDir dir;
    std::string content = "\xEF\xBB\xBF订单编号,渠道,金额\r\n";
    const size_t rows = 400000;
    for (size_t i = 0; i < rows; ++i) {
        content += std::to_string(10000000 + i) + ",天猫旗舰店" + std::to_string(i % 3) + "," + std::to_string(i % 1000) + ".25\r\n";
    }
    // The same table in GB18030: its input and its decoded text are both given back while reading.
    std::string gb = "\xB6\xA9\xB5\xA5\xB1\xE0\xBA\xC5,\xC7\xFE\xB5\xC0,\xBD\xF0\xB6\xEE\r\n";
    for (size_t i = 0; i < rows; ++i) {
        gb += std::to_string(10000000 + i) + ",\xCC\xEC\xC3\xA8\xC6\xEC\xBD\xA2\xB5\xEA" + std::to_string(i % 3) + "," +
              std::to_string(i % 1000) + ".25\r\n";
    }
    // Pointers keep the initializer list from copying each large string.
    for (const auto& [name, bytes] : {std::pair{"big.csv", &content}, std::pair{"big_gb.csv", &gb}}) {
        const DataTable t = read_data_file(dir.write(name, *bytes));
        ASSERT_EQ(t.row_count(), rows) << name;
        EXPECT_EQ(t.column_names(), (std::vector<std::string>{"订单编号", "渠道", "金额"})) << name;
        // The first, middle and last rows cover the start, middle and end of the file.
        for (size_t r : {size_t{0}, size_t{199999}, rows - 1}) {
            EXPECT_EQ(cell_text(t.cell(r, "订单编号")), std::to_string(10000000 + r)) << name;
            EXPECT_EQ(cell_text(t.cell(r, "渠道")), "天猫旗舰店" + std::to_string(r % 3)) << name;
            EXPECT_EQ(cell_text(t.cell(r, "金额")), std::to_string(r % 1000) + ".25") << name;
        }
    }
}
