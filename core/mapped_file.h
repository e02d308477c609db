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

private:
    const char* data_ = nullptr;
    size_t size_ = 0;
    bool mapped_ = false;
    std::string fallback_;  // content of files that cannot be mapped (pipes, special files)
};

}  // namespace palvenor
