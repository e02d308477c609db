#pragma once
// Read-only view of a whole file's bytes, memory-mapped when possible.

#include <filesystem>
#include <string>
#include <string_view>

namespace palvenor {

class MappedFile {
public:
    // Throws PalvenorError with a clear message: missing file, a directory,
    // no permission, unreadable.
    explicit MappedFile(const std::filesystem::path& path);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    std::string_view bytes() const { return {data_, size_}; }

    // Promise that the first `count` bytes will not be read again: their pages
    // leave this process's memory (a mapped file only; they stay in the page
    // cache). Lets a reader keep its peak memory near the size of its result.
    void release_prefix(size_t count) const;

private:
    const char* data_ = nullptr;
    size_t size_ = 0;
    bool mapped_ = false;
    std::string fallback_;  // content of files that cannot be mapped (pipes, special files)
};

}  // namespace palvenor
