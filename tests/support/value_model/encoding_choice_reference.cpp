/*
 * Chooses a page's encoding in a fixed order: byte order marks, then the header's charset, then
 * what the page declares, then a guess between UTF-8 and GB18030. Prescan walks the first bytes
 * with one cursor, p_, shared by meta, attribute and attribute_value. A sticky ran_out_ flag turns
 * any tag cut short by the end of the bytes into no answer. page_declares tries its sources in
 * turn and returns the first that names an encoding; choose_page_encoding consults it only when
 * the header gives no known label. Attribute names and values are lowered as they are collected,
 * so the comparisons ignore ASCII case.
 */
#include "support/value_model/encoding_choice_reference.h"

#include <algorithm>
#include <optional>
#include <set>
#include <string>

#include "support/value_model/markup_reference.h"
#include "text/bytes.h"
#include "text/gb18030_decoder.h"
#include "text/utf8.h"

namespace tavrin::test {

namespace {

// ASCII whitespace as HTML counts it: tab, LF, FF, CR and space; a vertical tab is not included.
bool blank(char c) {
    return c == 0x09 || c == 0x0A || c == 0x0C || c == 0x0D || c == 0x20;
}

// Only A to Z change; every other byte, including those at or above 0x80, passes through as it is.
char lowered(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 0x20) : c;
}

bool letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The HTML standard's prescan, step by step over `b`; `ran_out` once the
// bytes end before it does.
class Prescan {
public:
    explicit Prescan(std::string_view b) : b_(b) {}

    // Each branch leaves p_ on the last byte it consumed, so the ++p_ at the end of the loop steps
    // past it; for example, a comment leaves p_ on the '>' of "-->".
    std::optional<LabelledEncoding> meta() {
        while (p_ < b_.size()) {
            if (at("<!--")) {
                // The ">" of the first "-->" after the "<".
                const std::size_t end = b_.find("-->", p_ + 2);
                // An unclosed comment ends the prescan with no answer, because everything after it
                // is comment.
                if (end == std::string_view::npos) {
                    return std::nullopt;
                }
                p_ = end + 2;
            } else if (at_meta()) {
                // Skips "<meta" and leaves p_ on the blank or '/' after it, which attribute() then
                // skips.
                p_ += 5;
                std::set<std::string> names;
                bool got_pragma = false;
                int need_pragma = -1;  // -1 null, 0 false, 1 true
                bool charset_null = true;
                std::optional<LabelledEncoding> charset;
                std::string name;
                std::string value;
                while (attribute(name, value)) {
                    // A repeated attribute name is ignored; only its first occurrence counts.
                    if (!names.insert(name).second) {
                        continue;
                    }
                    // The value arrives already lowered, so http-equiv="Content-Type" matches.
                    if (name == "http-equiv" && value == "content-type") {
                        got_pragma = true;
                    } else if (name == "content") {
                        const auto found = charset_of_meta_content(value);
                        if (found && charset_null) {
                            charset = found;
                            charset_null = false;
                            need_pragma = 1;
                        }
                    } else if (name == "charset") {
                        charset = encoding_of_label(value);
                        charset_null = false;
                        need_pragma = 0;
                    }
                }
                // A meta cut by the end of the bytes gives no answer rather than a partial one.
                if (ran_out_) {
                    return std::nullopt;
                }
                if (need_pragma != -1 && !(need_pragma == 1 && !got_pragma) && charset) {
                    // UTF-16 labels become UTF-8 and x-user-defined becomes windows-1252, as the
                    // HTML prescan prescribes.
                    if (charset->name == "utf-16le" || charset->name == "utf-16be") {
                        return encoding_of_label("utf-8");
                    }
                    if (charset->name == "x-user-defined") {
                        return encoding_of_label("windows-1252");
                    }
                    return charset;
                }
            } else if (b_[p_] == '<' && tag_letter()) {
                while (p_ < b_.size() && !blank(b_[p_]) && b_[p_] != '>') {
                    ++p_;
                }
                std::string name;
                std::string value;
                while (attribute(name, value)) {
                }
                // A p_ at the end means the tag never closed.
                if (ran_out_ || p_ >= b_.size()) {
                    return std::nullopt;
                }
            } else if (at("<!") || at("</") || at("<?")) {
                const std::size_t end = b_.find('>', p_ + 1);
                if (end == std::string_view::npos) {
                    return std::nullopt;
                }
                p_ = end;
            }
            ++p_;
        }
        return std::nullopt;
    }

private:
    bool at(std::string_view s) const { return b_.substr(p_).starts_with(s); }

    // Needs at least six bytes: '<', then "meta" in any case, then whitespace or '/'; "<META "
    // matches and "<metadata" does not.
    bool at_meta() const {
        if (b_.size() - p_ < 6 || b_[p_] != '<') {
            return false;
        }
        std::string word;
        for (std::size_t i = 1; i < 5; ++i) {
            word += lowered(b_[p_ + i]);
        }
        return word == "meta" && (blank(b_[p_ + 5]) || b_[p_ + 5] == '/');
    }

