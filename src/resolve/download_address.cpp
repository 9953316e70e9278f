#include "resolve/download_address.h"

#include <utility>

#include "text/gb18030_bridge.h"

namespace tavrin {

namespace {

// A text ends at its first zero byte.
std::string_view up_to_zero_byte(std::string_view text) {
    return text.substr(0, text.find('\0'));
}

// The address in raw bytes that no character set reads, walked as the
// desktop's encoding is: by units, where a byte of 0x80 or above starts a unit
// of two bytes; the prefix and the quote count only at a unit start.
std::string_view cut_by_units(std::string_view bytes, std::string_view prefix) {
    std::size_t at = 0;
    const auto step = [&bytes](std::size_t& position) {
        const bool lead = static_cast<unsigned char>(bytes[position]) >= 0x80;
        position += (lead && position + 1 < bytes.size()) ? 2 : 1;
    };
    while (at + prefix.size() <= bytes.size() && bytes.compare(at, prefix.size(), prefix) != 0) {
        step(at);
    }
    if (at + prefix.size() > bytes.size()) {
        return {};
    }
    std::size_t quote = at;
    while (quote < bytes.size() && bytes[quote] != '"') {
        step(quote);
    }
    if (quote >= bytes.size()) {
        return {};
    }
    return bytes.substr(at, quote - at);
}

}  // namespace

std::string cut_download_address(std::string_view page_text, std::string_view resource_prefix) {
    const std::string_view text = up_to_zero_byte(page_text);
    const std::size_t prefix_at = text.find(resource_prefix);
    if (prefix_at == std::string_view::npos || resource_prefix.empty()) {
        return {};
    }
    const std::size_t quote_at = text.find('"', prefix_at);
    if (quote_at == std::string_view::npos) {
        return {};
    }
    return std::string(text.substr(prefix_at, quote_at - prefix_at));
}

std::string find_download_address(Bytes page, const PageResponse& response,
                                  std::string_view resource_prefix) {
    const PageCharsetDecision decision = decide_page_charset(page.view(), response);
    if (decision.charset == PageCharset::neither) {
        const std::string_view raw = cut_by_units(up_to_zero_byte(page.view()), resource_prefix);
        std::string shown;
        append_gb18030_as_utf8(raw, &shown, InvalidInput::replace);
        return shown;
    }
    return cut_download_address(decode_page(std::move(page), decision).text, resource_prefix);
}

bool has_download_address(const Bytes& page, const PageResponse& response, std::string_view resource_prefix) {
    const PageCharsetDecision decision = decide_page_charset(page.view(), response);
    switch (decision.charset) {
        case PageCharset::utf8:
            // Its bytes are its text (up to a character cut off at its end).
            return !cut_download_address(page.view().substr(0, decision.length), resource_prefix).empty();
        case PageCharset::gb18030:
            return !cut_download_address(decode_page(Bytes(std::string(page.view())), decision).text,
                                         resource_prefix)
                        .empty();
        case PageCharset::neither:
            break;
    }
    return !cut_by_units(up_to_zero_byte(page.view()), resource_prefix).empty();
}

LineAddress line_address(Bytes page, const PageResponse& response, std::string_view resource_prefix) {
    LineAddress line{find_download_address(std::move(page), response, resource_prefix)};
    if (line.address.size() > kMaxAddressBytes) {
        std::string().swap(line.address);  // nothing of it is held
        line.too_long = true;
    }
    return line;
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
