#pragma once
// A page's markup cut into the pieces a browser's HTML tokenizer tells apart:
// text, tags with their attributes, comments, and the raw text of elements
// such as <script> whose content is not markup.
//
// Only ASCII characters decide anything here, so the walk gives the same
// pieces over a page's bytes in any encoding that keeps ASCII as it is, and
// over its text once decoded. It follows the tokenizer's states, with these
// simplifications: a <!DOCTYPE>, a <![CDATA[...]]> and every other "<!" or
// "<?" construct ends at the first ">"; a <script> ends at its first
// "</script" (its "<!--" escapes are not followed); and raw text is taken
// wherever its element stands, also inside <svg> or <math>.

#include <cstddef>
#include <string_view>
#include <vector>

namespace tavrin {

enum class HtmlTokenKind {
    text,      // characters between tags
    raw_text,  // the content of script, style, title, textarea, xmp, iframe, noembed, noframes,
               // noscript or plaintext
    start_tag,
    end_tag,
    comment,  // a comment, a doctype, or anything else that "<!" or "<?" begins
};

struct HtmlAttribute {
    std::string_view name;        // as written; compare it ignoring ASCII case
    std::size_t value_begin = 0;  // where the value stands in the walked text: after an
    std::size_t value_end = 0;    // opening quote, up to the closing one
};

struct HtmlToken {
    HtmlTokenKind kind = HtmlTokenKind::text;
    std::size_t begin = 0;  // where it stands in the walked text
    std::size_t end = 0;    // after its last character (a tag's ">")
    // False when the text ended inside it: a tag, a comment or raw text that
    // more text could still finish (and a text that more text could lengthen).
    bool finished = true;
    std::string_view name;                  // a tag's name, as written
    std::vector<HtmlAttribute> attributes;  // a tag's, in the order written, repeated names included
};

class HtmlTokens {
public:
    explicit HtmlTokens(std::string_view text) : text_(text) {}

    // The next piece; false once the text is walked.
    bool next(HtmlToken& token);

    // The value of `attribute` of the last token, as written.
    std::string_view value_of(const HtmlAttribute& attribute) const {
        return text_.substr(attribute.value_begin, attribute.value_end - attribute.value_begin);
    }

private:
    void read_tag(HtmlToken& token, std::size_t name_at);
    void read_comment(HtmlToken& token);

    std::string_view text_;
    std::size_t at_ = 0;
    std::string_view raw_text_element_;  // the element whose raw text comes next; empty when none
};

// Whether the character at `at` in `text` stands inside the value of an
// attribute of a start tag, quoted or not (an unquoted value that begins
// there included), as the tokenizer reads the text from its start.
bool in_attribute_value(std::string_view text, std::size_t at);

}  // namespace tavrin
