#pragma once
// A .zip archive written front to back into a new file: each member's content
// is deflated as it arrives, so no member is ever held whole in memory or in
// a temporary file. Every write is checked; the first failure is kept (its
// errno) and turns the remaining calls into no-ops, so callers check once at
// the points where stopping early pays off and once at the end.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <zlib.h>

namespace palvenor {

class ZipStreamWriter {
public:
    // Creates `path`, which must not exist yet. On failure error_number() is set.
    explicit ZipStreamWriter(const std::string& path);
    ~ZipStreamWriter();
    ZipStreamWriter(const ZipStreamWriter&) = delete;
    ZipStreamWriter& operator=(const ZipStreamWriter&) = delete;

    // Starts a deflated member. `large` reserves the ZIP64 sizes a member of
    // 4 GiB or more needs; a member that grows that big without it fails with
    // EFBIG. Small members stay plain ZIP for the widest compatibility.
    void begin_member(std::string_view name, bool large = false);
    void write(std::string_view data);
    void end_member();

    void add_member(std::string_view name, std::string_view content) {
        begin_member(name);
        write(content);
        end_member();
    }

    // Writes the central directory, flushes the file to disk and closes it.
    void finish();

    bool failed() const { return error_number_ != 0; }
    int error_number() const { return error_number_; }

private:
    struct Entry {
        std::string name;
        uint64_t offset = 0;
        uint64_t compressed = 0;
        uint64_t uncompressed = 0;
        uint32_t crc = 0;
        bool large = false;
    };

    void deflate_input(const char* data, size_t size, int flush);
    void append_out(const void* data, size_t size);
    void flush_out();
    void fail(int error_number);
    void write_central_directory();

    int fd_ = -1;
    int error_number_ = 0;
    z_stream stream_{};
    bool stream_ready_ = false;
    bool in_member_ = false;
    uint64_t offset_ = 0;  // bytes handed to the file so far, buffered included
    std::vector<unsigned char> out_;
    size_t out_used_ = 0;
    std::vector<Entry> entries_;
    uint16_t dos_time_ = 0;
    uint16_t dos_date_ = 0;
};

}  // namespace palvenor
