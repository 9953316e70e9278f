#pragma once
// How a fetched page's bytes become its text: one decision for course pages
// and lesson pages alike, made once, where the page arrives.
//
// Valid UTF-8 is read as UTF-8, whatever the page declares. Any other page is
// read as GB18030 (which holds GBK and GB2312) only when it reads as GB18030
// and either it declares GBK, GB2312 or GB18030, or it declares nothing and
// its fault as UTF-8 is more than a character cut off at its end. A page that
// declares UTF-8 and is not is never reinterpreted. A page that arrived
// incomplete loses the character cut off at its end, if any, and the rest is
// read.

#include <cstddef>
#include <string>
#include <string_view>

#include "text/bytes.h"

namespace tavrin {

// What the response said besides its body.
struct PageResponse {
    std::string_view content_type;  // the Content-Type header's value; empty when none
    bool arrived_whole = true;      // false when the transfer broke off before the end
};

enum class PageCharset {
    utf8,
    gb18030,
    neither,
};

struct PageCharsetDecision {
    PageCharset charset = PageCharset::neither;
    // The bytes read, from the start: the whole page, or the page without the
    // character cut off at its end.
    std::size_t length = 0;
};

PageCharsetDecision decide_page_charset(std::string_view page, const PageResponse& response);

// A page's text.
struct PageText {
    std::string text;  // UTF-8; empty for a page that is neither
    PageCharset charset = PageCharset::neither;
};

// `page` read as `decision` says: UTF-8 as it stands (its storage becomes the
// text, without a copy), GB18030 decoded to UTF-8, nothing of a page that is
// neither.
PageText decode_page(Bytes page, const PageCharsetDecision& decision);

}  // namespace tavrin
