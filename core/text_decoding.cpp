#include "text_decoding.h"

#include <unicode/ucnv.h>

#include <memory>

#include "csv_messages.h"
#include "csv_tokenizer.h"
#include "error.h"
#include "text_utils.h"

namespace palvenor {

namespace {

struct ConverterCloser {
    void operator()(UConverter* c) const { ucnv_close(c); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

ConverterPtr open_converter(const char* name) {
    UErrorCode status = U_ZERO_ERROR;
    ConverterPtr c(ucnv_open(name, &status));
    if (U_FAILURE(status) || !c) throw PalvenorError(csv_messages::decoder_unavailable());
    return c;
}

}  // namespace

std::string_view strip_utf8_bom(std::string_view text) {
    static constexpr std::string_view kBom = "\xEF\xBB\xBF";
    if (text.substr(0, kBom.size()) == kBom) text.remove_prefix(kBom.size());
    return text;
}

void check_utf8(std::string_view bytes) {
    const size_t bad = find_invalid_utf8(bytes);
    if (bad != std::string_view::npos) throw DecodingError(csv_messages::invalid_utf8(bad));
}

std::string decode_gb18030(std::string_view bytes) {
    ConverterPtr source = open_converter("gb18030");
    ConverterPtr target = open_converter("utf-8");
    UErrorCode status = U_ZERO_ERROR;
    ucnv_setToUCallBack(source.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    if (U_FAILURE(status)) throw PalvenorError(csv_messages::decoder_unavailable());

    // One GB18030 byte never grows beyond 1.5 UTF-8 bytes (2 -> 3, 4 -> 4, 1 -> 1),
    // so one call with this much room cannot overflow.
    std::string out(bytes.size() + bytes.size() / 2 + 16, '\0');
    char* out_begin = out.data();
    char* out_pos = out_begin;
    const char* src = bytes.data();
    const char* const src_end = src + bytes.size();
    UChar pivot[4096];
    UChar* pivot_source = pivot;
    UChar* pivot_target = pivot;
    ucnv_convertEx(target.get(), source.get(), &out_pos, out_begin + out.size(), &src, src_end, pivot, &pivot_source,
                   &pivot_target, pivot + std::size(pivot), true, true, &status);
    if (U_FAILURE(status)) {
        const size_t offset = static_cast<size_t>(src - bytes.data());
        throw PalvenorError(csv_messages::invalid_in_both_encodings(csv_line_number(bytes, offset)));
    }
    out.resize(static_cast<size_t>(out_pos - out_begin));
    return out;
}

}  // namespace palvenor
