// The streaming zip writer behind the audit workbook, read back with libzip
// (checking the archive's consistency) and with the project's own zip reader.

#include <gtest/gtest.h>
#include <zip.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <random>

#include "zip_archive.h"
#include "zip_stream_writer.h"

namespace fs = std::filesystem;
using namespace palvenor;

namespace {

fs::path scratch_file(const std::string& name) {
    const fs::path path = fs::temp_directory_path() / ("palvenor-zipw-" + std::to_string(::getpid()) + "-" + name);
    fs::remove(path);
    return path;
}

std::string read_all(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string libzip_member(const fs::path& path, const std::string& name) {
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (archive == nullptr) return "<cannot open: " + std::to_string(error) + ">";
    zip_stat_t stat;
    std::string content;
    if (zip_stat(archive, name.c_str(), 0, &stat) != 0) {
        content = "<no member>";
    } else {
        content.resize(stat.size);
        zip_file_t* file = zip_fopen(archive, name.c_str(), 0);
        const zip_int64_t n = file ? zip_fread(file, content.data(), stat.size) : -1;
        if (file) zip_fclose(file);
        if (n != static_cast<zip_int64_t>(stat.size)) content = "<bad read>";
    }
    zip_discard(archive);
    return content;
}

}  // namespace

// Members of every shape read back unchanged: empty, small, bigger than the
// output buffer in pieces (incompressible, so the compressed data spans many
// buffer flushes), and one written with ZIP64 sizes.
TEST(ZipStreamWriter, MembersReadBackUnchanged) {
    std::mt19937 rng(7);
    std::string noise(3 << 20, '\0');
    for (char& c : noise) c = static_cast<char>(rng());
    std::string xml;
    for (int i = 0; i < 200000; ++i) xml += "<row r=\"" + std::to_string(i) + "\"><c>文本</c></row>";
    const struct {
        std::string name;
        std::string content;
        bool large;
    } members[] = {
        {"[Content_Types].xml", "<Types/>", false},
        {"empty.xml", "", false},
        {"xl/worksheets/sheet1.xml", xml, false},
        {"noise.bin", noise, false},
        {"xl/worksheets/sheet2.xml", xml, true},
        {"名称.xml", "中文", true},
    };
    const fs::path path = scratch_file("roundtrip.zip");
    {
        ZipStreamWriter zip(path.string());
        for (const auto& m : members) {
            zip.begin_member(m.name, m.large);
            // In uneven pieces, as the sheet writer hands them over.
            for (size_t at = 0; at < m.content.size(); at += 100003) zip.write(std::string_view(m.content).substr(at, 100003));
            zip.end_member();
        }
        zip.finish();
        ASSERT_FALSE(zip.failed()) << zip.error_number();
    }
    const std::string bytes = read_all(path);
    ZipArchive own(bytes);
    for (const auto& m : members) {
        EXPECT_EQ(libzip_member(path, m.name), m.content) << m.name;
        std::string read;
        own.read(m.name, [&](const char* data, size_t size) { read.append(data, size); });
        EXPECT_EQ(read, m.content) << m.name;
    }
    fs::remove(path);
}

// The writer only ever creates a new file: an existing one (an earlier
// report under the temporary's name) is left alone and the failure is kept.
TEST(ZipStreamWriter, RefusesAnExistingFileAndStaysFailed) {
    const fs::path path = scratch_file("exists.zip");
    std::ofstream(path) << "keep";
    ZipStreamWriter zip(path.string());
    EXPECT_EQ(zip.error_number(), EEXIST);
    zip.add_member("a.xml", "<a/>");
    zip.finish();
    EXPECT_EQ(zip.error_number(), EEXIST);
    EXPECT_EQ(read_all(path), "keep");
    fs::remove(path);
}
