#pragma once
// The cells of lessons kept after their page is gone.

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "listing/lesson_cells.h"
#include "listing/unnamed_file.h"

namespace tavrin {

// The cells of lessons kept after their page is gone, one copy of each cell,
// with the lessons in the order added. Their text goes into blocks of
// `kCellBlockBytes` (a lesson larger than a block gets a block of its own);
// besides it, each lesson costs its place in them (8 bytes).
//
// A store made by `spilling` keeps one block in memory: each full block, and
// each lesson larger than a block, is written to an unnamed file in its folder
// (listing/unnamed_file.h), made when the first block is full and gone with
// the store, and a lesson is read back from it when asked for, with the
// lessons after it up to a block's worth (two such reads are kept, for two
// callers that each go through the lessons in order). A store whose
// file cannot be made, written or read tells why in `failure()`; from then on
// it keeps no more lessons and gives empty cells, so that a caller that checks
// `failure()` after adding its lessons, and after each `cells`, loses none
// unknowingly. A default store keeps every block in memory and never fails.
//
// Not for use from two threads at once, `cells` included.
class LessonCellStore {
public:
    static constexpr std::size_t kCellBlockBytes = 256 * 1024;

    // Every block kept in memory.
    LessonCellStore() = default;
    // One block kept in memory, the others written to a file made in `folder`.
    // `block_bytes` other than `kCellBlockBytes` only for tests.
    static LessonCellStore spilling(std::string folder, std::size_t block_bytes = kCellBlockBytes);

    void add(const LessonCells& cells);
    std::size_t size() const { return starts_.size(); }

    // The cells of lesson `index` (0-based, in the order added). They point
    // into this store and live until the next call of `add` or `cells` on it
    // (or its move or end): a caller that keeps them longer copies them.
    // Empty cells once the store has failed.
    LessonCells cells(std::size_t index) const;

    // Why the store lost lessons, as "could not ... : reason"; empty while it
    // keeps them all.
    const std::string& failure() const { return failure_; }

private:
    // Each lesson is kept as the sizes of its number, title and path, then
    // their bytes, at a place in one stream of bytes: the blocks in memory,
    // or the file followed by the block in memory.
    struct Sizes {
        std::uint64_t number = 0;
        std::uint64_t title = 0;
        std::uint64_t path = 0;
    };

    void close_block();
    // Writes the pieces after what the file holds, making it first; false,
    // with `failure()` saying why, when that cannot be done.
    bool spill(std::initializer_list<std::string_view> pieces);
    void fail(const std::string& what, const std::string& reason) const;
    const char* read_back(std::uint64_t start, std::uint64_t size) const;

    std::size_t block_bytes_ = kCellBlockBytes;
    std::optional<std::string> spill_folder_;  // set: a spilling store
    std::optional<UnnamedFile> file_;          // a spilling store's, from its first full block
    std::deque<std::uint64_t> starts_;         // where each lesson begins in the stream
    std::uint64_t end_ = 0;                    // where the stream ends
    std::vector<std::string> blocks_;          // kept in memory: the blocks before `block_`
    std::vector<std::uint64_t> block_starts_;  // where each of `blocks_` begins in the stream
    std::string block_;                        // the block being filled
    std::uint64_t block_start_ = 0;            // where `block_` begins in the stream
    // A spilling store's bytes read back from its file: lessons asked for in
    // their order are read a block at a time. Two, for two callers that each
    // go through the lessons in order, one ahead of the other.
    struct ReadBack {
        std::string bytes;
        std::uint64_t start = 0;  // where `bytes` begin in the stream
    };
    mutable std::array<ReadBack, 2> read_;
    mutable std::size_t read_last_ = 0;  // the one read from last
    mutable std::string failure_;
};

}  // namespace tavrin
