#include "net/detail/request_url.h"

#include <algorithm>
#include <new>

#include "net/curl_handle.h"
#include "text/gb18030.h"

namespace tavrin::detail {

namespace {

bool is_trailing_space(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Where the first byte below 0x20 or 0x7F stands; npos when there is none.
std::size_t first_control_character(std::string_view text) {
    const auto found = std::find_if(
        text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == '\x7F'; });
    return found == text.end() ? std::string_view::npos : static_cast<std::size_t>(found - text.begin());
}

// A space inside a link goes out as %20, as browsers send it; spaces before
// the URL's start are left to be refused.
std::string with_inner_spaces_encoded(std::string_view text) {
    const std::size_t start = std::min(text.find_first_not_of(' '), text.size());
    std::string shaped(text.substr(0, start));
    for (const char c : text.substr(start)) {
        if (c == ' ') {
            shaped += "%20";
        } else {
            shaped += c;
        }
    }
    return shaped;
}

PreparedUrl refused(FetchFailure failure, std::string detail) {
    PreparedUrl prepared;
    prepared.refusal = failure;
    prepared.detail = std::move(detail);
    return prepared;
}

}  // namespace

PreparedUrl prepare_url(std::string_view url) {
    // The URL goes out in the desktop's encoding, as its platform sends it.
    const Gb18030 on_the_wire = encode_gb18030(url);
    std::string_view text = on_the_wire.view();
    while (!text.empty() && is_trailing_space(text.back())) {
        text.remove_suffix(1);
    }
    if (text.empty()) {
        return refused(FetchFailure::empty_url, "the URL is empty");
    }
    if (text.size() > kMaxUrlBytes) {
        return refused(FetchFailure::url_too_long, "the URL is " + std::to_string(text.size()) +
                                                       " bytes long, more than the " +
                                                       std::to_string(kMaxUrlBytes) + " a request carries");
    }
    if (const std::size_t at = first_control_character(text); at != std::string_view::npos) {
        return refused(FetchFailure::control_character,
                       "the URL holds a control character (byte " + std::to_string(at + 1) + ")");
    }
    const CurlUrl handle = make_curl_url();
    // No flags: a scheme is required (never guessed), a space is refused (so
    // a leading one is), and "." and ".." segments are resolved.
    const std::string shaped = with_inner_spaces_encoded(text);
    if (CURLUcode rc = curl_url_set(handle.get(), CURLUPART_URL, shaped.c_str(), 0); rc != CURLUE_OK) {
        if (rc == CURLUE_OUT_OF_MEMORY) {
            throw std::bad_alloc();
        }
        return refused(FetchFailure::malformed_url,
                       std::string("the URL cannot be split: ") + curl_url_strerror(rc));
    }
    const std::optional<std::string> scheme = curl_url_part(handle.get(), CURLUPART_SCHEME);
    if (!scheme) {
        return refused(FetchFailure::malformed_url, "the URL has no scheme");
    }
    // curl gives the scheme in lower case.
    if (*scheme != "http" && *scheme != "https") {
        return refused(FetchFailure::unsupported_scheme,
                       "the scheme \"" + *scheme + "\" is not http or https");
    }
    // The fragment is never sent.
    if (curl_url_set(handle.get(), CURLUPART_FRAGMENT, nullptr, 0) == CURLUE_OUT_OF_MEMORY) {
        throw std::bad_alloc();
    }
    char* raw = nullptr;
    if (CURLUcode rc = curl_url_get(handle.get(), CURLUPART_URL, &raw, 0); rc != CURLUE_OK) {
        if (rc == CURLUE_OUT_OF_MEMORY) {
            throw std::bad_alloc();
        }
        return refused(FetchFailure::malformed_url,
                       std::string("the URL cannot be put together: ") + curl_url_strerror(rc));
    }
    const std::unique_ptr<char, decltype(&curl_free)> whole(raw, &curl_free);
    PreparedUrl prepared;
    prepared.url = whole.get();
    return prepared;
}

FetchResult refused_result(const PreparedUrl& prepared) {
    FetchResult result;
    result.failure = prepared.refusal;
    result.detail = prepared.detail;
    result.attempts = 0;
    return result;
}

}  // namespace tavrin::detail
