#pragma once
// A tiny BIFF8 writer for tests and benchmarks: builds the records of a
// Workbook stream byte by byte (so faults can be placed precisely) and wraps
// a stream into an OLE2 compound document in memory.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace palvenor::xls_test {

std::string u16le(uint16_t v);
std::string u32le(uint32_t v);
std::string f64le(double v);
std::string utf16le(std::u16string_view text);

// One record: type, length and data.
std::string record(uint16_t type, std::string_view data);

// XLUnicodeString bodies: 16-bit count, option byte, characters.
std::string xl_string8(std::string_view latin_bytes);  // 8-bit characters
std::string xl_string16(std::u16string_view text);     // UTF-16 characters

std::string bof(uint16_t substream, uint16_t version = 0x0600);
std::string eof();
std::string number(uint16_t row, uint16_t col, uint16_t xf, double value);
std::string rk(uint16_t row, uint16_t col, uint16_t xf, uint32_t raw);
std::string mulrk(uint16_t row, uint16_t first_col, const std::vector<std::pair<uint16_t, uint32_t>>& cells);
std::string label_sst(uint16_t row, uint16_t col, uint16_t xf, uint32_t index);
std::string label(uint16_t row, uint16_t col, uint16_t xf, std::string_view xl_string);
std::string boolerr(uint16_t row, uint16_t col, uint8_t value, bool is_error);
std::string blank(uint16_t row, uint16_t col, uint16_t xf);
std::string formula_number(uint16_t row, uint16_t col, uint16_t xf, double cached);
// Cached result types: 0 string (a STRING record follows), 1 boolean, 2 error, 3 empty text.
std::string formula_special(uint16_t row, uint16_t col, uint16_t xf, uint8_t type, uint8_t value = 0);
std::string string_result(std::string_view xl_string);

// The cell formats of every workbook Book builds, by XF index.
enum Xf : uint16_t {
    kXfGeneral = 0,
    kXfBuiltinDate = 1,   // built-in format 14
    kXfCustomDate = 2,    // custom "yyyy-mm-dd hh:mm"
    kXfMoney = 3,         // custom "#,##0.00_);[Red](#,##0.00)"
    kXfZhBuiltinDate = 4, // zh-CN built-in 31
};

// A workbook with one worksheet (and optionally a chart sheet before it).
struct Book {
    uint16_t code_page = 1200;
    bool date1904 = false;
    std::vector<std::string> extra_globals;  // whole records, placed before the sheet list
    std::string sst;                         // SST and CONTINUE records, whole
    std::vector<std::string> sheet;          // the worksheet's records between BOF and EOF
    bool chart_sheet_first = false;

    std::string stream() const;
};

// SST record data for strings given as XLUnicodeString bodies (not split).
std::string sst_record(const std::vector<std::string>& xl_strings, uint32_t unique_count);

// SST and CONTINUE records for UTF-16 strings, split the way Excel splits
// them: records of at most 8224 bytes, a string's characters running on
// into the next record behind a fresh option byte.
std::string sst_records(const std::vector<std::u16string>& strings);

// An OLE2 compound document holding `stream` under `name`.
std::string wrap_ole2(std::string_view stream, const char* name = "Workbook");

}  // namespace palvenor::xls_test
