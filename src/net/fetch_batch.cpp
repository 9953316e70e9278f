#include "net/fetch_batch.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <random>
#include <string>
#include <utility>

#include "net/curl_handle.h"
#include "net/detail/cancellation_watch.h"
#include "net/detail/page_transfer.h"
#include "net/detail/request_url.h"
#include "net/detail/retry_decision.h"

namespace tavrin {

namespace detail {
namespace {

using Clock = std::chrono::steady_clock;

// How far an attempt got, to keep the one that got furthest: a whole body
// beats any failure; of failed ones, the one with more bytes of the page. The
// body of a "not now" answer is not the page.
std::size_t progress_of(const FetchResult& result) {
    if (result.failure == FetchFailure::none) {
        return std::numeric_limits<std::size_t>::max();
    }
    return result.failure == FetchFailure::server_unavailable ? 0 : result.body.size() + result.handed_over;
}

class BatchRun {
public:
    BatchRun(const BatchUrls& urls, const BatchOptions& options, const BatchCallbacks& callbacks,
             const FetchCancellation* cancellation)
        : urls_(urls),
          options_(options),
          callbacks_(callbacks),
          max_parallel_(static_cast<std::size_t>(std::max(options.max_parallel, 1))),
          retries_(std::max(options.fetch.retries, 0)),
          multi_(make_curl_multi()),
          budget_(options.max_bytes_held, max_parallel_),
          random_(std::random_device{}()),
          watch_(cancellation, [multi = multi_.get()] { curl_multi_wakeup(multi); }) {}

    // The watch goes first (member order), then every running transfer is
    // taken off the multi handle before the handle itself is cleaned up.
    ~BatchRun() {
        for (Running& entry : running_) {
            curl_multi_remove_handle(multi_.get(), entry.transfer->handle());
        }
    }
    BatchRun(const BatchRun&) = delete;
    BatchRun& operator=(const BatchRun&) = delete;

    void run() {
        while (!watch_.cancelled()) {
            start_what_may_start();
            if (running_.empty() && waiting_.empty() && postponed_.empty()) {
                break;  // all done, or cancelled
            }
            if (!running_.empty()) {
                int still_running = 0;
                if (CURLMcode code = curl_multi_perform(multi_.get(), &still_running); code != CURLM_OK) {
                    fail_running(code);
                    continue;
                }
                if (collect_finished()) {
                    continue;  // start the next ones before waiting
                }
            }
            if (watch_.cancelled()) {
                break;
            }
            // Sleeps until a socket is ready, curl's own timer runs out, a
            // retry is due, or `cancel()` calls curl_multi_wakeup (also when
            // no transfer runs and only retries wait).
            if (CURLMcode code = curl_multi_poll(multi_.get(), nullptr, 0, poll_timeout_ms(), nullptr);
                code != CURLM_OK) {
                fail_running(code);
            }
        }
    }

private:
    // One page's transfer, and what its attempts so far came to.
    struct Running {
        std::size_t index;
        std::unique_ptr<PageTransfer> transfer;
        std::string request_url;
        int attempt = 1;
        Clock::time_point deadline;           // of the page's time limit, across its attempts
        std::optional<FetchResult> standing;  // what the earlier attempts came to
        bool alone = false;                   // nothing else runs while it does
    };
    // A page whose body did not fit in the budget beside the others: it is
    // fetched again, alone, once those running have ended. That is no
    // attempt of its own and no retry: the server did nothing wrong.
    struct Postponed {
        std::size_t index;
        std::string request_url;
        int attempt = 1;
        std::optional<FetchResult> standing;
    };
    // A page that failed for a passing cause and waits to be tried again. It
    // holds no transfer and no connection.
    struct Waiting {
        std::size_t index;
        std::string request_url;
        int attempts = 1;  // made so far
        Clock::time_point deadline;
        Clock::time_point due;
        FetchResult standing;  // the result, should no further attempt be made
    };

    void notify_started(std::size_t index) {
        if (callbacks_.started) {
            callbacks_.started(index);
        }
    }
    void notify_finished(std::size_t index, FetchResult result) {
        if (callbacks_.finished) {
            callbacks_.finished(index, std::move(result));
        }
    }

    // Due retries first: their pages come before every page not started yet.
    // A postponed page goes before both, alone: nothing starts until the
    // transfers running have ended, and nothing beside it.
    void start_what_may_start() {
        if (watch_.cancelled() ||
            std::any_of(running_.begin(), running_.end(), [](const Running& entry) { return entry.alone; })) {
            return;
        }
        if (!postponed_.empty()) {
            if (running_.empty()) {
                Postponed entry = std::move(postponed_.front());
                postponed_.erase(postponed_.begin());
                // The wait was the batch's doing: the page gets its whole time again.
                begin(Running{entry.index, nullptr, std::move(entry.request_url), entry.attempt,
                              Clock::now() + options_.fetch.time_limit, std::move(entry.standing), true},
                      options_.fetch);
            }
            return;
        }
        while (running_.size() < max_parallel_ && !watch_.cancelled()) {
            const auto due =
                std::min_element(waiting_.begin(), waiting_.end(),
                                 [](const Waiting& a, const Waiting& b) { return a.due < b.due; });
            if (due == waiting_.end() || due->due > Clock::now()) {
                break;
            }
            Waiting entry = std::move(*due);
            waiting_.erase(due);
            waiting_bytes_ -= entry.standing.body.capacity();
            retry(std::move(entry));
        }
        while (running_.size() < max_parallel_ && next_ < urls_.size() && !watch_.cancelled() &&
               room_for_another()) {
            start(next_++);
        }
    }

