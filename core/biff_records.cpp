/*
 * Reads BIFF8 workbook records and the text inside them. RecordReader walks 4-byte headers (type,
 * then length) and hands out views into the stream without copying. ContinuedData joins a record's
 * payload with the payloads of the CONTINUE records after it into one byte sequence, and throws
 * its fault reason when the bytes run out. Character arrays are decoded through CharDecoder, which
 * opens an ICU converter only the first time non-ASCII 8-bit text needs one. read_unicode_string
 * and read_shared_strings both parse strings with read_xl_string.
 */
#include "biff_records.h"

#include <unicode/ucnv.h>

#include <algorithm>

#include "error.h"
#include "text_utils.h"
#include "xls_messages.h"

namespace palvenor::biff {

void require_size(std::string_view data, size_t n) {
    if (data.size() < n) throw PalvenorError(xls_messages::corrupt(xls_messages::kRecordTooShort));
}

bool RecordReader::next(Record& out) {
    if (pos_ >= stream_.size()) return false;
    // One to three trailing bytes are not a whole header, so they count as corruption rather than
    // the end of the stream.
    if (stream_.size() - pos_ < 4) throw PalvenorError(xls_messages::corrupt(xls_messages::kRecordPastEnd));
    const uint16_t type = u16_at(stream_, pos_);
    const uint16_t length = u16_at(stream_, pos_ + 2);
    // The earlier check guarantees at least 4 bytes remain, so this subtraction cannot wrap; with
    // 10 bytes left and a length of 8, 10 - 4 = 6 < 8 throws.
    if (stream_.size() - pos_ - 4 < length) throw PalvenorError(xls_messages::corrupt(xls_messages::kRecordPastEnd));
    out.type = type;
    out.data = stream_.substr(pos_ + 4, length);
    // The position moves past the header and the data, so the next call starts at the following
    // record.
    pos_ += 4 + static_cast<size_t>(length);
    return true;
}

std::optional<uint16_t> RecordReader::peek_type() const {
    // Unlike next, a partial header gives nullopt here instead of throwing.
    if (pos_ >= stream_.size() || stream_.size() - pos_ < 4) return std::nullopt;
    return u16_at(stream_, pos_);
}

// ---------------------------------------------------------------------------

struct CharDecoder::Converter {
    UConverter* handle = nullptr;
    ~Converter() {
        if (handle) ucnv_close(handle);
    }
};

CharDecoder::CharDecoder(unsigned code_page)
    // 1200 is UTF-16 (8-bit characters are its low bytes); 0 means the
    // workbook named none; 367 is US-ASCII, a subset of Latin-1.
    : code_page_(code_page), latin1_(code_page == 1200 || code_page == 0 || code_page == 367) {}

CharDecoder::~CharDecoder() = default;

// Tries each candidate ICU name in order and keeps the first that opens; code page 936, for
// example, tries "windows-936", then "cp936", then "ibm-936". Throws when none of them opens.
void CharDecoder::open_converter() {
    std::vector<std::string> names;
    switch (code_page_) {
        case 32768: names = {"macintosh"}; break;
        case 32769: names = {"windows-1252"}; break;
        default: {
            const std::string n = std::to_string(code_page_);
            names = {"windows-" + n, "cp" + n, "ibm-" + n};
        }
    }
    // The wrapper owns the handle and closes it on destruction; it is moved into converter_ only
    // on success.
    auto converter = std::make_unique<Converter>();
    for (const std::string& name : names) {
        UErrorCode status = U_ZERO_ERROR;
        UConverter* handle = ucnv_open(name.c_str(), &status);
        if (U_SUCCESS(status) && handle) {
            converter->handle = handle;
            converter_ = std::move(converter);
            return;
        }
        // A handle returned together with a failure status is closed before the next name is
        // tried.
        if (handle) ucnv_close(handle);
    }
    throw PalvenorError(xls_messages::unsupported_code_page(code_page_));
}

void CharDecoder::append_8bit(std::string& out, std::string_view bytes) {
    // Text made only of bytes below 0x80 is appended unchanged, whatever the code page.
    const bool ascii = std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<uint8_t>(c) < 0x80; });
    if (ascii) {
        out.append(bytes);
        return;
    }
    if (latin1_) {
        // Each byte is its own code point, so 0xE9 becomes U+00E9, written as two UTF-8 bytes.
        for (char c : bytes) append_utf8(out, static_cast<uint8_t>(c));
        return;
    }
    // Opened lazily, so an unsupported code page raises an error only once non-ASCII 8-bit text
    // actually turns up.
    if (!converter_) open_converter();
    // One byte never gives more than one UTF-16 unit, except four-byte
    // GB18030 sequences, which give two.
    std::u16string units(bytes.size() + 1, u'\0');
    UErrorCode status = U_ZERO_ERROR;
    // Clears any partial sequence left in the converter by the previous call.
    ucnv_resetToUnicode(converter_->handle);
    const int32_t n = ucnv_toUChars(converter_->handle, reinterpret_cast<UChar*>(units.data()),
                                    static_cast<int32_t>(units.size()), bytes.data(),
                                    static_cast<int32_t>(bytes.size()), &status);
    if (U_FAILURE(status)) throw PalvenorError(xls_messages::unsupported_code_page(code_page_));
    // ICU's output goes through append_utf16le two bytes at a time, so surrogate pairs join and
    // unpaired surrogates become U+FFFD.
    char16_t pending = 0;
    for (int32_t i = 0; i < n; ++i) {
        const char16_t u = units[static_cast<size_t>(i)];
        char two[2] = {static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
        append_utf16le(out, std::string_view(two, 2), pending);
    }
    finish_utf16(out, pending);
}

