#include "xls_reader.h"

#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "biff_records.h"
#include "error.h"
#include "ole2_stream.h"
#include "workbook_dates.h"
#include "workbook_table.h"
#include "xls_messages.h"

namespace palvenor {

namespace {

using namespace biff;

// What the workbook-globals substream says about the whole workbook.
struct WorkbookGlobals {
    bool date1904 = false;
    unsigned code_page = 1200;
    std::vector<std::string_view> sst_segments;                  // SST and its CONTINUE records
    std::vector<std::pair<uint16_t, std::string_view>> formats;  // FORMAT records, decoded later
    std::vector<uint16_t> xf_format_ids;                         // format id of each XF, in XF order
    std::optional<uint32_t> first_sheet_offset;
};

// The sheet's strings and the date flag of each cell format.
struct CellContext {
    std::vector<std::string> shared_strings;
    std::vector<uint8_t> xf_is_date;
    bool date1904 = false;
};

// The workbook globals' BOF decides the BIFF version of the whole file.
void check_globals_bof(const Record& rec) {
    if (rec.type != kBof) throw PalvenorError(xls_messages::corrupt(xls_messages::kNoBof));
    require_size(rec.data, 4);
    const uint16_t version = u16_at(rec.data, 0);
    if (version == kBiff5Version) throw PalvenorError(std::string(xls_messages::kBiff5));
    if (version != kBiff8Version) throw PalvenorError(std::string(xls_messages::kUnknownVersion));
    if (u16_at(rec.data, 2) != kGlobalsSubstream) throw PalvenorError(xls_messages::corrupt(xls_messages::kNoBof));
}

// The sheet list's offset must lead to a worksheet's BOF.
void check_sheet_bof(const Record& rec) {
    if (rec.type != kBof || rec.data.size() < 4 || u16_at(rec.data, 2) != kWorksheetSubstream) {
        throw PalvenorError(xls_messages::corrupt(xls_messages::kSheetOffset));
    }
}

WorkbookGlobals read_globals(std::string_view stream) {
    RecordReader reader(stream);
    Record rec;
    if (!reader.next(rec)) throw PalvenorError(xls_messages::corrupt(xls_messages::kNoBof));
    check_globals_bof(rec);

    WorkbookGlobals g;
    bool in_sst = false;  // the last record was the SST or one of its CONTINUE records
    bool sst_seen = false;
    while (reader.next(rec)) {
        if (rec.type == kContinue) {
            if (in_sst) g.sst_segments.push_back(rec.data);
            continue;
        }
        in_sst = false;
        switch (rec.type) {
            case kEof:
                if (!g.first_sheet_offset) throw PalvenorError(std::string(xls_messages::kNoWorksheet));
                return g;
            case kFilePass: throw PalvenorError(std::string(xls_messages::kEncrypted));
            case kCodePage:
                require_size(rec.data, 2);
                g.code_page = u16_at(rec.data, 0);
                break;
            case kDateMode:
                require_size(rec.data, 2);
                g.date1904 = u16_at(rec.data, 0) != 0;
                break;
            case kFormat:
                require_size(rec.data, 2);
                g.formats.emplace_back(u16_at(rec.data, 0), rec.data);
                break;
            case kXf:
                require_size(rec.data, 4);
                g.xf_format_ids.push_back(u16_at(rec.data, 2));
                break;
            case kBoundSheet:
                require_size(rec.data, 6);
                // Sheet type 0 is a worksheet (not a chart, macro or VB module sheet).
                if (!g.first_sheet_offset && static_cast<uint8_t>(rec.data[5]) == 0) {
                    g.first_sheet_offset = u32_at(rec.data, 0);
                }
                break;
            case kSst:
                if (!sst_seen) {
                    sst_seen = true;
                    in_sst = true;
                    g.sst_segments.push_back(rec.data);
                }
                break;
            default: break;
        }
    }
    throw PalvenorError(xls_messages::corrupt(xls_messages::kMissingEof));
}

CellContext build_context(const WorkbookGlobals& g, CharDecoder& decoder) {
    CellContext ctx;
    ctx.date1904 = g.date1904;
    if (!g.sst_segments.empty()) ctx.shared_strings = read_shared_strings(g.sst_segments, decoder);

    // A FORMAT record gives the code of a format id, built-in ids included;
    // ids without one keep their built-in meaning.
    std::unordered_map<uint16_t, bool> custom_is_date;
    for (const auto& [id, data] : g.formats) {
        size_t pos = 2;
        const std::string code = read_unicode_string(data, pos, false, decoder);
        custom_is_date[id] = is_date_format_code(code);
    }
    ctx.xf_is_date.reserve(g.xf_format_ids.size());
    for (uint16_t id : g.xf_format_ids) {
        const auto it = custom_is_date.find(id);
        ctx.xf_is_date.push_back(it != custom_is_date.end() ? it->second : is_builtin_date_format(id));
    }
    return ctx;
}

// A number as the workbook gives it: a date-time under a date format, an
// integer when whole and within 64 bits, otherwise a real.
CellValue number_cell(double value, uint16_t xf, const CellContext& ctx) {
    if (xf < ctx.xf_is_date.size() && ctx.xf_is_date[xf]) {
        if (const std::optional<DateTime> t = serial_to_datetime(value, ctx.date1904)) return CellValue::datetime(*t);
    }
    if (std::isfinite(value) && value == std::trunc(value) && value >= -9223372036854775808.0 &&
        value < 9223372036854775808.0) {
        return CellValue::integer(static_cast<int64_t>(value));
    }
    return CellValue::real(value);
}

// The four RK encodings: a 30-bit integer or the top 30 bits of a double,
// either of them possibly scaled by 100.
double rk_value(uint32_t rk) {
    double value;
    if (rk & 0x02) {
        value = static_cast<double>(static_cast<int32_t>(rk) >> 2);
    } else {
        const uint64_t bits = static_cast<uint64_t>(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&value, &bits, sizeof value);
    }
    return (rk & 0x01) ? value / 100.0 : value;
}

CellValue text_cell(std::string text) {
    // The reader never produces the empty text: an empty string is an empty cell.
    return text.empty() ? CellValue() : CellValue::text(std::move(text));
}

// BIFF8 sheets have 256 columns (A to IV); a cell further right is a lie
// that would only make every row wider.
constexpr uint16_t kBiff8Columns = 256;

class SheetReader {
public:
    SheetReader(std::string_view stream, size_t offset, const CellContext& ctx, CharDecoder& decoder)
        : reader_(stream, offset), ctx_(ctx), decoder_(decoder) {}

