/*
 * Cuts a download address out of a page held in GB18030. It finds the prefix, ends the cut at the
 * closing quote, and resolves character references only when the markup puts the prefix inside an
 * attribute value. The second function first decodes the page in the encoding a browser would
 * choose, converts that to GB18030, and then cuts it.
 */
#include "support/value_model/download_address_reference.h"

#include "support/value_model/charset.h"
#include "support/value_model/encoding_choice_reference.h"
#include "support/value_model/markup_reference.h"
#include "support/value_model/primitives.h"

namespace tavrin::test {

Text cut_download_address_by_units(std::string_view page_text, std::string_view prefix) {
    const Text page = text_from_bytes(page_text);
    const std::int32_t prefix_at = text_find(page, prefix);
    // Without a prefix the quote search runs from the start of the page and
    // the cut gives the empty text for the start of -1.
    std::int32_t quote_at = text_find(page, "\"", prefix_at);
    // A nearer single quote ends the cut only when a single quote stands just before the prefix;
    // the guard prefix_at > 1 keeps the read at prefix_at - 2 inside the page.
    if (prefix_at > 1 && page[static_cast<std::size_t>(prefix_at) - 2] == '\'') {
        const std::int32_t single_at = text_find(page, "'", prefix_at);
        // The single quote wins when no double quote follows or when it comes first.
        if (single_at != -1 && (quote_at == -1 || single_at < quote_at)) {
            quote_at = single_at;
        }
    }
    const Text written = text_middle(page, prefix_at, quote_at - prefix_at);
    // An empty cut, or a prefix that stands outside any attribute value, is returned exactly as
    // written.
    if (written.empty() ||
        !stands_in_attribute_value(page, static_cast<std::size_t>(prefix_at) - 1, Walk::units)) {
        return written;
    }
    return resolved_attribute_value(written, Walk::units);
}

Text find_download_address_through_gb18030(std::string_view page, const PageResponse& response,
                                           std::string_view prefix) {
    // Decoding first means the GB18030 text follows the browser's choice of encoding, not the
    // page's raw bytes.
    const PageText decoded = read_page_as_chosen(page, response);
    return cut_download_address_by_units(convert_charset(decoded.text, "UTF-8", "GB18030"), prefix);
}

}  // namespace tavrin::test