void CharDecoder::append_utf16le(std::string& out, std::string_view bytes, char16_t& pending_high) {
    // A trailing odd byte is not read, because only whole 16-bit units are counted.
    const size_t n = bytes.size() / 2;
    for (size_t i = 0; i < n; ++i) {
        const char16_t u = static_cast<char16_t>(static_cast<uint8_t>(bytes[2 * i]) |
                                                 (static_cast<uint8_t>(bytes[2 * i + 1]) << 8));
        if (pending_high) {
            if (u >= 0xDC00 && u <= 0xDFFF) {
                // For D83D followed by DE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                append_utf8(out, 0x10000 + ((static_cast<char32_t>(pending_high) - 0xD800) << 10) + (u - 0xDC00));
                pending_high = 0;
                continue;
            }
            // A high surrogate that is not followed by a low one becomes U+FFFD, and the current
            // unit is then handled normally below.
            append_utf8(out, 0xFFFD);
            pending_high = 0;
        }
        if (u < 0x80) {
            out.push_back(static_cast<char>(u));
        } else if (u >= 0xD800 && u <= 0xDBFF) {
            pending_high = u;
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            append_utf8(out, 0xFFFD);
        } else {
            append_utf8(out, u);
        }
    }
}

void CharDecoder::finish_utf16(std::string& out, char16_t& pending_high) {
    // A high surrogate still waiting when the text ends becomes U+FFFD.
    if (pending_high) append_utf8(out, 0xFFFD);
    pending_high = 0;
}

// ---------------------------------------------------------------------------

ContinuedData::ContinuedData(std::vector<std::string_view> segments, std::string_view fault)
    : segments_(std::move(segments)), fault_(fault) {
    // The total is fixed here, so remaining() is total_ - before_ - pos_ and never needs to rescan
    // the segments.
    for (std::string_view seg : segments_) total_ += seg.size();
}

void ContinuedData::advance() {
    // Adding the finished segment's size to before_ keeps remaining() correct after the move.
    before_ += segments_[seg_].size();
    ++seg_;
    pos_ = 0;
}

void ContinuedData::fail() const { throw PalvenorError(xls_messages::corrupt(fault_)); }

bool ContinuedData::at_end() const { return remaining() == 0; }

size_t ContinuedData::remaining() const { return total_ - before_ - pos_; }

void ContinuedData::next_segment() {
    advance();
    if (seg_ >= segments_.size()) fail();
}

uint8_t ContinuedData::u8() {
    while (seg_ < segments_.size() && pos_ >= segments_[seg_].size()) advance();
    if (seg_ >= segments_.size()) fail();
    return static_cast<uint8_t>(segments_[seg_][pos_++]);
}

uint16_t ContinuedData::u16() {
    // Built from two u8 reads, so a field split between two segments still comes out
    // little-endian.
    const uint16_t lo = u8();
    return static_cast<uint16_t>(lo | (u8() << 8));
}

uint32_t ContinuedData::u32() {
    const uint32_t lo = u16();
    return lo | (static_cast<uint32_t>(u16()) << 16);
}

void ContinuedData::skip(uint64_t n) {
    while (n > 0) {
        if (seg_ >= segments_.size()) fail();
        const size_t avail = segments_[seg_].size() - pos_;
        const size_t step = static_cast<size_t>(std::min<uint64_t>(n, avail));
        pos_ += step;
        n -= step;
        // Moves to the next segment only while bytes remain to skip, so the position can rest at
        // the end of a segment.
        if (n > 0) advance();
    }
}

