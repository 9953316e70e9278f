#pragma once
// What one fetch of a page came to: the bytes that arrived and why they may
// not be the whole body.

#include <chrono>
#include <cstddef>
#include <string>

#include "text/bytes.h"
#include "text/page_text.h"

namespace tavrin {

// The longest URL a request carries. curl gives up on a request of about
// 1 MiB with words of its own ("Out of memory"); a link this long is no
// lesson's.
inline constexpr std::size_t kMaxUrlBytes = 256 * 1024;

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

// Whether a fetch that failed this way may well succeed a moment later: the
// connection was refused, broke or timed out, no answer came, or the server
// said it cannot answer now (429, 500, 502, 503, 504). A fetch never retries
// anything else: a refused URL, a missing host, a TLS failure, a body over its
// limit, a time limit used up, any other status (404 included).
bool is_passing_failure(FetchFailure failure);

// A status that says "not now" (429, 500, 502, 503, 504) with its standard
// name, as "503 Service Unavailable"; the server's own words are not used.
std::string passing_status_text(int status);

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
    // No further attempt was made because the wait the server asked for
    // (Retry-After) reaches the page's time limit.
    bool server_wait_too_long{false};
    // Bytes of the body handed to FetchOptions::receive_body instead of
    // being kept in `body`.
    std::size_t handed_over{0};

    // What the response said besides the body, for reading it. Refers to
    // `content_type`, so it lives no longer than this result.
    PageResponse response() const { return PageResponse{content_type, failure == FetchFailure::none}; }
};

// Whether a TLS failure was the server's certificate being rejected, rather
// than the handshake failing in another way.
bool certificate_rejected(const FetchResult& result);

// A failed attempt that is tried again.
struct RetryWait {
    int attempt = 1;                     // the attempt that failed; the first is 1
    std::chrono::milliseconds pause{0};  // the wait before the next one
    FetchFailure failure = FetchFailure::none;
    int status = 0;  // with server_unavailable
};

}  // namespace tavrin
