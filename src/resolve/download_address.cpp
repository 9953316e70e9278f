#include "resolve/download_address.h"

#include <utility>

#include "text/html_character_references.h"
#include "text/html_tokens.h"

namespace tavrin {

std::size_t address_end(std::string_view text, std::size_t prefix_at, std::size_t from) {
    const bool single_quoted = prefix_at > 0 && text[prefix_at - 1] == '\'';
    return text.find_first_of(single_quoted ? "'\"" : "\"", from);
}

namespace {

// Where the address stands in the page's text, as written.
struct AddressCut {
    std::size_t at = 0;
    std::size_t length = 0;
    bool found = false;
};

AddressCut address_cut(std::string_view page_text, std::string_view resource_prefix) {
    const std::size_t prefix_at = page_text.find(resource_prefix);
    if (prefix_at == std::string_view::npos || resource_prefix.empty()) {
        return {};
    }
    const std::size_t end_at = address_end(page_text, prefix_at, prefix_at);
    if (end_at == std::string_view::npos) {
        return {};
    }
    return {prefix_at, end_at - prefix_at, true};
}

// The address as a browser requests it.
std::string requested_address(std::string_view page_text, const AddressCut& cut) {
    const std::string_view written = page_text.substr(cut.at, cut.length);
    if (!cut.found || written.find('&') == std::string_view::npos || !in_attribute_value(page_text, cut.at)) {
        return std::string(written);
    }
    return resolve_attribute_references(written);
}

}  // namespace

std::string cut_download_address(std::string_view page_text, std::string_view resource_prefix) {
    return requested_address(page_text, address_cut(page_text, resource_prefix));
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
    LessonPage read{{}, text.encoding, text.replaced, text.unread_declaration};
    std::string address = requested_address(text.text, address_cut(text.text, resource_prefix));
    if (address.size() > kMaxAddressBytes) {
        read.line.too_long = true;  // nothing of it is held
    } else {
        read.line.address = std::move(address);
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