// Counts characters, not bytes. UTF-16 runs are decoded in whole pairs per segment. 8-bit runs
// that span segments are gathered in raw8_ and decoded later. pending_high carries a surrogate
// across segment boundaries.
void ContinuedData::read_chars(size_t count, bool utf16, std::string& out, CharDecoder& decoder) {
    if (count == 0) return;
    if (seg_ >= segments_.size()) fail();
    char16_t pending_high = 0;
    raw8_.clear();
    while (count > 0) {
        if (pos_ >= segments_[seg_].size()) {
            // The characters go on in the next CONTINUE record, which starts
            // with its own option byte.
            next_segment();
            if (segments_[seg_].empty()) fail();
            const bool next_utf16 = (static_cast<uint8_t>(segments_[seg_][0]) & 0x01) != 0;
            pos_ = 1;
            // Buffered 8-bit bytes are decoded before any UTF-16 characters that follow, so the
            // output keeps the characters in order.
            if (next_utf16 && !raw8_.empty()) {
                decoder.append_8bit(out, raw8_);
                raw8_.clear();
            }
            utf16 = next_utf16;
            continue;
        }
        const std::string_view seg = segments_[seg_];
        const size_t avail = seg.size() - pos_;
        if (utf16) {
            const size_t n = std::min(count, avail / 2);
            if (n == 0) fail();  // an odd byte left at the end of the record
            CharDecoder::append_utf16le(out, seg.substr(pos_, 2 * n), pending_high);
            pos_ += 2 * n;
            count -= n;
        } else {
            const size_t n = std::min(count, avail);
            // When the whole remaining count lies in this segment and nothing is buffered, the
            // bytes are decoded in place without a copy.
            if (n == count && raw8_.empty()) {
                decoder.append_8bit(out, seg.substr(pos_, n));
            } else {
                // Kept together so a multi-byte character split by a
                // CONTINUE record decodes whole.
                raw8_.append(seg.substr(pos_, n));
            }
            pos_ += n;
            count -= n;
        }
    }
    // A high surrogate still pending becomes U+FFFD, and after that any buffered 8-bit bytes are
    // decoded.
    CharDecoder::finish_utf16(out, pending_high);
    if (!raw8_.empty()) {
        decoder.append_8bit(out, raw8_);
        raw8_.clear();
    }
}

namespace {

// The layout is: character count (u8 or u16), then an option byte; bit 0x08 adds a u16 run count
// and bit 0x04 a u32 phonetic size. Then come the characters, then 4 bytes per run plus the
// phonetic bytes, all skipped; for example, 2 runs and 10 phonetic bytes skip 18.
std::string read_xl_string(ContinuedData& data, bool short_length, CharDecoder& decoder) {
    const size_t count = short_length ? data.u8() : data.u16();
    const uint8_t flags = data.u8();
    const uint16_t runs = (flags & 0x08) ? data.u16() : 0;
    const uint32_t phonetic = (flags & 0x04) ? data.u32() : 0;
    std::string text;
    // Characters take at least one byte each: no reserve beyond what is there.
    text.reserve(std::min(count, data.remaining()));
    data.read_chars(count, (flags & 0x01) != 0, text, decoder);
    data.skip(uint64_t{runs} * 4 + phonetic);
    return text;
}

}  // namespace

std::string read_unicode_string(std::string_view data, size_t& pos, bool short_length, CharDecoder& decoder) {
    if (pos > data.size()) throw PalvenorError(xls_messages::corrupt(xls_messages::kStringPastEnd));
    const std::string_view rest = data.substr(pos);
    // Only the rest of this one record forms the single segment, so the string cannot continue
    // into a CONTINUE record here.
    ContinuedData in({rest}, xls_messages::kStringPastEnd);
    std::string text = read_xl_string(in, short_length, decoder);
    // The new position comes from the bytes left over: size 20, pos 5 and a 7-byte string leave 8,
    // so pos becomes 12.
    pos = data.size() - in.remaining();
    return text;
}

std::vector<std::string> read_shared_strings(std::vector<std::string_view> segments, CharDecoder& decoder) {
    ContinuedData in(std::move(segments), xls_messages::kSstShort);
    in.u32();  // total references: not needed
    // The second count gives the number of strings, which are read back to back across the
    // CONTINUE segments.
    const uint32_t unique = in.u32();
    std::vector<std::string> strings;
    // Each string takes at least three bytes, so a lying count cannot make
    // this reserve more than the data could hold.
    strings.reserve(std::min<size_t>(unique, in.remaining() / 3));
    for (uint32_t i = 0; i < unique; ++i) strings.push_back(read_xl_string(in, false, decoder));
    return strings;
}

}  // namespace palvenor::biff
