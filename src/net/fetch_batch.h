#pragma once
// Many pages at once: the lesson pages of a resolution run.
//
// Each transfer sends exactly the request of `fetch_page` and gives the same
// result for the same answers, retries included, unless the bodies running at
// once reach their shared limit; only the waiting is shared, on libcurl's
// multi interface, on the thread that calls `fetch_batch`. Up to
// `max_parallel` transfers run at a time, started in the order of the URLs. A
// page that waits to be tried again holds no connection; when its wait is
// over it goes before the pages not started yet.

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "net/fetch_page.h"

namespace tavrin {

struct BatchOptions {
    // Transfers at a time; values below 1 count as 1.
    int max_parallel = 6;
    // For every transfer, as for `fetch_page`.
    FetchOptions fetch;
    // The body buffers of the transfers running at once never hold more than
    // this many bytes together, however many run. A transfer that would need
    // more beside the others is dropped and fetched again alone once they
    // have ended (no new page starts meanwhile); only one that would need
    // more alone ends with batch_too_large. A body handed to `finished` no
    // longer counts.
    std::size_t max_bytes_held = kDefaultMaxBodyBytes;
    // How many bytes the caller still holds of the results handed to
    // `finished` (those that wait for an earlier one, to be passed on in
    // order); called on the batch's thread. They count against
    // `max_bytes_held`, with the bodies of failed attempts that wait to be
    // tried again: while these leave less than one transfer's share of it, no
    // further page is started (the pages running and the retries go on, so
    // the page they wait for always can). Empty: the caller holds nothing.
    std::function<std::size_t()> results_held{};
};

// The URLs of a batch by their index: those of a list, or each made when
// its transfer starts, for a queue too long to hold all its URLs at once (the
// lessons of a large course, whose links are made from the cells kept of
// them).
class BatchUrls {
public:
    // A list is the usual batch, hence no `explicit`; it must outlive this.
    BatchUrls(const std::vector<std::string>& list) : list_(&list), count_(list.size()) {}
    // `count` URLs, `make` giving each by its index, on the batch's thread.
    BatchUrls(std::size_t count, std::function<std::string(std::size_t index)> make)
        : count_(count), make_(std::move(make)) {}

    std::size_t size() const { return count_; }
    std::string operator[](std::size_t index) const {
        return list_ != nullptr ? (*list_)[index] : make_(index);
    }
    // The list it stands for; null for URLs made by index.
    const std::vector<std::string>* list() const { return list_; }

private:
    const std::vector<std::string>* list_ = nullptr;
    std::size_t count_ = 0;
    std::function<std::string(std::size_t index)> make_;
};

// Both are called on the thread that runs the batch, never at the same time.
// Either may be left empty. They may call `cancel()`; they must not run
// another batch with the same cancellation object.
struct BatchCallbacks {
    // Transfer `index` (0-based into the URLs) begins. Also called for a URL
    // that `fetch_page` would refuse, just before its `finished`. Once for
    // each index: retries have `retrying`.
    std::function<void(std::size_t index)> started;
    // The page at `index` failed for a passing cause and waits to be tried
    // again.
    std::function<void(std::size_t index, const RetryWait& wait)> waiting;
    // The page at `index` is requested again, for the `attempt`th time.
    std::function<void(std::size_t index, int attempt)> retrying;
    // Transfer `index` ended with `result`, exactly what `fetch_page` would
    // give. In the order the transfers end, not the order of the URLs.
    std::function<void(std::size_t index, FetchResult result)> finished;
};

// Fetches every URL and returns when each has finished, or at once when
// cancelled. Without cancellation every index gets one `started` and then one
// `finished`; after a cancellation the indexes that got no `finished` were
// dropped (their transfers closed, or their waits ended) or never started. A refused URL (empty, no
// scheme, not http/https ...) finishes at once with the refusal and sends
// nothing. An exception thrown by a callback ends the batch (every transfer
// is closed) and passes on to the caller.
void fetch_batch(const std::vector<std::string>& urls, const BatchOptions& options,
                 const BatchCallbacks& callbacks, const FetchCancellation* cancellation = nullptr);
// As `fetch_batch`, with URLs that may be made one by one as their transfers
// start.
void fetch_batch_urls(const BatchUrls& urls, const BatchOptions& options, const BatchCallbacks& callbacks,
                      const FetchCancellation* cancellation = nullptr);

// What runs a batch: `fetch_batch` itself, or a stand-in that answers from
// memory so that callers can be tested without sockets.
using BatchFetch =
    std::function<void(const std::vector<std::string>& urls, const BatchOptions& options,
                       const BatchCallbacks& callbacks, const FetchCancellation* cancellation)>;
// The same for URLs made by index: `fetch_batch_urls`, or a stand-in.
using BatchUrlsFetch =
    std::function<void(const BatchUrls& urls, const BatchOptions& options, const BatchCallbacks& callbacks,
                       const FetchCancellation* cancellation)>;

}  // namespace tavrin
