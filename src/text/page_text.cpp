#include "text/page_text.h"

#include <utility>

#include "text/charset_check.h"
#include "text/declared_charset.h"
#include "text/gb18030_bridge.h"

namespace tavrin {

namespace {

// The length of a page read as `check` found it, or nothing.
bool readable(const CharsetCheck& check, std::string_view page, const PageResponse& response,
              std::size_t& length) {
    if (check.valid(page)) {
        length = page.size();
        return true;
    }
    // A transfer that broke off may end inside a character: what came
    // before it is still the page.
    if (!response.arrived_whole && check.cut_at_end) {
        length = check.valid_length;
        return true;
    }
    return false;
}

}  // namespace

PageCharsetDecision decide_page_charset(std::string_view page, const PageResponse& response) {
    PageCharsetDecision decision;
    const CharsetCheck utf8 = check_utf8(page);
    if (readable(utf8, page, response, decision.length)) {
        decision.charset = PageCharset::utf8;
        return decision;
    }
    const DeclaredCharset declared = declared_charset(page, response.content_type);
    // Undeclared, a UTF-8 page that merely lost the end of its last character
    // is not taken for GBK: its bytes would read as GBK by chance.
    const bool may_be_gbk =
        declared == DeclaredCharset::gbk || (declared == DeclaredCharset::none && !utf8.cut_at_end);
    if (may_be_gbk && readable(check_gb18030(page), page, response, decision.length)) {
        decision.charset = PageCharset::gb18030;
        return decision;
    }
    decision.length = 0;
    return decision;
}

PageText decode_page(Bytes page, const PageCharsetDecision& decision) {
    PageText read;
    read.charset = decision.charset;
    page.truncate(decision.length);
    switch (decision.charset) {
        case PageCharset::utf8:
            read.text = std::move(page).take();
            break;
        case PageCharset::gb18030:
            // Checked whole by the decision: the conversion cannot stop early.
            read.text.reserve(page.size() / 2 * 3);
            append_gb18030_as_utf8(page.view(), &read.text, InvalidInput::fail);
            break;
        case PageCharset::neither:
            break;
    }
    return read;
}

}  // namespace tavrin
