// large_pages.cpp - aligned mappings advised to use large pages (large_pages.h).
#include "large_pages.h"

#include <cstdint>
#include <sys/mman.h>

namespace largepages {
namespace {

size_t roundUp(size_t n) {
    return (n + kLargePage - 1) & ~(kLargePage - 1);
}

} // namespace

void *allocateLarge(size_t bytes) {
    if (bytes < kLargePage) return ::operator new(bytes == 0 ? 1 : bytes);
    const size_t length = roundUp(bytes);
    if (length < bytes || length + kLargePage < length) throw std::bad_alloc();
    // One large page more than needed, so that an aligned start lies within; the rest
    // is given back.
    void *raw = ::mmap(nullptr, length + kLargePage, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) throw std::bad_alloc();
    const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = (start + kLargePage - 1) & ~uintptr_t(kLargePage - 1);
    if (aligned > start) ::munmap(raw, aligned - start);
    const size_t tail = start + length + kLargePage - (aligned + length);
    if (tail > 0) ::munmap(reinterpret_cast<void *>(aligned + length), tail);
    void *p = reinterpret_cast<void *>(aligned);
#ifdef MADV_HUGEPAGE
    ::madvise(p, length, MADV_HUGEPAGE); // advice only
#endif
    return p;
}

void releaseLarge(void *p, size_t bytes) noexcept {
    if (!p) return;
    if (bytes < kLargePage)
        ::operator delete(p);
    else
        ::munmap(p, roundUp(bytes));
}

} // namespace largepages
