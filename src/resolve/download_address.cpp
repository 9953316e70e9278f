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

LessonPage read_lesson_page(Bytes page, const PageResponse& response, std::string_view resource_prefix) {
    const PageText text = read_page_text(std::move(page), response);
    return LessonPage{cut_download_address(text.text, resource_prefix), text.encoding, text.replaced};
}

std::string find_download_address(Bytes page, const PageResponse& response,
                                  std::string_view resource_prefix) {
    return read_lesson_page(std::move(page), response, resource_prefix).address;
}

std::string result_entry(std::string_view address) {
    std::string entry(address);
    entry += "\r\n\r\n";
    return entry;
}

LineOutcome line_outcome(std::string_view address, bool fetch_failed) {
    if (!address.empty()) {
        return LineOutcome::address_found;
    }
    return fetch_failed ? LineOutcome::fetch_failed : LineOutcome::no_address_on_page;
}

}  // namespace tavrin