    bool tag_letter() const {
        // Looks past an optional '/', so both "<p" and "</p" take the generic tag branch.
        const std::size_t letter_at = p_ + (p_ + 1 < b_.size() && b_[p_ + 1] == '/' ? 2 : 1);
        return letter_at < b_.size() && letter(b_[letter_at]);
    }

    // Sets ran_out_ for good once p_ reaches the end; every later check then fails, so the callers
    // unwind and meta() reports nothing.
    bool more() {
        if (p_ >= b_.size()) {
            ran_out_ = true;
        }
        return !ran_out_;
    }

    // "get an attribute"; false when there is none, or the bytes ran out.
    bool attribute(std::string& name, std::string& value) {
        name.clear();
        value.clear();
        // Leading blanks and slashes are skipped, so "/ charset=x" still finds charset.
        while (more() && (blank(b_[p_]) || b_[p_] == '/')) {
            ++p_;
        }
        // '>' means the tag has no more attributes; p_ stays on it for the caller.
        if (!more() || b_[p_] == '>') {
            return false;
        }
        for (;;) {
            if (!more()) {
                return false;
            }
            const char c = b_[p_];
            // '=' splits name from value only once there is a name; a leading '=' becomes part of
            // the name, so "=a" gives the name "=a".
            if (c == '=' && !name.empty()) {
                ++p_;
                return attribute_value(value);
            }
            if (blank(c)) {
                break;
            }
            // '/' or '>' ends an attribute with no value; p_ stays on it for the next call.
            if (c == '/' || c == '>') {
                return true;
            }
            name += lowered(c);
            ++p_;
        }
        // Blanks may come before '='; any other byte means the attribute has no value, and p_ is
        // left on the next name.
        while (more() && blank(b_[p_])) {
            ++p_;
        }
        if (!more()) {
            return false;
        }
        if (b_[p_] != '=') {
            return true;
        }
        ++p_;
        return attribute_value(value);
    }

    bool attribute_value(std::string& value) {
        while (more() && blank(b_[p_])) {
            ++p_;
        }
        if (!more()) {
            return false;
        }
        const char first = b_[p_];
        // A quoted value runs to the matching quote and keeps blanks and '>' inside it; a cut
        // before that quote gives false.
        if (first == '"' || first == '\'') {
            for (;;) {
                ++p_;
                if (!more()) {
                    return false;
                }
                if (b_[p_] == first) {
                    ++p_;
                    return true;
                }
                value += lowered(b_[p_]);
            }
        }
        // An unquoted value that starts with '>' is empty; p_ stays on the '>' so the caller sees
        // the tag's end.
        if (first == '>') {
            return true;
        }
        value += lowered(first);
        ++p_;
        for (;;) {
            if (!more()) {
                return false;
            }
            if (blank(b_[p_]) || b_[p_] == '>') {
                return true;
            }
            value += lowered(b_[p_]);
            ++p_;
        }
    }

