/*
 * Turns raw file bytes into UTF-8 text for the CSV reader. A leading byte-order mark is cut off,
 * UTF-8 input is checked with find_invalid_utf8, and GB18030 input is converted by ICU into a
 * DecodedText. That DecodedText owns an anonymous mapping sized before conversion: decode_gb18030
 * writes through data(), then records the length with set_size. Pages already parsed can later be
 * handed back with release_prefix. ICU converters are held in unique_ptrs, so each is closed even
 * when a conversion throws.
 */
#include "text_decoding.h"

#include <sys/mman.h>
#include <unicode/ucnv.h>
#include <unistd.h>

#include <algorithm>
#include <new>
#include <utility>

#include <iterator>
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

// Any ICU failure to open the named converter becomes the same decoder_unavailable error, so
// callers see one message whatever the ICU status.
ConverterPtr open_converter(const char* name) {
    UErrorCode status = U_ZERO_ERROR;
    ConverterPtr c(ucnv_open(name, &status));
    if (U_FAILURE(status) || !c) throw PalvenorError(csv_messages::decoder_unavailable());
    return c;
}

}  // namespace

std::string_view strip_utf8_bom(std::string_view text) {
    static constexpr std::string_view kBom = "\xEF\xBB\xBF";
    // substr clamps to the text's length, so an empty or one- or two-byte text is compared safely
    // and returned unchanged.
    if (text.substr(0, kBom.size()) == kBom) text.remove_prefix(kBom.size());
    return text;
}

void check_utf8(std::string_view bytes) {
    const size_t bad = find_invalid_utf8(bytes);
    if (bad != std::string_view::npos) throw DecodingError(csv_messages::invalid_utf8(bad));
}

DecodedText::DecodedText(size_t capacity) : capacity_(capacity) {
    // A zero capacity maps nothing and leaves data_ null; the destructor, move assignment and
    // release_prefix all test for that.
    if (capacity_ == 0) return;
    void* p = ::mmap(nullptr, capacity_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    ::madvise(p, capacity_, MADV_HUGEPAGE);
    data_ = static_cast<char*>(p);
}

DecodedText::~DecodedText() {
    if (data_) ::munmap(data_, capacity_);
}

// The source is left with a null pointer and zero sizes, so its destructor does not unmap the
// memory now owned here.
DecodedText::DecodedText(DecodedText&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)),
      released_(std::exchange(other.released_, 0)) {}

DecodedText& DecodedText::operator=(DecodedText&& other) noexcept {
    if (this != &other) {
        if (data_) ::munmap(data_, capacity_);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
        released_ = std::exchange(other.released_, 0);
    }
    return *this;
}

void DecodedText::release_prefix(size_t count) {
    if (!data_) return;
    const auto page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    // madvise needs whole pages, so the byte count is clamped to size_ and rounded down: with
    // 4096-byte pages, count 10000 drops bytes 0..8191.
    const size_t end = std::min(count, size_) / page * page;
    // released_ only grows, so a repeated or smaller count does nothing and no page is dropped
    // twice.
    if (end > released_) {
        ::madvise(data_ + released_, end - released_, MADV_DONTNEED);
        released_ = end;
    }
}

DecodedText decode_gb18030(std::string_view bytes, const std::function<void(size_t)>& on_consumed) {
    ConverterPtr source = open_converter("gb18030");
    ConverterPtr target = open_converter("utf-8");
    UErrorCode status = U_ZERO_ERROR;
    // The STOP callback makes an invalid sequence fail the conversion instead of being replaced by
    // a substitute character.
    ucnv_setToUCallBack(source.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    if (U_FAILURE(status)) throw PalvenorError(csv_messages::decoder_unavailable());

    // One GB18030 byte never grows beyond 1.5 UTF-8 bytes (2 -> 3, 4 -> 4, 1 -> 1),
    // so this much room cannot overflow.
    DecodedText out(bytes.size() + bytes.size() / 2 + 16);
    char* const out_begin = out.data();
    char* out_pos = out_begin;
    const char* src = bytes.data();
    const char* const src_end = src + bytes.size();
    // The UTF-16 pivot and its two cursors persist across the stepped calls, so text ICU has
    // decoded but not yet encoded carries over into the next step.
    UChar pivot[4096];
    UChar* pivot_source = pivot;
    UChar* pivot_target = pivot;
    // In steps, so that the caller can drop the input already decoded.
    constexpr size_t kStep = size_t{1} << 20;
    bool first = true;
    do {
        // Each call reads at most 1 MiB; the do-while still runs once for empty input, so the
        // converters are flushed.
        const char* const step_end = static_cast<size_t>(src_end - src) > kStep ? src + kStep : src_end;
        const bool last = step_end == src_end;
        // first resets both converters only on the first call; last flushes at the end, so a
        // truncated final sequence fails.
        ucnv_convertEx(target.get(), source.get(), &out_pos, out_begin + out.capacity(), &src, step_end, pivot,
                       &pivot_source, &pivot_target, pivot + std::size(pivot), first, last, &status);
        first = false;
        if (U_FAILURE(status)) {
            // src stops where conversion failed, so its offset locates the bad bytes for the line
            // number in the message.
            const size_t offset = static_cast<size_t>(src - bytes.data());
            throw PalvenorError(csv_messages::invalid_in_both_encodings(csv_line_number(bytes, offset)));
        }
        // The callback receives the total bytes consumed so far, not the size of this step.
        if (on_consumed) on_consumed(static_cast<size_t>(src - bytes.data()));
    } while (src != src_end);
    out.set_size(static_cast<size_t>(out_pos - out_begin));
    return out;
}

}  // namespace palvenor
