#pragma once
// Read-only access to a zip package held in memory, with every inflated byte
// counted: the sizes in the zip headers are never trusted, so a part that
// inflates past its cap, or far beyond its compressed size, is stopped while
// it is being read.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

struct zip;

namespace palvenor {

struct ZipLimits {
    uint64_t max_total_bytes = uint64_t{1} << 30;     // all parts read, together
    uint64_t max_part_bytes = uint64_t{1} << 30;      // one part
    uint64_t ratio_check_from_bytes = uint64_t{8} << 20;  // small parts may compress well
    uint64_t max_ratio = 1000;                        // inflated : compressed
};

class ZipArchive {
public:
    // Throws PalvenorError when the bytes are no readable zip archive.
    explicit ZipArchive(std::string_view bytes, ZipLimits limits = {});
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    // The name of the entry as stored, looked up exactly and then ignoring
    // letter case (part names of a package are case-insensitive).
    std::optional<std::string> find(std::string_view name) const;

    // Inflates the entry and hands it over in chunks. Throws PalvenorError on
    // a damaged entry or when a limit is passed; `sink` may throw too.
    void read(const std::string& name, const std::function<void(const char*, size_t)>& sink);

private:
    zip* archive_ = nullptr;
    ZipLimits limits_;
    uint64_t archive_size_ = 0;
    uint64_t total_read_ = 0;
};

}  // namespace palvenor
