/*
 * Walks a page's text from its start, one token per next() call, keeping in at_ where the next
 * token begins and in raw_text_element_ whether the last start tag opened an element whose content
 * is raw text. next() takes pending raw text first, then text up to a "<" that begins markup, and
 * hands tags to read_tag and other "<!", "<?" or "</" constructs to read_comment; each moves at_
 * past what it read. When the text ends inside a token, that token runs to the end, is marked
 * unfinished, and the walk is over. in_attribute_value replays the walk to find the token that
 * covers a position.
 */
#include "text/html_tokens.h"

#include <algorithm>
#include <array>

#include "text/ascii_case.h"
#include "text/ascii_classes.h"

namespace tavrin {

namespace {

// The elements whose content the tokenizer reads as text up to their end tag.
constexpr std::array<std::string_view, 10> kRawTextElements = {
    "script", "style", "title", "textarea", "xmp", "iframe", "noembed", "noframes", "noscript", "plaintext",
};

// Returns the table's lowercase spelling, so callers can compare it exactly, as next() does with
// "plaintext". The empty result also means no raw text is pending in raw_text_element_.
std::string_view raw_text_element(std::string_view tag_name) {
    for (const std::string_view element : kRawTextElements) {
        if (equals_ignoring_ascii_case(tag_name, element)) {
            return element;
        }
    }
    return {};
}

}  // namespace

bool HtmlTokens::next(HtmlToken& token) {
    // The caller reuses one token across calls, so whatever the last token set is reset here.
    token.attributes.clear();
    token.name = {};
    token.finished = true;
    if (at_ >= text_.size()) {
        return false;
    }
    token.begin = at_;
    const auto run_to_end = [&](HtmlTokenKind kind) {
        token.kind = kind;
        token.end = text_.size();
        token.finished = false;
        at_ = text_.size();
        return true;
    };

    if (!raw_text_element_.empty()) {
        const std::string_view element = raw_text_element_;
        // Cleared before the scan, so the call after the raw text reads the end tag as markup.
        raw_text_element_ = {};
        // <plaintext> has no end tag: the rest of the text is its content.
        if (element == "plaintext") {
            return run_to_end(HtmlTokenKind::raw_text);
        }
        // Up to "</" and the element's name, then a blank, "/" or ">".
        std::size_t search = at_;
        for (;;) {
            const std::size_t close = text_.find("</", search);
            // Where the character after the name would stand. If that is at or past the end, the
            // character that decides is unseen, as in "<script>a</script" with no ">" yet, so the
            // raw text stays unfinished.
            const std::size_t name_end = close + 2 + element.size();
            if (close == std::string_view::npos || name_end >= text_.size()) {
                return run_to_end(HtmlTokenKind::raw_text);
            }
            const char after = text_[name_end];
            if (equals_ignoring_ascii_case(text_.substr(close + 2, element.size()), element) &&
                (is_ascii_whitespace(after) || after == '/' || after == '>')) {
                // With no content before the end tag, no empty raw-text token is given. The text
                // scan below stops at once at this "</" and reads the end tag.
                if (close == at_) {
                    break;  // empty: the end tag comes next
                }
                token.kind = HtmlTokenKind::raw_text;
                token.end = close;
                at_ = close;
                return true;
            }
            // "</scripts" or "</b" inside a script is content. The search goes on from the next
            // byte.
            search = close + 1;
        }
    }

    // Text, up to a "<" that begins markup.
    std::size_t search = at_;
    for (;;) {
        const std::size_t open = text_.find('<', search);
        if (open == std::string_view::npos || open + 1 >= text_.size() ||
            (text_[open + 1] == '/' && open + 2 >= text_.size())) {
            // What a "<" at the very end begins, more text would tell.
            return run_to_end(HtmlTokenKind::text);
        }
        const char next = text_[open + 1];
        // Only a "<" before one of these characters begins markup, so "a < b" stays text.
        if (is_ascii_alpha(next) || next == '!' || next == '?' || next == '/') {
            if (open > at_) {
                token.kind = HtmlTokenKind::text;
                token.end = open;
                at_ = open;
                return true;
            }
            break;
        }
        search = open + 1;
    }

    // at_ now stands on a "<" that begins markup. The check above keeps at_ + 2 inside the text
    // when the next character is "/".
    const char next = text_[at_ + 1];
    if (is_ascii_alpha(next)) {
        token.kind = HtmlTokenKind::start_tag;
        read_tag(token, at_ + 1);
        return true;
    }
    if (next == '/' && is_ascii_alpha(text_[at_ + 2])) {
        token.kind = HtmlTokenKind::end_tag;
        read_tag(token, at_ + 2);
        return true;
    }
    // A "</" followed by no letter is read as a comment or dropped, never as an end tag.
    token.kind = HtmlTokenKind::comment;
    if (next == '/' && text_[at_ + 2] == '>') {
        token.end = at_ + 3;  // "</>" is dropped
        at_ = token.end;
        return true;
    }
    read_comment(token);
    return true;
}

void HtmlTokens::read_tag(HtmlToken& token, std::size_t name_at) {
    const std::size_t size = text_.size();
    std::size_t at = name_at;
    while (at < size && !is_ascii_whitespace(text_[at]) && text_[at] != '/' && text_[at] != '>') {
        ++at;
    }
    token.name = text_.substr(name_at, at - name_at);
    const auto unfinished = [&] {
        token.end = size;
        token.finished = false;
        at_ = size;
    };
    for (;;) {
        // A "/" not followed by ">" is passed over like a blank.
        while (at < size && (is_ascii_whitespace(text_[at]) || text_[at] == '/')) {
            ++at;
        }
        if (at >= size) {
            return unfinished();
        }
        if (text_[at] == '>') {
            break;
        }
        // The name's first character may be "=".
        const std::size_t name_begin = at++;
        while (at < size && !is_ascii_whitespace(text_[at]) && text_[at] != '/' && text_[at] != '>' &&
               text_[at] != '=') {
            ++at;
        }
        // The value starts as an empty range at the name's end, so no position lies inside an
        // attribute written without a value.
        HtmlAttribute attribute{text_.substr(name_begin, at - name_begin), at, at};
        while (at < size && is_ascii_whitespace(text_[at])) {
            ++at;
        }
        // Without "=", the attribute has no value, and the loop reads the next name, as in <input
        // checked value=1>.
        if (at >= size || text_[at] != '=') {
            token.attributes.push_back(attribute);
            continue;
        }
        ++at;
        while (at < size && is_ascii_whitespace(text_[at])) {
            ++at;
        }
        if (at >= size) {
            attribute.value_begin = attribute.value_end = size;
            token.attributes.push_back(attribute);
            return unfinished();
        }
        if (text_[at] == '>') {
            attribute.value_begin = attribute.value_end = at;
            token.attributes.push_back(attribute);
            break;
        }
        // Only the quote that opened the value closes it; the other kind of quote is part of the
        // value.
        if (text_[at] == '"' || text_[at] == '\'') {
            attribute.value_begin = at + 1;
            const std::size_t close = text_.find(text_[at], at + 1);
            attribute.value_end = close == std::string_view::npos ? size : close;
            token.attributes.push_back(attribute);
            if (close == std::string_view::npos) {
                return unfinished();
            }
            at = close + 1;
            continue;
        }
        attribute.value_begin = at;
        // An unquoted value keeps a "/": in <a href=x/> the value is "x/".
        while (at < size && !is_ascii_whitespace(text_[at]) && text_[at] != '>') {
            ++at;
        }
        attribute.value_end = at;
        token.attributes.push_back(attribute);
    }
    // at stands on the ">".
    token.end = at + 1;
    at_ = token.end;
    // Only a start tag that reached its ">" selects raw text. Unfinished tags have already
    // returned, and end tags never select it.
    if (token.kind == HtmlTokenKind::start_tag) {
        raw_text_element_ = raw_text_element(token.name);
    }
}

void HtmlTokens::read_comment(HtmlToken& token) {
    const std::size_t size = text_.size();
    const std::string_view rest = text_.substr(at_);
    const auto ends_at = [&](std::size_t end) {
        token.end = end;
        at_ = end;
    };
    const auto unfinished = [&] {
        token.end = size;
        token.finished = false;
        at_ = size;
    };
    if (rest.starts_with("<!--")) {
        const std::size_t body = at_ + 4;
        const std::string_view after_open = text_.substr(body);
        // "<!-->" and "<!--->" end as soon as they open.
        if (after_open.starts_with(">")) {
            return ends_at(body + 1);  // "<!-->"
        }
        if (after_open.starts_with("->")) {
            return ends_at(body + 2);  // "<!--->"
        }
        // At "-->" or "--!>".
        for (std::size_t dashes = text_.find("--", body); dashes != std::string_view::npos;
             dashes = text_.find("--", dashes + 1)) {
            const std::string_view after = text_.substr(dashes + 2);
            if (after.starts_with(">")) {
                return ends_at(dashes + 3);
            }
            if (after.starts_with("!>")) {
                return ends_at(dashes + 4);
            }
        }
        return unfinished();
    }
    // "<!" or "<!-" at the very end could still grow into "<!--".
    if (rest.size() < 4 && std::string_view("<!--").starts_with(rest)) {
        return unfinished();  // may yet be a comment's start
    }
    // A doctype, "<![CDATA[", "<?", "</" and a character that begins no tag
    // name: up to the first ">".
    const std::size_t close = text_.find('>', at_ + 2);
    if (close == std::string_view::npos) {
        return unfinished();
    }
    ends_at(close + 1);
}

bool in_attribute_value(std::string_view text, std::size_t at) {
    HtmlTokens tokens(text);
    HtmlToken token;
    while (tokens.next(token)) {
        // A token ending at or before `at` lies wholly before it.
        if (token.end <= at) {
            continue;
        }
        // The first token reaching past `at` holds it. An unfinished tag ends at the text's end,
        // so a position inside an unclosed start tag's value still counts.
        if (token.kind != HtmlTokenKind::start_tag) {
            return false;
        }
        return std::any_of(token.attributes.begin(), token.attributes.end(),
                           [at](const HtmlAttribute& a) { return a.value_begin <= at && at < a.value_end; });
    }
    return false;
}

}  // namespace tavrin
