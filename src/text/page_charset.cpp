#include "text/page_charset.h"

#include "text/charset.h"
#include "text/charset_check.h"
#include "text/declared_charset.h"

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

ByteSet page_in_gb18030(std::string_view page, const PageCharsetDecision& decision) {
    const std::string_view read = page.substr(0, decision.length);
    switch (decision.charset) {
        case PageCharset::utf8:
            return convert_charset(read, "UTF-8", "GB18030");
        case PageCharset::gb18030:
            return ByteSet(read);
        case PageCharset::neither:
            break;
    }
    return {};
}

}  // namespace tavrin
