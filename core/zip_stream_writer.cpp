/*
 * Writes a zip archive in one pass to a new file. Each member's local header goes out with its CRC
 * and sizes left as placeholders, and its data is raw-deflated into a 1 MiB buffer. end_member
 * then patches the real CRC and sizes into that header with pwrite. Calls go begin_member, any
 * number of write calls, end_member, and finally finish, which writes the central directory (plus
 * ZIP64 end records when needed), then fsyncs and closes. Errors are sticky: the first errno is
 * kept and later calls stop early, so the state can be checked once after finish(). offset_ counts
 * every byte written, including bytes still in the buffer.
 */
#include "zip_stream_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace palvenor {

namespace {

// Deflate level 1: on repetitive sheet XML it is several times faster than
// the default level and compresses only slightly worse.
constexpr int COMPRESSION_LEVEL = 1;
constexpr size_t OUT_BUFFER_SIZE = 1 << 20;

constexpr uint32_t LOCAL_HEADER_SIGNATURE = 0x04034b50;
constexpr uint32_t CENTRAL_HEADER_SIGNATURE = 0x02014b50;
constexpr uint32_t END_SIGNATURE = 0x06054b50;
constexpr uint32_t ZIP64_END_SIGNATURE = 0x06064b50;
constexpr uint32_t ZIP64_LOCATOR_SIGNATURE = 0x07064b50;
constexpr uint16_t ZIP64_EXTRA_ID = 0x0001;
constexpr uint16_t FLAG_UTF8_NAME = 0x0800;
constexpr uint16_t METHOD_DEFLATE = 8;
constexpr uint16_t VERSION_PLAIN = 20;
constexpr uint16_t VERSION_ZIP64 = 45;
constexpr uint32_t MAX32 = 0xFFFFFFFFu;

// Little-endian, as every zip field requires.
void put16(std::string& out, uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}
void put32(std::string& out, uint32_t v) {
    put16(out, static_cast<uint16_t>(v & 0xFFFF));
    put16(out, static_cast<uint16_t>(v >> 16));
}
void put64(std::string& out, uint64_t v) {
    put32(out, static_cast<uint32_t>(v & MAX32));
    put32(out, static_cast<uint32_t>(v >> 32));
}

// Writes all of `data` at `offset`, retrying short writes.
int pwrite_all(int fd, const char* data, size_t size, uint64_t offset) {
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, data, size, static_cast<off_t>(offset));
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return EIO;
        data += n;
        size -= static_cast<size_t>(n);
        offset += static_cast<uint64_t>(n);
    }
    return 0;
}

}  // namespace

