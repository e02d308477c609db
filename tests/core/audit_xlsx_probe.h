#pragma once
// Reads back what the audit exporter wrote: unzips a part of the .xlsx
// package and parses the sheet, style and workbook XML into plain structs.

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace palvenor::xlsx_inspect {

// The text of one part ("xl/workbook.xml"); throws std::runtime_error if absent.
std::string read_part(const std::string& xlsx_path, const std::string& part);
bool has_part(const std::string& xlsx_path, const std::string& part);

struct Cell {
    int style = 0;           // s attribute, 0 when absent
    std::string type;        // t attribute: "inlineStr", "s", "" (number)
    std::string text;        // inline string text or shared string
    std::string number;      // <v> of a numeric cell
    bool has_value = false;  // holds a text or a number
};

struct Column {
    int min = 0;
    int max = 0;
    std::string width;  // as stored
};

struct Sheet {
    std::map<std::string, Cell> cells;  // by reference, "A1"
    std::vector<Column> columns;
    std::vector<std::string> merges;         // "A1:H1"
    std::map<int, std::string> row_heights;  // 1-based row -> ht
    int last_row = 0;
    bool tab_selected = false;
    std::string show_grid_lines;        // the sheetView attribute, "" when absent
    std::vector<std::string> elements;  // every element name seen

    const Cell* cell(const std::string& ref) const;
    // The stored width of a 1-based column, "" when none.
    std::string width_of(int column) const;
    bool has_element(const std::string& name) const;
};

struct Font {
    bool bold = false;
    std::string size, color, name;
    bool has_scheme = false;
};

struct Fill {
    std::string pattern, fg, bg;
};

struct Border {
    std::map<std::string, std::string> style;  // side -> style ("thin"), "" when none
    std::map<std::string, std::string> color;
};

struct Xf {
    int font = 0, fill = 0, border = 0, num_fmt = 0;
    std::string horizontal, vertical;
    bool wrap = false;
};

struct Styles {
    std::vector<Font> fonts;
    std::vector<Fill> fills;
    std::vector<Border> borders;
    std::vector<Xf> xfs;
};

struct Workbook {
    std::vector<std::string> sheet_names;
    std::string active_tab;  // "" when absent (the first sheet)
};

Sheet parse_sheet(const std::string& xml, const std::vector<std::string>& shared_strings = {});
Styles parse_styles(const std::string& xml);
Workbook parse_workbook(const std::string& xml);

// Everything of one written file.
struct Package {
    Workbook workbook;
    Styles styles;
    std::vector<Sheet> sheets;  // in workbook order
    std::vector<std::string> sheet_xml;
};
Package read_package(const std::string& xlsx_path);

}  // namespace palvenor::xlsx_inspect
