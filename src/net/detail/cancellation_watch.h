#pragma once
// How a cancellation reaches a fetch that sleeps in curl's poll.

#include <cstddef>
#include <functional>

#include "net/fetch_cancellation.h"

namespace tavrin::detail {

// While it lives, `cancel()` on the object it watches calls `wake` (from the
// thread that cancels), so that the fetch stops waiting at once.
class CancellationWatch {
public:
    // A null `cancellation` is never cancelled.
    CancellationWatch(const FetchCancellation* cancellation, std::function<void()> wake);
    ~CancellationWatch();
    CancellationWatch(const CancellationWatch&) = delete;
    CancellationWatch& operator=(const CancellationWatch&) = delete;

    bool cancelled() const;

private:
    const FetchCancellation* cancellation_;
    std::size_t key_ = 0;
};

}  // namespace tavrin::detail
