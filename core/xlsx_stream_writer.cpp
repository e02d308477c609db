/*
 * Writes a DataTable as a minimal one-sheet .xlsx with libzip. Five fixed parts come from constant
 * strings; the worksheet is generated by SheetXml, which libzip pulls through sheet_callback while
 * zip_close writes the archive, so only a batch of rows is buffered at a time. Row 1 holds the
 * column names and table row r goes to sheet row r + 2, each value written as an inline string,
 * number, boolean or date-styled serial. Archive wraps the zip handle so that a failure discards
 * the archive instead of writing it, and the sheet state must stay alive until close returns.
 */
#include "xlsx_stream_writer.h"

#include <zip.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "cell_value.h"
#include "error.h"
#include "number_format.h"

namespace palvenor {

namespace {

// Deflate level 1: on a worksheet of repetitive XML it is several times
// faster than the default level and compresses only slightly worse.
constexpr zip_uint32_t kCompressionLevel = 1;

// The detail is libzip's description of the error.
std::string message_zip_failed(const std::filesystem::path& path, const char* detail) {
    return "无法保存工作簿“" + path.string() + "”：" + detail;
}

// Defaults for rels and xml parts, plus overrides for the workbook, the single worksheet and the
// styles part, matching the names added in write_table_xlsx_streaming.
constexpr std::string_view kContentTypes =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    "\n"
    R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
    R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
    R"(<Default Extension="xml" ContentType="application/xml"/>)"
    R"(<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>)"
    R"(<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>)"
    R"(<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>)"
    R"(</Types>)";

// Points the package at xl/workbook.xml as its officeDocument, the first relationship a reader
// follows.
constexpr std::string_view kRootRels =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    "\n"
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>)"
    R"(</Relationships>)";

constexpr std::string_view kWorkbook =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    "\n"
    R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
    R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
    R"(<sheets><sheet name="Sheet1" sheetId="1" r:id="rId1"/></sheets></workbook>)";

// Targets are relative to xl/, so rId1 resolves to xl/worksheets/sheet1.xml, the sheet that the
// workbook's r:id="rId1" names.
constexpr std::string_view kWorkbookRels =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    "\n"
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>)"
    R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>)"
    R"(</Relationships>)";

// Style 0 is the default; style 1 shows a date-time.
constexpr std::string_view kStyles =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    "\n"
    R"(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
    R"(<numFmts count="1"><numFmt numFmtId="164" formatCode="yyyy\-mm\-dd\ hh:mm:ss"/></numFmts>)"
    R"(<fonts count="1"><font><sz val="11"/><name val="Calibri"/></font></fonts>)"
    R"(<fills count="2"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill></fills>)"
    R"(<borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders>)"
    R"(<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>)"
    R"(<cellXfs count="2"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/>)"
    R"(<xf numFmtId="164" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/></cellXfs>)"
    R"(<cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles>)"
    R"(</styleSheet>)";

// Bijective base 26: 0 gives "A", 25 gives "Z", and 26 gives "AA" (n = 27 yields 'A', then n = 1
// yields another 'A').
std::string column_letters(size_t index) {
    std::string s;
    for (size_t n = index + 1; n > 0; n = (n - 1) / 26) s.insert(s.begin(), static_cast<char>('A' + (n - 1) % 26));
    return s;
}

// A workbook number is a double: beyond 2^53 an integer would lose digits,
// so it is kept as its text.
bool integer_fits_number(int64_t v) { return v <= (int64_t{1} << 53) && v >= -(int64_t{1} << 53); }

// Control characters other than tab and line feed. A carriage return is one:
// written as it is, a reader's line-end handling would turn it into a line feed.
bool xml_forbidden(unsigned char c) { return c < 0x20 && c != '\t' && c != '\n'; }

