#pragma once
// The decoding stage of the CSV reader: bytes -> UTF-8 text without a
// byte-order mark, before any splitting into lines and fields.

#include <string>
#include <string_view>

namespace palvenor {

// The text without a leading UTF-8 byte-order mark (EF BB BF).
std::string_view strip_utf8_bom(std::string_view text);

// Throws DecodingError when the bytes are not strictly valid UTF-8.
void check_utf8(std::string_view bytes);

// Decodes GB18030 (a superset of GBK and GB2312) into UTF-8. Stops at the
// first byte sequence that is not valid GB18030 and throws PalvenorError
// (not DecodingError: there is no further encoding to try).
std::string decode_gb18030(std::string_view bytes);

}  // namespace palvenor