ZipStreamWriter::ZipStreamWriter(const std::string& path) : out_(OUT_BUFFER_SIZE) {
    // O_EXCL makes this fail if the path already exists; the errno is kept and every later call
    // does nothing.
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0) {
        fail(errno);
        return;
    }
    // Negative window bits give raw deflate with no zlib header or trailer, which zip method 8
    // expects.
    if (deflateInit2(&stream_, COMPRESSION_LEVEL, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        fail(ENOMEM);
        return;
    }
    stream_ready_ = true;

    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // DOS dates cannot go before 1980, so earlier clocks are clamped. Seconds are stored halved:
    // 13:45:31 becomes (13 << 11) | (45 << 5) | 15.
    const int year = local.tm_year + 1900 < 1980 ? 1980 : local.tm_year + 1900;
    dos_time_ = static_cast<uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
    dos_date_ = static_cast<uint16_t>(((year - 1980) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
}

ZipStreamWriter::~ZipStreamWriter() {
    // deflateEnd only runs when deflateInit2 succeeded.
    if (stream_ready_) deflateEnd(&stream_);
    // A successful finish sets fd_ to -1, so the descriptor is never closed twice.
    if (fd_ >= 0) ::close(fd_);
}

void ZipStreamWriter::fail(int error_number) {
    // An error number of 0 is recorded as EIO, so a failure can never be recorded as success.
    if (error_number_ == 0) error_number_ = error_number != 0 ? error_number : EIO;
}

void ZipStreamWriter::flush_out() {
    if (failed() || out_used_ == 0) return;
    // The buffer always holds the last out_used_ bytes before offset_, which places them at file
    // position offset_ - out_used_.
    const uint64_t at = offset_ - out_used_;
    if (const int e = pwrite_all(fd_, reinterpret_cast<const char*>(out_.data()), out_used_, at); e != 0) {
        fail(e);
        return;
    }
    out_used_ = 0;
}

void ZipStreamWriter::append_out(const void* data, size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (size > 0 && !failed()) {
        if (out_used_ == out_.size()) flush_out();
        const size_t n = std::min(size, out_.size() - out_used_);
        std::memcpy(out_.data() + out_used_, bytes, n);
        out_used_ += n;
        offset_ += n;
        bytes += n;
        size -= n;
    }
}

// The entry's offset is where its local header starts. A large member reserves a 20-byte ZIP64
// extra field (id, length and two 8-byte sizes), so its sizes can be patched later without moving
// any data.
void ZipStreamWriter::begin_member(std::string_view name, bool large) {
    if (failed()) return;
    Entry entry;
    entry.name = std::string(name);
    entry.offset = offset_;
    entry.large = large;

    // Sizes and checksum are filled in by end_member.
    std::string header;
    put32(header, LOCAL_HEADER_SIGNATURE);
    put16(header, large ? VERSION_ZIP64 : VERSION_PLAIN);
    put16(header, FLAG_UTF8_NAME);
    put16(header, METHOD_DEFLATE);
    put16(header, dos_time_);
    put16(header, dos_date_);
    put32(header, 0);                   // crc-32
    // A value of MAX32 tells readers to take the real size from the ZIP64 extra field.
    put32(header, large ? MAX32 : 0);   // compressed size
    put32(header, large ? MAX32 : 0);   // uncompressed size
    put16(header, static_cast<uint16_t>(name.size()));
    put16(header, large ? 20 : 0);
    header.append(name);
    if (large) {
        put16(header, ZIP64_EXTRA_ID);
        put16(header, 16);
        put64(header, 0);
        put64(header, 0);
    }
    append_out(header.data(), header.size());
    entries_.push_back(std::move(entry));
    // Starts a fresh raw deflate stream for this member and reuses the existing zlib state.
    deflateReset(&stream_);
    in_member_ = true;
}

// Runs until zlib has consumed all input and still has spare output room; with Z_FINISH it runs
// until Z_STREAM_END. Every byte produced is added both to offset_ and to the current entry's
// compressed size.
void ZipStreamWriter::deflate_input(const char* data, size_t size, int flush) {
    stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    stream_.avail_in = static_cast<uInt>(size);
    do {
        if (out_used_ == out_.size()) flush_out();
        if (failed()) return;
        stream_.next_out = out_.data() + out_used_;
        stream_.avail_out = static_cast<uInt>(out_.size() - out_used_);
        const int rc = ::deflate(&stream_, flush);
        if (rc == Z_STREAM_ERROR) {
            fail(EIO);
            return;
        }
        const size_t produced = (out_.size() - out_used_) - stream_.avail_out;
        out_used_ += produced;
        offset_ += produced;
        entries_.back().compressed += produced;
        if (flush == Z_FINISH && rc == Z_STREAM_END) return;
    } while (stream_.avail_in > 0 || stream_.avail_out == 0 || flush == Z_FINISH);
}

void ZipStreamWriter::write(std::string_view data) {
    if (failed() || !in_member_) return;
    Entry& entry = entries_.back();
    // zlib counts in uInt; feed big pieces in slices.
    constexpr size_t SLICE = 1u << 30;
    while (!data.empty() && !failed()) {
        const size_t n = std::min(data.size(), SLICE);
        // The CRC is taken over the uncompressed bytes, as zip requires.
        entry.crc = static_cast<uint32_t>(crc32(entry.crc, reinterpret_cast<const Bytef*>(data.data()),
                                                static_cast<uInt>(n)));
        entry.uncompressed += n;
        deflate_input(data.data(), n, Z_NO_FLUSH);
        data.remove_prefix(n);
    }
}

void ZipStreamWriter::end_member() {
    if (failed() || !in_member_) return;
    in_member_ = false;
    deflate_input(nullptr, 0, Z_FINISH);
    const Entry& entry = entries_.back();
    // A plain member cannot store a size of 4 GiB or more, and MAX32 itself is reserved as the
    // ZIP64 marker; such a member fails with EFBIG.
    if (!entry.large && (entry.compressed >= MAX32 || entry.uncompressed >= MAX32)) {
        fail(EFBIG);
        return;
    }
    // The header may still be in the buffer. Flushing first stops a later flush from overwriting
    // the patched bytes with the placeholders.
    flush_out();
    if (failed()) return;
    std::string sizes;
    put32(sizes, entry.crc);
    put32(sizes, entry.large ? MAX32 : static_cast<uint32_t>(entry.compressed));
    put32(sizes, entry.large ? MAX32 : static_cast<uint32_t>(entry.uncompressed));
    // The CRC field sits 14 bytes in: signature 4, version 2, flags 2, method 2, time 2 and date
    // 2.
    if (const int e = pwrite_all(fd_, sizes.data(), sizes.size(), entry.offset + 14); e != 0) {
        fail(e);
        return;
    }
    if (entry.large) {
        std::string extra;
        put64(extra, entry.uncompressed);
        put64(extra, entry.compressed);
        // The ZIP64 sizes start after the 30 fixed header bytes, the name, and the 4-byte id and
        // length of the extra field.
        const uint64_t at = entry.offset + 30 + entry.name.size() + 4;
        if (const int e = pwrite_all(fd_, extra.data(), extra.size(), at); e != 0) fail(e);
    }
}

void ZipStreamWriter::write_central_directory() {
    const uint64_t directory_offset = offset_;
    std::string out;
    for (const Entry& e : entries_) {
        // A header that starts at or past 4 GiB needs its offset in the ZIP64 extra field, even
        // when its sizes fit.
        const bool big_offset = e.offset >= MAX32;
        const bool zip64 = e.large || big_offset;
        std::string extra;
        if (e.large) {
            put64(extra, e.uncompressed);
            put64(extra, e.compressed);
        }
        if (big_offset) put64(extra, e.offset);
        out.clear();
        put32(out, CENTRAL_HEADER_SIGNATURE);
        // Made-by version with host byte 0 (MS-DOS).
        put16(out, zip64 ? VERSION_ZIP64 : VERSION_PLAIN);  // made by: MS-DOS attributes
        put16(out, zip64 ? VERSION_ZIP64 : VERSION_PLAIN);
        put16(out, FLAG_UTF8_NAME);
        put16(out, METHOD_DEFLATE);
        put16(out, dos_time_);
        put16(out, dos_date_);
        put32(out, e.crc);
        put32(out, e.large ? MAX32 : static_cast<uint32_t>(e.compressed));
        put32(out, e.large ? MAX32 : static_cast<uint32_t>(e.uncompressed));
        put16(out, static_cast<uint16_t>(e.name.size()));
        // The extra-field length includes its own 4-byte id and length.
        put16(out, static_cast<uint16_t>(extra.empty() ? 0 : extra.size() + 4));
        put16(out, 0);  // comment
        put16(out, 0);  // disk
        put16(out, 0);  // internal attributes
        put32(out, 0);  // external attributes
        put32(out, big_offset ? MAX32 : static_cast<uint32_t>(e.offset));
        out.append(e.name);
        if (!extra.empty()) {
            put16(out, ZIP64_EXTRA_ID);
            put16(out, static_cast<uint16_t>(extra.size()));
            out.append(extra);
        }
        append_out(out.data(), out.size());
    }
    const uint64_t directory_size = offset_ - directory_offset;
    // The ZIP64 end record is needed when the directory offset or size does not fit in 32 bits, or
    // the entry count reaches 0xFFFF.
    const bool zip64_end = directory_offset >= MAX32 || directory_size >= MAX32 || entries_.size() >= 0xFFFF;
    out.clear();
    if (zip64_end) {
        const uint64_t end64_offset = offset_;
        put32(out, ZIP64_END_SIGNATURE);
        // 44 is the fixed length of the record after its signature and this size field.
        put64(out, 44);  // size of the rest of this record
        put16(out, VERSION_ZIP64);
        put16(out, VERSION_ZIP64);
        put32(out, 0);
        put32(out, 0);
        put64(out, entries_.size());
        put64(out, entries_.size());
        put64(out, directory_size);
        put64(out, directory_offset);
        // The locator names disk 0, the offset of the ZIP64 end record and a total of one disk.
        put32(out, ZIP64_LOCATOR_SIGNATURE);
        put32(out, 0);
        put64(out, end64_offset);
        put32(out, 1);
    }
    // 0xFFFF and MAX32 send readers to the ZIP64 values.
    const auto count16 = static_cast<uint16_t>(zip64_end ? 0xFFFF : entries_.size());
    put32(out, END_SIGNATURE);
    put16(out, 0);
    put16(out, 0);
    put16(out, count16);
    put16(out, count16);
    put32(out, zip64_end ? MAX32 : static_cast<uint32_t>(directory_size));
    put32(out, zip64_end ? MAX32 : static_cast<uint32_t>(directory_offset));
    put16(out, 0);
    append_out(out.data(), out.size());
}

void ZipStreamWriter::finish() {
    // A member left open is ended first, so its header gets patched.
    if (in_member_) end_member();
    if (failed()) return;
    write_central_directory();
    flush_out();
    if (failed()) return;
    // The data is forced to disk before finish reports success.
    if (::fsync(fd_) != 0) {
        fail(errno);
        return;
    }
    // fd_ is cleared before close, so the destructor never closes it again even when close fails.
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) fail(errno);
}

}  // namespace palvenor
