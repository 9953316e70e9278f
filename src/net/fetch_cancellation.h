#pragma once
// Stopping fetches from another thread.

#include <atomic>
#include <cstddef>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace tavrin {

namespace detail {
class CancellationWatch;
}

// Stops running fetches from another thread (or from a callback). Once
// cancelled it stays cancelled; a fetch handed a cancelled object sends
// nothing.
class FetchCancellation {
public:
    FetchCancellation() = default;
    FetchCancellation(const FetchCancellation&) = delete;
    FetchCancellation& operator=(const FetchCancellation&) = delete;

    // Any thread. Wakes every fetch that runs with this object at once: no
    // transfer starts after it, running ones are dropped and the fetch
    // returns.
    void cancel();
    bool cancelled() const;

private:
    friend class detail::CancellationWatch;
    mutable std::mutex mutex_;
    std::atomic<bool> cancelled_{false};
    // How to wake each fetch that runs with this object, by a key.
    mutable std::vector<std::pair<std::size_t, std::function<void()>>> wakers_;
    mutable std::size_t next_key_ = 0;
};

}  // namespace tavrin
