#include "text/bytes.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

namespace tavrin {

void Bytes::forget_front(std::size_t count) {
    static const auto page_size = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<std::uintptr_t>(data_.data());
    const std::uintptr_t end = start + std::min(count, data_.size());
    // The memory pages wholly inside the bytes: the allocator's own records
    // lie outside them.
    const std::uintptr_t first = (start + page_size - 1) / page_size * page_size;
    const std::uintptr_t last = end / page_size * page_size;
    if (first < last) {
        // Private memory given back this way reads as zeros when touched
        // again, and is resident no more until it is.
        madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
    }
}

}  // namespace tavrin
