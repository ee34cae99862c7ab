/*
 * large_pages.h - memory for large, randomly visited arrays: a profile's
 * index, records, names and values; a list window's texts; a log's details.
 *
 * Why: with 1,000,000 entries (bench/profile) most of a write's time went to
 * finding the page of a slot met at random (the table is many megabytes)
 * and to the first touch of each new small page. A region of at least
 * kLargePage bytes is mapped aligned to the large page size and advised to
 * use large pages (transparent huge pages, where the system has them on
 * advice); smaller ones come from the usual allocator. Where the advice is
 * not followed only the speed differs.
 */
#ifndef QUELT_LARGE_PAGES_H
#define QUELT_LARGE_PAGES_H

#include <cstddef>
#include <new>

namespace largepages {

constexpr size_t kLargePage = size_t(2) << 20;

// Throws std::bad_alloc without memory.
void *allocateLarge(size_t bytes);
void releaseLarge(void *p, size_t bytes) noexcept;

// Bytes owned, moved but never copied.
class Block {
  public:
    Block() = default;
    explicit Block(size_t bytes) : p_(static_cast<char *>(allocateLarge(bytes))), size_(bytes) {}
    Block(Block &&o) noexcept : p_(o.p_), size_(o.size_) { o.p_ = nullptr, o.size_ = 0; }
    Block &operator=(Block &&o) noexcept {
        if (this != &o) {
            releaseLarge(p_, size_);
            p_ = o.p_, size_ = o.size_;
            o.p_ = nullptr, o.size_ = 0;
        }
        return *this;
    }
    Block(const Block &) = delete;
    Block &operator=(const Block &) = delete;
    ~Block() { releaseLarge(p_, size_); }
    char *data() const { return p_; }
    size_t size() const { return size_; }

  private:
    char *p_ = nullptr;
    size_t size_ = 0;
};

// For std::vector: large arrays in large pages.
template <class T> struct LargePageAllocator {
    using value_type = T;
    LargePageAllocator() = default;
    template <class U> LargePageAllocator(const LargePageAllocator<U> &) {}
    T *allocate(size_t n) {
        if (n > size_t(-1) / sizeof(T)) throw std::bad_alloc();
        return static_cast<T *>(allocateLarge(n * sizeof(T)));
    }
    void deallocate(T *p, size_t n) noexcept { releaseLarge(p, n * sizeof(T)); }
    template <class U> bool operator==(const LargePageAllocator<U> &) const { return true; }
};

} // namespace largepages

#endif
