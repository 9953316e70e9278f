#include "text/declared_charset.h"

#include <algorithm>
#include <array>
#include <string>

#include "text/ascii_case.h"

namespace tavrin {

namespace {

// A declaration counts only near the top of the page, as browsers look for it.
constexpr std::size_t kMetaWindow = 1024;

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool starts_with_ignoring_case(std::string_view text, std::size_t at, std::string_view start) {
    return text.size() - at >= start.size() &&
           equals_ignoring_ascii_case(text.substr(at, start.size()), start);
}

std::string_view trim_blanks(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && is_blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// The names browsers take for each (the Encoding Standard's labels).
constexpr std::array<std::string_view, 6> kUtf8Names = {
    "utf-8", "utf8", "unicode-1-1-utf-8", "unicode11utf8", "unicode20utf8", "x-unicode20utf8",
};
constexpr std::array<std::string_view, 10> kGbkNames = {
    "gbk",      "x-gbk",           "gb2312",    "gb_2312", "gb_2312-80",
    "csgb2312", "csiso58gb231280", "iso-ir-58", "chinese", "gb18030",
};

// One attribute of a tag: its name in lower case and its value as written.
struct Attribute {
    std::string name;
    std::string_view value;
};

// Reads the attribute at `at` inside a tag; false at the tag's end, or when
// the tag runs past the end of `text`. `at` moves past what was read.
bool next_attribute(std::string_view text, std::size_t& at, Attribute& attribute, bool& tag_ended) {
    while (at < text.size() && (is_blank(text[at]) || text[at] == '/')) {
        ++at;
    }
    if (at >= text.size()) {
        return false;
    }
    if (text[at] == '>') {
        tag_ended = true;
        return false;
    }
    attribute.name.clear();
    attribute.value = {};
    while (at < text.size() && !is_blank(text[at]) && text[at] != '=' && text[at] != '>' && text[at] != '/') {
        attribute.name.push_back(ascii_lower(text[at]));
        ++at;
    }
    std::size_t after_name = at;
    while (after_name < text.size() && is_blank(text[after_name])) {
        ++after_name;
    }
    if (after_name >= text.size() || text[after_name] != '=') {
        return at < text.size();  // an attribute without a value
    }
    at = after_name + 1;
    while (at < text.size() && is_blank(text[at])) {
        ++at;
    }
    if (at >= text.size()) {
        return false;
    }
    if (text[at] == '"' || text[at] == '\'') {
        const char quote = text[at];
        const std::size_t end = text.find(quote, at + 1);
        if (end == std::string_view::npos) {
            return false;
        }
        attribute.value = text.substr(at + 1, end - at - 1);
        at = end + 1;
        return true;
    }
    const std::size_t start = at;
    while (at < text.size() && !is_blank(text[at]) && text[at] != '>') {
        ++at;
    }
    attribute.value = text.substr(start, at - start);
    return at < text.size();
}

// The charset named in the content attribute of a <meta http-equiv> tag:
// the value after the first "charset" that is followed by "=", as browsers
// read it ("text/html; charset=gbk", "charset='gbk'").
std::string_view charset_in_meta_content(std::string_view content) {
    std::size_t at = 0;
    for (;;) {
        std::size_t found = std::string_view::npos;
        for (std::size_t i = at; i + 7 <= content.size(); ++i) {
            if (starts_with_ignoring_case(content, i, "charset")) {
                found = i;
                break;
            }
        }
        if (found == std::string_view::npos) {
            return {};
        }
        at = found + 7;
        while (at < content.size() && is_blank(content[at])) {
            ++at;
        }
        if (at < content.size() && content[at] == '=') {
            break;
        }
    }
    ++at;
    while (at < content.size() && is_blank(content[at])) {
        ++at;
    }
    if (at < content.size() && (content[at] == '"' || content[at] == '\'')) {
        const std::size_t end = content.find(content[at], at + 1);
        return end == std::string_view::npos ? std::string_view{} : content.substr(at + 1, end - at - 1);
    }
    const std::size_t start = at;
    while (at < content.size() && !is_blank(content[at]) && content[at] != ';') {
        ++at;
    }
    return content.substr(start, at - start);
}

// The charset a <meta> tag starting at `at` (just after "<meta") declares.
std::string_view charset_of_meta_tag(std::string_view window, std::size_t at) {
    std::string_view charset;
    std::string_view http_equiv;
    std::string_view content;
    Attribute attribute;
    bool tag_ended = false;
    while (next_attribute(window, at, attribute, tag_ended)) {
        if (attribute.name == "charset" && charset.empty()) {
            charset = attribute.value;
        } else if (attribute.name == "http-equiv" && http_equiv.empty()) {
            http_equiv = attribute.value;
        } else if (attribute.name == "content" && content.empty()) {
            content = attribute.value;
        }
    }
    if (!tag_ended) {
        return {};  // cut off by the window: not a declaration we can read
    }
    if (!trim_blanks(charset).empty()) {
        return trim_blanks(charset);
    }
    if (equals_ignoring_ascii_case(trim_blanks(http_equiv), "content-type")) {
        return charset_in_meta_content(content);
    }
    return {};
}

}  // namespace

DeclaredCharset charset_of_name(std::string_view name) {
    name = trim_blanks(name);
    if (name.empty()) {
        return DeclaredCharset::none;
    }
    const auto named = [name](std::string_view known) {
        return equals_ignoring_ascii_case(name, known);
    };
    if (std::any_of(kUtf8Names.begin(), kUtf8Names.end(), named)) {
        return DeclaredCharset::utf8;
    }
    if (std::any_of(kGbkNames.begin(), kGbkNames.end(), named)) {
        return DeclaredCharset::gbk;
    }
    return DeclaredCharset::other;
}

std::string_view content_type_charset(std::string_view content_type) {
    std::size_t at = content_type.find(';');
    while (at != std::string_view::npos) {
        const std::size_t end = content_type.find(';', at + 1);
        const std::string_view parameter = content_type.substr(
            at + 1, end == std::string_view::npos ? std::string_view::npos : end - at - 1);
        at = end;
        const std::size_t equals = parameter.find('=');
        if (equals == std::string_view::npos ||
            !equals_ignoring_ascii_case(trim_blanks(parameter.substr(0, equals)), "charset")) {
            continue;
        }
        std::string_view value = trim_blanks(parameter.substr(equals + 1));
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front()) {
            value = value.substr(1, value.size() - 2);
        }
        return trim_blanks(value);
    }
    return {};
}

std::string_view meta_charset(std::string_view page) {
    const std::string_view window = page.substr(0, std::min(page.size(), kMetaWindow));
    std::size_t at = 0;
    while ((at = window.find('<', at)) != std::string_view::npos) {
        if (window.substr(at, 4) == "<!--") {
            const std::size_t end = window.find("-->", at + 4);
            if (end == std::string_view::npos) {
                return {};
            }
            at = end + 3;
            continue;
        }
        if (starts_with_ignoring_case(window, at, "<meta") && at + 5 < window.size() &&
            (is_blank(window[at + 5]) || window[at + 5] == '/')) {
            const std::string_view charset = charset_of_meta_tag(window, at + 5);
            if (!charset.empty()) {
                return charset;
            }
        }
        ++at;
    }
    return {};
}

DeclaredCharset declared_charset(std::string_view page, std::string_view content_type) {
    const DeclaredCharset from_header = charset_of_name(content_type_charset(content_type));
    if (from_header != DeclaredCharset::none) {
        return from_header;
    }
    return charset_of_name(meta_charset(page));
}

}  // namespace tavrin
