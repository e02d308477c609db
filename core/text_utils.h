#pragma once
// Text helpers shared by the readers, the column matcher and the reconciliation.
// All texts are UTF-8 in std::string.

#include <cstdint>
#include <string>
#include <string_view>

namespace palvenor {

// True for exactly the 29 white-space code points the system trims:
// U+0009..U+000D, U+001C..U+001F, U+0020, U+0085, U+00A0, U+1680,
// U+2000..U+200A, U+2028, U+2029, U+202F, U+205F, U+3000.
bool is_trim_space(char32_t cp);

// Removes leading and trailing white space (see is_trim_space).
// Returns a view into `text`.
std::string_view trim_view(std::string_view text);
std::string trim(std::string_view text);

// Unicode default lower-casing (root locale).
std::string to_lower(std::string_view text);

// Decodes one UTF-8 sequence starting at text[pos]; advances pos.
// Invalid bytes decode as U+FFFD and advance by one byte.
char32_t next_code_point(std::string_view text, size_t& pos);

// Number of code points in a UTF-8 text.
size_t code_point_count(std::string_view text);

// The first `n` code points of a UTF-8 text (the whole text when shorter).
std::string_view first_code_points(std::string_view text, size_t n);

// Appends the UTF-8 encoding of cp.
void append_utf8(std::string& out, char32_t cp);

// Strict UTF-8 validation: rejects overlong forms, surrogates and code points
// above U+10FFFF. Returns the byte offset of the first invalid sequence or
// std::string_view::npos when the whole text is valid.
size_t find_invalid_utf8(std::string_view bytes);

}  // namespace palvenor
