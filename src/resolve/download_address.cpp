#include "resolve/download_address.h"

#include "listing/fetched_page.h"
#include "text/charset.h"
#include "text/primitives.h"

namespace tavrin {

Text cut_download_address(std::string_view page_text, std::string_view resource_prefix) {
    const Text page = text_from_bytes(page_text);
    const std::int32_t prefix_at = text_find(page, resource_prefix);
    // Without a prefix the quote search runs from the start of the page and
    // the cut below gives the empty text for the start of -1.
    const std::int32_t quote_at = text_find(page, "\"", prefix_at);
    return text_middle(page, prefix_at, quote_at - prefix_at);
}

Text find_download_address(std::string_view page, const PageResponse& response,
                           std::string_view resource_prefix) {
    const PageCharsetDecision decision = decide_page_charset(page, response);
    if (decision.charset == PageCharset::neither) {
        return cut_download_address(page, resource_prefix);
    }
    // Nothing after the first zero byte is searched, so nothing after it is converted.
    std::string_view read = page.substr(0, decision.length);
    read = read.substr(0, read.find('\0'));
    if (decision.charset == PageCharset::gb18030) {
        return cut_download_address(read, resource_prefix);
    }
    return cut_download_address(convert_charset(read, "UTF-8", "GB18030"), resource_prefix);
}

Text resolve_download_address(const Text& line, const Site& site) {
    const FetchResult fetched = fetch_page(line);
    return find_download_address(fetched.body, page_response(fetched), site.resource_prefix);
}

Text result_entry(const Text& address) {
    return text_concat({address, "\r\n\r\n"});
}

}  // namespace tavrin
