#pragma once
// The results of a queue's lines, handed on in the order of the lines
// whatever order they are ready in.

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

namespace tavrin {

template <class Result>
class InQueueOrder {
public:
    explicit InQueueOrder(std::size_t line_count) : waiting_(line_count) {}

    // Line `index` is ready. Hands it, and every line after it that is ready
    // and waited only on it, to `deliver(index, result)` once every line
    // before it has been handed on; until then the result waits here.
    template <class Deliver>
    void ready(std::size_t index, Result result, Deliver&& deliver) {
        waiting_[index] = std::move(result);
        while (next_ < waiting_.size() && waiting_[next_].has_value()) {
            Result out = std::move(*waiting_[next_]);
            waiting_[next_].reset();
            const std::size_t out_index = next_++;
            deliver(out_index, std::move(out));
        }
    }

private:
    std::vector<std::optional<Result>> waiting_;
    std::size_t next_ = 0;
};

}  // namespace tavrin
