#include "resolve/download_address.h"

#include <utility>

namespace tavrin {

std::string cut_download_address(std::string_view page_text, std::string_view resource_prefix) {
    const std::size_t prefix_at = page_text.find(resource_prefix);
    if (prefix_at == std::string_view::npos || resource_prefix.empty()) {
        return {};
    }
    const bool single_quoted = prefix_at > 0 && page_text[prefix_at - 1] == '\'';
    const std::size_t end_at = page_text.find_first_of(single_quoted ? "'\"" : "\"", prefix_at);
    if (end_at == std::string_view::npos) {
        return {};
    }
    return std::string(page_text.substr(prefix_at, end_at - prefix_at));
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
    LessonPage read{{cut_download_address(text.text, resource_prefix)}, text.encoding, text.replaced};
    if (read.line.address.size() > kMaxAddressBytes) {
        std::string().swap(read.line.address);  // nothing of it is held
        read.line.too_long = true;
    }
    return read;
}

LineAddress line_address(Bytes page, const PageResponse& response, std::string_view resource_prefix) {
    return read_lesson_page(std::move(page), response, resource_prefix).line;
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
