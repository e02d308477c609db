/*
 * UTF-8 helpers for the reader and tables. They decode one code point, find the first invalid
 * byte, encode a code point, trim Unicode spaces, lowercase, and count or cut text by code points.
 * next_code_point is the one decoder under trim_view, code_point_count and first_code_points, so
 * each of them treats every ill-formed byte as a single U+FFFD. find_invalid_utf8 first lets an
 * SSSE3 block validator answer yes or no for the whole buffer when the CPU supports it. The slower
 * scalar scan runs only when the buffer is invalid or SSSE3 is absent, to find where the bad byte
 * is.
 */
#include "text_utils.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace palvenor {

// Spaces trimmed are tab through CR, 0x1C through the ASCII space, and the listed wider spaces
// including U+2000..U+200A and the ideographic space U+3000.
bool is_trim_space(char32_t cp) {
    if (cp <= 0x20) return (cp >= 0x09 && cp <= 0x0D) || (cp >= 0x1C && cp <= 0x20);
    switch (cp) {
        case 0x85: case 0xA0: case 0x1680:
        case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
            return true;
        default:
            return cp >= 0x2000 && cp <= 0x200A;
    }
}

// Requires pos < s.size(). On success pos moves past the whole sequence; otherwise it moves one
// byte and U+FFFD is returned, so callers always make progress.
char32_t next_code_point(std::string_view s, size_t& pos) {
    const auto b0 = static_cast<unsigned char>(s[pos]);
    if (b0 < 0x80) {
        ++pos;
        return b0;
    }
    // Yields the six payload bits of the continuation byte i places ahead, or -1 past the end or
    // for a non-continuation byte.
    auto cont = [&](size_t i) -> int {
        if (pos + i >= s.size()) return -1;
        const auto b = static_cast<unsigned char>(s[pos + i]);
        return (b & 0xC0) == 0x80 ? (b & 0x3F) : -1;
    };
    // C0 and C1 are left out because any two-byte form starting with them encodes a value below
    // 0x80.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        const int c1 = cont(1);
        if (c1 >= 0) {
            pos += 2;
            return (char32_t(b0 & 0x1F) << 6) | char32_t(c1);
        }
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        const int c1 = cont(1), c2 = cont(2);
        if (c1 >= 0 && c2 >= 0) {
            const char32_t cp = (char32_t(b0 & 0x0F) << 12) | (char32_t(c1) << 6) | char32_t(c2);
            // Overlong forms and surrogates are refused: E0 80 41 would give 0x001 (below 0x800)
            // and falls through to U+FFFD.
            if (cp >= 0x800 && (cp < 0xD800 || cp > 0xDFFF)) {
                pos += 3;
                return cp;
            }
        }
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        const int c1 = cont(1), c2 = cont(2), c3 = cont(3);
        if (c1 >= 0 && c2 >= 0 && c3 >= 0) {
            const char32_t cp = (char32_t(b0 & 0x07) << 18) | (char32_t(c1) << 12) |
                                (char32_t(c2) << 6) | char32_t(c3);
            // The range check refuses four-byte overlong forms and F4 sequences above U+10FFFF.
            if (cp >= 0x10000 && cp <= 0x10FFFF) {
                pos += 4;
                return cp;
            }
        }
    }
    ++pos;
    return 0xFFFD;
}

