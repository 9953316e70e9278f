#pragma once
// One transfer of one page on libcurl: the request every fetch sends, the body
// it collects within its bounds, and what curl's result means for the fetch.

#include <curl/curl.h>

#include <chrono>
#include <cstddef>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "net/curl_handle.h"
#include "net/detail/body_budget.h"
#include "net/fetch_options.h"
#include "net/fetch_result.h"

namespace tavrin::detail {

// One transfer of one prepared URL (see `prepare_url`): an easy handle
// shaped by `shape_request`, the body it collects and curl's error text.
// The object hands its own address to curl, so it never moves.
class PageTransfer {
public:
    // `request_url` must come from `prepare_url` (http or https, no
    // fragment, dot segments resolved). The body buffer is charged to
    // `budget`, which must outlive the transfer. Throws std::bad_alloc when
    // curl cannot make a handle.
    PageTransfer(const std::string& request_url, const FetchOptions& options, BodyBudget& budget);
    ~PageTransfer();
    PageTransfer(const PageTransfer&) = delete;
    PageTransfer& operator=(const PageTransfer&) = delete;

    CURL* handle() const { return easy_.get(); }

    // False when the request could not be shaped; `finish` then reports why
    // and the handle must not be performed.
    bool ready() const { return setup_ == CURLE_OK; }

    // Maps curl's result of this transfer to the fetch result and hands over
    // the body. Called once, after the transfer ended (or instead of it when
    // not `ready()`). Rethrows an exception raised while storing the body.
    FetchResult finish(CURLcode code);

    // When the last response asked to be tried again (its Retry-After, in
    // seconds or as a date); none when it did not say.
    std::optional<std::chrono::steady_clock::time_point> retry_at() const { return retry_at_; }

private:
    // Why the transfer was stopped from our side.
    enum class Stop { no, decided, size_limit, budget, encoding };

    static std::size_t receive(char* data, std::size_t size, std::size_t count, void* self);
    static std::size_t receive_header(char* data, std::size_t size, std::size_t count, void* self);
    static int request_goes_out(void* self, char*, char*, int, int);

    // False when the transfer is to stop here.
    bool store(std::string_view piece);
    // The same for a body that goes to the caller's receiver.
    bool hand_over(std::string_view piece);
    // Makes the body buffer hold at least `needed` bytes, aiming for `wanted`,
    // as far as the size limit and the budget allow. False when it cannot.
    // `fill_expected`: the body announced that it fills the buffer.
    bool make_room(std::size_t needed, std::size_t wanted, bool fill_expected = false);
    void release_budget();
    FetchFailure timed_out_failure() const;

    CurlEasy easy_;
    CurlHeaderList headers_;
    CURLcode setup_ = CURLE_OK;
    std::size_t max_body_bytes_;
    std::chrono::milliseconds time_limit_;
    std::chrono::steady_clock::time_point started_;
    BodyBudget& budget_;
    std::size_t charged_ = 0;  // bytes of `budget_` this body holds: its buffer's size
    BodyWatch watch_;
    std::function<BodyReceiver(std::string_view)> make_receiver_;
    BodyReceiver receiver_;        // of this attempt's body, when it goes to the caller
    std::size_t handed_over_ = 0;  // bytes given to `receiver_`
    Stop stop_ = Stop::no;
    bool first_piece_ = true;
    // False from a status line until the blank line that ends its headers:
    // curl takes a response whose headers were cut short for a whole one.
    bool headers_complete_ = true;
    // True from the moment a request went out on an open connection until a
    // response line came back.
    bool awaiting_answer_ = false;
    // The Content-Encoding of the response whose headers came last; empty
    // when it names none, or "identity".
    std::string content_encoding_;
    std::optional<std::chrono::steady_clock::time_point> retry_at_;  // of the last response
    std::exception_ptr receive_error_;
    std::string body_;  // the buffer, charged to the budget; the result's body at the end
    char error_text_[CURL_ERROR_SIZE] = {};
};

}  // namespace tavrin::detail
