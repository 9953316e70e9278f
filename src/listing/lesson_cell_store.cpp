/*
 * Keeps lesson cells as one stream of records, each three 64-bit sizes followed by the number,
 * title and path bytes, with `starts_` holding each record's offset in that stream. `add` appends
 * a record to the block being filled and, when the record would overflow it, closes the block
 * first: in memory it joins `blocks_`, in a spilling store it is written to the file and its
 * buffer reused. `cells` finds a record by its offset in the current block, in `blocks_` by binary
 * search, or in the file through `read_back`'s two cached reads. A failure sticks: later adds are
 * dropped and lookups give empty cells.
 */
#include "listing/lesson_cell_store.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <utility>

namespace tavrin {

LessonCellStore LessonCellStore::spilling(std::string folder, std::size_t block_bytes) {
    LessonCellStore store;
    store.spill_folder_ = std::move(folder);
    store.block_bytes_ = block_bytes;
    return store;
}

void LessonCellStore::add(const LessonCells& cells) {
    if (!failure_.empty()) {
        return;
    }
    const Sizes sizes{cells.number.size(), cells.title.size(), cells.path.size()};
    // The record's size is 24 bytes of sizes plus the cells' bytes: cells of 3, 40 and 20 bytes
    // make 87.
    const std::uint64_t size = sizeof sizes + sizes.number + sizes.title + sizes.path;
    // Closing the block before appending keeps a record from straddling two blocks, so `cells` can
    // read it from one place.
    if (!block_.empty() && block_.size() + size > block_bytes_) {
        close_block();
        if (!failure_.empty()) {
            return;
        }
    }
    const std::string_view header(reinterpret_cast<const char*>(&sizes), sizeof sizes);
    if (spill_folder_ && size > block_bytes_) {
        // Straight to the file: a lesson this large is never copied whole in
        // memory. The block being filled is empty, so the file ends where
        // the stream does.
        if (!spill({header, cells.number, cells.title, cells.path})) {
            return;
        }
        // The record still takes its offset in the stream, and the empty block now begins after
        // it, so `cells` sends a lookup of it to the file.
        starts_.push_back(end_);
        end_ += size;
        block_start_ = end_;
        return;
    }
    if (block_.capacity() - block_.size() < size) {
        // Within its capacity a block never moves, so that adding to it
        // costs no copy of what it holds.
        block_.reserve(std::max<std::uint64_t>(size, block_bytes_));
    }
    for (const std::string_view bytes : {header, cells.number, cells.title, cells.path}) {
        block_.append(bytes);
    }
    starts_.push_back(end_);
    end_ += size;
}

void LessonCellStore::close_block() {
    if (!spill_folder_) {
        blocks_.push_back(std::move(block_));
        block_starts_.push_back(block_start_);
        block_ = std::string();
        // The next block begins where the stream now ends, so its offsets follow on from the
        // closed one.
        block_start_ = end_;
        return;
    }
    // On a failed write the block is kept and `failure_` is set; `add` checks it after this call
    // and stops.
    if (!spill({block_})) {
        return;
    }
    block_.clear();  // its memory serves the next block
    block_start_ = end_;
}

bool LessonCellStore::spill(std::initializer_list<std::string_view> pieces) {
    std::string error;
    // The file is made on the first spill only, so a store that never fills a block makes none.
    if (!file_) {
        file_ = UnnamedFile::make(*spill_folder_, error);
        if (!file_) {
            fail("could not make a temporary file in " + *spill_folder_, error);
            return false;
        }
    }
    for (const std::string_view bytes : pieces) {
        if (!file_->append(bytes, error)) {
            fail("could not write the lessons to a temporary file in " + *spill_folder_, error);
            return false;
        }
    }
    return true;
}

void LessonCellStore::fail(const std::string& what, const std::string& reason) const {
    failure_ = what + ": " + reason;
}

LessonCells LessonCellStore::cells(std::size_t index) const {
    if (!failure_.empty()) {
        return {};
    }
    const std::uint64_t start = starts_.at(index);
    // A record runs to the next record's start, or to the stream's end for the last one.
    const std::uint64_t size = (index + 1 < starts_.size() ? starts_[index + 1] : end_) - start;
    const char* lesson = nullptr;
    if (start >= block_start_) {
        lesson = block_.data() + (start - block_start_);
    } else if (spill_folder_) {
        lesson = read_back(start, size);
        if (lesson == nullptr) {
            return {};
        }
    } else {
        // upper_bound finds the first block that starts after `start`, and the one before it holds
        // the record: with block starts {0, 262000} and start 300000 it returns the end, index 2,
        // so block 1.
        const auto after = std::upper_bound(block_starts_.begin(), block_starts_.end(), start);
        const std::size_t block = static_cast<std::size_t>(std::distance(block_starts_.begin(), after)) - 1;
        lesson = blocks_[block].data() + (start - block_starts_[block]);
    }
    Sizes sizes;
    // Copied out rather than cast, since a record's offset in a block need not be aligned for
    // 64-bit reads.
    std::memcpy(&sizes, lesson, sizeof sizes);
    const char* number = lesson + sizeof sizes;
    const char* title = number + sizes.number;
    const char* path = title + sizes.title;
    return LessonCells{std::string_view(number, sizes.number), std::string_view(title, sizes.title),
                       std::string_view(path, sizes.path)};
}

const char* LessonCellStore::read_back(std::uint64_t start, std::uint64_t size) const {
    for (std::size_t which = 0; which < read_.size(); ++which) {
        const ReadBack& held = read_[which];
        // A cached read serves only when it holds the whole record.
        if (start >= held.start && start + size <= held.start + held.bytes.size()) {
            read_last_ = which;
            return held.bytes.data() + (start - held.start);
        }
    }
    // The lesson and those after it up to a block's worth, as the file holds
    // them, in place of the bytes read from less lately.
    read_last_ = 1 - read_last_;
    ReadBack& into = read_[read_last_];
    // At least the whole record, and otherwise up to a block's worth, never past the file's end.
    const std::uint64_t length = std::max(size, std::min<std::uint64_t>(block_bytes_, file_->size() - start));
    into.bytes.resize(length);
    into.start = start;
    std::string error;
    if (!file_->read_at(start, into.bytes.size(), into.bytes.data(), error)) {
        // Both cached reads are dropped, since the one being filled may hold partial bytes.
        read_ = {};
        fail("could not read the lessons back from a temporary file in " + *spill_folder_, error);
        return nullptr;
    }
    return into.bytes.data();
}

}  // namespace tavrin