    DataTable read() {
        Record rec;
        if (!reader_.next(rec)) throw PalvenorError(xls_messages::corrupt(xls_messages::kSheetOffset));
        check_sheet_bof(rec);
        int nested = 0;  // substreams embedded in the sheet (charts) are skipped whole
        while (reader_.next(rec)) {
            if (nested > 0) {
                if (rec.type == kBof) ++nested;
                if (rec.type == kEof) --nested;
                continue;
            }
            if (rec.type == kEof) return collector_.finish();
            if (rec.type == kBof) {
                nested = 1;
                continue;
            }
            on_record(rec);
        }
        throw PalvenorError(xls_messages::corrupt(xls_messages::kMissingEof));
    }

private:
    void set(size_t row, size_t col, CellValue value) {
        if (col >= kBiff8Columns) throw PalvenorError(xls_messages::corrupt(xls_messages::kCellOutsideSheet));
        collector_.set_cell(row, col, std::move(value));
    }

    void on_record(const Record& rec) {
        const std::string_view d = rec.data;
        switch (rec.type) {
            case kNumber:
                require_size(d, 14);
                set_number(d, f64_at(d, 6));
                break;
            case kRk:
                require_size(d, 10);
                set_number(d, rk_value(u32_at(d, 6)));
                break;
            case kMulRk: {
                require_size(d, 6);
                const size_t count = (d.size() - 6) / 6;  // the trailing last-column field is not trusted
                const uint16_t row = u16_at(d, 0);
                const uint16_t first = u16_at(d, 2);
                for (size_t i = 0; i < count; ++i) {
                    const size_t at = 4 + 6 * i;
                    set(row, first + i, number_cell(rk_value(u32_at(d, at + 2)), u16_at(d, at), ctx_));
                }
                break;
            }
            case kLabelSst: {
                require_size(d, 10);
                const uint32_t index = u32_at(d, 6);
                if (index >= ctx_.shared_strings.size()) {
                    throw PalvenorError(xls_messages::corrupt(xls_messages::kSstIndex));
                }
                const std::string& s = ctx_.shared_strings[index];
                set(u16_at(d, 0), u16_at(d, 2), s.empty() ? CellValue() : CellValue::text(s));
                break;
            }
            case kLabel:
            case kRString: {
                require_size(d, 8);
                size_t pos = 6;
                set(u16_at(d, 0), u16_at(d, 2), text_cell(read_unicode_string(d, pos, false, decoder_)));
                break;
            }
            case kBoolErr:
                require_size(d, 8);
                // An error value (#DIV/0!, #N/A, ...) is an empty cell.
                if (d[7] == 0) set(u16_at(d, 0), u16_at(d, 2), CellValue::boolean(d[6] != 0));
                break;
            case kFormula: on_formula(d); break;
            case kString: on_string(d); break;
            default: break;
        }
        // A string result must come right after its formula; only shared,
        // array and table formula records may stand between them.
        if (rec.type != kFormula && rec.type != kString && rec.type != kSharedFormula && rec.type != kArray &&
            rec.type != kTable && rec.type != kContinue) {
            pending_string_.reset();
        }
    }