// Text content of an inline string: the XML specials escaped, the control
// characters above written as _xHHHH_.
void append_xml_text(std::string& out, std::string_view text) {
    // Quotes need no escape in element content; bytes from 0x80 up pass unchanged, so UTF-8
    // sequences stay intact.
    for (char ch : text) {
        switch (ch) {
            case '&': out.append("&amp;"); break;
            case '<': out.append("&lt;"); break;
            case '>': out.append("&gt;"); break;
            default:
                if (xml_forbidden(static_cast<unsigned char>(ch))) {
                    // A forbidden byte such as 0x0D becomes "_x000D_"; the first two of the four
                    // hex digits are always 00.
                    static const char hex[] = "0123456789ABCDEF";
                    out.append("_x00");
                    out.push_back(hex[(static_cast<unsigned char>(ch) >> 4) & 0xF]);
                    out.push_back(hex[static_cast<unsigned char>(ch) & 0xF]);
                    out.push_back('_');
                } else {
                    out.push_back(ch);
                }
        }
    }
}

bool needs_space_preserve(std::string_view text) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    // Leading or trailing whitespace needs xml:space="preserve", since a reader may otherwise
    // strip it; an empty text needs none.
    return !text.empty() && (blank(text.front()) || blank(text.back()));
}

// Excel's serial day number, for dates from 1900-03-01 on (earlier serials
// carry the 1900 leap-year quirk).
std::optional<double> excel_serial(DateTime t) {
    const DateTime::Parts p = t.parts();
    // Days count from 1899-12-30, so 1900-03-01 gives 61 and noon adds 0.5; years past 9999 and
    // earlier dates give nothing and the caller writes them as text.
    if (p.year > 9999 || t.micros < DateTime::from_parts(1900, 3, 1).micros) return std::nullopt;
    const int64_t epoch = DateTime::from_parts(1899, 12, 30).micros;
    return static_cast<double>(t.micros - epoch) / 86'400'000'000.0;
}

// Produces the worksheet XML in pieces, on demand of the zip library.
class SheetXml {
public:
    explicit SheetXml(const DataTable& table) : table_(table) {
        // Letters are computed once per column, since every row needs them.
        for (size_t c = 0; c < table.column_count(); ++c) letters_.push_back(column_letters(c));
    }

    // Runs on each ZIP_SOURCE_OPEN, so a reopened source starts again from the XML declaration.
    void rewind() {
        stage_ = Stage::Start;
        row_ = 0;
        buf_.clear();
        pos_ = 0;
    }

    // Copies up to `len` bytes of the XML to `out`; 0 at the end.
    size_t read(char* out, size_t len) {
        while (buf_.size() - pos_ < len && stage_ != Stage::Done) produce();
        // The loop above stops once len unread bytes exist or all XML is produced, so n is 0 only
        // after everything has been handed out.
        const size_t n = std::min(len, buf_.size() - pos_);
        std::memcpy(out, buf_.data() + pos_, n);
        pos_ += n;
        // A fully consumed buffer is emptied so it does not grow across reads.
        if (pos_ == buf_.size()) {
            buf_.clear();
            pos_ = 0;
        }
        return n;
    }

private:
    enum class Stage { Start, Rows, Done };

    void produce() {
        // Drops the already read prefix before appending, so the buffer holds only unread bytes
        // plus the new batch.
        if (pos_ > 0) {
            buf_.erase(0, pos_);
            pos_ = 0;
        }
        switch (stage_) {
            case Stage::Start:
                buf_.append(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                            "\n"
                            R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
                            R"(<sheetData>)");
                header_row();
                stage_ = Stage::Rows;
                return;
            case Stage::Rows:
                // A batch of rows per call keeps the per-call overhead small.
                for (int i = 0; i < 64 && row_ < table_.row_count(); ++i, ++row_) data_row(row_);
                // With no data rows, the first Rows call already writes the closing tags.
                if (row_ == table_.row_count()) {
                    buf_.append("</sheetData></worksheet>");
                    stage_ = Stage::Done;
                }
                return;
            // Done adds nothing, which ends the loop in read.
            case Stage::Done: return;
        }
    }

    // type carries its own leading space, as in " t=\"b\"", or is empty; column 0 with row "2" and
    // no type gives <c r="A2">.
    void cell_start(size_t col, std::string_view row_number, std::string_view type) {
        buf_.append("<c r=\"").append(letters_[col]).append(row_number).push_back('"');
        buf_.append(type).push_back('>');
    }

    void inline_string(size_t col, std::string_view row_number, std::string_view text) {
        cell_start(col, row_number, " t=\"inlineStr\"");
        buf_.append(needs_space_preserve(text) ? "<is><t xml:space=\"preserve\">" : "<is><t>");
        append_xml_text(buf_, text);
        buf_.append("</t></is></c>");
    }

