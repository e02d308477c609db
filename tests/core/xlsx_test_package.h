/*
 * Builds .xlsx packages as in-memory zip bytes for reader tests. Small string builders write each
 * XML part. standard_parts gathers them into a minimal one-sheet package as {name, content} pairs,
 * and replace_part swaps or adds one part before make_zip compresses the list through a libzip
 * buffer source. The fixed order of cellXfs in styles() is what tests rely on when they pick a
 * style index for a cell.
 */
#pragma once
// Builds small .xlsx packages in memory for the reader's tests: the parts are
// written as readable XML text and zipped with libzip.

#include <zip.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace palvenor::test {

using Parts = std::vector<std::pair<std::string, std::string>>;

// Zips {part name, content} pairs, deflated (or stored when `store`).
inline std::string make_zip(const Parts& parts, bool store = false) {
    zip_error_t error;
    zip_error_init(&error);
    // A buffer source with no initial data; it grows as the archive writes into it.
    zip_source_t* out = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* archive = zip_open_from_source(out, ZIP_TRUNCATE, &error);
    if (archive == nullptr) throw std::runtime_error("zip_open_from_source");
    // Takes an extra reference so the source outlives zip_close, which releases the archive; the
    // written bytes are read from it afterwards.
    zip_source_keep(out);
    for (const auto& [name, content] : parts) {
        // With freep 0 the source points at the content strings without owning them; libzip reads
        // them only at zip_close, while parts is still alive.
        zip_source_t* s = zip_source_buffer(archive, content.data(), content.size(), 0);
        // With ZIP_FL_OVERWRITE a repeated part name replaces the earlier entry instead of
        // failing.
        const zip_int64_t index = zip_file_add(archive, name.c_str(), s, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (index < 0) throw std::runtime_error("zip_file_add");
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), store ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 9);
    }
    // zip_close compresses every entry and writes the complete archive into the buffer source.
    if (zip_close(archive) != 0) throw std::runtime_error("zip_close");
    std::string bytes;
    zip_source_open(out);
    // Seeking to the end gives the archive size; the source is then rewound and read in one call.
    zip_source_seek(out, 0, SEEK_END);
    bytes.resize(static_cast<size_t>(zip_source_tell(out)));
    zip_source_seek(out, 0, SEEK_SET);
    zip_source_read(out, bytes.data(), bytes.size());
    zip_source_close(out);
    // Drops the reference taken by zip_source_keep.
    zip_source_free(out);
    zip_error_fini(&error);
    return bytes;
}

// These attribute strings are spliced into the root elements of the workbook and worksheet parts.
inline const char* kMainNs = R"(xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main")";
inline const char* kRelNs = R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships")";
inline const std::string kRelType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

inline std::string relationships(const std::vector<std::vector<std::string>>& rels) {
    std::string x = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)";
    // Each inner vector needs three entries. The type name is appended to kRelType, so {"rId2",
    // "styles", "styles.xml"} gets the Type ".../relationships/styles".
    for (const auto& r : rels) {  // {Id, type name, Target}
        x += "<Relationship Id=\"" + r[0] + "\" Type=\"" + kRelType + r[1] + "\" Target=\"" + r[2] + "\"/>";
    }
    return x + "</Relationships>";
}

inline std::string worksheet(const std::string& sheet_data) {
    // sheet_data is inserted verbatim, so callers supply complete <row> elements.
    return std::string(R"(<?xml version="1.0" encoding="UTF-8"?><worksheet )") + kMainNs + "><sheetData>" +
           sheet_data + "</sheetData></worksheet>";
}

inline std::string workbook(const std::string& sheets, bool date1904 = false) {
    return std::string(R"(<?xml version="1.0" encoding="UTF-8"?><workbook )") + kMainNs + " " + kRelNs + ">" +
           (date1904 ? R"(<workbookPr date1904="1"/>)" : "<workbookPr/>") + "<sheets>" + sheets +
           "</sheets></workbook>";
}

