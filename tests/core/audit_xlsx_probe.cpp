/*
 * Reads an .xlsx package for tests. libzip extracts named parts, and expat walks each XML part
 * with callbacks that collect the sheet list, the style tables and each worksheet's cells,
 * columns, merges, row heights and view flags into plain structs. read_package reads the workbook
 * first, then the styles, then the optional shared strings, then one worksheet per listed sheet;
 * shared-string indices are turned into cell text as each cell closes. A missing part, an
 * unreadable entry or malformed XML throws std::runtime_error, and a missing numeric attribute
 * throws from std::stoi.
 */
#include "audit_xlsx_probe.h"

#include <expat.h>
#include <zip.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>

namespace palvenor::xlsx_inspect {

namespace {

using Attributes = std::map<std::string, std::string>;

// A minimal SAX walk: start(name, attributes), text(chars), end(name).
struct SaxHandlers {
    // Any handler may be left empty; the expat callbacks check before calling it.
    std::function<void(const std::string&, const Attributes&)> start;
    std::function<void(const std::string&)> text;
    std::function<void(const std::string&)> end;
};

// The whole document is parsed in one call marked final, and the unique_ptr frees the parser even
// when the error is thrown.
void parse_xml(const std::string& xml, SaxHandlers& handlers) {
    std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)> parser(XML_ParserCreate("UTF-8"),
                                                                          &XML_ParserFree);
    XML_SetUserData(parser.get(), &handlers);
    XML_SetElementHandler(
        parser.get(),
        [](void* data, const XML_Char* name, const XML_Char** attrs) {
            auto* h = static_cast<SaxHandlers*>(data);
            Attributes attributes;
            // expat passes attributes as a null-terminated array of alternating names and values.
            for (int i = 0; attrs[i] != nullptr; i += 2) attributes[attrs[i]] = attrs[i + 1];
            if (h->start) h->start(name, attributes);
        },
        [](void* data, const XML_Char* name) {
            auto* h = static_cast<SaxHandlers*>(data);
            if (h->end) h->end(name);
        });
    XML_SetCharacterDataHandler(parser.get(), [](void* data, const XML_Char* s, int len) {
        auto* h = static_cast<SaxHandlers*>(data);
        // expat can deliver the text of one node in several pieces, so every consumer appends
        // rather than assigns.
        if (h->text) h->text(std::string(s, static_cast<size_t>(len)));
    });
    if (XML_Parse(parser.get(), xml.data(), static_cast<int>(xml.size()), 1) == XML_STATUS_ERROR) {
        throw std::runtime_error(std::string("bad XML: ") + XML_ErrorString(XML_GetErrorCode(parser.get())));
    }
}

// A missing attribute reads as an empty string, which std::stoi callers turn into
// std::invalid_argument.
std::string get(const Attributes& a, const std::string& key) {
    auto it = a.find(key);
    return it == a.end() ? std::string() : it->second;
}

// Takes the digits after the column letters, so B12 gives 12. A reference with no digit makes
// substr throw std::out_of_range.
int row_of(const std::string& ref) {
    const auto digits = ref.find_first_of("0123456789");
    return std::stoi(ref.substr(digits));
}

std::vector<std::string> parse_shared_strings(const std::string& xml) {
    std::vector<std::string> strings;
    bool in_t = false;
    SaxHandlers h;
    h.start = [&](const std::string& name, const Attributes&) {
        // Each si starts a new entry, and the text of all its t elements is joined, so rich-text
        // runs become one string.
        if (name == "si") strings.emplace_back();
        in_t = name == "t";
    };
    h.text = [&](const std::string& s) {
        if (in_t) strings.back() += s;
    };
    // in_t is cleared by every closing tag and by every other opening tag, so only text directly
    // inside t is kept.
    h.end = [&](const std::string&) { in_t = false; };
    parse_xml(xml, h);
    return strings;
}

}  // namespace

