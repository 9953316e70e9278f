#pragma once
// The bytes of body buffers that the transfers running at once may hold
// together.

#include <cstddef>

namespace tavrin::detail {

// Used on one thread only.
class BodyBudget {
public:
    // For up to `parties` transfers at once (at least one).
    BodyBudget(std::size_t limit, std::size_t parties)
        : limit_(limit), share_(limit / (parties > 0 ? parties : 1)) {}
    BodyBudget(const BodyBudget&) = delete;
    BodyBudget& operator=(const BodyBudget&) = delete;

    std::size_t limit() const { return limit_; }
    // What each transfer may set aside before its bytes arrive: a server that
    // only announces a large body must not take the others' room.
    std::size_t share() const { return share_; }
    // Raises a holding of `from` bytes towards `to` as far as the budget
    // allows; gives the new holding (at least `from`).
    std::size_t raise(std::size_t from, std::size_t to);
    void release(std::size_t bytes) { held_ -= bytes; }

private:
    std::size_t limit_;
    std::size_t share_;
    std::size_t held_ = 0;
};

}  // namespace tavrin::detail
