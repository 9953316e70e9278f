#include "text/bytes.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

namespace tavrin {

namespace {

// The memory pages wholly inside [start, end): the allocator's own records
// lie outside them. Empty when there are none.
struct WholePages {
    std::uintptr_t first;
    std::uintptr_t last;
};

WholePages whole_pages(const char* start, std::size_t size) {
    static const auto page_size = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<std::uintptr_t>(start);
    const std::uintptr_t first = (begin + page_size - 1) / page_size * page_size;
    const std::uintptr_t last = (begin + size) / page_size * page_size;
    return {first, std::max(first, last)};
}

}  // namespace

void Bytes::forget_front(std::size_t count) {
    const WholePages pages = whole_pages(data_.data(), std::min(count, data_.size()));
    if (pages.first < pages.last) {
        // Private memory given back this way reads as zeros when touched
        // again, and is resident no more until it is.
        madvise(reinterpret_cast<void*>(pages.first), pages.last - pages.first, MADV_DONTNEED);
    }
}

void advise_large_buffer(std::string& buffer, bool fill_expected) {
#ifdef MADV_HUGEPAGE
    constexpr std::size_t kHugePage = std::size_t{2} * 1024 * 1024;
    if (buffer.capacity() < kHugePage) {
        return;
    }
    const WholePages pages = whole_pages(buffer.data(), buffer.capacity());
    if (pages.first == pages.last) {
        return;
    }
    madvise(reinterpret_cast<void*>(pages.first), pages.last - pages.first, MADV_HUGEPAGE);
#ifdef MADV_POPULATE_WRITE
    if (fill_expected) {
        madvise(reinterpret_cast<void*>(pages.first), pages.last - pages.first, MADV_POPULATE_WRITE);
    }
#endif
#else
    (void)buffer;
    (void)fill_expected;
#endif
}

}  // namespace tavrin
