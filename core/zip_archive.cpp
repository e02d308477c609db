/*
 * Opens a zip archive held in the caller's memory through libzip and inflates entries through a
 * fixed 256 KiB buffer into a sink. The buffer source is created with freep 0, so the archive
 * borrows the bytes and they must outlive the object. read() enforces per-part, cumulative and
 * ratio limits on the bytes actually produced. total_read_ accumulates across all read() calls on
 * one archive.
 */
#include "zip_archive.h"

#include <zip.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "error.h"
#include "xlsx_messages.h"

namespace palvenor {

namespace msg = xlsx_messages;

namespace {
constexpr size_t kChunk = 256 * 1024;

// Truncates: 1.5 MiB is reported as 1.
unsigned long long mib(uint64_t bytes) { return static_cast<unsigned long long>(bytes >> 20); }

struct ZipFileCloser {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};
}  // namespace

ZipArchive::ZipArchive(std::string_view bytes, ZipLimits limits) : limits_(limits), archive_size_(bytes.size()) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (source == nullptr) {
        zip_error_fini(&error);
        throw PalvenorError(msg::corrupt());
    }
    // On success the archive takes ownership of the source; on failure it is still the caller's
    // and is freed below.
    archive_ = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (archive_ == nullptr) {
        zip_source_free(source);
        const std::string reason = zip_error_strerror(&error);
        zip_error_fini(&error);
        throw PalvenorError(msg::corrupt(reason));
    }
    zip_error_fini(&error);
}

ZipArchive::~ZipArchive() {
    if (archive_ != nullptr) zip_discard(archive_);
}

std::optional<std::string> ZipArchive::find(std::string_view name) const {
    const std::string key(name);
    // Returning the stored spelling lets read(), which matches exactly, find an entry whose name
    // differed only in case.
    zip_int64_t index = zip_name_locate(archive_, key.c_str(), 0);
    if (index < 0) index = zip_name_locate(archive_, key.c_str(), ZIP_FL_NOCASE);
    if (index < 0) return std::nullopt;
    const char* stored = zip_get_name(archive_, static_cast<zip_uint64_t>(index), 0);
    if (stored == nullptr) return std::nullopt;
    return std::string(stored);
}

void ZipArchive::read(const std::string& name, const std::function<void(const char*, size_t)>& sink) {
    // Exact match only, so names should come from find().
    const zip_int64_t index = zip_name_locate(archive_, name.c_str(), 0);
    if (index < 0) throw PalvenorError(msg::missing_part(name));
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(archive_, static_cast<zip_uint64_t>(index), 0, &st) != 0) {
        throw PalvenorError(msg::part_unreadable(name, zip_strerror(archive_)));
    }
    // The compressed size only scales the ratio check; it cannot exceed the archive.
    uint64_t compressed = (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : archive_size_;
    // A recorded size of 0 becomes 1, which avoids division by zero. An unknown size falls back to
    // the whole archive size, which makes the ratio check lenient.
    compressed = std::max<uint64_t>(1, std::min(compressed, archive_size_));

    std::unique_ptr<zip_file_t, ZipFileCloser> file(zip_fopen_index(archive_, static_cast<zip_uint64_t>(index), 0));
    if (!file) throw PalvenorError(msg::part_unreadable(name, zip_strerror(archive_)));

    std::vector<char> buffer(kChunk);
    uint64_t part_read = 0;
    for (;;) {
        const zip_int64_t n = zip_fread(file.get(), buffer.data(), buffer.size());
        if (n < 0) throw PalvenorError(msg::part_unreadable(name, zip_file_strerror(file.get())));
        if (n == 0) break;
        part_read += static_cast<uint64_t>(n);
        total_read_ += static_cast<uint64_t>(n);
        // Limits are checked after counting and before the sink runs, so no chunk past a cap is
        // handed over. At most one extra chunk is inflated.
        if (part_read > limits_.max_part_bytes) throw PalvenorError(msg::part_too_large(name, mib(limits_.max_part_bytes)));
        if (total_read_ > limits_.max_total_bytes) throw PalvenorError(msg::total_too_large(mib(limits_.max_total_bytes)));
        // With the defaults, a part compressed to 10240 bytes is stopped once it has inflated to
        // 10250240 bytes, because 10250240 / 10240 = 1001 exceeds 1000.
        if (part_read > limits_.ratio_check_from_bytes && part_read / compressed > limits_.max_ratio) {
            throw PalvenorError(msg::ratio_too_high(name, limits_.max_ratio));
        }
        sink(buffer.data(), static_cast<size_t>(n));
    }
}

}  // namespace palvenor
