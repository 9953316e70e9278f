/*
 * Finds the character encoding a document declares, as an HTML prescan does. prescan_encoding
 * tries a UTF-16 start of "<?x" first, then the <meta> prescan, then an XML declaration's
 * encoding. The Prescan class keeps one position into the bytes. step skips comments, tags and
 * "<!", "</" and "<?" constructs, and hands <meta> to meta, which reads attributes through
 * get_attribute and value. Every read goes through byte() or skip_to, which throw OutOfBytes at
 * the end; run() alone catches it and then gives nothing. meta combines the charset, content and
 * http-equiv attributes, using encoding_in_meta_content for a content value, and as_meta_declares
 * maps what it finds.
 */
#include "text/html_prescan.h"

#include <algorithm>
#include <string>
#include <vector>

#include "text/ascii_case.h"
#include "text/ascii_classes.h"

namespace tavrin {

namespace {

// Requires at <= text.size(), or the subtraction wraps. Both callers keep at inside the text.
bool starts_with_ignoring_case(std::string_view text, std::size_t at, std::string_view start) {
    return text.size() - at >= start.size() &&
           equals_ignoring_ascii_case(text.substr(at, start.size()), start);
}

// The explicit length keeps the zero bytes: "<?x" with a zero byte after each character (little
// endian) or before each (big endian).
constexpr std::string_view kUtf16LittleEndianXml("<\0?\0x\0", 6);
constexpr std::string_view kUtf16BigEndianXml("\0<\0?\0x", 6);

// The prescan ends when its bytes run out anywhere; it then gives no <meta>.
struct OutOfBytes {};

// One attribute as the prescan reads it: name and value in lower case.
struct Attribute {
    std::string name;
    std::string value;
};

class Prescan {
public:
    // Only a view is held, so the bytes must outlive the Prescan.
    explicit Prescan(std::string_view bytes) : b_(bytes) {}

    // The <meta>'s encoding, or nothing once the bytes are scanned.
    std::optional<LabelledEncoding> run() {
        try {
            while (at_ < b_.size()) {
                if (const std::optional<LabelledEncoding> found = step()) {
                    return found;
                }
                ++at_;  // the next byte
            }
        } catch (const OutOfBytes&) {
        }
        return std::nullopt;
    }

private:
    char byte() const {
        // Throwing here unwinds the nested attribute loops straight to run(), so none of them
        // needs its own end check.
        if (at_ >= b_.size()) {
            throw OutOfBytes{};
        }
        return b_[at_];
    }

    void skip_to(std::size_t found) {
        if (found == std::string_view::npos) {
            throw OutOfBytes{};
        }
        at_ = found;
    }

    // What the bytes at the position begin; leaves the position on the last
    // byte of what was read, for the loop to step past.
    std::optional<LabelledEncoding> step() {
        const std::string_view rest = b_.substr(at_);
        // The search from the first '-' of "<!--" lets "<!-->" close itself. find gives 2, at_
        // moves to the '>', and the loop steps past it.
        if (rest.starts_with("<!--")) {
            // At a ">" after two "-", which may be those of "<!--".
            skip_to(b_.find("-->", at_ + 2));
            at_ += 2;
            return std::nullopt;
        }
        // "<metadata" fails the whitespace-or-'/' test and is read as an ordinary tag. So is
        // "<meta" at the very end of the bytes.
        if (starts_with_ignoring_case(b_, at_, "<meta") && rest.size() > 5 &&
            (is_ascii_whitespace(rest[5]) || rest[5] == '/')) {
            at_ += 5;
            return meta();
        }
        const std::size_t letter = rest.starts_with("</") ? 2 : 1;
        if (rest.starts_with("<") && rest.size() > letter && is_ascii_alpha(rest[letter])) {
            // The tag's attributes are read and discarded, so a '>' inside a quoted value does not
            // end the tag. get_attribute returns false with the position on the closing '>'.
            const auto tag_name_end = std::find_if(rest.begin(), rest.end(),
                                                   [](char c) { return is_ascii_whitespace(c) || c == '>'; });
            skip_to(tag_name_end == rest.end() ? std::string_view::npos
                                               : at_ + static_cast<std::size_t>(tag_name_end - rest.begin()));
            Attribute ignored;
            while (get_attribute(ignored)) {
            }
            return std::nullopt;
        }
        // Any other '<', or a plain byte, needs nothing here; the loop moves on by one.
        if (rest.starts_with("<!") || rest.starts_with("</") || rest.starts_with("<?")) {
            skip_to(b_.find('>', at_ + 1));
        }
        return std::nullopt;
    }

