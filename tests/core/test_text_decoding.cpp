/*
 * Tests the UTF-8 validator find_invalid_utf8 against a byte-by-byte reference of well-formed
 * sequences, first on fixed cases slid across many offsets and then on random mixes. The reference
 * returns the offset of the first byte that starts no well-formed sequence, or npos, and the
 * validator must give the same answer. The remaining tests cover check_utf8, strip_utf8_bom and
 * decode_gb18030: the decoded text, progress reported in steps, and failures that must raise a
 * PalvenorError naming GB18030 rather than the UTF-8 DecodingError.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>
#include <string>

#include "error.h"
#include "text_decoding.h"
#include "text_utils.h"

using namespace palvenor;

namespace {

// The definition, one code point at a time: the offset of the first byte
// that does not start a well-formed sequence (Unicode table 3-7).
size_t reference_invalid_offset(std::string_view s) {
    size_t i = 0;
    auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    while (i < s.size()) {
        const unsigned char b0 = byte(i);
        size_t len = 0;
        // lo and hi bound the second byte only. The four lead bytes that narrow them exclude
        // overlong forms (E0, F0), surrogates (ED) and values above U+10FFFF (F4); every later
        // byte stays within 80–BF.
        unsigned char lo = 0x80, hi = 0xBF;
        if (b0 < 0x80) len = 1;
        else if (b0 >= 0xC2 && b0 <= 0xDF) len = 2;
        else if (b0 == 0xE0) len = 3, lo = 0xA0;
        else if (b0 == 0xED) len = 3, hi = 0x9F;
        else if (b0 >= 0xE1 && b0 <= 0xEF) len = 3;
        else if (b0 == 0xF0) len = 4, lo = 0x90;
        else if (b0 == 0xF4) len = 4, hi = 0x8F;
        else if (b0 >= 0xF1 && b0 <= 0xF3) len = 4;
        else return i;
        // A sequence cut off by the end of the text is reported at its lead byte. For "a" followed
        // by two bytes of a three-byte form, i is 1, len is 3, and 1 + 3 > 3 returns 1.
        if (i + len > s.size()) return i;
        for (size_t k = 1; k < len; ++k) {
            const unsigned char b = byte(i + k);
            const unsigned char l = k == 1 ? lo : 0x80, h = k == 1 ? hi : 0xBF;
            // An out-of-range continuation byte fails the whole sequence at its lead byte, not at
            // the bad byte itself.
            if (b < l || b > h) return i;
        }
        i += len;
    }
    return std::string_view::npos;
}

}  // namespace

TEST(Utf8Validation, KnownSequencesAtEveryBlockPosition) {
    struct Case { std::string bytes; size_t bad; };  // bad: offset within `bytes`, npos when valid
    const size_t ok = std::string_view::npos;
    const Case cases[] = {
        {"订单编号,金额", ok},
        {"\xC2\x80", ok},
        {"\xEF\xBB\xBF", ok},            // BOM
        {"\xEF\xBF\xBD", ok},            // U+FFFD itself
        {"\xF0\x90\x80\x80", ok},        // U+10000
        {"\xF4\x8F\xBF\xBF", ok},        // U+10FFFF
        {"\xED\x9F\xBF", ok},            // U+D7FF
        {"\xC0\xAF", 0},                 // overlong "/"
        {"\xC1\xBF", 0},
        {"\xE0\x9F\xBF", 0},             // overlong 3-byte
        {"\xF0\x8F\xBF\xBF", 0},         // overlong 4-byte
        {"\xED\xA0\x80", 0},             // surrogate U+D800
        {"\xED\xBF\xBF", 0},             // surrogate U+DFFF
        {"\xF4\x90\x80\x80", 0},         // above U+10FFFF
        {"\xF5\x80\x80\x80", 0},
        {"\xFF", 0},
        {"\x80", 0},                     // stray continuation
        {"a\xE4\xB8", 1},                // truncated at the end
        {"\xE4\xB8" "a", 0},
        {"\xE4\xB8\xAD\x80", 3},
        {"\xB6\xA9\xB5\xA5", 0},         // GB18030 订单
    };
    for (const Case& c : cases) {
        // Padding with 0 to 39 ASCII bytes starts each case at every offset up to 39, and the
        // ASCII tail checks that valid text after the case changes nothing. The expected offset
        // moves with the padding: pad 5 and bad 3 give 8.
        for (size_t pad = 0; pad < 40; ++pad) {
            for (const char* tail : {"", "tail of ascii text"}) {
                const std::string s = std::string(pad, 'x') + c.bytes + tail;
                const size_t want = c.bad == ok ? ok : pad + c.bad;
                ASSERT_EQ(find_invalid_utf8(s), want) << "pad " << pad << " case " << c.bytes;
            }
        }
    }
}

TEST(Utf8Validation, AgreesWithTheDefinitionOnRandomText) {
    const std::string pieces[] = {"a", ",", "\n", "12345678", "订", "é", "\xF0\x9F\x98\x80", "\xE4", "\xB8",
                                  "\xED\xA0\x80", "\xC0\x80", "\xF4\x90\x80\x80", "\xFF", "\xE0\xA0\x80",
                                  "\xF0\x90\x80\x80", "\xEF\xBF\xBD"};
    std::mt19937 rng(7);
    for (int round = 0; round < 20000; ++round) {
        std::string s;
        const int count = static_cast<int>(rng() % 60);
        // Mostly valid pieces, so that invalid bytes land deep inside long texts too.
        for (int i = 0; i < count; ++i) {
            // Each branch draws a fresh number. 97 in 100 picks come from the first seven pieces
            // and the rest from the whole list. The fixed seed keeps any failure reproducible.
            const size_t pick = rng() % 100 < 97 ? rng() % 7 : rng() % std::size(pieces);
            s += pieces[pick];
        }
        // Lone lead bytes and continuation bytes may join their neighbours into valid sequences or
        // not; the reference decides each case.
        ASSERT_EQ(find_invalid_utf8(s), reference_invalid_offset(s)) << testing::PrintToString(s);
    }
}

TEST(TextDecoding, Utf8CheckThrowsTheDecodingErrorOnly) {
    EXPECT_NO_THROW(check_utf8("订单编号"));
    // Invalid UTF-8 must throw DecodingError specifically, the type the GB18030 test below must
    // never see.
    EXPECT_THROW(check_utf8("\xB6\xA9"), DecodingError);
    EXPECT_EQ(strip_utf8_bom("\xEF\xBB\xBF订单编号"), "订单编号");
    EXPECT_EQ(strip_utf8_bom("订单编号"), "订单编号");
    // Only the full three-byte mark is removed; a two-byte prefix of it is left unchanged.
    EXPECT_EQ(strip_utf8_bom("\xEF\xBB"), "\xEF\xBB");
}

TEST(TextDecoding, Gb18030ReportsConsumedInputInSteps) {
    // 订 repeated across several steps; every report grows and the last covers everything.
    std::string gb;
    // Builds 3,000,000 input bytes of one two-byte character; each decodes to three UTF-8 bytes,
    // hence 4,500,000 bytes of text.
    for (int i = 0; i < 1500000; ++i) gb += "\xB6\xA9";
    std::vector<size_t> reports;
    const DecodedText text = decode_gb18030(gb, [&](size_t n) { reports.push_back(n); });
    // At least two reports show that progress comes in steps. is_sorted allows equal neighbours,
    // and the last report must equal the input size.
    ASSERT_GE(reports.size(), 2u);
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
    EXPECT_EQ(reports.back(), gb.size());
    ASSERT_EQ(text.text().size(), 4500000u);
    EXPECT_EQ(text.text().substr(text.text().size() - 6), "订订");
}

TEST(TextDecoding, Gb18030) {
    EXPECT_EQ(decode_gb18030("\xB6\xA9\xB5\xA5\xB1\xE0\xBA\xC5,a\r\n").text(), "订单编号,a\r\n");
    EXPECT_EQ(decode_gb18030("\xA2\xE3").text(), "€");
    EXPECT_EQ(decode_gb18030("\x95\x32\x82\x36").text(), "\xF0\xA0\x80\x80");  // four-byte form: U+20000
    EXPECT_EQ(decode_gb18030("\x84\x31\x95\x33" "a").text(), "\xEF\xBB\xBF" "a");  // U+FEFF, removed later by strip_utf8_bom
    // Empty input decodes to empty text without an error.
    EXPECT_EQ(decode_gb18030("").text(), "");
    // Four malformed inputs, with the fault inside the text, alone, or at the end; each must
    // throw.
    for (const std::string& bad : {std::string("a,\xFF\n"), std::string("\xB6"), std::string("ab\x80"),
                                  std::string("\x81\x30")}) {
        try {
            decode_gb18030(bad);
            ADD_FAILURE() << "decoded " << testing::PrintToString(bad);
        } catch (const DecodingError&) {
            // DecodingError is caught before PalvenorError so that, if it is a subclass, it counts
            // as a failure instead of passing the test.
            ADD_FAILURE() << "a GB18030 failure must not look like the UTF-8 decoding error";
        } catch (const PalvenorError& e) {
            EXPECT_NE(std::string(e.what()).find("GB18030"), std::string::npos) << e.what();
        }
    }
}
