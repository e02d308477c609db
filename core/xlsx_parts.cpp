/*
 * Reads the small XML parts of an .xlsx package: relationships, the workbook, styles and shared
 * strings. Each reader builds an XmlHandler subclass, streams the part through parse_xml_part,
 * then takes the result the handler gathered. Relationship targets are resolved against the folder
 * of their source part, so the returned paths can be looked up in the zip directly. Styles come
 * back as one date flag per cellXfs entry, and shared strings as one entry per si item.
 */
#include "xlsx_parts.h"

#include <cctype>
#include <charconv>
#include <cstring>
#include <map>

#include "error.h"
#include "workbook_dates.h"
#include "xlsx_messages.h"
#include "xlsx_text.h"
#include "xml_parser.h"

namespace palvenor {

namespace msg = xlsx_messages;

// Each chunk that zip.read delivers goes straight to the parser, and a closing call with no data
// and true follows the last one.
void parse_xml_part(ZipArchive& zip, const std::string& part, XmlHandler& handler) {
    XmlParser parser(part, handler);
    zip.read(part, [&](const char* data, size_t n) { parser.feed(data, n, false); });
    parser.feed(nullptr, 0, true);
}

void RichTextCollector::characters(const char* data, size_t length) {
    // Text is kept only inside a t element and outside phonetic runs. The size check comes before
    // the append, so raw_ never grows past kMaxCellTextBytes.
    if (!in_t_ || phonetic_depth_ > 0) return;
    if (raw_.size() + length > kMaxCellTextBytes) throw PalvenorError(msg::text_too_long(kMaxCellTextBytes >> 20));
    raw_.append(data, length);
}

// ---- relationships -------------------------------------------------------

std::optional<std::string> resolve_target(std::string_view source_part, std::string_view target) {
    // A percent sign followed by two hex digits becomes one byte, and a backslash becomes a slash.
    // A percent sign without two hex digits after it, such as a trailing "%4", is kept as is.
    std::string decoded;
    for (size_t i = 0; i < target.size(); ++i) {
        if (target[i] == '%' && i + 2 < target.size() && std::isxdigit(static_cast<unsigned char>(target[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(target[i + 2]))) {
            decoded.push_back(static_cast<char>(std::stoi(std::string(target.substr(i + 1, 2)), nullptr, 16)));
            i += 2;
        } else {
            decoded.push_back(target[i] == '\\' ? '/' : target[i]);
        }
    }
    std::string path;
    // A leading slash makes the target package-absolute. Otherwise it joins the source part's
    // folder: "xl/workbook.xml" with "worksheets/s1.xml" gives "xl/worksheets/s1.xml".
    if (!decoded.empty() && decoded.front() == '/') {
        path = decoded.substr(1);
    } else {
        const size_t slash = source_part.rfind('/');
        path = slash == std::string_view::npos ? std::string() : std::string(source_part.substr(0, slash + 1));
        path += decoded;
    }
    std::vector<std::string> segments;
    size_t start = 0;
    // The <= lets the text after the last slash count as a segment. Empty and "." segments drop
    // out. A ".." with nothing left to remove fails: "xl/../../x" pops "xl", then returns nullopt.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string seg = path.substr(start, end - start);
        if (seg == "..") {
            if (segments.empty()) return std::nullopt;
            segments.pop_back();
        } else if (!seg.empty() && seg != ".") {
            segments.push_back(seg);
        }
        start = end + 1;
    }
    // A path that collapses to nothing, such as "/" or "xl/..", is rejected.
    if (segments.empty()) return std::nullopt;
    std::string out;
    for (const auto& seg : segments) {
        if (!out.empty()) out.push_back('/');
        out += seg;
    }
    return out;
}

namespace {

// A null pointer or text that is not a number gives 0. Parsing stops at the first non-digit, so
// "12abc" gives 12, and a value out of int range leaves 0.
int int_attribute(const char* text) {
    int v = 0;
    if (text != nullptr) std::from_chars(text, text + std::strlen(text), v);
    return v;
}

// For example, "xl/workbook.xml" maps to "xl/_rels/workbook.xml.rels", and a root-level "a.xml"
// maps to "_rels/a.xml.rels".
std::string rels_part_of(const std::string& source_part) {
    const size_t slash = source_part.rfind('/');
    if (slash == std::string::npos) return "_rels/" + source_part + ".rels";
    return source_part.substr(0, slash + 1) + "_rels/" + source_part.substr(slash + 1) + ".rels";
}

class RelationshipsHandler : public XmlHandler {
public:
    explicit RelationshipsHandler(const std::string& source) : source_(source) {}
    // External targets and relationships lacking Id, Type or Target are skipped; an internal
    // target that cannot be resolved throws.
    void start_element(std::string_view local, const char** attrs) override {
        if (local != "Relationship") return;
        const char* mode = xml_attribute(attrs, "TargetMode");
        if (mode != nullptr && std::strcmp(mode, "External") == 0) return;
        const char* id = xml_attribute(attrs, "Id");
        const char* type = xml_attribute(attrs, "Type");
        const char* target = xml_attribute(attrs, "Target");
        if (id == nullptr || type == nullptr || target == nullptr) return;
        const auto resolved = resolve_target(source_, target);
        if (!resolved) throw PalvenorError(msg::bad_target(target));
        rels.push_back(Relationship{id, type, *resolved});
    }
    void end_element(std::string_view) override {}
    std::vector<Relationship> rels;

private:
    // Held by reference, so the handler must not outlive the caller's string; read_relationships
    // keeps both in one scope.
    const std::string& source_;
};

}  // namespace

std::vector<Relationship> read_relationships(ZipArchive& zip, const std::string& source_part) {
    const auto part = zip.find(rels_part_of(source_part));
    // A part without a rels file simply has no relationships: the result is empty, not an error.
    if (!part) return {};
    RelationshipsHandler handler(source_part);
    parse_xml_part(zip, *part, handler);
    return std::move(handler.rels);
}

const Relationship* find_relationship(const std::vector<Relationship>& rels, std::string_view type_name) {
    for (const auto& rel : rels) {
        const std::string_view type(rel.type);
        // Matches the type's last path segment exactly: "…/worksheet" matches "worksheet" but not
        // "sheet", because the character before it must be a slash. The first match in file order
        // is returned, as a pointer into rels.
        if (type.size() > type_name.size() && type.substr(type.size() - type_name.size()) == type_name &&
            type[type.size() - type_name.size() - 1] == '/') {
            return &rel;
        }
    }
    return nullptr;
}

// ---- workbook ------------------------------------------------------------

namespace {

class WorkbookHandler : public XmlHandler {
public:
    void start_element(std::string_view local, const char** attrs) override {
        // depth_ counts open elements so that only the root is checked to be workbook. date1904 is
        // set only by "1" or "true", and sheets keep their file order.
        if (depth_++ == 0) {
            if (local != "workbook") throw PalvenorError(msg::corrupt("主文档不是 Excel 工作簿"));
            return;
        }
        if (local == "workbookPr") {
            const char* v = xml_attribute(attrs, "date1904");
            info.date1904 = v != nullptr && (std::strcmp(v, "1") == 0 || std::strcmp(v, "true") == 0);
        } else if (local == "sheet") {
            const char* id = xml_attribute(attrs, "id", true);
            if (id != nullptr) info.sheet_rel_ids.emplace_back(id);
        }
    }
    void end_element(std::string_view) override { --depth_; }
    WorkbookInfo info;

private:
    int depth_ = 0;
};

}  // namespace

WorkbookInfo read_workbook(ZipArchive& zip, const std::string& part) {
    WorkbookHandler handler;
    parse_xml_part(zip, part, handler);
    return std::move(handler.info);
}

// ---- styles --------------------------------------------------------------

namespace {

class StylesHandler : public XmlHandler {
public:
    void start_element(std::string_view local, const char** attrs) override {
        // numFmt codes are recorded wherever they appear. Only xf elements inside cellXfs are
        // counted, so position in xf_formats_ is position in that list, and an xf without numFmtId
        // counts as format 0.
        if (local == "numFmt") {
            const char* id = xml_attribute(attrs, "numFmtId");
            const char* code = xml_attribute(attrs, "formatCode");
            if (id != nullptr && code != nullptr) custom_[int_attribute(id)] = is_date_format_code(code);
        } else if (local == "cellXfs") {
            in_cell_xfs_ = true;
        } else if (local == "xf" && in_cell_xfs_) {
            const char* id = xml_attribute(attrs, "numFmtId");
            xf_formats_.push_back(int_attribute(id));
        }
    }
    void end_element(std::string_view local) override {
        if (local == "cellXfs") in_cell_xfs_ = false;
    }
    std::vector<uint8_t> date_styles() const {
        std::vector<uint8_t> out;
        out.reserve(xf_formats_.size());
        for (int id : xf_formats_) {
            // A custom format may reuse a built-in id; the custom code wins.
            const auto it = custom_.find(id);
            out.push_back(it != custom_.end() ? it->second : is_builtin_date_format(id));
        }
        return out;
    }

private:
    std::map<int, bool> custom_;
    std::vector<int> xf_formats_;
    bool in_cell_xfs_ = false;
};

class SharedStringsHandler : public XmlHandler {
public:
    void start_element(std::string_view local, const char**) override {
        // Each si starts a fresh collection. Nested elements are forwarded so the collector can
        // follow t and phonetic runs.
        if (local == "si") {
            in_item_ = true;
            text_.begin();
        } else if (in_item_) {
            text_.start_element(local);
        }
    }
    void end_element(std::string_view local) override {
        // The closing si unescapes the collected text into the buffer and closes the entry, so
        // every si yields one entry, even an empty one.
        if (local == "si") {
            in_item_ = false;
            append_xlsx_unescaped(text_.raw(), strings.buffer());
            strings.close_entry();
        } else if (in_item_) {
            text_.end_element(local);
        }
    }
    void characters(const char* data, size_t length) override {
        if (in_item_) text_.characters(data, length);
    }
    SharedStrings strings;

private:
    RichTextCollector text_;
    bool in_item_ = false;
};

}  // namespace

std::vector<uint8_t> read_date_styles(ZipArchive& zip, const std::string& part) {
    StylesHandler handler;
    parse_xml_part(zip, part, handler);
    // The date flags are computed only after the whole part has been read, so numFmt elements that
    // appear after cellXfs still count.
    return handler.date_styles();
}

SharedStrings read_shared_strings(ZipArchive& zip, const std::string& part) {
    SharedStringsHandler handler;
    parse_xml_part(zip, part, handler);
    return std::move(handler.strings);
}

}  // namespace palvenor
