#pragma once
// The package parts that lead to a worksheet and describe its cells:
// relationships, the workbook, the styles' date formats and the shared
// strings. Each is parsed straight from the zip, streamed through expat.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zip_archive.h"

namespace palvenor {

// Feeds one part of the archive through an XML handler.
class XmlHandler;
void parse_xml_part(ZipArchive& zip, const std::string& part, XmlHandler& handler);

struct Relationship {
    std::string id;
    std::string type;    // full type URI
    std::string target;  // part name, resolved and without the leading "/"
};

// The relationships part of `source_part` ("" for the package itself);
// external targets are left out. A missing relationships part gives none.
std::vector<Relationship> read_relationships(ZipArchive& zip, const std::string& source_part);

// The first relationship whose type ends with "/" + `type_name`.
const Relationship* find_relationship(const std::vector<Relationship>& rels, std::string_view type_name);

// Resolves a relationship target against the part that holds it: "/xl/a.xml"
// is absolute, "worksheets/s.xml" and "../x.xml" are relative to the source
// part's folder. Percent escapes are decoded. Nothing for a target that
// climbs above the package root.
std::optional<std::string> resolve_target(std::string_view source_part, std::string_view target);

struct WorkbookInfo {
    bool date1904 = false;
    std::vector<std::string> sheet_rel_ids;  // in workbook order
};
WorkbookInfo read_workbook(ZipArchive& zip, const std::string& part);

// Per cell style index (the s attribute), whether its number format is a date.
std::vector<uint8_t> read_date_styles(ZipArchive& zip, const std::string& part);

// The shared string table, with rich text runs joined and phonetic runs left
// out, escapes decoded. All texts in one buffer.
class SharedStrings {
public:
    size_t size() const { return offsets_.size() - 1; }
    std::string_view at(size_t i) const { return std::string_view(chars_).substr(offsets_[i], offsets_[i + 1] - offsets_[i]); }
    void append(std::string_view text) {
        chars_.append(text);
        offsets_.push_back(chars_.size());
    }
    std::string& buffer() { return chars_; }
    void close_entry() { offsets_.push_back(chars_.size()); }

private:
    std::string chars_;
    std::vector<size_t> offsets_{0};
};
SharedStrings read_shared_strings(ZipArchive& zip, const std::string& part);

// Largest text a single cell or shared string may hold.
constexpr size_t kMaxCellTextBytes = size_t{16} << 20;

// Collects the text of a string item (<si> or <is>): the <t> directly inside
// it and the <t> of its rich text runs <r>, but not of phonetic runs <rPh>.
// The caller forwards the events that occur inside the item.
class RichTextCollector {
public:
    void begin() {
        raw_.clear();
        in_t_ = false;
        phonetic_depth_ = 0;
    }
    void start_element(std::string_view local) {
        if (local == "rPh") ++phonetic_depth_;
        else if (local == "t" && phonetic_depth_ == 0) in_t_ = true;
    }
    void end_element(std::string_view local) {
        if (local == "rPh") --phonetic_depth_;
        else if (local == "t") in_t_ = false;
    }
    void characters(const char* data, size_t length);
    // The raw text, escapes not yet decoded.
    std::string_view raw() const { return raw_; }

private:
    std::string raw_;
    bool in_t_ = false;
    int phonetic_depth_ = 0;
};

}  // namespace palvenor
