/*
 * Backs BigBufferAllocator: smaller requests go to malloc, and requests of at least kThreshold to
 * a private anonymous mapping. deallocate must get the same size so that it picks the matching
 * release path.
 */
#include "big_buffer.h"

namespace palvenor::big_buffer_detail {

void* allocate(std::size_t bytes) {
    if (bytes < kThreshold) {
        // Asking for one byte when zero are requested means a null result always signals failure.
        void* p = std::malloc(bytes == 0 ? 1 : bytes);
        if (!p) throw std::bad_alloc();
        return p;
    }
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    // The result is not checked, because this is only a paging hint.
    madvise(p, bytes, MADV_HUGEPAGE);
    return p;
}

void deallocate(void* p, std::size_t bytes) noexcept {
    if (!p) return;
    if (bytes < kThreshold) {
        std::free(p);
    } else {
        munmap(p, bytes);
    }
}

}  // namespace palvenor::big_buffer_detail
