/*
 * Gives a read-only view of a whole file's bytes through data_ and size_. A non-empty regular file
 * is memory-mapped, an empty file yields an empty string, and anything that cannot be mapped is
 * read into fallback_. release_prefix lets a reader drop mapped pages it has finished with, and
 * the destructor unmaps only what was mapped.
 */
#include "mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "error.h"

namespace palvenor {

namespace {

std::string describe_open_error(const std::filesystem::path& path, int err) {
    const std::string name = path.string();
    switch (err) {
        case ENOENT: return "文件不存在：" + name;
        case EACCES:
        case EPERM: return "没有读取该文件的权限：" + name;
        case EISDIR: return "所选路径是一个文件夹，不是文件：" + name;
        default: return "无法打开文件：" + name + "（" + std::strerror(err) + "）";
    }
}

}  // namespace

MappedFile::MappedFile(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw PalvenorError(describe_open_error(path, errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        throw PalvenorError(describe_open_error(path, err));
    }
    if (S_ISDIR(st.st_mode)) {
        ::close(fd);
        throw PalvenorError(describe_open_error(path, EISDIR));
    }
    if (S_ISREG(st.st_mode)) {
        size_ = static_cast<size_t>(st.st_size);
        if (size_ == 0) {
            ::close(fd);
            // A non-null pointer, so callers never see null even for an empty file.
            data_ = "";
            return;
        }
        // MAP_POPULATE reads the pages in up front. If mapping fails, the code falls through to
        // reading.
        void* p = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
        if (p != MAP_FAILED) {
            ::madvise(p, size_, MADV_SEQUENTIAL);
            ::close(fd);
            data_ = static_cast<const char*>(p);
            mapped_ = true;
            return;
        }
    }
    // Not mappable: read it.
    char buf[1 << 16];
    for (;;) {
        const ssize_t got = ::read(fd, buf, sizeof buf);
        if (got < 0) {
            // A read interrupted by a signal is simply retried.
            if (errno == EINTR) continue;
            const int err = errno;
            ::close(fd);
            throw PalvenorError("读取文件失败：" + path.string() + "（" + std::strerror(err) + "）");
        }
        if (got == 0) break;
        fallback_.append(buf, static_cast<size_t>(got));
    }
    ::close(fd);
    // data_ points into fallback_, so it depends on fallback_ not being modified afterwards.
    data_ = fallback_.data();
    size_ = fallback_.size();
}

void MappedFile::release_prefix(size_t count) const {
    if (!mapped_) return;
    const auto page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    // Rounds down to whole pages. Example: count 10000 with 4096-byte pages releases 8192 bytes.
    // Released pages of a file mapping are read again if touched.
    const size_t length = std::min(count, size_) / page * page;
    if (length > 0) ::madvise(const_cast<char*>(data_), length, MADV_DONTNEED);
}

MappedFile::~MappedFile() {
    // Read-into-memory and empty files have nothing to unmap.
    if (mapped_) ::munmap(const_cast<char*>(data_), size_);
}

}  // namespace palvenor
