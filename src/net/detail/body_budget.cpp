/*
 * Hands out body buffer bytes from one shared limit, tracked in held_.
 */
#include "net/detail/body_budget.h"

#include <algorithm>

namespace tavrin::detail {

std::size_t BodyBudget::raise(std::size_t from, std::size_t to) {
    if (to <= from) {
        return from;
    }
    // With limit 100 and held 90, raise(10, 50) grants 10 and returns 20.
    const std::size_t granted = std::min(to - from, limit_ - held_);
    held_ += granted;
    return from + granted;
}

}  // namespace tavrin::detail
