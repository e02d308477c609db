/*
 * Converts the first worksheet of an .xlsx package held in memory into a DataTable.
 * read_xlsx_content follows the package relationships to the workbook, picks the first sheet whose
 * relationship type is a worksheet, loads the optional shared string table and date styles, then
 * streams the sheet XML through SheetHandler. SheetHandler tracks nesting with flags (sheetData,
 * row, cell, value, inline string), works out each cell's row and column from references or from
 * position, and turns the collected text into a typed CellValue when the cell closes. Only cells
 * with a value reach the WorksheetCollector, whose finish() builds the table.
 */
#include "xlsx_reader.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "error.h"
#include "workbook_dates.h"
#include "workbook_table.h"
#include "xlsx_messages.h"
#include "xlsx_parts.h"
#include "xlsx_text.h"
#include "xml_parser.h"

namespace palvenor {

namespace msg = xlsx_messages;

namespace {

// Strips space, tab, CR and LF from both ends; applied to <v> text before it is read as a number,
// index, boolean or date, while text cells keep their raw value.
std::string_view trim_ascii(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

enum class CellType : uint8_t { Number, SharedString, FormulaString, InlineString, Boolean, Error, Date };

// Exactly "s" is a shared string and "str" a formula string, while other values starting with 's'
// fall back to Number; 'i', 'b', 'e' and 'd' are judged by the first letter alone, and anything
// else, including "n" or no attribute, is a number.
CellType cell_type_of(const char* t) {
    if (t == nullptr) return CellType::Number;
    switch (t[0]) {
        case 's': return t[1] == '\0' ? CellType::SharedString : (std::strcmp(t, "str") == 0 ? CellType::FormulaString : CellType::Number);
        case 'i': return CellType::InlineString;
        case 'b': return CellType::Boolean;
        case 'e': return CellType::Error;
        case 'd': return CellType::Date;
        default: return CellType::Number;
    }
}

// A whole number that a 64-bit integer holds exactly becomes an integer.
CellValue number_cell(double d) {
    // The range test is -2^63 <= d < 2^63, so the cast cannot overflow: 3.0 becomes integer 3,
    // while 2.5 or 1e19 stays real.
    if (d == std::floor(d) && d >= -9223372036854775808.0 && d < 9223372036854775808.0) {
        return CellValue::integer(static_cast<int64_t>(d));
    }
    return CellValue::real(d);
}

// Streams the <sheetData> of a worksheet into a WorksheetCollector.
class SheetHandler : public XmlHandler {
public:
    SheetHandler(const SharedStrings& strings, const std::vector<uint8_t>& date_styles, bool date1904,
                 WorksheetCollector& out)
        : strings_(strings), date_styles_(date_styles), date1904_(date1904), out_(out) {}

    // Elements count only in their place: <c> inside a row, <row> inside sheetData. Inside a cell
    // only <v> and <is> are tracked; other elements such as <f> are ignored unless they lie in an
    // inline string, where they go to the collector.
    void start_element(std::string_view local, const char** attrs) override {
        if (in_cell_) {
            if (local == "v") {
                in_value_ = true;
                // has_value_ records that <v> was seen even if it turns out empty; value_ is reset
                // because the buffer is reused from cell to cell.
                has_value_ = true;
                value_.clear();
            } else if (local == "is") {
                in_inline_ = true;
                has_inline_ = true;
                inline_.begin();
            } else if (in_inline_) {
                inline_.start_element(local);
            }
        } else if (local == "c") {
            if (in_row_) start_cell(attrs);
        } else if (local == "row") {
            if (in_sheet_data_) start_row(attrs);
        } else if (local == "sheetData") {
            in_sheet_data_ = true;
        }
    }

    void end_element(std::string_view local) override {
        if (in_cell_) {
            if (local == "c") {
                finish_cell();
            } else if (local == "v") {
                in_value_ = false;
            } else if (local == "is") {
                in_inline_ = false;
            } else if (in_inline_) {
                inline_.end_element(local);
            }
        } else if (local == "row") {
            in_row_ = false;
            // The next row without an r attribute follows this one; row_ here may have been moved
            // by the last cell reference.
            next_row_ = row_ + 1;
        } else if (local == "sheetData") {
            in_sheet_data_ = false;
        }
    }

    void characters(const char* data, size_t length) override {
        if (in_value_) {
            // Caps the value text at kMaxCellTextBytes (16 MiB), the message giving the limit in
            // MiB. Text of other elements, such as formulas, is never collected.
            if (value_.size() + length > kMaxCellTextBytes) throw PalvenorError(msg::text_too_long(kMaxCellTextBytes >> 20));
            value_.append(data, length);
        } else if (in_inline_) {
            inline_.characters(data, length);
        }
    }

private:
    void start_row(const char** attrs) {
        in_row_ = true;
        row_ = next_row_;
        // Starting at -1 makes a first cell without a reference land in column 0.
        col_ = -1;
        if (const char* r = xml_attribute(attrs, "r")) {
            uint64_t n = 0;
            const char* end = r + std::strlen(r);
            const auto [p, ec] = std::from_chars(r, end, n);
            // The r attribute is 1-based and must be the whole string, from 1 to 2^32; it is
            // stored 0-based, so r="5" gives row_ 4.
            if (ec != std::errc() || p != end || n == 0 || n > (uint64_t{1} << 32)) throw PalvenorError(msg::bad_row_number(r));
            row_ = n - 1;
        }
    }

    void start_cell(const char** attrs) {
        in_cell_ = true;
        has_value_ = has_inline_ = false;
        type_ = CellType::Number;
        date_style_ = false;
        const char* ref = nullptr;
        // Attributes come as a null-terminated array of name, value pairs.
        for (size_t i = 0; attrs[i] != nullptr; i += 2) {
            const char* name = attrs[i];
            if (name[0] == '\0' || name[1] != '\0') continue;  // r, t and s are one-letter names without namespace
            switch (name[0]) {
                case 'r': ref = attrs[i + 1]; break;
                case 't': type_ = cell_type_of(attrs[i + 1]); break;
                case 's': {
                    const char* s = attrs[i + 1];
                    size_t index = 0;
                    const auto [p, ec] = std::from_chars(s, s + std::strlen(s), index);
                    // A style index that does not parse, lies past the table or maps to 0 leaves
                    // the cell a plain number; trailing non-digits are ignored, so "3x" reads as
                    // 3.
                    date_style_ = ec == std::errc() && index < date_styles_.size() && date_styles_[index] != 0;
                    break;
                }
                default: break;
            }
        }
        if (ref != nullptr) {
            // A reference sets both row and column, overriding the row's own number for this cell.
            const auto cell = parse_cell_reference(ref);
            if (!cell) throw PalvenorError(msg::bad_cell_reference(ref));
            row_ = cell->row;
            col_ = cell->col;
        } else {
            ++col_;  // a cell without a reference follows the previous one
        }
    }

    void finish_cell() {
        in_cell_ = in_value_ = in_inline_ = false;
        CellValue value = cell_value();
        // Missing values (errors, empty or absent text) are never stored, so the collector sees
        // only cells with content.
        if (!value.is_missing()) out_.set_cell(row_, static_cast<size_t>(col_), std::move(value));
    }

    CellValue text_cell(std::string_view raw) {
        if (raw.empty()) return CellValue();  // the reader never produces the empty text
        std::string text;
        append_xlsx_unescaped(raw, text);
        return CellValue::text(std::move(text));
    }

    // Error cells are always dropped. An inline string uses its <is> text, or the <v> text if
    // there was no <is>; a formula string without <v> is missing. These text types are not
    // trimmed.
    CellValue cell_value() {
        switch (type_) {
            case CellType::Error: return CellValue();
            case CellType::InlineString: return has_inline_ ? text_cell(inline_.raw()) : text_cell(value_);
            case CellType::FormulaString: return has_value_ ? text_cell(value_) : CellValue();
            default: break;
        }
        if (!has_value_) return CellValue();  // includes a formula without a stored result
        const std::string_view v = trim_ascii(value_);
        // A value of only whitespace counts as missing.
        if (v.empty()) return CellValue();
        switch (type_) {
            case CellType::SharedString: {
                size_t index = 0;
                const auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), index);
                // The index must be the whole trimmed text and below the table size; with no
                // shared strings part the table is empty, so any index fails.
                if (ec != std::errc() || p != v.data() + v.size() || index >= strings_.size()) {
                    throw PalvenorError(msg::bad_shared_string(v));
                }
                const std::string_view s = strings_.at(index);
                return s.empty() ? CellValue() : CellValue::text(std::string(s));
            }
            case CellType::Boolean:
                if (v == "1" || v == "true") return CellValue::boolean(true);
                if (v == "0" || v == "false") return CellValue::boolean(false);
                // Other spellings are kept as text, untrimmed.
                return text_cell(value_);
            case CellType::Date: {
                // A date cell holds ISO text; text that does not parse is kept as it is.
                if (const auto dt = parse_iso_datetime(v)) return CellValue::datetime(*dt);
                return text_cell(value_);
            }
            default: return number_value(v);
        }
    }