    // After "<meta": its attributes, and what they declare.
    std::optional<LabelledEncoding> meta() {
        // Only the first attribute of each name counts.
        std::vector<std::string> seen;
        bool got_pragma = false;
        // Unset means neither a usable content nor a charset was seen, which gives no result. true
        // means the charset came from content and needs http-equiv="content-type"; false means it
        // came from a charset attribute.
        std::optional<bool> need_pragma;
        bool charset_set = false;  // a charset has been taken, maybe one that names nothing known
        std::optional<LabelledEncoding> charset;
        Attribute attribute;
        while (get_attribute(attribute)) {
            if (std::find(seen.begin(), seen.end(), attribute.name) != seen.end()) {
                continue;
            }
            seen.push_back(attribute.name);
            if (attribute.name == "http-equiv") {
                got_pragma = got_pragma || attribute.value == "content-type";
            } else if (attribute.name == "content") {
                const std::optional<LabelledEncoding> named = encoding_in_meta_content(attribute.value);
                // Testing charset_set rather than charset means that even a charset attribute
                // naming no known encoding blocks a later content. A charset attribute replaces a
                // charset that an earlier content gave.
                if (named && !charset_set) {
                    charset = named;
                    charset_set = true;
                    need_pragma = true;
                }
            } else if (attribute.name == "charset") {
                charset = encoding_of_label(attribute.value);
                charset_set = true;
                need_pragma = false;
            }
        }
        // For example, <meta content="text/html; charset=koi8-r"> without
        // http-equiv="content-type" gives nothing, and so does a charset label that names nothing
        // known.
        if (!need_pragma || (*need_pragma && !got_pragma) || !charset) {
            return std::nullopt;
        }
        return as_meta_declares(*charset);
    }

    // The HTML standard's "get an attribute": false when there is none, at a
    // ">" or the end of the tag.
    bool get_attribute(Attribute& attribute) {
        attribute.name.clear();
        attribute.value.clear();
        // Leading whitespace and '/' are skipped; only a '>' means there is no attribute.
        while (is_ascii_whitespace(byte()) || byte() == '/') {
            ++at_;
        }
        if (byte() == '>') {
            return false;
        }
        for (;; ++at_) {
            const char c = byte();
            // An '=' as the first byte becomes part of the name, so "==x" gives the name "=" and
            // the value "x".
            if (c == '=' && !attribute.name.empty()) {
                ++at_;
                return value(attribute);
            }
            if (is_ascii_whitespace(c)) {
                break;
            }
            // The attribute has an empty value. The position stays on the '/' or '>' for the next
            // call to skip or stop at.
            if (c == '/' || c == '>') {
                return true;
            }
            attribute.name += ascii_lower(c);
        }
        while (is_ascii_whitespace(byte())) {
            ++at_;
        }
        // Without an '=', the attribute has no value. The byte stays unread and begins the next
        // attribute.
        if (byte() != '=') {
            return true;
        }
        ++at_;
        return value(attribute);
    }

    bool value(Attribute& attribute) {
        while (is_ascii_whitespace(byte())) {
            ++at_;
        }
        const char first = byte();
        // A quoted value runs to the same quote, and the position moves past it. An unmatched
        // quote runs out of bytes.
        if (first == '"' || first == '\'') {
            for (++at_; byte() != first; ++at_) {
                attribute.value += ascii_lower(byte());
            }
            ++at_;
            return true;
        }
        // "name=>" gives an empty value, and the '>' is left for the next get_attribute call to
        // end on.
        if (first == '>') {
            return true;
        }
        // Stops on the whitespace or '>', without consuming it.
        for (; !is_ascii_whitespace(byte()) && byte() != '>'; ++at_) {
            attribute.value += ascii_lower(byte());
        }
        return true;
    }

