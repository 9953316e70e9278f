#include "support/value_model/download_address_reference.h"

#include "support/value_model/charset.h"
#include "support/value_model/primitives.h"

namespace tavrin::test {

Text cut_download_address_by_units(std::string_view page_text, std::string_view prefix) {
    const Text page = text_from_bytes(page_text);
    const std::int32_t prefix_at = text_find(page, prefix);
    // Without a prefix the quote search runs from the start of the page and
    // the cut gives the empty text for the start of -1.
    const std::int32_t quote_at = text_find(page, "\"", prefix_at);
    return text_middle(page, prefix_at, quote_at - prefix_at);
}

Text find_download_address_through_gb18030(std::string_view page, const PageResponse& response,
                                           std::string_view prefix) {
    const PageCharsetDecision decision = decide_page_charset(page, response);
    const std::string_view read = page.substr(0, decision.length);
    switch (decision.charset) {
        case PageCharset::utf8:
            return cut_download_address_by_units(convert_charset(read, "UTF-8", "GB18030"), prefix);
        case PageCharset::gb18030:
            return cut_download_address_by_units(read, prefix);
        case PageCharset::neither:
            break;
    }
    return cut_download_address_by_units(page, prefix);
}

}  // namespace tavrin::test
