#pragma once
// The program's only network client.
//
// Every request has one shape: GET, HTTP/1.0, the agent string below, one
// "Accept: */*" line, no body, no cache, cookie or conditional headers of our
// own. Only http and https are spoken, also across redirects; a URL without a
// scheme is refused, never guessed. The body of any response is the result;
// the status code is looked at only to try again: a fetch that failed for a
// passing cause (`is_passing_failure`) is fetched again, within its time limit.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "net/fetch_cancellation.h"
#include "text/bytes.h"
#include "text/page_text.h"

namespace tavrin {

inline constexpr const char* kAgentString = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";

// The most any body is held to unless a caller sets less: that of a course page.
inline constexpr std::size_t kDefaultMaxBodyBytes = std::size_t{64} * 1024 * 1024;

// Why a fetch gave fewer bytes than a whole body, or none.
enum class FetchFailure {
    none,                // the whole body arrived
    empty_url,           // nothing to fetch; nothing was sent
    malformed_url,       // the URL cannot be split (no scheme, a leading space, ...); nothing was sent
    unsupported_scheme,  // not http or https (file://, ftp:// ...); nothing was sent
    control_character,   // a control character (below 0x20, or 0x7F) in the URL; nothing was sent
    host_not_found,
    connection_refused,
    timed_out,             // no connection (TLS handshake included) in time, or the transfer
                           // stalled; the bytes that arrived before a stall are kept
    no_answer,             // the request went out on an accepted connection and no response
                           // line came back before a time-out
    time_limit,            // the whole fetch took longer than its time limit; what arrived is kept
    tls_failure,           // handshake failed or the certificate was rejected
    redirect_refused,      // a redirect to another scheme, or too many redirects
    broken_read,           // the connection broke in the middle of the body (what arrived is
                           // kept), or closed before a whole response head
    body_too_large,        // the body reached its size limit; what arrived is kept
    batch_too_large,       // the bodies of the transfers running at once reached their shared
                           // limit (see `BatchOptions`); what arrived is kept
    server_unavailable,    // the server kept answering 429, 500, 502, 503 or 504 (`status`);
                           // the body of its last answer is kept
    url_too_long,          // longer than a request may carry (kMaxUrlBytes); nothing was sent
    header_too_large,      // the response's header ran past what curl reads of one
    unrequested_encoding,  // the body came in a content coding (gzip ...) that was not asked for;
                           // `detail` names it, and nothing of the body is kept
    other,
};

// The longest URL a request carries. curl gives up on a request of about
// 1 MiB with words of its own ("Out of memory"); a link this long is no
// lesson's.
inline constexpr std::size_t kMaxUrlBytes = 256 * 1024;

// Whether a fetch that failed this way may well succeed a moment later: the
// connection was refused, broke or timed out, no answer came, or the server
// said it cannot answer now (429, 500, 502, 503, 504). A fetch never retries
// anything else: a refused URL, a missing host, a TLS failure, a body over its
// limit, a time limit used up, any other status (404 included).
bool is_passing_failure(FetchFailure failure);

// The statuses that say "not now": 429, 500, 502, 503 and 504.
bool is_passing_status(int status);

// Such a status with its standard name, as "503 Service Unavailable"; the
// server's own words are not used.
std::string passing_status_text(int status);

struct FetchResult;

// Looks at a body while it arrives, for a caller that needs only its
// beginning: called after each piece with the whole body so far. Once the rest
// of the body cannot change what the caller makes of it, it returns how many
// leading bytes to keep; the transfer then stops and counts as a whole body.
using BodyWatch = std::function<std::optional<std::size_t>(std::string_view body)>;

// The defaults are the widest bounds the program allows any page: those of a
// course page.
struct FetchOptions {
    // How long a connection attempt (TLS handshake included) may take.
    // Below 1 ms counts as 1 ms (never curl's own default).
    std::chrono::milliseconds connect_timeout{std::chrono::seconds(20)};
    // A transfer that moves less than one byte a second for this long gives up.
    // Below 1 s counts as 1 s.
    std::chrono::seconds stall_timeout{60};
    // The whole fetch, redirects, body, retries and the waits before them
    // included, gives up after this long. Below 1 ms counts as 1 ms.
    std::chrono::milliseconds time_limit{std::chrono::minutes(5)};
    // A body is never held beyond this many bytes.
    std::size_t max_body_bytes = kDefaultMaxBodyBytes;
    // Redirects followed; one more gives redirect_refused. Below 0 counts as 0.
    long max_redirects = 10;
    // Makes one watch for each transfer; empty: every body is read to its end.
    std::function<BodyWatch()> watch_body;
    // How many times a fetch that failed for a passing cause is tried again;
    // 0: never. Below 0 counts as 0.
    int retries = 2;
    // The wait before the first retry, when the server names none: each later
    // retry waits twice as long as the one before, and every such wait a
    // little longer, up to a fifth, at random, so that fetches that failed
    // together do not come back together. A server that answers 429 or 5xx
    // with a Retry-After (seconds or a date) is waited for as it asks. No
    // retry is made whose wait would reach the time limit.
    std::chrono::milliseconds retry_pause{std::chrono::seconds(1)};
    // Whether a failed attempt already holds what the caller needs of the page
    // (the address of a lesson page); such a fetch is not tried again.
    // Empty: none does. When it is given, the body of an attempt that is tried
    // again is dropped, since it holds nothing the caller needs; without it,
    // a retry replaces the attempt before only when it got further (more
    // bytes of the page).
    std::function<bool(const FetchResult& failed)> good_enough;
};

struct FetchResult {
    Bytes body;  // what arrived; empty on most failures
    FetchFailure failure = FetchFailure::none;
    std::string detail;  // the HTTP client's own words, for messages and logs
    // The Content-Type of the response the body came with; empty when none.
    // Initialised here, so that a result written as {body, failure, detail}
    // needs no fourth value.
    std::string content_type{};
    // How many times the page was requested (retries included); 0 when the
    // URL was refused and nothing was sent.
    int attempts{1};
    // With server_unavailable: the status the server answered last.
    int status{0};

    // What the response said besides the body, for reading it. Refers to
    // `content_type`, so it lives no longer than this result.
    PageResponse response() const { return PageResponse{content_type, failure == FetchFailure::none}; }
};

// A failed attempt that is tried again.
struct RetryWait {
    int attempt = 1;                     // the attempt that failed; the first is 1
    std::chrono::milliseconds pause{0};  // the wait before the next one
    FetchFailure failure = FetchFailure::none;
    int status = 0;  // with server_unavailable
};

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

// Whether a TLS failure was the server's certificate being rejected, rather
// than the handshake failing in another way.
bool certificate_rejected(const FetchResult& result);

}  // namespace tavrin