// Opens the archive read-only and closes it with zip_discard, which writes nothing back. The entry
// is read whole into a string sized to its uncompressed length.
std::string read_part(const std::string& xlsx_path, const std::string& part) {
    int error = 0;
    zip_t* archive = zip_open(xlsx_path.c_str(), ZIP_RDONLY, &error);
    if (archive == nullptr) throw std::runtime_error("cannot open " + xlsx_path);
    std::unique_ptr<zip_t, decltype(&zip_discard)> guard(archive, &zip_discard);
    zip_stat_t stat;
    if (zip_stat(archive, part.c_str(), 0, &stat) != 0) throw std::runtime_error("no part " + part);
    zip_file_t* file = zip_fopen(archive, part.c_str(), 0);
    if (file == nullptr) throw std::runtime_error("cannot read " + part);
    std::string content(stat.size, '\0');
    const auto read = zip_fread(file, content.data(), stat.size);
    zip_fclose(file);
    // A negative result, or fewer bytes than zip_stat reported, counts as a failure.
    if (read < 0 || static_cast<zip_uint64_t>(read) != stat.size) throw std::runtime_error("short read " + part);
    return content;
}

bool has_part(const std::string& xlsx_path, const std::string& part) {
    int error = 0;
    zip_t* archive = zip_open(xlsx_path.c_str(), ZIP_RDONLY, &error);
    // Unlike read_part, an archive that cannot be opened gives false instead of an exception.
    if (archive == nullptr) return false;
    const bool found = zip_name_locate(archive, part.c_str(), 0) >= 0;
    zip_discard(archive);
    return found;
}

const Cell* Sheet::cell(const std::string& ref) const {
    auto it = cells.find(ref);
    return it == cells.end() ? nullptr : &it->second;
}

// Returns the width of the first col range that contains the column, or an empty string when none
// does. For example, with ranges 1-2 and 3-5, column 4 gets the second range's width.
std::string Sheet::width_of(int column) const {
    for (const auto& c : columns) {
        if (column >= c.min && column <= c.max) return c.width;
    }
    return "";
}

// elements records every opening tag name in document order, so this tells whether a tag appears
// anywhere in the sheet.
bool Sheet::has_element(const std::string& name) const {
    return std::find(elements.begin(), elements.end(), name) != elements.end();
}

Sheet parse_sheet(const std::string& xml, const std::vector<std::string>& shared_strings) {
    Sheet sheet;
    std::string current_ref;
    std::string in;  // "t" or "v" while collecting text
    SaxHandlers h;
    h.start = [&](const std::string& name, const Attributes& a) {
        sheet.elements.push_back(name);
        // A c element starts a cell keyed by its reference. The style index s defaults to 0, and
        // the type stays empty when t is absent.
        if (name == "c") {
            current_ref = get(a, "r");
            Cell cell;
            cell.style = a.count("s") ? std::stoi(get(a, "s")) : 0;
            cell.type = get(a, "t");
            sheet.cells[current_ref] = cell;
            // last_row keeps the largest row number seen in any cell reference.
            sheet.last_row = std::max(sheet.last_row, row_of(current_ref));
        } else if (name == "t" || name == "v") {
            in = name;
            // has_value is set on entering v or t, so an empty value element still counts as a
            // value.
            sheet.cells[current_ref].has_value = true;
        } else if (name == "col") {
            sheet.columns.push_back({std::stoi(get(a, "min")), std::stoi(get(a, "max")), get(a, "width")});
        } else if (name == "mergeCell") {
            sheet.merges.push_back(get(a, "ref"));
        } else if (name == "row") {
            // Only rows with an explicit ht get a height entry, keyed by the row number.
            if (a.count("ht")) sheet.row_heights[std::stoi(get(a, "r"))] = get(a, "ht");
        } else if (name == "sheetView") {
            sheet.tab_selected = get(a, "tabSelected") == "1";
            sheet.show_grid_lines = get(a, "showGridLines");
        }
    };
    h.text = [&](const std::string& s) {
        if (in == "t") sheet.cells[current_ref].text += s;
        // Text inside v goes to number and text inside t goes to text; for a shared-string cell,
        // number holds the index until the cell closes.
        if (in == "v") sheet.cells[current_ref].number += s;
    };
    h.end = [&](const std::string& name) {
        if (name == "t" || name == "v") in.clear();
        if (name == "c") {
            Cell& cell = sheet.cells[current_ref];
            // For type s the collected number is an index into shared_strings, and at() throws
            // std::out_of_range for an index past the end. number is then cleared so the cell
            // holds only its text.
            if (cell.type == "s") {
                cell.text = shared_strings.at(std::stoul(cell.number));
                cell.number.clear();
            }
        }
    };
    parse_xml(xml, h);
    return sheet;
}

