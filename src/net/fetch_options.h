#pragma once
// How a page is fetched: the bounds of one fetch, its retries, and what a
// caller may watch while the body arrives.
//
// Every request has one shape: GET, HTTP/1.0, the agent string below, one
// "Accept: */*" line, no body, no cache, cookie or conditional headers of our
// own. Cookies a caller hands over go to libcurl's cookie engine, which sends
// each only where a browser would. Only http and https are spoken, also
// across redirects; a URL without a scheme is refused, never guessed. The
// body of any response is the result; the status code is looked at only to
// try again.

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/fetch_result.h"

namespace tavrin {

inline constexpr const char* kAgentString = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";

// The most any body is held to unless a caller sets less: that of a course page.
inline constexpr std::size_t kDefaultMaxBodyBytes = std::size_t{64} * 1024 * 1024;

// Looks at a body while it arrives, for a caller that needs only its
// beginning: called after each piece with the whole body so far. Once the rest
// of the body cannot change what the caller makes of it, it returns how many
// leading bytes to keep; the transfer then stops and counts as a whole body.
using BodyWatch = std::function<std::optional<std::size_t>(std::string_view body)>;

// Takes a body piece by piece as it arrives, for a caller that reads it on
// the way and keeps only what it needs of it.
using BodyReceiver = std::function<void(std::string_view piece)>;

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
    // retry is made whose wait would reach the time limit (when the server's
    // own wait does, the result says so: `server_wait_too_long`).
    std::chrono::milliseconds retry_pause{std::chrono::seconds(1)};
    // The least wait before a page that was answered 429 or 503 is asked
    // again, whatever its Retry-After says ("0", a date gone by).
    std::chrono::milliseconds least_busy_pause{std::chrono::seconds(1)};
    // Whether a failed attempt already holds what the caller needs of the page
    // (the address of a lesson page); such a fetch is not tried again.
    // Empty: none does. When it is given, the body of an attempt that is tried
    // again is dropped, since it holds nothing the caller needs; without it,
    // a retry replaces the attempt before only when it got further (more
    // bytes of the page).
    std::function<bool(const FetchResult& failed)> good_enough;
    // The user's cookies, one Netscape line each as CURLOPT_COOKIELIST takes
    // it ("domain\tTRUE\t/\tFALSE\t0\tname\tvalue"). Every request of the
    // fetch (each redirect, each retry) carries those whose domain, path,
    // secure flag and expiry fit its URL, as a browser would send them; a
    // request to another host carries none of them. Empty: no cookie is sent.
    // They are secrets of the user: nothing here shows them.
    std::vector<std::string> cookie_lines;
    // Makes a receiver for each attempt whose response brings a body, at its
    // first piece, with that response's Content-Type (empty when none): the
    // pieces go to it, within max_body_bytes, and the result's body stays
    // empty (FetchResult::handed_over counts them). Each attempt starts the
    // body from its beginning. The body of a "not now" answer (429, 5xx) is
    // no page and is kept in the result as usual. Empty: every body is kept.
    // Not used together with `watch_body`.
    std::function<BodyReceiver(std::string_view content_type)> receive_body;
};

}  // namespace tavrin
