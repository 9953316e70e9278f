#pragma once
// One page, fetched whole (or as far as it came), retries included.

#include <functional>
#include <string_view>

#include "net/fetch_cancellation.h"
#include "net/fetch_options.h"
#include "net/fetch_result.h"

namespace tavrin {

// What a fetch tells of its retries, on the thread that fetches. Either may
// be left empty.
struct RetryNotices {
    std::function<void(const RetryWait& wait)> waiting;  // a wait begins
    std::function<void(int attempt)> retrying;           // attempt 2, 3 ... begins
};

// One fetch of `url` (UTF-8; it goes out in GB18030, the desktop's encoding,
// as the window's platform sends it), blocking until the transfer ends. A
// connection attempt gives up after the connect time-out; a transfer gives up
// once it moved less than one byte a second for the stall time (curl averages
// the speed over a few seconds, so a body that stops after a burst gives up a
// few seconds later than that); the whole fetch gives up at its time limit.
// The body is kept for none, broken_read, timed_out, time_limit,
// body_too_large, batch_too_large and server_unavailable; every other failure
// gives the empty byte set. `detail` holds curl's words (empty on success). A
// fetch that failed for a passing cause is tried again as `options` say;
// `notices` hear of each wait and retry. A cancelled fetch gives an empty
// result at once, also while it waits to try again. Throws only
// std::bad_alloc. Any thread; fetches on several threads do not share state.
FetchResult fetch_page(std::string_view url, const FetchOptions& options = {},
                       const FetchCancellation* cancellation = nullptr, const RetryNotices& notices = {});

// What fetches one page: `fetch_page`, or a stand-in that answers from memory
// so that callers can be tested without sockets.
using PageFetch =
    std::function<FetchResult(std::string_view url, const FetchOptions& options,
                              const FetchCancellation* cancellation, const RetryNotices& notices)>;

}  // namespace tavrin