#if defined(__x86_64__)
namespace {

// Carries the block-crossing state: the previous 16 bytes, the flags for a sequence left open at
// the block's end, and accumulated error bits.
struct Utf8BlockState {
    __m128i prev, prev_incomplete, error;
};
struct Utf8Tables {
    __m128i byte_1_high, byte_1_low, byte_2_high, incomplete_max;
};

__attribute__((target("ssse3"), always_inline)) inline void utf8_check_block(Utf8BlockState& st, const Utf8Tables& t,
                                                                               __m128i input) {
    const __m128i low_nibble = _mm_set1_epi8(0x0F);
    // An all-ASCII block ends any sequence the previous block left open, so that block's pending
    // incompleteness becomes an error.
    if (_mm_movemask_epi8(input) == 0) {
        st.error = _mm_or_si128(st.error, st.prev_incomplete);
    } else {
        // alignr shifts in the last bytes of the previous block, giving each byte's predecessor
        // (prev1), and the bytes two and three back.
        const __m128i prev1 = _mm_alignr_epi8(input, st.prev, 15);
        const __m128i b1h = _mm_shuffle_epi8(t.byte_1_high, _mm_and_si128(_mm_srli_epi16(prev1, 4), low_nibble));
        const __m128i b1l = _mm_shuffle_epi8(t.byte_1_low, _mm_and_si128(prev1, low_nibble));
        const __m128i b2h = _mm_shuffle_epi8(t.byte_2_high, _mm_and_si128(_mm_srli_epi16(input, 4), low_nibble));
        const __m128i special = _mm_and_si128(_mm_and_si128(b1h, b1l), b2h);
        const __m128i prev2 = _mm_alignr_epi8(input, st.prev, 14);
        const __m128i prev3 = _mm_alignr_epi8(input, st.prev, 13);
        // Saturating subtraction keeps the high bit only where the byte two back is E0 or above,
        // or the byte three back F0 or above. Those are the positions that must be a third or
        // fourth byte.
        const __m128i third = _mm_subs_epu8(prev2, _mm_set1_epi8(static_cast<char>(0xE0 - 0x80)));
        const __m128i fourth = _mm_subs_epu8(prev3, _mm_set1_epi8(static_cast<char>(0xF0 - 0x80)));
        const __m128i must23 = _mm_and_si128(_mm_or_si128(third, fourth), _mm_set1_epi8(static_cast<char>(0x80)));
        // XOR with the lookup result records positions where the required third-or-fourth
        // continuation and the lookups disagree.
        st.error = _mm_or_si128(st.error, _mm_xor_si128(must23, special));
        // Stays nonzero when the block ends inside a sequence; checked by the next ASCII block or
        // after the loop.
        st.prev_incomplete = _mm_subs_epu8(input, t.incomplete_max);
    }
    st.prev = input;
}

// Whole-buffer UTF-8 check with 16-byte blocks, after Keiser and Lemire,
// "Validating UTF-8 in less than one instruction per byte" (2021): three
// nibble lookups classify each byte pair, and a byte that must be the third
// or fourth of a sequence is checked against the bytes two and three back.
// Answers only yes or no; the scalar scan below finds the offending offset.
__attribute__((target("ssse3"))) bool utf8_valid_ssse3(const unsigned char* data, size_t size) {
    constexpr uint8_t kTooShort = 1 << 0, kTooLong = 1 << 1, kOverlong3 = 1 << 2, kTooLarge = 1 << 3,
                      kSurrogate = 1 << 4, kOverlong2 = 1 << 5, kTooLarge1000 = 1 << 6, kOverlong4 = 1 << 6,
                      kTwoConts = 1 << 7;
    constexpr uint8_t kCarry = kTooShort | kTooLong | kTwoConts;
    const __m128i byte_1_high = _mm_setr_epi8(
        kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTwoConts, kTwoConts,
        kTwoConts, kTwoConts, kTooShort | kOverlong2, kTooShort, kTooShort | kOverlong3 | kSurrogate,
        static_cast<char>(kTooShort | kTooLarge | kTooLarge1000 | kOverlong4));
    const __m128i byte_1_low = _mm_setr_epi8(
        static_cast<char>(kCarry | kOverlong3 | kOverlong2 | kOverlong4), static_cast<char>(kCarry | kOverlong2),
        static_cast<char>(kCarry), static_cast<char>(kCarry), static_cast<char>(kCarry | kTooLarge),
        static_cast<char>(kCarry | kTooLarge | kTooLarge1000), static_cast<char>(kCarry | kTooLarge | kTooLarge1000),
        static_cast<char>(kCarry | kTooLarge | kTooLarge1000), static_cast<char>(kCarry | kTooLarge | kTooLarge1000),
        static_cast<char>(kCarry | kTooLarge | kTooLarge1000), static_cast<char>(kCarry | kTooLarge | kTooLarge1000),
        static_cast<char>(kCarry | kTooLarge | kTooLarge1000), static_cast<char>(kCarry | kTooLarge | kTooLarge1000),
        static_cast<char>(kCarry | kTooLarge | kTooLarge1000 | kSurrogate),
        static_cast<char>(kCarry | kTooLarge | kTooLarge1000), static_cast<char>(kCarry | kTooLarge | kTooLarge1000));
    const __m128i byte_2_high = _mm_setr_epi8(
        kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort,
        static_cast<char>(kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge1000 | kOverlong4),
        static_cast<char>(kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge),
        static_cast<char>(kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge),
        static_cast<char>(kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge), kTooShort, kTooShort, kTooShort,
        kTooShort);
    // A block ending inside a sequence: its last byte >= C0, second last >= E0, third last >= F0.
    const __m128i incomplete_max = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                                 static_cast<char>(0xF0 - 1), static_cast<char>(0xE0 - 1),
                                                 static_cast<char>(0xC0 - 1));
    // Zeroed state stands for ASCII before the first byte, so the first block has no predecessor
    // constraints.
    Utf8BlockState st{_mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128()};
    const Utf8Tables tables{byte_1_high, byte_1_low, byte_2_high, incomplete_max};
    size_t i = 0;
    for (; i + 16 <= size; i += 16) {
        utf8_check_block(st, tables, _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i)));
        // Every 1024 bytes the accumulated errors are tested so an invalid file returns early
        // instead of scanning to its end.
        if ((i & 1023) == 0 && _mm_movemask_epi8(_mm_cmpeq_epi8(st.error, _mm_setzero_si128())) != 0xFFFF) return false;
    }
    // The remainder is zero-padded; the zeros read as ASCII after the data, so a sequence cut off
    // by the end is flagged.
    if (i < size) {
        alignas(16) unsigned char tail[16] = {};
        __builtin_memcpy(tail, data + i, size - i);
        utf8_check_block(st, tables, _mm_load_si128(reinterpret_cast<const __m128i*>(tail)));
    }
    const __m128i error = _mm_or_si128(st.error, st.prev_incomplete);
    return _mm_movemask_epi8(_mm_cmpeq_epi8(error, _mm_setzero_si128())) == 0xFFFF;
}

}  // namespace
#endif