    std::string_view b_;
    std::size_t at_ = 0;
};

}  // namespace

// The HTML standard's "get an XML encoding".
std::optional<LabelledEncoding> xml_declaration_encoding(std::string_view bytes) {
    // The declaration must start at byte 0, in lower case, and must be closed by a '>'.
    if (!bytes.starts_with("<?xml")) {
        return std::nullopt;
    }
    const std::string_view declaration = bytes.substr(0, bytes.find('>'));
    // With no '>', find gives npos and substr keeps everything, so the sizes match.
    if (declaration.size() == bytes.size()) {
        return std::nullopt;
    }
    // Takes the first "encoding" anywhere before the '>', even one inside another attribute's
    // value.
    std::size_t at = declaration.find("encoding");
    if (at == std::string_view::npos) {
        return std::nullopt;
    }
    at += 8;
    const auto skip_controls_and_spaces = [&] {
        // Every byte up to 0x20 is skipped, controls included, not only whitespace.
        while (at < declaration.size() && static_cast<unsigned char>(declaration[at]) <= 0x20) {
            ++at;
        }
    };
    skip_controls_and_spaces();
    if (at >= declaration.size() || declaration[at] != '=') {
        return std::nullopt;
    }
    ++at;
    skip_controls_and_spaces();
    if (at >= declaration.size() || (declaration[at] != '"' && declaration[at] != '\'')) {
        return std::nullopt;
    }
    // The closing quote must match the opening one.
    const std::size_t end = declaration.find(declaration[at], at + 1);
    if (end == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view name = declaration.substr(at + 1, end - at - 1);
    if (std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) <= 0x20; })) {
        return std::nullopt;
    }
    const std::optional<LabelledEncoding> encoding = encoding_of_label(name);
    // A UTF-16 label cannot describe bytes that were read as ASCII, so it gives UTF-8 instead.
    if (encoding && encoding->name.starts_with("utf-16")) {
        return encoding_of_label("utf-8");
    }
    return encoding;
}

std::optional<LabelledEncoding> utf16_xml_start(std::string_view bytes) {
    if (bytes.starts_with(kUtf16LittleEndianXml)) {
        return encoding_of_label("utf-16le");
    }
    if (bytes.starts_with(kUtf16BigEndianXml)) {
        return encoding_of_label("utf-16be");
    }
    return std::nullopt;
}

std::optional<LabelledEncoding> prescan_encoding(std::string_view bytes) {
    if (const std::optional<LabelledEncoding> utf16 = utf16_xml_start(bytes)) {
        return utf16;
    }
    if (const std::optional<LabelledEncoding> meta = prescan_meta_encoding(bytes)) {
        return meta;
    }
    return xml_declaration_encoding(bytes);
}

std::optional<LabelledEncoding> prescan_meta_encoding(std::string_view bytes) {
    return Prescan(bytes).run();
}

std::optional<LabelledEncoding> encoding_in_meta_content(std::string_view content) {
    std::size_t at = 0;
    for (;;) {
        std::size_t found = std::string_view::npos;
        // Finds "charset" in any case. For example, "charsetcharset=x" first finds it at 0, sees
        // 'c' rather than '=', searches again from 7 and gives the label "x".
        for (std::size_t i = at; i + 7 <= content.size(); ++i) {
            if (starts_with_ignoring_case(content, i, "charset")) {
                found = i;
                break;
            }
        }
        if (found == std::string_view::npos) {
            return std::nullopt;
        }
        at = found + 7;
        while (at < content.size() && is_ascii_whitespace(content[at])) {
            ++at;
        }
        if (at < content.size() && content[at] == '=') {
            break;
        }
        // Not "charset=": look again from right before this character.
    }
    ++at;
    while (at < content.size() && is_ascii_whitespace(content[at])) {
        ++at;
    }
    if (at >= content.size()) {
        return std::nullopt;
    }
    if (content[at] == '"' || content[at] == '\'') {
        const std::size_t end = content.find(content[at], at + 1);
        if (end == std::string_view::npos) {
            return std::nullopt;  // an unmatched quote names nothing
        }
        return encoding_of_label(content.substr(at + 1, end - at - 1));
    }
    const std::size_t start = at;
    // An unquoted label ends at whitespace or ';': "text/html; charset=utf-8; x" gives "utf-8".
    while (at < content.size() && !is_ascii_whitespace(content[at]) && content[at] != ';') {
        ++at;
    }
    return encoding_of_label(content.substr(start, at - start));
}

LabelledEncoding as_meta_declares(const LabelledEncoding& encoding) {
    // The UTF-16 encodings give UTF-8, and x-user-defined gives windows-1252. Both the name and
    // the label of the result are set to that encoding.
    if (encoding.name == "utf-16le" || encoding.name == "utf-16be") {
        return LabelledEncoding{"utf-8", "utf-8"};
    }
    if (encoding.name == "x-user-defined") {
        return LabelledEncoding{"windows-1252", "windows-1252"};
    }
    return encoding;
}

}  // namespace tavrin