    CellValue number_value(std::string_view v) {
        const char* begin = v.data();
        const char* end = begin + v.size();
        // std::from_chars rejects a leading '+', so it is skipped here; "+" alone leaves nothing
        // to parse and ends as text.
        if (*begin == '+') ++begin;
        // Date-styled cells skip the integer path so a whole serial such as 45000 still reaches
        // date conversion; without the style "45000" becomes integer 45000.
        if (!date_style_) {
            int64_t i = 0;
            const auto [p, ec] = std::from_chars(begin, end, i);
            if (ec == std::errc() && p == end) return CellValue::integer(i);
        }
        double d = 0;
        const auto [p, ec] = std::from_chars(begin, end, d);
        // Anything that is not a finite number, such as "abc" or "1e999", keeps its untrimmed
        // text. "1e3" fails the integer parse, reads as 1000.0 here, and number_cell makes it
        // integer 1000.
        if (ec != std::errc() || p != end || !std::isfinite(d)) return text_cell(value_);
        if (date_style_) {
            // A serial that cannot be converted leaves the cell a number.
            if (const auto dt = serial_to_datetime(d, date1904_)) return CellValue::datetime(*dt);
        }
        return number_cell(d);
    }

    const SharedStrings& strings_;
    const std::vector<uint8_t>& date_styles_;
    const bool date1904_;
    WorksheetCollector& out_;

