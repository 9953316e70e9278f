#pragma once
// The results of a queue's lines, handed on in the order of the lines
// whatever order they are ready in.

#include <cstddef>
#include <functional>
#include <map>
#include <stdexcept>
#include <utility>

namespace tavrin {

template <class Result>
class InQueueOrder {
public:
    // For a queue of `line_count` lines. `measure` counts the bytes a result
    // holds, for `held_bytes`; empty: nothing is counted. Only the results
    // that wait take room: a queue of 250,000 lines answered in order holds
    // none.
    explicit InQueueOrder(std::size_t line_count, std::function<std::size_t(const Result&)> measure = {})
        : line_count_(line_count), measure_(std::move(measure)) {}

    // Line `index` is ready. Hands it, and every line after it that is ready
    // and waited only on it, to `deliver(index, result)` once every line
    // before it has been handed on; until then the result waits here.
    template <class Deliver>
    void ready(std::size_t index, Result result, Deliver&& deliver) {
        if (index >= line_count_ || index < next_ || waiting_.count(index) != 0) {
            throw std::out_of_range("a line that is not in the queue, or was ready before");
        }
        if (index != next_) {
            const std::size_t bytes = measure_ ? measure_(result) : 0;
            held_ += bytes;
            waiting_.emplace(index, Slot{std::move(result), bytes});
            return;
        }
        deliver(next_++, std::move(result));
        while (!waiting_.empty() && waiting_.begin()->first == next_) {
            Slot slot = std::move(waiting_.begin()->second);
            waiting_.erase(waiting_.begin());
            held_ -= slot.bytes;
            deliver(next_++, std::move(slot.result));
        }
    }

    // The bytes of the results that wait for an earlier line, as `measure`
    // counts them.
    std::size_t held_bytes() const { return held_; }

private:
    struct Slot {
        Result result;
        std::size_t bytes = 0;  // as measured when it came
    };
    std::size_t line_count_;
    std::function<std::size_t(const Result&)> measure_;
    std::map<std::size_t, Slot> waiting_;  // by line
    std::size_t held_ = 0;
    std::size_t next_ = 0;
};

}  // namespace tavrin