    std::string_view b_;
    std::size_t p_ = 0;
    bool ran_out_ = false;
};

// Reads encoding="..." only from an XML declaration at the very start, searching just the bytes
// before the first '>'; <?xml version="1.0" encoding='gbk'?> gives gbk.
std::optional<LabelledEncoding> xml_encoding(std::string_view b) {
    if (b.substr(0, 5) != "<?xml") {
        return std::nullopt;
    }
    const std::size_t close = b.find('>');
    if (close == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view inside = b.substr(0, close);
    std::size_t p = inside.find("encoding");
    if (p == std::string_view::npos) {
        return std::nullopt;
    }
    p += 8;
    const auto skip = [&] {
        // Skips every byte up to 0x20, control bytes included, which is wider than blank().
        while (p < inside.size() && static_cast<unsigned char>(inside[p]) <= 0x20) {
            ++p;
        }
    };
    skip();
    if (p >= inside.size() || inside[p] != '=') {
        return std::nullopt;
    }
    ++p;
    skip();
    if (p >= inside.size() || (inside[p] != '"' && inside[p] != '\'')) {
        return std::nullopt;
    }
    const std::size_t end = inside.find(inside[p], p + 1);
    if (end == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view name = inside.substr(p + 1, end - p - 1);
    // A name holding any byte up to 0x20 is rejected outright, not trimmed.
    for (const char c : name) {
        if (static_cast<unsigned char>(c) <= 0x20) {
            return std::nullopt;
        }
    }
    std::optional<LabelledEncoding> encoding = encoding_of_label(name);
    if (encoding && (encoding->name == "utf-16le" || encoding->name == "utf-16be")) {
        encoding = encoding_of_label("utf-8");
    }
    return encoding;
}

// The Content-Type's charset parameter, as written.
std::string header_charset(std::string_view content_type) {
    // Only this copy, used to find the ';' separators, is lowered; each parameter is cut from the
    // original at the same offsets, so the value keeps its case.
    std::string lowered_type;
    for (const char c : content_type) {
        lowered_type += lowered(c);
    }
    // The first parameter named charset wins: text/html; Charset = "GBK" gives the key " Charset "
    // trimmed and lowered to charset, and the value "GBK" unquoted to GBK.
    std::size_t semicolon = lowered_type.find(';');
    while (semicolon != std::string::npos) {
        const std::size_t next = lowered_type.find(';', semicolon + 1);
        std::string parameter = std::string(content_type.substr(
            semicolon + 1, next == std::string::npos ? std::string::npos : next - semicolon - 1));
        semicolon = next;
        const std::size_t equals = parameter.find('=');
        // A piece without '=' is passed over; semicolon has already moved on to the next one.
        if (equals == std::string::npos) {
            continue;
        }
        std::string key = parameter.substr(0, equals);
        std::string value = parameter.substr(equals + 1);
        const auto trim = [](std::string& s) {
            while (!s.empty() && blank(s.front())) {
                s.erase(s.begin());
            }
            while (!s.empty() && blank(s.back())) {
                s.pop_back();
            }
        };
        trim(key);
        trim(value);
        std::string lowered_key;
        for (const char c : key) {
            lowered_key += lowered(c);
        }
        if (lowered_key != "charset") {
            continue;
        }
        // Matching quotes around the value are removed and the inside is trimmed again; a lone or
        // mismatched quote is kept as written.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front()) {
            value = value.substr(1, value.size() - 2);
            trim(value);
        }
        return value;
    }
    return {};
}

// The encoding the page itself declares, steps 3 to 5.
std::optional<LabelledEncoding> page_declares(std::string_view page) {
    // "<?x" as UTF-16LE bytes at the very start; the explicit length of 6 keeps the embedded zero
    // bytes in the view.
    if (page.substr(0, 6) == std::string_view("<\0?\0x\0", 6)) {
        return encoding_of_label("utf-16le");
    }
    if (page.substr(0, 6) == std::string_view("\0<\0?\0x", 6)) {
        return encoding_of_label("utf-16be");
    }
    // The head's first meta, looked for within 64 KiB, is tried before the 1,024-byte prescan, so
    // it wins when both find one.
    if (const auto in_head = first_head_meta_encoding(page.substr(0, 64 * 1024))) {
        return in_head;
    }
    const std::string_view first = page.substr(0, 1024);
    if (const auto prescanned = Prescan(first).meta()) {
        return prescanned;
    }
    return xml_encoding(first);
}

}  // namespace

// Byte order marks come before everything else and are returned with their length, so that the
// decoder skips them.
PageDecision choose_page_encoding(std::string_view page, const PageResponse& response) {
    if (page.substr(0, 3) == "\xEF\xBB\xBF") {
        return {PageEncoding::utf8, 3, {}};
    }
    if (page.substr(0, 2) == "\xFE\xFF") {
        return {PageEncoding::utf16be, 2, {}};
    }
    if (page.substr(0, 2) == "\xFF\xFE") {
        return {PageEncoding::utf16le, 2, {}};
    }
    // A known header charset overrides anything the page says; by_header also keeps it from
    // choosing UTF-16, which only the page's own bytes can select.
    std::optional<LabelledEncoding> declared = encoding_of_label(header_charset(response.content_type));
    const bool by_header = declared.has_value();
    if (!by_header) {
        declared = page_declares(page);
    }
    std::string_view unread;
    if (declared) {
        const std::string_view name = declared->name;
        if (name == "utf-8") {
            return {PageEncoding::utf8, 0, {}};
        }
        if (name == "gbk" || name == "gb18030") {
            return {PageEncoding::gb18030, 0, {}};
        }
        if (!by_header && name == "utf-16le") {
            return {PageEncoding::utf16le, 0, {}};
        }
        if (!by_header && name == "utf-16be") {
            return {PageEncoding::utf16be, 0, {}};
        }
        // Any other declared encoding is not read: its name, or for "replacement" the label as
        // written, is reported as unread, and the bytes are then guessed.
        unread = name == "replacement" ? declared->label : name;
    }
    const CharsetCheck utf8 = check_utf8(page);
    if (utf8.valid(page) || utf8.cut_at_end) {
        return {PageEncoding::utf8, 0, unread};
    }
    const bool cut = !response.arrived_whole;
    const std::size_t as_gbk = append_gb18030_lossy(page, nullptr, cut).sequences;
    const std::size_t as_utf8 = append_utf8_lossy(page, nullptr, cut).sequences;
    // The counts decide: 2 for GB18030 against 5 for UTF-8 gives GB18030, while 4 against 4 is a
    // tie and goes to UTF-8; a GB18030 count of 0 gives GB18030 in any case.
    if (as_gbk == 0 || as_gbk < as_utf8) {
        return {PageEncoding::gb18030, 0, unread};
    }
    return {PageEncoding::utf8, 0, unread};
}

// The same arrived_whole flag that steers the guess is passed to the decoder.
PageText read_page_as_chosen(std::string_view page, const PageResponse& response) {
    return decode_page_text(Bytes(std::string(page)), choose_page_encoding(page, response),
                            response.arrived_whole);
}

}  // namespace tavrin::test