    // The in_ flags hold between an element's start and end; the has_ flags record what the
    // current cell contained.
    bool in_sheet_data_ = false, in_row_ = false, in_cell_ = false, in_value_ = false, in_inline_ = false;
    bool has_value_ = false, has_inline_ = false, date_style_ = false;
    CellType type_ = CellType::Number;
    // row_ is the 0-based row of the current row or cell; next_row_ is taken by a row without r.
    size_t row_ = 0, next_row_ = 0;
    int64_t col_ = -1;
    std::string value_;
    RichTextCollector inline_;
};

// Throws missing_part when zip.find has nothing for the name, and otherwise returns what it
// yields, which serves as the part name from then on.
std::string required_part(ZipArchive& zip, const std::string& name) {
    auto found = zip.find(name);
    if (!found) throw PalvenorError(msg::missing_part(name));
    return *found;
}

}  // namespace

DataTable read_xlsx_content(std::string_view bytes) { return read_xlsx_content(bytes, ZipLimits{}); }

DataTable read_xlsx_content(std::string_view bytes, const ZipLimits& limits) {
    ZipArchive zip(bytes, limits);

    const auto package_rels = read_relationships(zip, "");
    const Relationship* office = find_relationship(package_rels, "officeDocument");
    if (office == nullptr) {
        // A missing _rels/.rels is reported separately from one that lacks an officeDocument
        // relationship.
        if (!zip.find("_rels/.rels")) throw PalvenorError(msg::missing_part("_rels/.rels"));
        throw PalvenorError(msg::corrupt("找不到主文档"));
    }
    const std::string workbook_part = required_part(zip, office->target);
    const WorkbookInfo workbook = read_workbook(zip, workbook_part);
    const auto workbook_rels = read_relationships(zip, workbook_part);

    // The first worksheet in workbook order; chart and dialog sheets hold no table.
    const Relationship* sheet = nullptr;
    // For each sheet id in workbook order, the inner loop stops at the relationship with that id;
    // if its type is not worksheet, the search goes on with the next id.
    for (const std::string& id : workbook.sheet_rel_ids) {
        for (const auto& rel : workbook_rels) {
            if (rel.id == id) {
                if (find_relationship({rel}, "worksheet") != nullptr) sheet = &rel;
                break;
            }
        }
        if (sheet != nullptr) break;
    }
    if (sheet == nullptr) throw PalvenorError(msg::no_worksheet());
    const std::string sheet_part = required_part(zip, sheet->target);

    SharedStrings strings;
    // Shared strings and styles are optional: without the relationship or its part, the table
    // stays empty and no style counts as a date. Both are read before the sheet because the
    // handler refers to them.
    if (const Relationship* rel = find_relationship(workbook_rels, "sharedStrings")) {
        if (const auto part = zip.find(rel->target)) strings = read_shared_strings(zip, *part);
    }
    std::vector<uint8_t> date_styles;
    if (const Relationship* rel = find_relationship(workbook_rels, "styles")) {
        if (const auto part = zip.find(rel->target)) date_styles = read_date_styles(zip, *part);
    }

    WorksheetCollector collector;
    SheetHandler handler(strings, date_styles, workbook.date1904, collector);
    parse_xml_part(zip, sheet_part, handler);
    return collector.finish();
}

}  // namespace palvenor
