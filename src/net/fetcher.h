#pragma once
// The program's only network client.
//
// Every request has one shape: GET, HTTP/1.0, the agent string below, one
// "Accept: */*" line, no body, no cache, cookie or conditional headers of our
// own. Only http and https are spoken, also across redirects; a URL without a
// scheme is refused, never guessed. The status code is not looked at: the body
// of any response is the result.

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
    // The whole fetch, redirects and body included, gives up after this long.
    // Below 1 ms counts as 1 ms.
    std::chrono::milliseconds time_limit{std::chrono::minutes(5)};
    // A body is never held beyond this many bytes.
    std::size_t max_body_bytes = kDefaultMaxBodyBytes;
    // Redirects followed; one more gives redirect_refused. Below 0 counts as 0.
    long max_redirects = 10;
    // Makes one watch for each transfer; empty: every body is read to its end.
    std::function<BodyWatch()> watch_body;
};

struct FetchResult {
    Bytes body;  // what arrived; empty on most failures
    FetchFailure failure = FetchFailure::none;
    std::string detail;  // the HTTP client's own words, for messages and logs
    // The Content-Type of the response the body came with; empty when none.
    // Initialised here, so that a result written as {body, failure, detail}
    // needs no fourth value.
    std::string content_type{};

    // What the response said besides the body, for reading it. Refers to
    // `content_type`, so it lives no longer than this result.
    PageResponse response() const { return PageResponse{content_type, failure == FetchFailure::none}; }
};

// One fetch of `url` (UTF-8; it goes out in GB18030, the desktop's encoding,
// as the window's platform sends it), blocking until the transfer ends. A
// connection attempt gives up after the connect time-out; a transfer gives up
// once it moved less than one byte a second for the stall time (curl averages
// the speed over a few seconds, so a body that stops after a burst gives up a
// few seconds later than that); the whole fetch gives up at its time limit.
// The body is kept for none, broken_read, timed_out, time_limit,
// body_too_large and batch_too_large; every other failure gives the empty
// byte set. `detail` holds curl's words (empty on success). A cancelled fetch
// gives an empty result at once. Throws only std::bad_alloc. Any thread;
// fetches on several threads do not share state.
FetchResult fetch_page(std::string_view url, const FetchOptions& options = {},
                       const FetchCancellation* cancellation = nullptr);

// Whether a TLS failure was the server's certificate being rejected, rather
// than the handshake failing in another way.
bool certificate_rejected(const FetchResult& result);

}  // namespace tavrin