    void set_number(std::string_view d, double value) {
        set(u16_at(d, 0), u16_at(d, 2), number_cell(value, u16_at(d, 4), ctx_));
    }

    void on_formula(std::string_view d) {
        require_size(d, 20);
        pending_string_.reset();
        const uint16_t row = u16_at(d, 0);
        const uint16_t col = u16_at(d, 2);
        if (u16_at(d, 12) != 0xFFFF) {
            set_number(d, f64_at(d, 6));
            return;
        }
        switch (static_cast<uint8_t>(d[6])) {
            case 0: pending_string_ = std::make_pair(row, col); break;  // text in the STRING record that follows
            case 1: set(row, col, CellValue::boolean(d[8] != 0)); break;
            default: break;  // 2: an error value, 3: the empty text; both are empty cells
        }
    }

    void on_string(std::string_view d) {
        if (!pending_string_) return;
        const auto [row, col] = *pending_string_;
        pending_string_.reset();
        // A long result goes on in CONTINUE records.
        std::vector<std::string_view> segments{d};
        Record more;
        while (reader_.peek_type() == kContinue && reader_.next(more)) segments.push_back(more.data);
        ContinuedData in(std::move(segments), xls_messages::kStringPastEnd);
        const size_t count = in.u16();
        const uint8_t flags = in.u8();
        std::string text;
        text.reserve(std::min(count, in.remaining()));
        in.read_chars(count, (flags & 0x01) != 0, text, decoder_);
        set(row, col, text_cell(std::move(text)));
    }

    RecordReader reader_;
    const CellContext& ctx_;
    CharDecoder& decoder_;
    WorksheetCollector collector_;
    std::optional<std::pair<uint16_t, uint16_t>> pending_string_;
};

}  // namespace

DataTable read_xls_content(std::string_view bytes) { return read_biff8_workbook(read_workbook_stream(bytes)); }

DataTable read_biff8_workbook(std::string_view stream) {
    const WorkbookGlobals globals = read_globals(stream);
    if (*globals.first_sheet_offset >= stream.size()) {
        throw PalvenorError(xls_messages::corrupt(xls_messages::kSheetOffset));
    }
    CharDecoder decoder(globals.code_page);
    const CellContext ctx = build_context(globals, decoder);
    return SheetReader(stream, *globals.first_sheet_offset, ctx, decoder).read();
}

}  // namespace palvenor
