/*
 * Implements the temporary-file save declared in atomic_save.h. Callers call plan_output, then
 * prepare_output_directory, write the content to `temp`, and finish with commit_output, or call
 * discard_temp on failure. Failures are raised as PalvenorError, with text from audit_messages
 * that includes the errno meaning. Flushing and directory syncing use POSIX open and fsync.
 */
#include "atomic_save.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>
#include <system_error>

#include <fmt/core.h>

#include "audit_messages.h"
#include "error.h"

namespace fs = std::filesystem;

namespace palvenor {

namespace {

// A uniformly drawn 64-bit value printed as 16 zero-padded hex digits, which makes a clash with an
// existing name unlikely.
std::string random_suffix() {
    std::random_device device;
    std::uniform_int_distribution<unsigned long long> draw;
    return fmt::format("{:016x}", draw(device));
}

// An empty filename means the path ends in a separator, e.g. "out/" has filename "" and is treated
// as a directory, as are "." and "..".
bool names_a_directory(const fs::path& path) {
    const auto name = path.filename();
    return name.empty() || name == "." || name == "..";
}

// Flushes the file's content to disk, so a full disk or an I/O error shows up
// now, before the rename, and not later as a damaged report.
int sync_file(const fs::path& path) {
    // A read-only descriptor is enough for fsync to flush the file's data. errno is saved before
    // close() so close cannot overwrite it. Returns 0 on success.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    const int rc = ::fsync(fd);
    const int error_number = rc == 0 ? 0 : errno;
    ::close(fd);
    return error_number;
}

// Makes the rename itself durable. Failures are ignored, since the target has already been
// replaced.
void sync_directory(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

OutputLocation plan_output(const std::string& output_path) {
    if (output_path.empty()) throw PalvenorError(audit_messages::output_path_empty());
    OutputLocation location;
    location.requested = output_path;
    const fs::path requested(output_path);
    if (names_a_directory(requested)) {
        throw PalvenorError(audit_messages::output_path_is_directory(output_path));
    }
    std::error_code ec;
    // Only joins the path onto the current directory; whether it exists is not checked here.
    location.target = fs::absolute(requested, ec);
    if (ec) throw PalvenorError(audit_messages::cannot_save(output_path, ec.value()));
    location.directory = location.target.parent_path();
    // The temporary file sits beside the target, so the rename stays on one filesystem.
    location.temp = location.directory / (".palvenor-" + random_suffix() + ".xlsx.tmp");
    return location;
}

void prepare_output_directory(const OutputLocation& location) {
    const fs::path& directory = location.directory;
    std::error_code ec;

    // Find the deepest ancestor that exists; it must be a directory.
    fs::path existing = directory;
    // Walks up until an existing ancestor is found, stopping at the root, whose parent_path is
    // itself. For /h/u/a/b where only /h/u exists, `existing` becomes /h/u.
    while (!existing.empty() && !fs::exists(existing, ec)) {
        if (existing == existing.parent_path()) break;
        existing = existing.parent_path();
    }
    // A regular file in the way would make create_directories fail; this reports which path
    // component is the file.
    if (!existing.empty() && fs::exists(existing, ec) && !fs::is_directory(existing, ec)) {
        throw PalvenorError(audit_messages::parent_is_file(directory.string(), existing.string()));
    }

    fs::create_directories(directory, ec);
    if (ec) throw PalvenorError(audit_messages::cannot_create_directory(directory.string(), ec.value()));

    // Checked after the directories exist, so a target that is itself a directory is refused
    // before any content is written.
    if (fs::is_directory(location.target, ec)) {
        throw PalvenorError(audit_messages::output_path_is_directory(location.requested));
    }
}

void commit_output(const OutputLocation& location) {
    // Flush first, so a write or space error is reported while the target is still untouched.
    if (const int error_number = sync_file(location.temp); error_number != 0) {
        throw PalvenorError(audit_messages::cannot_save(location.requested, error_number));
    }
    // rename replaces an existing target in one step. On failure the temporary file remains for
    // the caller to discard.
    if (std::rename(location.temp.c_str(), location.target.c_str()) != 0) {
        throw PalvenorError(audit_messages::cannot_save(location.requested, errno));
    }
    sync_directory(location.directory);
}

void discard_temp(const OutputLocation& location) noexcept {
    std::error_code ec;
    // The error_code overload keeps this from throwing; a missing temporary file is not an error.
    fs::remove(location.temp, ec);
}

}  // namespace palvenor
