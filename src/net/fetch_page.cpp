#include "net/fetch_page.h"

#include <string>
#include <utility>

#include "net/fetch_batch.h"

namespace tavrin {

FetchResult fetch_page(std::string_view url, const FetchOptions& options,
                       const FetchCancellation* cancellation, const RetryNotices& notices) {
    // One page is a batch of one: the same transfer, the same retries, and
    // the same waiting that a cancellation can wake.
    FetchResult fetched;
    BatchCallbacks callbacks;
    callbacks.finished = [&fetched](std::size_t, FetchResult result) {
        fetched = std::move(result);
    };
    if (notices.waiting) {
        callbacks.waiting = [&notices](std::size_t, const RetryWait& wait) {
            notices.waiting(wait);
        };
    }
    if (notices.retrying) {
        callbacks.retrying = [&notices](std::size_t, int attempt) {
            notices.retrying(attempt);
        };
    }
    fetch_batch({std::string(url)}, BatchOptions{1, options, options.max_body_bytes}, callbacks,
                cancellation);
    return fetched;
}

}  // namespace tavrin
