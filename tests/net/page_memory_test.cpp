#include "net/page_memory.h"

#include <gtest/gtest.h>

#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tavrin::test {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kGlibcMalloc = false;  // the sanitizer brings its own allocator
#elif defined(__GLIBC__)
constexpr bool kGlibcMalloc = true;
#else
constexpr bool kGlibcMalloc = false;
#endif

// A page buffer of a few MiB, allocated after a larger one was freed, is
// still a mapping of its own, so that freeing it gives the memory back: the
// window must not keep the pages of a run resident after the run.
TEST(ReturnPageMemoryWhenFreed, LaterPageBuffersStayOutOfTheHeap) {
    if (!kGlibcMalloc) {
        GTEST_SKIP() << "glibc's allocator is not the one in use";
    }
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
    return_page_memory_when_freed();
    constexpr std::size_t kMiB = 1024 * 1024;
    // Through a volatile pointer, so that no allocation is elided. Without
    // the fixed threshold glibc would raise it to 16 MiB on this free.
    void* volatile large = std::malloc(16 * kMiB);
    std::free(large);
    const std::size_t mapped_before = mallinfo2().hblkhd;
    void* volatile page = std::malloc(8 * kMiB);
    const std::size_t mapped_while_held = mallinfo2().hblkhd;
    std::free(page);
    EXPECT_GE(mapped_while_held, mapped_before + 8 * kMiB);
#endif
}

}  // namespace
}  // namespace tavrin::test
