/*
 * Checks that a workbook just written to disk is complete by reading it back. The archive is
 * opened read-only with libzip's consistency check. Each sheet member, named sheet1.xml,
 * sheet2.xml and so on in the order of `last_rows`, is streamed in 1 MiB chunks, and only the last
 * 64 bytes are kept between chunks. A sheet passes when the final `<row r="...">` number seen
 * equals the expected 1-based last row and the member ends with `</worksheet>`. Any open, read or
 * match failure makes the whole check return false.
 */
#include "audit_package_check.h"

#include <zip.h>

#include <memory>
#include <string_view>

namespace palvenor::audit {

namespace {

constexpr std::string_view ROW_TAG = "<row r=\"";
constexpr std::string_view SHEET_END = "</worksheet>";

// The archive is only read, so discarding it just releases the handle and writes nothing back.
struct ZipDiscard {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct ZipFileClose {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

// Streams one member and finds the number of its last <row r="N">.
bool sheet_complete(zip_t* archive, const std::string& member, uint32_t expected_last_row) {
    std::unique_ptr<zip_file_t, ZipFileClose> file(zip_fopen(archive, member.c_str(), 0));
    if (!file) return false;

    constexpr size_t CHUNK = 1 << 20;
    constexpr size_t KEEP = 64;  // carried over so a tag split between chunks is still seen
    std::string buffer;
    buffer.reserve(CHUNK + KEEP);
    std::string last_row_digits;
    while (true) {
        const size_t kept = buffer.size();
        buffer.resize(kept + CHUNK);
        const zip_int64_t read = zip_fread(file.get(), buffer.data() + kept, CHUNK);
        if (read < 0) return false;  // includes a checksum mismatch at the end
        buffer.resize(kept + static_cast<size_t>(read));
        if (read == 0) break;

        const std::string_view view(buffer);
        // rfind picks the last row tag in the buffer. A chunk with no tag leaves the earlier
        // digits in place. A tag in the carried bytes may be found again, which gives the same
        // digits.
        const size_t tag = view.rfind(ROW_TAG);
        if (tag != std::string_view::npos) {
            const size_t digits = tag + ROW_TAG.size();
            const size_t quote = view.find('"', digits);
            // If the closing quote has not arrived yet, the digits are left as they were. The tag
            // sits within the carried tail, so the next round reads it in full.
            if (quote != std::string_view::npos) last_row_digits.assign(view.substr(digits, quote - digits));
        }
        if (buffer.size() > KEEP) buffer.erase(0, buffer.size() - KEEP);
    }
    // When the loop breaks, the buffer holds only the carried tail, at most KEEP bytes, so the end
    // tag must lie in those last bytes.
    const std::string_view tail(buffer);
    if (tail.size() < SHEET_END.size() || tail.substr(tail.size() - SHEET_END.size()) != SHEET_END) return false;
    // This compares decimal text. For example, expected 25 needs the digits "25". A sheet with no
    // row tag leaves the digits empty and never matches.
    return last_row_digits == std::to_string(expected_last_row);
}

}  // namespace

bool sheets_complete(const std::string& xlsx_path, const std::vector<uint32_t>& last_rows) {
    int error = 0;
    std::unique_ptr<zip_t, ZipDiscard> archive(zip_open(xlsx_path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error));
    if (!archive) return false;
    for (size_t i = 0; i < last_rows.size(); ++i) {
        // The member names follow the same sheet{i+1}.xml numbering as sheet_part_name.
        if (!sheet_complete(archive.get(), "xl/worksheets/sheet" + std::to_string(i + 1) + ".xml", last_rows[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace palvenor::audit
