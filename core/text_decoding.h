#pragma once
// The decoding stage of the CSV reader: bytes -> UTF-8 text without a
// byte-order mark, before any splitting into lines and fields.

#include <cstddef>
#include <functional>
#include <string_view>

namespace palvenor {

// The text without a leading UTF-8 byte-order mark (EF BB BF).
std::string_view strip_utf8_bom(std::string_view text);

// Throws DecodingError when the bytes are not strictly valid UTF-8.
void check_utf8(std::string_view bytes);

// UTF-8 text decoded from another encoding, in memory of its own that is
// touched only as it is written and can be given back piece by piece.
class DecodedText {
public:
    DecodedText() = default;
    explicit DecodedText(size_t capacity);
    ~DecodedText();
    DecodedText(DecodedText&& other) noexcept;
    DecodedText& operator=(DecodedText&& other) noexcept;
    DecodedText(const DecodedText&) = delete;
    DecodedText& operator=(const DecodedText&) = delete;

    std::string_view text() const { return {data_, size_}; }
    char* data() { return data_; }
    size_t capacity() const { return capacity_; }
    void set_size(size_t size) { size_ = size; }
    // The first `count` bytes will not be read again: their pages are dropped.
    void release_prefix(size_t count);

private:
    char* data_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
    size_t released_ = 0;
};

// Decodes GB18030 (a superset of GBK and GB2312) into UTF-8. Stops at the
// first byte sequence that is not valid GB18030 and throws PalvenorError
// (not DecodingError: there is no further encoding to try). `on_consumed`
// hears how much of `bytes` has been decoded, so the caller may drop it.
DecodedText decode_gb18030(std::string_view bytes, const std::function<void(size_t)>& on_consumed = {});

}  // namespace palvenor
