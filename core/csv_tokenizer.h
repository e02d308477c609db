#pragma once
// Splits CSV text into records and fields (RFC 4180 quoting; lines end with
// LF, CR LF or CR; entirely empty lines are skipped). Fields are views into
// the text: nothing is copied unless a field holds doubled quotes.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace palvenor {

struct CsvField {
    // A plain field: its text. An escaped field: its raw bytes from the opening
    // quote up to the separator, which append_unescaped resolves.
    std::string_view raw;
    bool escaped = false;
};

// The field's text: quotes of a quoted part removed, "" read as one quote.
// After the closing quote, any further bytes up to the separator belong to
// the field as they stand.
void append_unescaped(std::string_view raw, std::string& out);

// The fields of one record. Reused from record to record, so its storage is
// allocated once.
class CsvRecord {
public:
    // Fields after the first `limit` are counted but not kept, so that one
    // hostile line of millions of commas cannot exhaust memory. size() still
    // tells how many fields the record had; only the first `limit` may be read.
    void set_limit(size_t limit) { limit_ = limit; }

    size_t size() const { return size_; }
    const CsvField& operator[](size_t i) const { return fields_[i]; }
    const CsvField* begin() const { return fields_.data(); }
    const CsvField* end() const { return fields_.data() + size_; }

private:
    friend class CsvTokenizer;
    void clear() { size_ = 0; }
    void push(std::string_view raw, bool escaped) {
        if (size_ < limit_) {
            if (size_ == fields_.size()) fields_.resize(fields_.empty() ? 32 : fields_.size() * 2);
            fields_[size_] = CsvField{raw, escaped};
        }
        ++size_;
    }

    std::vector<CsvField> fields_;
    size_t size_ = 0;
    size_t limit_ = static_cast<size_t>(-1);
};

class CsvTokenizer {
public:
    explicit CsvTokenizer(std::string_view text, size_t start = 0) : text_(text), pos_(start) {}

    // Reads the next record into `fields` (cleared first). Returns false when
    // no record is left. Throws PalvenorError for a quote left open at the end.
    bool next_record(CsvRecord& fields);

    // Offset of the first byte of the record last read.
    size_t record_start() const { return record_start_; }
    // Offset just after the record last read (after its line break).
    size_t position() const { return pos_; }

private:
    std::string_view text_;
    size_t pos_ = 0;
    size_t record_start_ = 0;
};

// 1-based line number of the byte at `offset`; LF, CR LF and CR each end a line.
size_t csv_line_number(std::string_view text, size_t offset);

}  // namespace palvenor
