#pragma once
// A set of distinct texts, each given a dense id in first-insertion order.
//
// The reconciliation looks up a million order numbers; keeping every text in
// one byte arena and the table as plain integers avoids a heap string per row.
// Open addressing with linear probing; the table doubles at half load.

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "big_buffer.h"

namespace palvenor {

class TextInterner {
public:
    static constexpr uint32_t npos = UINT32_MAX;

    explicit TextInterner(size_t expected_texts = 16, size_t expected_bytes = 0) {
        offsets_.reserve(expected_texts);
        lengths_.reserve(expected_texts);
        arena_.reserve(expected_bytes);
        rehash(table_size_for(expected_texts));
    }

    size_t size() const { return lengths_.size(); }
    std::string_view text(uint32_t id) const {
        return std::string_view(arena_.data() + offsets_[id], lengths_[id]);
    }

    // The id of `text`, or npos when it was never inserted.
    uint32_t find(std::string_view text) const { return find_hashed(text, hash_text(text)); }

    // find() for a text whose hash_text() is `h`.
    uint32_t find_hashed(std::string_view text, uint64_t h) const {
        const auto tag = static_cast<uint32_t>(h >> 32);
        for (size_t slot = h & mask_;; slot = (slot + 1) & mask_) {
            const Slot s = slots_[slot];
            if (s.id == npos) return npos;
            if (s.tag == tag && equals(s.id, text)) return s.id;
        }
    }

    // The id of `text`, inserting it when new.
    uint32_t intern(std::string_view text) { return intern_hashed(text, hash_text(text)); }

    // intern() for a text whose hash_text() is `h`.
    uint32_t intern_hashed(std::string_view text, uint64_t h) {
        const auto tag = static_cast<uint32_t>(h >> 32);
        size_t slot = h & mask_;
        for (;; slot = (slot + 1) & mask_) {
            const Slot s = slots_[slot];
            if (s.id == npos) break;
            if (s.tag == tag && equals(s.id, text)) return s.id;
        }
        const auto id = static_cast<uint32_t>(lengths_.size());
        offsets_.push_back(arena_.size());
        lengths_.push_back(static_cast<uint32_t>(text.size()));
        arena_.insert(arena_.end(), text.begin(), text.end());
        slots_[slot] = Slot{id, tag};
        if (2 * lengths_.size() > slots_.size()) rehash(slots_.size() * 2);
        return id;
    }

    // Starts loading the first slot a text of hash `h` probes. A large
    // table is a cache miss per look-up; callers that know the texts of
    // coming look-ups ask for their slots a few rows ahead.
    void prefetch(uint64_t h) const { __builtin_prefetch(slots_.data() + (h & mask_)); }

    static uint64_t hash_text(std::string_view text) {
        // 8 bytes at a time, multiplicative mixing; order numbers are short.
        uint64_t h = 0x9E3779B97F4A7C15ull ^ (text.size() * 0xC2B2AE3D27D4EB4Full);
        const char* p = text.data();
        size_t n = text.size();
        while (n >= 8) {
            uint64_t w;
            std::memcpy(&w, p, 8);
            h = (h ^ w) * 0xFF51AFD7ED558CCDull;
            h ^= h >> 32;
            p += 8;
            n -= 8;
        }
        if (n > 0) {
            uint64_t w = 0;
            std::memcpy(&w, p, n);
            h = (h ^ w) * 0xC4CEB9FE1A85EC53ull;
        }
        h ^= h >> 29;
        h *= 0xBF58476D1CE4E5B9ull;
        h ^= h >> 32;
        return h;
    }

private:
    static size_t table_size_for(size_t texts) {
        size_t n = 16;
        while (n < 2 * texts + 2) n *= 2;
        return n;
    }

    bool equals(uint32_t id, std::string_view text) const {
        return lengths_[id] == text.size() &&
               (text.empty() || std::memcmp(arena_.data() + offsets_[id], text.data(), text.size()) == 0);
    }

    // The id and the high half of the text's hash, so that a probe reads
    // the arena only for a likely match.
    struct Slot {
        uint32_t id;
        uint32_t tag;
    };

    void rehash(size_t new_size) {
        slots_.assign(new_size, Slot{npos, 0});
        mask_ = new_size - 1;
        // Hashes are recomputed rather than stored: with the expected size
        // given up front a rehash is rare, and the texts are short.
        for (uint32_t id = 0; id < lengths_.size(); ++id) {
            const uint64_t h = hash_text(text(id));
            size_t slot = h & mask_;
            while (slots_[slot].id != npos) slot = (slot + 1) & mask_;
            slots_[slot] = Slot{id, static_cast<uint32_t>(h >> 32)};
        }
    }

    ColumnVector<char> arena_;
    ColumnVector<uint64_t> offsets_;
    ColumnVector<uint32_t> lengths_;
    ColumnVector<Slot> slots_;
    size_t mask_ = 0;
};

}  // namespace palvenor
