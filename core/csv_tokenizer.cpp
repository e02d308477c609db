/*
 * Splits CSV text into records of fields without copying: next_record walks the text from the
 * tokenizer's position, skips blank line breaks, scans quoted fields quote by quote with memchr
 * and plain fields with find_field_end, and stores views into the reused CsvRecord. A field that
 * needs unquoting keeps its raw bytes and an escaped flag, and append_unescaped resolves it later.
 * csv_line_number turns a byte offset into a line number for error messages.
 */
#include "csv_tokenizer.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "csv_messages.h"
#include "error.h"

namespace palvenor {

namespace {

// Only these three bytes end an unquoted field; a quote in the middle of a plain field is ordinary
// data.
inline bool ends_unquoted(char c) { return c == ',' || c == '\n' || c == '\r'; }

// First comma, CR or LF at or after p, or end. Sixteen bytes at a time while
// a whole block lies inside the text.
inline const char* find_field_end(const char* p, const char* end) {
#if defined(__SSE2__)
    // Each 16-byte block is compared with all three separators at once; movemask sets one bit per
    // matching byte, and ctz gives the first one. For example, a comma at byte 5 of a block
    // returns p + 5. The loop runs only while 16 bytes remain, so the load never reads past the
    // end, and the scalar loop below finishes the tail.
    const __m128i comma = _mm_set1_epi8(',');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    while (end - p >= 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, comma), _mm_cmpeq_epi8(block, lf)),
                                          _mm_cmpeq_epi8(block, cr));
        const int mask = _mm_movemask_epi8(hits);
        if (mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
        p += 16;
    }
#endif
    while (p < end && !ends_unquoted(*p)) ++p;
    return p;
}

}  // namespace

// Appends to `out` rather than replacing it. For example, raw `"a""b"x` appends a"bx: the opening
// quote is dropped, the doubled quote becomes one, the closing quote is dropped, and the trailing
// x is copied as it stands. Raw text that does not start with a quote is appended unchanged.
void append_unescaped(std::string_view raw, std::string& out) {
    size_t i = 0;
    if (!raw.empty() && raw[0] == '"') {
        i = 1;
        while (i < raw.size()) {
            const char c = raw[i];
            if (c == '"') {
                if (i + 1 < raw.size() && raw[i + 1] == '"') {
                    out.push_back('"');
                    i += 2;
                    continue;
                }
                ++i;  // closing quote
                break;
            }
            out.push_back(c);
            ++i;
        }
    }
    out.append(raw.substr(i));
}

bool CsvTokenizer::next_record(CsvRecord& fields) {
    fields.clear();
    const char* const data = text_.data();
    const size_t n = text_.size();
    // Entirely empty lines: any line break where a record would start.
    while (pos_ < n && (data[pos_] == '\n' || data[pos_] == '\r')) ++pos_;
    if (pos_ >= n) return false;
    record_start_ = pos_;
    for (;;) {
        // memchr jumps from quote to quote. A quote followed by another is a doubled quote, and
        // the scan continues after the pair; the first lone quote closes the field, leaving q just
        // past it.
        if (pos_ < n && data[pos_] == '"') {
            const size_t open = pos_;
            size_t q = open + 1;
            bool escaped = false;
            for (;;) {
                const void* hit = q < n ? std::memchr(data + q, '"', n - q) : nullptr;
                // The error reports the line of the opening quote, not the end of the text,
                // because the open quote may have swallowed many lines.
                if (!hit) throw PalvenorError(csv_messages::unterminated_quote(csv_line_number(text_, open)));
                q = static_cast<size_t>(static_cast<const char*>(hit) - data) + 1;
                if (q < n && data[q] == '"') {
                    escaped = true;
                    ++q;
                    continue;
                }
                break;
            }
            // If there is no doubled quote, the view between the quotes is the final text: for
            // `"ab",` open=0 and q=4, giving substr(1, 2) = ab. Otherwise the raw bytes, quotes
            // included, are kept for append_unescaped.
            if (q >= n || ends_unquoted(data[q])) {
                if (escaped) {
                    fields.push(text_.substr(open, q - open), true);
                } else {
                    fields.push(text_.substr(open + 1, q - open - 2), false);
                }
                pos_ = q;
            } else {
                // Bytes after the closing quote: kept as they stand.
                const size_t end = static_cast<size_t>(find_field_end(data + q, data + n) - data);
                fields.push(text_.substr(open, end - open), true);
                pos_ = end;
            }
        } else {
            const size_t end = static_cast<size_t>(find_field_end(data + pos_, data + n) - data);
            fields.push(text_.substr(pos_, end - pos_), false);
            pos_ = end;
        }
        if (pos_ >= n) return true;
        // A comma continues the same record, so "a," ends with an empty last field. A CR directly
        // followed by LF is consumed as one line break.
        const char sep = data[pos_++];
        if (sep == ',') continue;
        if (sep == '\r' && pos_ < n && data[pos_] == '\n') ++pos_;
        return true;
    }
}

size_t csv_line_number(std::string_view text, size_t offset) {
    if (offset > text.size()) offset = text.size();
    size_t line = 1;
    for (size_t i = 0; i < offset; ++i) {
        const char c = text[i];
        if (c == '\n') {
            ++line;
        } else if (c == '\r') {
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
            ++line;
        }
    }
    return line;
}

}  // namespace palvenor