    // A style of " s=\"1\"" selects the date-time entry of cellXfs in kStyles.
    void number(size_t col, std::string_view row_number, double value, std::string_view style = "") {
        cell_start(col, row_number, style);
        // 32 bytes hold the shortest form of any double.
        char tmp[32];
        const auto res = std::to_chars(tmp, tmp + sizeof tmp, value);  // shortest text that reads back exactly
        buf_.append("<v>").append(tmp, static_cast<size_t>(res.ptr - tmp)).append("</v></c>");
    }

    void integer(size_t col, std::string_view row_number, int64_t value) {
        cell_start(col, row_number, "");
        // 24 bytes hold any int64 with its sign.
        char tmp[24];
        const auto res = std::to_chars(tmp, tmp + sizeof tmp, value);
        buf_.append("<v>").append(tmp, static_cast<size_t>(res.ptr - tmp)).append("</v></c>");
    }

    std::string_view row_open(size_t sheet_row) {
        // The digits are written into row_number_ and the returned view points there, so it stays
        // valid for the row's cells until the next row_open.
        const auto res = std::to_chars(row_number_, row_number_ + sizeof row_number_, sheet_row);
        const std::string_view number(row_number_, static_cast<size_t>(res.ptr - row_number_));
        buf_.append("<row r=\"").append(number).append("\">");
        return number;
    }

    void header_row() {
        const std::string_view n = row_open(1);
        // Every column gets a header cell, an empty name included.
        for (size_t c = 0; c < letters_.size(); ++c) inline_string(c, n, table_.column_names()[c]);
        buf_.append("</row>");
    }

    void data_row(size_t r) {
        // Sheet rows are 1-based and row 1 is the header, so table row 0 becomes sheet row 2.
        const std::string_view n = row_open(r + 2);
        for (size_t c = 0; c < letters_.size(); ++c) {
            const Column& column = table_.column(c);
            switch (column.kind(r)) {
                case CellKind::Empty:
                // Empty cells and missing date-times produce no <c> element, and neither does
                // empty text below.
                case CellKind::MissingDateTime:
                    break;
                case CellKind::Text: {
                    const std::string_view t = column.text_at(r);
                    if (!t.empty()) inline_string(c, n, t);
                    break;
                }
                case CellKind::Integer: {
                    const int64_t v = column.integer_at(r);
                    // Integers beyond ±2^53 are written as text, so 2^53 + 1 keeps its last digit.
                    if (!integer_fits_number(v)) {
                        inline_string(c, n, integer_text(v));
                    } else {
                        integer(c, n, v);
                    }
                    break;
                }
                case CellKind::Real: {
                    const double v = column.real_at(r);
                    // Infinities and NaN have no numeric cell form and are written as their
                    // formatted text.
                    if (std::isfinite(v)) number(c, n, v); else inline_string(c, n, format_number(v));
                    break;
                }
                case CellKind::Boolean:
                    cell_start(c, n, " t=\"b\"");
                    buf_.append(column.boolean_at(r) ? "<v>1</v></c>" : "<v>0</v></c>");
                    break;
                case CellKind::DateTime: {
                    const DateTime t = column.datetime_at(r);
                    // Dates from 1900-03-01 through year 9999 become serials with the date style;
                    // others are written as text.
                    if (const auto serial = excel_serial(t)) {
                        number(c, n, *serial, " s=\"1\"");
                    } else {
                        inline_string(c, n, datetime_text(t));
                    }
                    break;
                }
            }
        }
        buf_.append("</row>");
    }

    const DataTable& table_;
    std::vector<std::string> letters_;
    Stage stage_ = Stage::Start;
    size_t row_ = 0;
    std::string buf_;
    size_t pos_ = 0;
    char row_number_[24];
};

// Bundles the generator with the libzip error that ZIP_SOURCE_ERROR reports.
struct SheetSource {
    SheetXml xml;
    zip_error_t error;
};

