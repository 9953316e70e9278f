/*
 * Sorts fetch failures into passing ones and the rest, names the "not now" statuses, and tells a
 * rejected certificate from other TLS failures.
 */
#include "net/fetch_result.h"

namespace tavrin {

bool is_passing_failure(FetchFailure failure) {
    switch (failure) {
        case FetchFailure::connection_refused:
        case FetchFailure::timed_out:
        case FetchFailure::no_answer:
        case FetchFailure::broken_read:
        case FetchFailure::server_unavailable:
            return true;
        // Every other failure, none included, falls here, so an enumerator added later is never
        // retried unless it is listed above.
        default:
            return false;
    }
}

std::string passing_status_text(int status) {
    switch (status) {
        case 429:
            return "429 Too Many Requests";
        case 500:
            return "500 Internal Server Error";
        case 502:
            return "502 Bad Gateway";
        case 503:
            return "503 Service Unavailable";
        case 504:
            return "504 Gateway Timeout";
        default:
            // Any other status, such as 404, comes back as its bare number, "404".
            return std::to_string(status);
    }
}

bool certificate_rejected(const FetchResult& result) {
    // Goes by the client's words: a tls_failure whose detail lacks "certificate" counts as another
    // handshake failure.
    return result.failure == FetchFailure::tls_failure &&
           result.detail.find("certificate") != std::string::npos;
}

}  // namespace tavrin
