#include "text/declared_charset.h"

#include <algorithm>
#include <array>
#include <span>
#include <string>

#include "text/ascii_case.h"
#include "text/ascii_classes.h"
#include "text/html_character_references.h"
#include "text/html_prescan.h"
#include "text/html_tokens.h"

namespace tavrin {

namespace {

std::string_view trim_blanks(std::string_view text) {
    while (!text.empty() && is_ascii_whitespace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && is_ascii_whitespace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

bool is_one_of(std::string_view name, std::span<const std::string_view> names) {
    return std::any_of(names.begin(), names.end(),
                       [name](std::string_view known) { return equals_ignoring_ascii_case(name, known); });
}

// The tags that may stand in a head without ending it.
constexpr std::array<std::string_view, 13> kHeadTags = {
    "html",     "head",     "base",   "basefont", "bgsound",  "link",  "meta",
    "noframes", "noscript", "script", "style",    "template", "title",
};

// The end tags that end a head.
constexpr std::array<std::string_view, 4> kHeadEnds = {"head", "body", "html", "br"};

// The value of the first attribute of `token` named `name`, its character
// references resolved; nothing when it has none.
std::optional<std::string> attribute_value(const HtmlTokens& tokens, const HtmlToken& token,
                                           std::string_view name) {
    for (const HtmlAttribute& attribute : token.attributes) {
        if (equals_ignoring_ascii_case(attribute.name, name)) {
            return resolve_attribute_references(tokens.value_of(attribute));
        }
    }
    return std::nullopt;
}

// What a <meta> in the head declares, as the tree builder takes it: its
// charset when that names an encoding, else the content of an http-equiv
// Content-Type.
std::optional<LabelledEncoding> meta_tag_encoding(const HtmlTokens& tokens, const HtmlToken& token) {
    if (const std::optional<std::string> charset = attribute_value(tokens, token, "charset")) {
        if (const std::optional<LabelledEncoding> encoding = encoding_of_label(*charset)) {
            return as_meta_declares(*encoding);
        }
    }
    const std::optional<std::string> content = attribute_value(tokens, token, "content");
    const std::optional<std::string> http_equiv = attribute_value(tokens, token, "http-equiv");
    if (!content || !http_equiv || !equals_ignoring_ascii_case(*http_equiv, "content-type")) {
        return std::nullopt;
    }
    const std::optional<LabelledEncoding> encoding = encoding_in_meta_content(*content);
    return encoding ? std::optional(as_meta_declares(*encoding)) : std::nullopt;
}

}  // namespace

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

Declaration head_meta_encoding(std::string_view first_bytes, bool ended) {
    const std::string_view window = first_bytes.substr(0, std::min(first_bytes.size(), kDeclarationWindow));
    // Once the window is full or the page has ended, running out of bytes
    // ends the search instead of waiting for more.
    const bool all_seen = ended || first_bytes.size() >= kDeclarationWindow;
    const Declaration nothing{DeclarationState::decided, std::nullopt};
    const Declaration wait{DeclarationState::need_more_bytes, std::nullopt};
    HtmlTokens tokens(window);
    HtmlToken token;
    int templates = 0;  // <template> elements open: what they hold is not the head's own
    while (tokens.next(token)) {
        if (token.kind == HtmlTokenKind::text) {
            std::string_view text = window.substr(token.begin, token.end - token.begin);
            if (!token.finished) {
                // A "<" or "</" at the end of what arrived may begin the
                // head's next tag: only more bytes tell.
                text.remove_suffix(text.ends_with("</") ? 2 : text.ends_with('<') ? 1 : 0);
            }
            const bool blank = std::all_of(text.begin(), text.end(), is_ascii_whitespace);
            if (!blank && templates == 0) {
                return nothing;  // text: the body has begun
            }
        }
        if (!token.finished) {
            return all_seen ? nothing : wait;
        }
        if (token.kind == HtmlTokenKind::start_tag) {
            if (equals_ignoring_ascii_case(token.name, "meta")) {
                if (const std::optional<LabelledEncoding> encoding = meta_tag_encoding(tokens, token)) {
                    return Declaration{DeclarationState::decided, encoding};
                }
            } else if (equals_ignoring_ascii_case(token.name, "template")) {
                ++templates;
            } else if (!is_one_of(token.name, kHeadTags) && templates == 0) {
                return nothing;
            }
        } else if (token.kind == HtmlTokenKind::end_tag) {
            if (equals_ignoring_ascii_case(token.name, "template")) {
                templates = std::max(templates - 1, 0);
            } else if (is_one_of(token.name, kHeadEnds) && templates == 0) {
                return nothing;
            }
        }
    }
    return all_seen ? nothing : wait;
}

Declaration declared_encoding(std::string_view first_bytes, std::string_view content_type, bool ended) {
    if (const std::optional<LabelledEncoding> header =
            encoding_of_label(content_type_charset(content_type))) {
        return Declaration{DeclarationState::decided, header, true};
    }
    const Declaration wait{DeclarationState::need_more_bytes, std::nullopt};
    // "<?x" in UTF-16 takes six bytes to tell.
    if (!ended && first_bytes.size() < 6 &&
        (std::string_view("<\0?\0x\0", 6).starts_with(first_bytes) ||
         std::string_view("\0<\0?\0x", 6).starts_with(first_bytes))) {
        return wait;
    }
    if (const std::optional<LabelledEncoding> utf16 = utf16_xml_start(first_bytes)) {
        return Declaration{DeclarationState::decided, utf16};
    }
    // A browser's tokenizer changes to the encoding of the first <meta> of
    // the head, whatever the prescan of the first 1,024 bytes found before.
    const Declaration in_head = head_meta_encoding(first_bytes, ended);
    if (in_head.state == DeclarationState::need_more_bytes || in_head.encoding) {
        return in_head;
    }
    const std::string_view prescanned = first_bytes.substr(0, std::min(first_bytes.size(), kPrescanBytes));
    if (const std::optional<LabelledEncoding> meta = prescan_meta_encoding(prescanned)) {
        return Declaration{DeclarationState::decided, meta};
    }
    // An XML declaration counts only when no <meta> follows.
    if (!ended && prescanned.size() < kPrescanBytes) {
        return wait;
    }
    return Declaration{DeclarationState::decided, xml_declaration_encoding(prescanned)};
}

}  // namespace tavrin