zip_int64_t sheet_callback(void* state, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    // state is the SheetSource given to add_function; libzip passes the command to run.
    auto* s = static_cast<SheetSource*>(state);
    switch (cmd) {
        case ZIP_SOURCE_OPEN: s->xml.rewind(); return 0;
        case ZIP_SOURCE_READ:
            try {
                // Running out of memory becomes a libzip memory error rather than an exception
                // crossing the C library.
                return static_cast<zip_int64_t>(s->xml.read(static_cast<char*>(data), static_cast<size_t>(len)));
            } catch (const std::bad_alloc&) {
                zip_error_set(&s->error, ZIP_ER_MEMORY, 0);
                return -1;
            }
        case ZIP_SOURCE_CLOSE: return 0;
        case ZIP_SOURCE_STAT: {
            if (len < sizeof(zip_stat_t)) return -1;
            // zip_stat_init marks every field unknown, so libzip learns size and checksum only by
            // reading.
            zip_stat_init(static_cast<zip_stat_t*>(data));
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR: return zip_error_to_data(&s->error, data, len);
        // Nothing to free: the SheetSource lives in the caller's stack frame.
        case ZIP_SOURCE_FREE: return 0;
        case ZIP_SOURCE_SUPPORTS:
            // No seek or tell command is listed, so libzip can only read the source sequentially.
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SUPPORTS, -1);
        // Any other command is answered with ZIP_ER_OPNOTSUPP.
        default: zip_error_set(&s->error, ZIP_ER_OPNOTSUPP, 0); return -1;
    }
}

class Archive {
public:
    Archive(const std::filesystem::path& file, const std::filesystem::path& shown) : shown_(shown) {
        int code = 0;
        // ZIP_CREATE | ZIP_TRUNCATE creates the file or starts it empty; an open failure's code is
        // turned into text before throwing.
        zip_ = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
        if (!zip_) {
            zip_error_t e;
            zip_error_init_with_code(&e, code);
            const std::string detail = zip_error_strerror(&e);
            zip_error_fini(&e);
            throw PalvenorError(message_zip_failed(shown_, detail.c_str()));
        }
    }
    // An archive that was never closed successfully is discarded instead of written.
    ~Archive() {
        if (zip_) zip_discard(zip_);
    }
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    void add_text(const char* name, std::string_view content) {
        // The buffer is not copied and freep 0 keeps libzip from freeing it, so content must
        // outlive close; the constants passed here are static.
        add(name, zip_source_buffer(zip_, content.data(), content.size(), 0));
    }
    void add_function(const char* name, zip_source_callback callback, void* state) {
        add(name, zip_source_function(zip_, callback, state));
    }
    void close() {
        // zip_close writes everything, pulling the worksheet source as it goes; on failure zip_
        // stays set, so the destructor discards it.
        if (zip_close(zip_) != 0) fail();
        zip_ = nullptr;
    }

private:
    void add(const char* name, zip_source_t* source) {
        if (!source) fail();
        // A failed zip_file_add does not take the source, so it is freed here; once added, the
        // archive owns it.
        const zip_int64_t index = zip_file_add(zip_, name, source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source);
            fail();
        }
        // Each entry is deflated at kCompressionLevel.
        if (zip_set_file_compression(zip_, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, kCompressionLevel) != 0) {
            fail();
        }
    }
    // zip_strerror describes the archive's last error.
    [[noreturn]] void fail() { throw PalvenorError(message_zip_failed(shown_, zip_strerror(zip_))); }

    zip_t* zip_ = nullptr;
    // The path named in messages, which can differ from the file actually written.
    std::filesystem::path shown_;
};

}  // namespace

void write_table_xlsx_streaming(const DataTable& table, const std::filesystem::path& file,
                                const std::filesystem::path& shown) {
    // sheet is declared before archive, so it outlives it and stays valid while close, or the
    // destructor after an exception, reaches the callback.
    SheetSource sheet{SheetXml(table), {}};
    zip_error_init(&sheet.error);
    Archive archive(file, shown);
    archive.add_text("[Content_Types].xml", kContentTypes);
    archive.add_text("_rels/.rels", kRootRels);
    archive.add_text("xl/workbook.xml", kWorkbook);
    archive.add_text("xl/_rels/workbook.xml.rels", kWorkbookRels);
    archive.add_text("xl/styles.xml", kStyles);
    // This source is read only when close runs.
    archive.add_function("xl/worksheets/sheet1.xml", sheet_callback, &sheet);
    archive.close();
    zip_error_fini(&sheet.error);
}

}  // namespace palvenor
