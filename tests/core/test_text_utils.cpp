/*
 * Tests the Unicode text helpers: trim's exact white-space set, default lower-casing, strict UTF-8
 * validation, and code-point counting and prefixes. Most case sets are tables walked in a loop,
 * with the input streamed into the failure message.
 */
#include <gtest/gtest.h>

#include "text_utils.h"

using namespace palvenor;

TEST(TextUtils, TrimRemovesExactlyTheTwentyNineSpaces) {
    const char32_t spaces[] = {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x1C, 0x1D, 0x1E, 0x1F, 0x20,
                               0x85, 0xA0, 0x1680, 0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006,
                               0x2007, 0x2008, 0x2009, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
    // Ties the list length to the count in the test name.
    static_assert(sizeof(spaces) / sizeof(spaces[0]) == 29);
    for (char32_t cp : spaces) {
        std::string s;
        append_utf8(s, cp);
        // Padding both ends checks that trim strips leading and trailing copies alike and leaves
        // the inner text intact.
        const std::string padded = s + "订单" + s;
        EXPECT_EQ(trim(padded), "订单") << std::hex << static_cast<unsigned>(cp);
    }
    // Not white space: zero-width space, BOM, and their neighbours in the table.
    for (char32_t cp : {char32_t(0x200B), char32_t(0xFEFF), char32_t(0x08), char32_t(0x0E), char32_t(0x1B),
                        char32_t(0x180E), char32_t(0x3001)}) {
        std::string s;
        append_utf8(s, cp);
        // These code points must survive at both ends, so the result equals the input.
        EXPECT_EQ(trim(s + "x" + s), s + "x" + s) << std::hex << static_cast<unsigned>(cp);
    }
    // A text made only of white space trims to empty, and inner blanks are kept.
    EXPECT_EQ(trim(" \t\u3000 "), "");
    EXPECT_EQ(trim(" a b "), "a b");
}

TEST(TextUtils, LowerCasingIsUnicodeDefault) {
    struct Case { const char* in; const char* out; };
    const Case cases[] = {
        {"Order ID", "order id"},
        {"订单编号", "订单编号"},
        {"ÉCOLE", "école"},
        {"ΟΔΟΣ", "οδος"},          // final sigma stays a plain sigma in default lower-casing
        {"İ", "i\u0307"},          // dotted capital I
        {"ＧＭＶ", "ｇｍｖ"},        // full-width letters stay full-width
        {"МОСКВА", "москва"},
    };
    for (const Case& c : cases) EXPECT_EQ(to_lower(c.in), c.out) << c.in;
}

TEST(TextUtils, StrictUtf8Validation) {
    struct Case { std::string bytes; size_t invalid_at; };
    const Case cases[] = {
        {"plain ascii", std::string_view::npos},
        {"订单\uFFFD", std::string_view::npos},
        {"\xC0\xAF", 0},                  // overlong slash
        {"ab\xE0\x80\xAF", 2},            // overlong three-byte form
        {"\xED\xA0\x80", 0},              // surrogate U+D800
        {"\xF4\x90\x80\x80", 0},          // above U+10FFFF
        {"abcdefgh\xB6\xA9", 8},          // GB18030 bytes after an ASCII run
        {"\xE8\xAE", 0},                  // truncated sequence
    };
    for (const Case& c : cases) EXPECT_EQ(find_invalid_utf8(c.bytes), c.invalid_at) << c.bytes;
}

TEST(TextUtils, CodePointHelpers) {
    // Counts code points, not bytes: the three-symbol text gives 3 although its UTF-8 is longer.
    EXPECT_EQ(code_point_count("2026-10-03 14:22:00"), 19u);
    EXPECT_EQ(code_point_count("订单🚨"), 3u);
    EXPECT_EQ(first_code_points("2026-10-03 14:22:00", 10), "2026-10-03");
    // Ten Chinese code points are thirty bytes, so a cut by bytes would split characters; input
    // shorter than the limit comes back whole.
    EXPECT_EQ(first_code_points("二〇二六年十月三日下午", 10), "二〇二六年十月三日下");
    EXPECT_EQ(first_code_points("nan", 10), "nan");
}
