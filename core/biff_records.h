#pragma once
// BIFF8 record stream primitives: the record walk over a workbook stream,
// little-endian fields, and the strings that may continue into CONTINUE
// records. Every read is bounds-checked and throws PalvenorError.

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace palvenor::biff {

enum RecordType : uint16_t {
    kFormula = 0x0006,
    kEof = 0x000A,
    kDateMode = 0x0022,
    kFilePass = 0x002F,
    kContinue = 0x003C,
    kCodePage = 0x0042,
    kBoundSheet = 0x0085,
    kMulRk = 0x00BD,
    kMulBlank = 0x00BE,
    kRString = 0x00D6,
    kXf = 0x00E0,
    kSst = 0x00FC,
    kLabelSst = 0x00FD,
    kDimensions = 0x0200,
    kBlank = 0x0201,
    kNumber = 0x0203,
    kLabel = 0x0204,
    kBoolErr = 0x0205,
    kString = 0x0207,
    kArray = 0x0221,
    kTable = 0x0236,
    kRk = 0x027E,
    kFormat = 0x041E,
    kSharedFormula = 0x04BC,
    kBof = 0x0809,
};

inline constexpr uint16_t kBiff8Version = 0x0600;
inline constexpr uint16_t kBiff5Version = 0x0500;
inline constexpr uint16_t kGlobalsSubstream = 0x0005;
inline constexpr uint16_t kWorksheetSubstream = 0x0010;

// Little-endian fields; the caller has checked the bounds.
inline uint16_t u16_at(std::string_view d, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(d[at]) | (static_cast<uint8_t>(d[at + 1]) << 8));
}
inline uint32_t u32_at(std::string_view d, size_t at) {
    return static_cast<uint32_t>(u16_at(d, at)) | (static_cast<uint32_t>(u16_at(d, at + 2)) << 16);
}
inline double f64_at(std::string_view d, size_t at) {
    uint64_t bits = static_cast<uint64_t>(u32_at(d, at)) | (static_cast<uint64_t>(u32_at(d, at + 4)) << 32);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// Throws the "record incomplete" error unless `data` holds at least `n` bytes.
void require_size(std::string_view data, size_t n);

struct Record {
    uint16_t type = 0;
    std::string_view data;
};

// Walks the records of a stream from an offset.
class RecordReader {
public:
    explicit RecordReader(std::string_view stream, size_t offset = 0) : stream_(stream), pos_(offset) {}

    // False at the end of the stream; throws when a header or a length runs
    // past the end.
    bool next(Record& out);
    // The type of the next record, if a complete header follows.
    std::optional<uint16_t> peek_type() const;

private:
    std::string_view stream_;
    size_t pos_;
};

// Decodes character data to UTF-8. BIFF8 8-bit ("compressed") characters are
// the low bytes of UTF-16 in a Unicode workbook (code page 1200, the only one
// Excel writes); other writers store text in the workbook's code page, which
// is decoded with ICU.
class CharDecoder {
public:
    explicit CharDecoder(unsigned code_page);
    ~CharDecoder();
    CharDecoder(const CharDecoder&) = delete;
    CharDecoder& operator=(const CharDecoder&) = delete;

    void append_8bit(std::string& out, std::string_view bytes);
    // `pending_high` carries a high surrogate across calls (0 when none).
    static void append_utf16le(std::string& out, std::string_view bytes, char16_t& pending_high);
    static void finish_utf16(std::string& out, char16_t& pending_high);

private:
    void open_converter();

    unsigned code_page_;
    bool latin1_;
    struct Converter;
    std::unique_ptr<Converter> converter_;
};

// Reads a record's data and the data of the CONTINUE records after it as one
// sequence. Character arrays that cross into a CONTINUE record restart there
// with a fresh option byte (8-bit or UTF-16); every other field simply goes on.
class ContinuedData {
public:
    // `fault` is the reason given when the data runs out.
    ContinuedData(std::vector<std::string_view> segments, std::string_view fault);

    bool at_end() const;
    size_t remaining() const;
    uint8_t u8();
    uint16_t u16();
    uint32_t u32();
    void skip(uint64_t n);
    // Appends `count` characters starting in the given width.
    void read_chars(size_t count, bool utf16, std::string& out, CharDecoder& decoder);

private:
    [[noreturn]] void fail() const;
    void next_segment();
    void advance();

    std::vector<std::string_view> segments_;
    size_t seg_ = 0;
    size_t pos_ = 0;
    size_t before_ = 0;  // bytes of the segments before seg_
    size_t total_ = 0;
    std::string_view fault_;
    std::string raw8_;
};

// Reads one XLUnicodeString (16-bit length; 8-bit with `short_length`) from
// the record data at `pos`, advancing `pos`; rich-text runs and phonetic
// blocks are skipped.
std::string read_unicode_string(std::string_view data, size_t& pos, bool short_length, CharDecoder& decoder);

// Reads the shared-string table from the SST record and its CONTINUE records.
std::vector<std::string> read_shared_strings(std::vector<std::string_view> segments, CharDecoder& decoder);

}  // namespace palvenor::biff
