#include "cli/fetch_failure_words.h"

#include "resolve/download_address.h"
#include "text/url_password.h"

namespace tavrin {

namespace {

std::string failure_words(const FetchResult& result) {
    switch (result.failure) {
        case FetchFailure::none:
            return {};
        case FetchFailure::empty_url:
            return "empty URL, nothing fetched";
        case FetchFailure::malformed_url:
            return "not a URL (no http:// or https://, or malformed), nothing fetched";
        case FetchFailure::unsupported_scheme:
            return "not an http or https URL, nothing fetched";
        case FetchFailure::control_character:
            return "a control character in the URL, nothing fetched";
        case FetchFailure::host_not_found:
            return "host not found";
        case FetchFailure::connection_refused:
            return "connection refused";
        case FetchFailure::timed_out:
            return "timed out";
        case FetchFailure::no_answer:
            return "no answer from the server";
        case FetchFailure::time_limit:
            return "gave up after the time limit, see --timeout";
        case FetchFailure::tls_failure:
            return certificate_rejected(result) ? "the server's certificate was rejected"
                                                : "secure connection failed";
        case FetchFailure::redirect_refused:
            return "redirect refused (to another scheme, or too many)";
        case FetchFailure::broken_read:
            return "connection broken, page incomplete";
        case FetchFailure::body_too_large:
            return "page too large";
        case FetchFailure::batch_too_large:
            return "the pages fetched at the same time grew too large together";
        case FetchFailure::url_too_long:
            return "the URL is too long, nothing fetched";
        case FetchFailure::header_too_large:
            return "the server's response header is too large";
        case FetchFailure::unrequested_encoding:
            return "the server sent the page compressed (" + result.detail + "), which was not asked for";
        case FetchFailure::server_unavailable:
            return "the server answered " + passing_status_text(result.status);
        case FetchFailure::other:
            break;
    }
    // Nothing more specific is known; curl's own words are the best help, but
    // may quote a URL.
    return result.detail.empty()
               ? "could not fetch the page"
               : "could not fetch the page (" + text_without_url_passwords(result.detail) + ")";
}

}  // namespace

std::string fetch_failure_words(const FetchResult& result) {
    std::string words = failure_words(result);
    if (words.empty()) {
        return words;
    }
    if (result.server_wait_too_long) {
        // Otherwise a page given up on at once would look like one never retried.
        words += result.failure == FetchFailure::server_unavailable ? " and" : ", then the server";
        words += " asked to wait longer than the time left for the page (see --timeout)";
    }
    if (result.attempts > 1) {
        words += ", " + std::to_string(result.attempts) + " attempts";
    }
    return words;
}

std::string unresolved_line_words(const LineAddress& line, const FetchResult& fetched) {
    switch (line_outcome(line, fetched.failure != FetchFailure::none)) {
        case LineOutcome::address_found:
            return {};
        case LineOutcome::fetch_failed:
            return fetch_failure_words(fetched);
        case LineOutcome::address_too_long:
            return "address too long (over " + std::to_string(kMaxAddressBytes / 1024) + " KiB)";
        case LineOutcome::no_address_on_page:
            break;
    }
    return "no download address on the page";
}

std::string unreadable_bytes_words(const Replaced& replaced, PageEncoding encoding, std::string_view page) {
    if (replaced.bytes == 0) {
        return {};
    }
    return std::to_string(replaced.bytes) + (replaced.bytes == 1 ? " byte of " : " bytes of ") +
           std::string(page) + " could not be read as " + std::string(encoding_name(encoding)) +
           " and show as U+FFFD";
}

std::string unread_declaration_words(std::string_view unread, PageEncoding encoding, std::string_view page) {
    if (unread.empty()) {
        return {};
    }
    return std::string(page) + " declares " + std::string(unread) + ", which is not read; read as " +
           std::string(encoding_name(encoding));
}

}  // namespace tavrin
