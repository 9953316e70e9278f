#pragma once
// A text of more than 2 GiB for the tests of 32-bit offsets, on Linux only.

#ifdef __linux__

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

namespace tavrin::test {

// A text of `size` bytes that costs next to no memory: zero bytes, one block
// of 2 MiB mapped again and again, but for the blocks that hold `marks`,
// each written at its offset. `ready` is false where the system would not
// map it.
class SparseText {
public:
    SparseText(std::size_t size, const std::vector<std::pair<std::size_t, std::string_view>>& marks)
        : size_(size), mapped_((size + kSlot - 1) / kSlot * kSlot) {
        void* reserved = mmap(nullptr, mapped_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (reserved == MAP_FAILED) {
            return;
        }
        base_ = static_cast<char*>(reserved);
        const int zeros = memfd_create("zeros", MFD_CLOEXEC);
        bool mapped = zeros >= 0 && ftruncate(zeros, kSlot) == 0;
        for (std::size_t slot = 0; mapped && slot < mapped_; slot += kSlot) {
            mapped = mmap(base_ + slot, kSlot, PROT_READ, MAP_SHARED | MAP_FIXED | MAP_POPULATE, zeros, 0) !=
                     MAP_FAILED;
        }
        if (zeros >= 0) {
            close(zeros);
        }
        for (const auto& [at, mark] : marks) {
            for (std::size_t slot = at / kSlot * kSlot; mapped && slot < at + mark.size(); slot += kSlot) {
                mapped = mmap(base_ + slot, kSlot, PROT_READ | PROT_WRITE,
                              MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED;
            }
        }
        for (const auto& [at, mark] : marks) {
            if (mapped) {
                std::copy(mark.begin(), mark.end(), base_ + at);
            }
        }
        ready_ = mapped;
    }
    ~SparseText() {
        if (base_ != nullptr) {
            munmap(base_, mapped_);
        }
    }
    SparseText(const SparseText&) = delete;
    SparseText& operator=(const SparseText&) = delete;

    bool ready() const { return ready_; }
    std::string_view text() const { return {base_, size_}; }

private:
    static constexpr std::size_t kSlot = std::size_t{2} << 20;
    std::size_t size_;
    std::size_t mapped_;
    char* base_ = nullptr;
    bool ready_ = false;
};

}  // namespace tavrin::test

#endif
