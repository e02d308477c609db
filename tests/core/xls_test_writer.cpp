/*
 * Encodes little-endian integers, doubles and UTF-16 text, frames them as typed records, and
 * assembles those records into BIFF8 Workbook streams whose bytes tests can control exactly. The
 * cell builders share one row, column and XF head. The SST helpers lay out a string table either
 * whole or split at 8224 data bytes per record. Book::stream joins a globals section, a sheet
 * list, the string table and the sheet substreams, with offsets computed from fixed record sizes.
 * wrap_ole2 then places a finished stream inside an in-memory OLE2 compound file through libgsf.
 */
#include "xls_test_writer.h"

#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>

#include <cstring>
#include <stdexcept>

namespace palvenor::xls_test {

// Writes the low byte first, so 0x1234 becomes the bytes 0x34, 0x12.
std::string u16le(uint16_t v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }
// Writes the low half first, so 0x00010002 becomes 02 00 01 00.
std::string u32le(uint32_t v) { return u16le(static_cast<uint16_t>(v)) + u16le(static_cast<uint16_t>(v >> 16)); }
std::string f64le(double v) {
    uint64_t bits;
    // memcpy takes the IEEE bit pattern without breaking aliasing rules; the low 32 bits are
    // written first.
    std::memcpy(&bits, &v, sizeof bits);
    return u32le(static_cast<uint32_t>(bits)) + u32le(static_cast<uint32_t>(bits >> 32));
}
// Writes each UTF-16 code unit as two bytes with no byte-order mark; surrogate pairs pass through
// as their two units.
std::string utf16le(std::u16string_view text) {
    std::string out;
    for (char16_t c : text) out += u16le(c);
    return out;
}

// The header is the type, then the data length, two bytes each, so an empty data record such as
// eof is 4 bytes long.
std::string record(uint16_t type, std::string_view data) {
    return u16le(type) + u16le(static_cast<uint16_t>(data.size())) + std::string(data);
}

std::string xl_string8(std::string_view bytes) {
    // Option byte 0 marks 8-bit characters, and the count is the number of bytes.
    return u16le(static_cast<uint16_t>(bytes.size())) + '\0' + std::string(bytes);
}
std::string xl_string16(std::u16string_view text) {
    // Option byte 1 marks UTF-16, and the count is in code units rather than bytes: u"ab" gives a
    // count of 2 followed by 4 character bytes.
    return u16le(static_cast<uint16_t>(text.size())) + '\x01' + utf16le(text);
}

std::string bof(uint16_t substream, uint16_t version) {
    // The version comes before the substream type; the remaining fields are the same in every BOF
    // this writer emits.
    return record(0x0809, u16le(version) + u16le(substream) + u16le(0x0DBB) + u16le(0x07CC) + u32le(0) + u32le(0x06));
}
std::string eof() { return record(0x000A, ""); }

// Gives the first six data bytes shared by the cell records (row, column, XF index).
static std::string cell_head(uint16_t row, uint16_t col, uint16_t xf) { return u16le(row) + u16le(col) + u16le(xf); }

std::string number(uint16_t row, uint16_t col, uint16_t xf, double value) {
    return record(0x0203, cell_head(row, col, xf) + f64le(value));
}
std::string rk(uint16_t row, uint16_t col, uint16_t xf, uint32_t raw) {
    return record(0x027E, cell_head(row, col, xf) + u32le(raw));
}
std::string mulrk(uint16_t row, uint16_t first_col, const std::vector<std::pair<uint16_t, uint32_t>>& cells) {
    std::string d = u16le(row) + u16le(first_col);
    for (const auto& [xf, raw] : cells) d += u16le(xf) + u32le(raw);
    // The last column is first_col plus the cell count minus one, so first_col 2 with 3 cells
    // gives 4; with no cells the value comes out as first_col - 1 modulo 65536.
    d += u16le(static_cast<uint16_t>(first_col + cells.size() - 1));
    return record(0x00BD, d);
}
std::string label_sst(uint16_t row, uint16_t col, uint16_t xf, uint32_t index) {
    return record(0x00FD, cell_head(row, col, xf) + u32le(index));
}
std::string label(uint16_t row, uint16_t col, uint16_t xf, std::string_view xl_string) {
    return record(0x0204, cell_head(row, col, xf) + std::string(xl_string));
}
std::string boolerr(uint16_t row, uint16_t col, uint8_t value, bool is_error) {
    // The XF index is fixed at 0; the value byte is followed by a flag byte that is 1 when the
    // value is an error code.
    return record(0x0205, cell_head(row, col, 0) + static_cast<char>(value) + static_cast<char>(is_error ? 1 : 0));
}
std::string blank(uint16_t row, uint16_t col, uint16_t xf) { return record(0x0201, cell_head(row, col, xf)); }

static std::string formula(uint16_t row, uint16_t col, uint16_t xf, const std::string& result) {
    // Result, flags, chn, then a formula of one token (ptgInt 1).
    const std::string tokens = std::string("\x1E", 1) + u16le(1);
    return record(0x0006, cell_head(row, col, xf) + result + u16le(0) + u32le(0) + u16le(static_cast<uint16_t>(tokens.size())) +
                              tokens);
}
std::string formula_number(uint16_t row, uint16_t col, uint16_t xf, double cached) {
    return formula(row, col, xf, f64le(cached));
}
std::string formula_special(uint16_t row, uint16_t col, uint16_t xf, uint8_t type, uint8_t value) {
    std::string result(8, '\0');
    result[0] = static_cast<char>(type);
    result[2] = static_cast<char>(value);
    // Bytes 6 and 7 set to 0xFF mark the eight result bytes as a typed special value instead of a
    // double.
    result[6] = '\xFF';
    result[7] = '\xFF';
    return formula(row, col, xf, result);
}
std::string string_result(std::string_view xl_string) { return record(0x0207, xl_string); }

std::string sst_record(const std::vector<std::string>& xl_strings, uint32_t unique_count) {
    // Returns only record data with no header, so callers wrap it with record(); the total and
    // unique counts are both set to unique_count.
    std::string d = u32le(unique_count) + u32le(unique_count);
    for (const std::string& s : xl_strings) d += s;
    return d;
}

std::string sst_records(const std::vector<std::u16string>& strings) {
    // 8224 is the data limit per record, the split point that the header describes.
    constexpr size_t kMax = 8224;
    std::string out;
    uint16_t type = 0x00FC;
    std::string data = u32le(static_cast<uint32_t>(strings.size())) + u32le(static_cast<uint32_t>(strings.size()));
    // After the first flush, every later record takes the continuation type, so only the first
    // record carries the SST type.
    auto flush = [&] {
        out += record(type, data);
        type = 0x003C;
        data.clear();
    };
    for (const std::u16string& s : strings) {
        // Three header bytes plus room for one character must fit. With 8220 bytes held, 8220 + 5
        // > 8224, so the header starts a new record.
        if (data.size() + 3 + 2 > kMax) flush();  // a header never splits
        data += u16le(static_cast<uint16_t>(s.size())) + '\x01';
        size_t i = 0;
        while (i < s.size()) {
            // When no two-byte character fits, the characters carry on in a new record that opens
            // with its own option byte 1.
            if (data.size() + 2 > kMax) {
                flush();
                data += '\x01';
            }
            // Halves the free space because each character takes two bytes. With 8200 bytes used,
            // (8224 - 8200) / 2 lets 12 characters in. An odd remainder leaves one byte unused and
            // forces a flush on the next pass.
            const size_t n = std::min(s.size() - i, (kMax - data.size()) / 2);
            data += utf16le(std::u16string_view(s).substr(i, n));
            i += n;
        }
    }
    // Always emits at least one record, so an empty list still yields an SST of 8 data bytes
    // holding zero counts.
    flush();
    return out;
}

static std::string format_record(uint16_t id, std::u16string_view code) {
    return record(0x041E, u16le(id) + xl_string16(code));
}
static std::string xf_record(uint16_t format_id) {
    // Writes font index 0 and the format id, then 16 zero bytes for every other XF field.
    return record(0x00E0, u16le(0) + u16le(format_id) + std::string(16, '\0'));
}
static std::string boundsheet(uint32_t offset, uint8_t type, std::string_view name) {
    // Fields in order: offset, a visibility byte of 0, the sheet type, a one-byte name length (so
    // names stay within 255 bytes), and option byte 0 for 8-bit characters.
    return record(0x0085, u32le(offset) + '\0' + static_cast<char>(type) + static_cast<char>(name.size()) + '\0' +
                              std::string(name));
}

std::string Book::stream() const {
    std::string head = bof(0x0005);
    head += record(0x0042, u16le(code_page));
    head += record(0x0022, u16le(date1904 ? 1 : 0));
    for (const std::string& r : extra_globals) head += r;
    // Custom formats 164 and 165 must appear before the XF records that use them.
    head += format_record(164, u"yyyy-mm-dd hh:mm");
    head += format_record(165, u"#,##0.00_);[Red](#,##0.00)");
    // The order of these XF records fixes the Xf enum: index 1 uses format 14, index 2 uses 164,
    // index 3 uses 165, and index 4 uses 31.
    head += xf_record(0) + xf_record(14) + xf_record(164) + xf_record(165) + xf_record(31);

    std::string chart;
    // The chart substream is an empty BOF and EOF pair, present only when the flag is set.
    if (chart_sheet_first) chart = bof(0x0020) + eof();
    // The globals EOF follows the SST records, so body closes the globals section.
    std::string body = sst + eof();
    std::string sheet_stream = bof(0x0010);
    for (const std::string& r : sheet) sheet_stream += r;
    sheet_stream += eof();

    // The sheet list comes before the offsets it names are known: its size
    // is fixed, so compute the offsets from it.
    const size_t list_size = boundsheet(0, 0, "Sheet1").size() * (chart_sheet_first ? 2 : 1);
    // Offsets count from the start of the stream. Each list record is 4 + 4 + 1 + 1 + 1 + 1 + 6 =
    // 18 bytes, so the list takes 36 bytes with a chart and 18 without. With no chart,
    // sheet_offset equals chart_offset.
    const size_t chart_offset = head.size() + list_size + body.size();
    const size_t sheet_offset = chart_offset + chart.size();
    std::string list;
    if (chart_sheet_first) list += boundsheet(static_cast<uint32_t>(chart_offset), 2, "Chart1");
    list += boundsheet(static_cast<uint32_t>(sheet_offset), 0, "Sheet1");
    return head + list + body + chart + sheet_stream;
}

std::string wrap_ole2(std::string_view stream, const char* name) {
    GsfOutput* memory = gsf_output_memory_new();
    GsfOutfile* ole = gsf_outfile_msole_new(memory);
    // Creates a plain stream child rather than a storage (FALSE).
    GsfOutput* child = gsf_outfile_new_child(ole, name, FALSE);
    gsf_output_write(child, stream.size(), reinterpret_cast<const guint8*>(stream.data()));
    // The child must be closed before the container so that the container's directory holds its
    // full size; closing the container then writes the whole compound file into memory.
    gsf_output_close(child);
    g_object_unref(child);
    gsf_output_close(GSF_OUTPUT(ole));
    g_object_unref(ole);
    // The bytes are read after the container is closed, and copied into the string before the
    // memory output is released, since that output owns the buffer.
    const guint8* bytes = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(memory));
    std::string out(reinterpret_cast<const char*>(bytes), static_cast<size_t>(gsf_output_size(memory)));
    g_object_unref(memory);
    // An empty result is taken as a failed write.
    if (out.empty()) throw std::runtime_error("OLE2 container not written");
    return out;
}

}  // namespace palvenor::xls_test
