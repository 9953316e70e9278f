#include "resolve/download_address.h"

#include <utility>

namespace tavrin {

std::size_t address_end(std::string_view text, std::size_t prefix_at, std::size_t from) {
    const bool single_quoted = prefix_at > 0 && text[prefix_at - 1] == '\'';
    return text.find_first_of(single_quoted ? "'\"" : "\"", from);
}

namespace {

// The address, as it stands in the page's text.
std::string_view address_in(std::string_view page_text, std::string_view resource_prefix) {
    const std::size_t prefix_at = page_text.find(resource_prefix);
    if (prefix_at == std::string_view::npos || resource_prefix.empty()) {
        return {};
    }
    const std::size_t end_at = address_end(page_text, prefix_at, prefix_at);
    if (end_at == std::string_view::npos) {
        return {};
    }
    return page_text.substr(prefix_at, end_at - prefix_at);
}

}  // namespace

std::string cut_download_address(std::string_view page_text, std::string_view resource_prefix) {
    return std::string(address_in(page_text, resource_prefix));
}

std::string find_download_address(Bytes page, const PageResponse& response,
                                  std::string_view resource_prefix) {
    return cut_download_address(read_page_text(std::move(page), response).text, resource_prefix);
}

bool has_download_address(const Bytes& page, const PageResponse& response, std::string_view resource_prefix) {
    // Asked only of a page whose transfer failed: a copy is the plain way to
    // give the same answer as the read that follows.
    return !find_download_address(Bytes(std::string(page.view())), response, resource_prefix).empty();
}

LessonPage read_lesson_page(Bytes page, const PageResponse& response, std::string_view resource_prefix) {
    const PageText text = read_page_text(std::move(page), response);
    LessonPage read{{}, text.encoding, text.replaced};
    const std::string_view address = address_in(text.text, resource_prefix);
    if (address.size() > kMaxAddressBytes) {
        read.line.too_long = true;  // nothing of it is held
    } else {
        read.line.address = address;
    }
    return read;
}

std::string result_entry(std::string_view address) {
    std::string entry(address);
    entry += "\r\n\r\n";
    return entry;
}

LineOutcome line_outcome(const LineAddress& line, bool fetch_failed) {
    if (!line.address.empty()) {
        return LineOutcome::address_found;
    }
    if (line.too_long) {
        // The address was whole: how the page ended after it changes nothing.
        return LineOutcome::address_too_long;
    }
    return fetch_failed ? LineOutcome::fetch_failed : LineOutcome::no_address_on_page;
}

}  // namespace tavrin
