/*
 * Replaces a file whole or not at all. create_temporary makes a uniquely named empty file in the
 * target's directory, write_replacing hands its path to the caller's writer and then renames it
 * over the target. Keeping the temporary in the same directory lets the rename stay within one
 * file system. Any failure removes the temporary and rethrows.
 */
#include "file_replace.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <random>
#include <system_error>

#include "error.h"

namespace palvenor {

namespace {

std::string message_cannot_create(const std::filesystem::path& target, int error) {
    // A target without a directory part is reported as being in ".".
    const std::filesystem::path dir = target.has_parent_path() ? target.parent_path() : ".";
    return "无法在目录“" + dir.string() + "”中写入文件“" + target.filename().string() + "”：" + std::strerror(error);
}

std::string message_cannot_replace(const std::filesystem::path& target, const std::error_code& error) {
    return "无法写入文件“" + target.string() + "”：" + error.message();
}

std::filesystem::path temporary_name(const std::filesystem::path& target, uint64_t tag) {
    std::filesystem::path name = target;
    // Example: target "out/r.xlsx", pid 42 and tag 7 give "out/.r.xlsx.tmp-42-7", a hidden file
    // next to the target.
    name.replace_filename("." + target.filename().string() + ".tmp-" + std::to_string(::getpid()) + "-" +
                          std::to_string(tag));
    return name;
}

// Creates a new empty file next to `target` (O_EXCL: never an existing one) with
// the ordinary permissions of a new file, and returns its path.
std::filesystem::path create_temporary(const std::filesystem::path& target) {
    // A per-process random start keeps names of concurrent writers apart;
    // O_EXCL settles any collision that remains.
    static std::atomic<uint64_t> counter{std::random_device{}()};
    for (int attempt = 0;; ++attempt) {
        const std::filesystem::path candidate = temporary_name(target, counter.fetch_add(1));
        // The 0666 mode is reduced by the process umask, as for any new file.
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return candidate;
        }
        // Collisions are retried with the next tag. After 102 attempts, or on any other error, it
        // gives up with the open's errno.
        if (errno != EEXIST || attempt > 100) throw PalvenorError(message_cannot_create(target, errno));
    }
}

}  // namespace

void write_replacing(const std::filesystem::path& target,
                     const std::function<void(const std::filesystem::path& temporary)>& write) {
    // A path with no file name, such as "dir/", is reported as a directory.
    if (target.filename().empty()) throw PalvenorError(message_cannot_create(target, EISDIR));
    const std::filesystem::path temporary = create_temporary(target);
    try {
        write(temporary);
        std::error_code ec;
        // The rename replaces an existing target.
        std::filesystem::rename(temporary, target, ec);
        if (ec) throw PalvenorError(message_cannot_replace(target, ec));
    } catch (...) {
        std::error_code ignored;
        // A removal failure is ignored so the original error is the one rethrown.
        std::filesystem::remove(temporary, ignored);
        throw;
    }
}

}  // namespace palvenor
