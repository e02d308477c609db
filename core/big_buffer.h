#pragma once
// Allocator for the large contiguous buffers of table columns. Blocks of at
// least 2 MiB are mapped directly and marked for transparent huge pages: on
// these machines first-touching ordinary heap costs 4 KiB page faults, which
// dominate reading a large file. Small blocks come from the ordinary heap.

#include <sys/mman.h>

#include <cstddef>
#include <cstdlib>
#include <new>
#include <vector>

namespace palvenor {

namespace big_buffer_detail {
constexpr std::size_t kThreshold = std::size_t{2} << 20;
void* allocate(std::size_t bytes);
void deallocate(void* p, std::size_t bytes) noexcept;
}  // namespace big_buffer_detail

template <class T>
struct BigBufferAllocator {
    using value_type = T;
    BigBufferAllocator() noexcept = default;
    template <class U>
    BigBufferAllocator(const BigBufferAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) {
        if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_alloc();
        return static_cast<T*>(big_buffer_detail::allocate(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept { big_buffer_detail::deallocate(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const BigBufferAllocator<U>&) const noexcept { return true; }
};

template <class T>
using ColumnVector = std::vector<T, BigBufferAllocator<T>>;

}  // namespace palvenor