    // Whether the results the caller holds and the bodies that wait for a
    // retry leave room for one more transfer. A batch with nothing under way
    // always starts one: nothing could free the room otherwise.
    bool room_for_another() const {
        if (running_.empty() && waiting_.empty()) {
            return true;
        }
        const std::size_t held = (options_.results_held ? options_.results_held() : 0) + waiting_bytes_;
        return held <= budget_.limit() && budget_.limit() - held >= budget_.share();
    }

    int poll_timeout_ms() const {
        constexpr int kLongest = 1000;
        // A due retry without a free slot waits for a transfer to end, which
        // wakes the poll anyway.
        if (waiting_.empty() || running_.size() >= max_parallel_) {
            return kLongest;
        }
        const auto earliest =
            std::min_element(waiting_.begin(), waiting_.end(), [](const Waiting& a, const Waiting& b) {
                return a.due < b.due;
            })->due;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(earliest - Clock::now()).count();
        return static_cast<int>(std::clamp<long long>(left, 0, kLongest));
    }

    void start(std::size_t index) {
        PreparedUrl prepared = prepare_url(urls_[index]);
        notify_started(index);
        if (prepared.url.empty()) {
            notify_finished(index, refused_result(prepared));
            return;
        }
        const Clock::time_point deadline = Clock::now() + options_.fetch.time_limit;
        // One transfer at a time runs alone from the start.
        begin(Running{index, nullptr, std::move(prepared.url), 1, deadline, std::nullopt, max_parallel_ == 1},
              options_.fetch);
    }

    void retry(Waiting entry) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(entry.deadline - Clock::now());
        if (left.count() <= 0) {
            // Its slot came too late.
            notify_finished(entry.index, std::move(entry.standing));
            return;
        }
        if (callbacks_.retrying) {
            callbacks_.retrying(entry.index, entry.attempts + 1);
        }
        FetchOptions options = options_.fetch;
        options.time_limit = left;  // what is left of the page's time limit
        begin(Running{entry.index, nullptr, std::move(entry.request_url), entry.attempts + 1, entry.deadline,
                      std::move(entry.standing), max_parallel_ == 1},
              options);
    }

    // Makes the transfer of `entry` and adds it to the multi handle.
    void begin(Running entry, const FetchOptions& options) {
        entry.transfer = std::make_unique<PageTransfer>(entry.request_url, options, budget_);
        if (!entry.transfer->ready()) {
            FetchResult refused = entry.transfer->finish(CURLE_OK);
            end_attempt(std::move(entry), std::move(refused));
            return;
        }
        if (CURLMcode code = curl_multi_add_handle(multi_.get(), entry.transfer->handle());
            code != CURLM_OK) {
            if (code == CURLM_OUT_OF_MEMORY) {
                throw std::bad_alloc();
            }
            FetchResult result;
            result.failure = FetchFailure::other;
            result.detail = std::string("the transfer cannot be started: ") + curl_multi_strerror(code);
            end_attempt(std::move(entry), std::move(result));
            return;
        }
        running_.push_back(std::move(entry));
    }

    // An attempt of `entry` ended with `result` (its transfer off the multi
    // handle, or never on it): the page waits to be tried again, or it
    // finishes with what its attempts came to.
    void end_attempt(Running entry, FetchResult result) {
        std::optional<Clock::time_point> retry_at;
        if (entry.transfer) {
            retry_at = entry.transfer->retry_at();
            entry.transfer.reset();
        }
        if (result.failure == FetchFailure::batch_too_large && !entry.alone && !watch_.cancelled() &&
            !(options_.fetch.good_enough && options_.fetch.good_enough(result))) {
            // Too large beside the others, not for the budget alone.
            postponed_.push_back(Postponed{entry.index, std::move(entry.request_url), entry.attempt,
                                           std::move(entry.standing)});
            return;
        }
        result.attempts = entry.attempt;
        bool server_wait_too_long = false;
        const std::optional<Clock::time_point> due =
            next_attempt(entry, result, retry_at, server_wait_too_long);
        const RetryWait wait{entry.attempt, std::chrono::milliseconds(0), result.failure, result.status};
        // The attempt that got furthest stands; of equals, the latest.
        FetchResult standing = std::move(result);
        if (entry.standing && progress_of(*entry.standing) > progress_of(standing)) {
            standing = std::move(*entry.standing);
            standing.attempts = entry.attempt;
        }
        if (!due) {
            standing.server_wait_too_long = server_wait_too_long;
            notify_finished(entry.index, std::move(standing));
            return;
        }
        if (callbacks_.waiting) {
            RetryWait told = wait;
            told.pause = std::max(std::chrono::ceil<std::chrono::milliseconds>(*due - Clock::now()),
                                  std::chrono::milliseconds(0));
            callbacks_.waiting(entry.index, told);
        }
        if (options_.fetch.good_enough) {
            // The caller said that nothing in it is of use.
            standing.body = Bytes();
        }
        waiting_bytes_ += standing.body.capacity();
        waiting_.push_back(Waiting{entry.index, std::move(entry.request_url), entry.attempt, entry.deadline,
                                   *due, std::move(standing)});
    }