Styles parse_styles(const std::string& xml) {
    Styles styles;
    std::string section;  // fonts, fills, borders, cellXfs
    std::string border_side;
    SaxHandlers h;
    h.start = [&](const std::string& name, const Attributes& a) {
        if (name == "fonts" || name == "fills" || name == "borders" || name == "cellXfs" ||
            name == "cellStyleXfs" || name == "dxfs") {
            section = name;
        } else if (section == "fonts") {
            // A font colour with rgb keeps that value; otherwise it records theme followed by the
            // theme index, so theme="1" gives theme1.
            if (name == "font") styles.fonts.emplace_back();
            else if (name == "b") styles.fonts.back().bold = true;
            else if (name == "sz") styles.fonts.back().size = get(a, "val");
            else if (name == "color") styles.fonts.back().color = a.count("rgb") ? get(a, "rgb") : "theme" + get(a, "theme");
            else if (name == "name") styles.fonts.back().name = get(a, "val");
            else if (name == "scheme") styles.fonts.back().has_scheme = true;
        } else if (section == "fills") {
            if (name == "fill") styles.fills.emplace_back();
            else if (name == "patternFill") styles.fills.back().pattern = get(a, "patternType");
            else if (name == "fgColor") styles.fills.back().fg = get(a, "rgb");
            else if (name == "bgColor") styles.fills.back().bg = get(a, "rgb");
        } else if (section == "borders") {
            if (name == "border") {
                styles.borders.emplace_back();
            } else if (name == "color") {
                // A colour belongs to the side opened just before it: <left style="thin"><color
                // rgb="X"/></left> sets style[left] to thin and color[left] to X.
                styles.borders.back().color[border_side] = get(a, "rgb");
            } else {
                border_side = name;
                styles.borders.back().style[name] = get(a, "style");
            }
        } else if (section == "cellXfs") {
            if (name == "xf") {
                Xf xf;
                // All four ids must be present on every cellXfs xf, or std::stoi throws.
                xf.font = std::stoi(get(a, "fontId"));
                xf.fill = std::stoi(get(a, "fillId"));
                xf.border = std::stoi(get(a, "borderId"));
                xf.num_fmt = std::stoi(get(a, "numFmtId"));
                styles.xfs.push_back(xf);
            } else if (name == "alignment") {
                // An alignment element fills in the most recent xf.
                styles.xfs.back().horizontal = get(a, "horizontal");
                styles.xfs.back().vertical = get(a, "vertical");
                styles.xfs.back().wrap = get(a, "wrapText") == "1";
            }
        }
    };
    h.end = [&](const std::string& name) {
        // A section ends only at the closing tag with the same name.
        if (name == section) section.clear();
    };
    parse_xml(xml, h);
    return styles;
}

Workbook parse_workbook(const std::string& xml) {
    Workbook workbook;
    SaxHandlers h;
    h.start = [&](const std::string& name, const Attributes& a) {
        if (name == "sheet") workbook.sheet_names.push_back(get(a, "name"));
        if (name == "workbookView") workbook.active_tab = get(a, "activeTab");
    };
    parse_xml(xml, h);
    return workbook;
}

// Sheets are found by position: the i-th name in workbook.xml is read from
// xl/worksheets/sheet(i+1).xml, and the raw XML is kept beside the parsed sheet.
Package read_package(const std::string& xlsx_path) {
    Package package;
    package.workbook = parse_workbook(read_part(xlsx_path, "xl/workbook.xml"));
    package.styles = parse_styles(read_part(xlsx_path, "xl/styles.xml"));
    std::vector<std::string> shared;
    // sharedStrings.xml is optional. Without it the shared table is empty, so any cell of type s
    // makes at() throw.
    if (has_part(xlsx_path, "xl/sharedStrings.xml")) {
        shared = parse_shared_strings(read_part(xlsx_path, "xl/sharedStrings.xml"));
    }
    for (size_t i = 0; i < package.workbook.sheet_names.size(); ++i) {
        package.sheet_xml.push_back(
            read_part(xlsx_path, "xl/worksheets/sheet" + std::to_string(i + 1) + ".xml"));
        package.sheets.push_back(parse_sheet(package.sheet_xml.back(), shared));
    }
    return package;
}

}  // namespace palvenor::xlsx_inspect