inline std::string shared_strings(const std::vector<std::string>& items) {
    std::string x = std::string("<sst ") + kMainNs + ">";
    // Each item is inner XML placed inside <si>, such as "<t>abc</t>".
    for (const auto& si : items) x += "<si>" + si + "</si>";
    return x + "</sst>";
}

// Cell styles: 0 General, 1 id 14 (date), 2 id 22 (date-time),
// 3 custom "yyyy-mm-dd hh:mm", 4 custom "\"h\"0" (quoted text: no date),
// 5 custom "[Red]0.00", 6 custom "[h]:mm", 7 custom "0.00;yyyy" (only the
// first section counts), 8 id 49 (text). With `redefine_14` a custom format
// takes over id 14 as "0.00", so style 1 is no date.
inline std::string styles(bool redefine_14 = false) {
    // Style index n selects the nth <xf> in cellXfs. The id-14 numFmt is emitted only with
    // redefine_14, which turns style 1 into "0.00".
    return std::string("<styleSheet ") + kMainNs + "><numFmts>" +
           R"(<numFmt numFmtId="164" formatCode="yyyy-mm-dd hh:mm"/>)"
           R"(<numFmt numFmtId="165" formatCode="&quot;h&quot;0"/>)"
           R"(<numFmt numFmtId="166" formatCode="[Red]0.00"/>)"
           R"(<numFmt numFmtId="167" formatCode="[h]:mm"/>)"
           R"(<numFmt numFmtId="168" formatCode="0.00;yyyy"/>)" +
           (redefine_14 ? R"(<numFmt numFmtId="14" formatCode="0.00"/>)" : "") +
           "</numFmts><cellStyleXfs><xf numFmtId=\"14\"/></cellStyleXfs><cellXfs>"
           R"(<xf numFmtId="0"/><xf numFmtId="14"/><xf numFmtId="22"/><xf numFmtId="164"/><xf numFmtId="165"/>)"
           R"(<xf numFmtId="166"/><xf numFmtId="167"/><xf numFmtId="168"/><xf numFmtId="49"/>)"
           "</cellXfs></styleSheet>";
}

struct PackageOptions {
    std::vector<std::string> shared;  // <si> contents
    bool date1904 = false;
};

// A standard package: one worksheet holding `sheet_data` (<row> elements).
inline Parts standard_parts(const std::string& sheet_data, const PackageOptions& o = {}) {
    // The workbook relationships always name sharedStrings.xml, but the part itself is added below
    // only when shared strings are given.
    Parts parts = {
        {"[Content_Types].xml", "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>"},
        {"_rels/.rels", relationships({{"rId1", "officeDocument", "xl/workbook.xml"}})},
        {"xl/workbook.xml", workbook(R"(<sheet name="Sheet1" sheetId="1" r:id="rId1"/>)", o.date1904)},
        {"xl/_rels/workbook.xml.rels",
         relationships({{"rId1", "worksheet", "worksheets/sheet1.xml"},
                        {"rId2", "styles", "styles.xml"},
                        {"rId3", "sharedStrings", "sharedStrings.xml"}})},
        {"xl/worksheets/sheet1.xml", worksheet(sheet_data)},
        {"xl/styles.xml", styles()},
    };
    if (!o.shared.empty()) parts.emplace_back("xl/sharedStrings.xml", shared_strings(o.shared));
    return parts;
}

inline std::string xlsx(const std::string& sheet_data, const PackageOptions& o = {}) {
    // Builds the standard parts and zips them deflated.
    return make_zip(standard_parts(sheet_data, o));
}

// Replaces the content of the first part with a matching name, keeping its position; otherwise
// appends the part. It returns the same vector so a call can be chained into make_zip.
inline Parts& replace_part(Parts& parts, const std::string& name, std::string content) {
    for (auto& p : parts) {
        if (p.first == name) {
            p.second = std::move(content);
            return parts;
        }
    }
    parts.emplace_back(name, std::move(content));
    return parts;
}

}  // namespace palvenor::test