    // When the page of `entry`, whose latest attempt gave `result`, is to be
    // tried again; none when it is not, and then `server_wait_too_long` says
    // whether the server's own wait was why.
    std::optional<Clock::time_point> next_attempt(const Running& entry, const FetchResult& result,
                                                  std::optional<Clock::time_point> retry_at,
                                                  bool& server_wait_too_long) {
        if (watch_.cancelled() || (options_.fetch.good_enough && options_.fetch.good_enough(result))) {
            return std::nullopt;
        }
        const Clock::time_point now = Clock::now();
        AttemptOutcome outcome{result.failure, result.status, std::nullopt};
        if (retry_at) {
            outcome.server_wait = std::chrono::ceil<std::chrono::milliseconds>(*retry_at - now);
        }
        const NextAttempt next = retry_wait(
            outcome, entry.attempt, std::chrono::floor<std::chrono::milliseconds>(entry.deadline - now),
            RetryPolicy{retries_, options_.fetch.retry_pause, options_.fetch.least_busy_pause},
            jitter_(random_));
        server_wait_too_long = next.server_wait_too_long;
        if (!next.wait) {
            return std::nullopt;
        }
        return now + *next.wait;
    }

    // Hands every ended transfer on. True when one ended.
    bool collect_finished() {
        bool any = false;
        int queued = 0;
        while (!watch_.cancelled()) {
            CURLMsg* message = curl_multi_info_read(multi_.get(), &queued);
            if (!message) {
                break;
            }
            if (message->msg != CURLMSG_DONE) {
                continue;
            }
            CURL* easy = message->easy_handle;
            const CURLcode code = message->data.result;  // `message` dies with the removal
            auto found = std::find_if(running_.begin(), running_.end(), [easy](const Running& entry) {
                return entry.transfer->handle() == easy;
            });
            if (found == running_.end()) {
                continue;
            }
            curl_multi_remove_handle(multi_.get(), easy);
            Running entry = std::move(*found);
            running_.erase(found);
            any = true;
            FetchResult result = entry.transfer->finish(code);
            end_attempt(std::move(entry), std::move(result));
        }
        return any;
    }

    // The multi handle itself failed (in practice only when memory runs out):
    // every running transfer ends as `other`.
    void fail_running(CURLMcode code) {
        if (code == CURLM_OUT_OF_MEMORY) {
            throw std::bad_alloc();
        }
        while (!running_.empty() && !watch_.cancelled()) {
            Running entry = std::move(running_.front());
            running_.erase(running_.begin());
            curl_multi_remove_handle(multi_.get(), entry.transfer->handle());
            entry.transfer.reset();
            FetchResult result;
            result.failure = FetchFailure::other;
            result.detail = curl_multi_strerror(code);
            result.attempts = entry.attempt;
            notify_finished(entry.index, std::move(result));
        }
    }

    const BatchUrls& urls_;
    const BatchOptions& options_;
    const BatchCallbacks& callbacks_;
    const std::size_t max_parallel_;
    const int retries_;
    std::size_t next_ = 0;
    CurlMulti multi_;
    BodyBudget budget_;  // outlives every transfer below
    std::vector<Running> running_;
    std::vector<Waiting> waiting_;
    std::vector<Postponed> postponed_;  // in the order they were put off
    std::size_t waiting_bytes_ = 0;     // of the bodies in `waiting_`
    std::minstd_rand random_;
    std::uniform_real_distribution<double> jitter_{0.0, 1.0};
    CancellationWatch watch_;  // last member: unregistered before anything else goes
};

}  // namespace
}  // namespace detail

void fetch_batch(const std::vector<std::string>& urls, const BatchOptions& options,
                 const BatchCallbacks& callbacks, const FetchCancellation* cancellation) {
    fetch_batch_urls(urls, options, callbacks, cancellation);
}

void fetch_batch_urls(const BatchUrls& urls, const BatchOptions& options, const BatchCallbacks& callbacks,
                      const FetchCancellation* cancellation) {
    if (urls.size() == 0 || (cancellation && cancellation->cancelled())) {
        return;
    }
    detail::BatchRun run(urls, options, callbacks, cancellation);
    run.run();
}

}  // namespace tavrin
