#pragma once
// Cutting the download address of a lesson's resource out of its page.

#include <string_view>

#include "listing/site.h"
#include "net/fetcher.h"
#include "text/page_charset.h"
#include "text/values.h"

namespace tavrin {

// The first address in the page's text: from the first `resource_prefix`
// that stands at a unit start up to, not including, the next double quote.
// The text ends at its first zero byte. The empty text when there is no
// prefix or no quote after it.
Text cut_download_address(std::string_view page_text, std::string_view resource_prefix);

// The address on a fetched lesson page. Its bytes are read by the same
// decision as a course page's (text/page_charset.h): a UTF-8 page is brought
// into GB18030 before the cut, so that the walk over units never pairs a
// UTF-8 byte with the closing quote and the address comes out in the
// program's text encoding; a GB18030 page is cut as it stands; a page that is
// neither is cut from its raw bytes.
Text find_download_address(std::string_view page, const PageResponse& response,
                           std::string_view resource_prefix);

// Fetches the line, unchanged, as a URL and finds the address on the page.
Text resolve_download_address(const Text& line, const Site& site);

// The entry the result box receives for one queued line.
Text result_entry(const Text& address);

}  // namespace tavrin
