#pragma once
// The results of a queue's lines, handed on in the order of the lines
// whatever order they are ready in.

#include <cstddef>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace tavrin {

template <class Result>
class InQueueOrder {
public:
    // `measure` counts the bytes a result holds, for `held_bytes`; empty:
    // nothing is counted.
    explicit InQueueOrder(std::size_t line_count, std::function<std::size_t(const Result&)> measure = {})
        : waiting_(line_count), measure_(std::move(measure)) {}

    // Line `index` is ready. Hands it, and every line after it that is ready
    // and waited only on it, to `deliver(index, result)` once every line
    // before it has been handed on; until then the result waits here.
    template <class Deliver>
    void ready(std::size_t index, Result result, Deliver&& deliver) {
        Slot& slot = waiting_[index];
        slot.bytes = measure_ ? measure_(result) : 0;
        held_ += slot.bytes;
        slot.result = std::move(result);
        while (next_ < waiting_.size() && waiting_[next_].result.has_value()) {
            Slot& first = waiting_[next_];
            Result out = std::move(*first.result);
            first.result.reset();
            held_ -= first.bytes;
            const std::size_t out_index = next_++;
            deliver(out_index, std::move(out));
        }
    }

    // The bytes of the results that wait for an earlier line, as `measure`
    // counts them.
    std::size_t held_bytes() const { return held_; }

private:
    struct Slot {
        std::optional<Result> result;
        std::size_t bytes = 0;  // as measured when it came
    };
    std::vector<Slot> waiting_;
    std::function<std::size_t(const Result&)> measure_;
    std::size_t held_ = 0;
    std::size_t next_ = 0;
};

}  // namespace tavrin
