/*
 * Registers how to wake each running fetch: a watch adds a waker under a fresh key when made and
 * removes it when destroyed, and cancel() sets the flag for good and then calls every waker still
 * listed.
 */
#include "net/fetch_cancellation.h"

#include <algorithm>
#include <utility>

#include "net/detail/cancellation_watch.h"

namespace tavrin {

// The flag is set before any waker runs, so a woken fetch finds it set.
void FetchCancellation::cancel() {
    cancelled_.store(true);
    const std::lock_guard lock(mutex_);
    for (const auto& waker : wakers_) {
        waker.second();
    }
}

bool FetchCancellation::cancelled() const {
    return cancelled_.load();
}

namespace detail {

// A null cancellation registers nothing; the unique key lets the destructor remove only this
// watch's waker.
CancellationWatch::CancellationWatch(const FetchCancellation* cancellation, std::function<void()> wake)
    : cancellation_(cancellation) {
    if (!cancellation_) {
        return;
    }
    const std::lock_guard lock(cancellation_->mutex_);
    key_ = cancellation_->next_key_++;
    cancellation_->wakers_.emplace_back(key_, std::move(wake));
}

// Removal holds the same mutex as cancel(), so no waker is called once its watch is gone.
CancellationWatch::~CancellationWatch() {
    if (!cancellation_) {
        return;
    }
    const std::lock_guard lock(cancellation_->mutex_);
    auto& wakers = cancellation_->wakers_;
    wakers.erase(std::remove_if(wakers.begin(), wakers.end(),
                                [this](const auto& waker) { return waker.first == key_; }),
                 wakers.end());
}

bool CancellationWatch::cancelled() const {
    return cancellation_ && cancellation_->cancelled();
}

}  // namespace detail
}  // namespace tavrin
