#include "support/value_model/download_address_reference.h"

#include "support/value_model/charset.h"
#include "support/value_model/primitives.h"

namespace tavrin::test {

Text cut_download_address_by_units(std::string_view page_text, std::string_view prefix) {
    const Text page = text_from_bytes(page_text);
    const std::int32_t prefix_at = text_find(page, prefix);
    // Without a prefix the quote search runs from the start of the page and
    // the cut gives the empty text for the start of -1.
    std::int32_t quote_at = text_find(page, "\"", prefix_at);
    if (prefix_at > 1 && page[static_cast<std::size_t>(prefix_at) - 2] == '\'') {
        const std::int32_t single_at = text_find(page, "'", prefix_at);
        if (single_at != -1 && (quote_at == -1 || single_at < quote_at)) {
            quote_at = single_at;
        }
    }
    return text_middle(page, prefix_at, quote_at - prefix_at);
}

Text find_download_address_through_gb18030(std::string_view page, const PageResponse& response,
                                           std::string_view prefix) {
    const PageText decoded = read_page_text(Bytes(std::string(page)), response);
    return cut_download_address_by_units(convert_charset(decoded.text, "UTF-8", "GB18030"), prefix);
}

}  // namespace tavrin::test