size_t find_invalid_utf8(std::string_view s) {
    // Runs over every byte of a large file before it is parsed, so ASCII is
    // skipped sixteen bytes at a time and multi-byte sequences are checked
    // inline (first-byte ranges exclude overlong forms, surrogates and code
    // points above U+10FFFF).
    const auto* const begin = reinterpret_cast<const unsigned char*>(s.data());
    const auto* const end = begin + s.size();
#if defined(__x86_64__)
    // The CPU check is done once per process and cached in the static.
    static const bool have_ssse3 = __builtin_cpu_supports("ssse3");
    // A failed fast check falls through to the scalar scan, which locates the offending byte.
    if (have_ssse3 && utf8_valid_ssse3(begin, s.size())) return std::string_view::npos;
#endif
    const unsigned char* p = begin;
    auto is_cont = [](unsigned char b) { return (b & 0xC0) == 0x80; };
    while (p < end) {
#if defined(__x86_64__)
        while (end - p >= 16) {
            const int mask = _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
            if (mask != 0) {
                // The lowest set mask bit is the first byte with its high bit set; the scan
                // resumes exactly there.
                p += __builtin_ctz(static_cast<unsigned>(mask));
                break;
            }
            p += 16;
        }
#endif
        while (p < end && *p < 0x80) ++p;
        if (p >= end) break;
        const unsigned char b0 = *p;
        const ptrdiff_t left = end - p;
        if (b0 >= 0xC2 && b0 <= 0xDF) {
            if (left < 2 || !is_cont(p[1])) break;
            p += 2;
        } else if (b0 >= 0xE0 && b0 <= 0xEF) {
            if (left < 3 || !is_cont(p[1]) || !is_cont(p[2])) break;
            // E0 needs a second byte of A0 or more: E0 9F BF would encode U+07FF, which fits in
            // two bytes.
            if (b0 == 0xE0 && p[1] < 0xA0) break;   // overlong
            if (b0 == 0xED && p[1] >= 0xA0) break;  // surrogate
            p += 3;
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            if (left < 4 || !is_cont(p[1]) || !is_cont(p[2]) || !is_cont(p[3])) break;
            if (b0 == 0xF0 && p[1] < 0x90) break;   // overlong
            if (b0 == 0xF4 && p[1] >= 0x90) break;  // above U+10FFFF
            p += 4;
        } else {
            break;  // stray continuation byte, C0/C1, F5..FF
        }
    }
    // p stops at the first invalid lead byte, even when the fault lies in a later continuation
    // byte.
    return p >= end ? std::string_view::npos : static_cast<size_t>(p - begin);
}

// Picks the sequence length from the value's range: U+4E2D is at least 0x800 and below 0x10000,
// giving E4 B8 AD.
void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Trims from both ends by code point; ill-formed bytes decode as U+FFFD, which is not a space, so
// trimming stops there.
std::string_view trim_view(std::string_view s) {
    size_t begin = 0;
    while (begin < s.size()) {
        size_t next = begin;
        if (!is_trim_space(next_code_point(s, next))) break;
        begin = next;
    }
    size_t end = s.size();
    while (end > begin) {
        // Step back to the start of the last code point.
        size_t start = end - 1;
        while (start > begin && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80 && end - start < 4) --start;
        size_t probe = start;
        const char32_t cp = next_code_point(s, probe);
        // The code point must end exactly at end; if decoding from start stops short, the bytes
        // are ill-formed and are kept.
        if (probe != end || !is_trim_space(cp)) break;
        end = start;
    }
    return s.substr(begin, end - begin);
}

std::string trim(std::string_view text) { return std::string(trim_view(text)); }

// ASCII text is lowered byte by byte without ICU; any non-ASCII byte sends the whole text through
// ICU.
std::string to_lower(std::string_view text) {
    bool ascii = true;
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii) {
        std::string out(text);
        for (char& c : out) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        return out;
    }
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    // The root locale makes the result independent of the user's locale, so no language-specific
    // casing rules apply.
    u.toLower(icu::Locale::getRoot());
    std::string out;
    u.toUTF8String(out);
    return out;
}

// Each ill-formed byte counts as one code point, matching how next_code_point advances.
size_t code_point_count(std::string_view text) {
    size_t count = 0, pos = 0;
    while (pos < text.size()) {
        next_code_point(text, pos);
        ++count;
    }
    return count;
}

// Returns the prefix holding at most n code points; a valid sequence is never split, and n past
// the end yields the whole text.
std::string_view first_code_points(std::string_view text, size_t n) {
    size_t pos = 0;
    for (size_t i = 0; i < n && pos < text.size(); ++i) next_code_point(text, pos);
    return text.substr(0, pos);
}

}  // namespace palvenor
