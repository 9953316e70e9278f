/*
 * Reads HTML one character at a time through a tokenizer state machine and uses it to answer three
 * questions about a page or a model text. Characters steps through the input either byte by byte
 * or by two-byte GB18030 units, so no trail byte is ever taken for ASCII. Tokenizer advances one
 * state per step() and reports, after each step, any tag it finished and whether it gave a
 * character of text. stands_in_attribute_value runs it up to a byte position and reads the state
 * there. first_head_meta_encoding runs it over page bytes until a meta names an encoding or the
 * head ends, resolving attribute values with resolved_attribute_value.
 */
#include "support/value_model/markup_reference.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "support/value_model/display_encoding.h"
#include "text/html_named_references.h"
#include "text/utf8.h"

namespace tavrin::test {

namespace {

// peek returns this past the end; being negative, it can never equal an ASCII value or kOther.
constexpr int kEnd = -1;
constexpr int kOther = 0x100;  // a character that is not ASCII

// The characters of a text, walked one at a time.
class Characters {
public:
    // Keeps only a view, so the text must outlive the walker.
    Characters(std::string_view text, Walk walk) : text_(text), walk_(walk) {}

    std::size_t position() const { return at_; }
    bool at_end() const { return at_ >= text_.size(); }

    // The character `ahead` characters on: its ASCII value, kOther, or kEnd.
    int peek(std::size_t ahead = 0) const {
        // Skips `ahead` whole characters. For "\xD6pq" walked as units, peek(1) skips the pair D6
        // 70 and gives 'q'; walked as bytes it gives 'p'.
        std::size_t at = at_;
        for (; ahead > 0 && at < text_.size(); --ahead) {
            at += size_at(at);
        }
        if (at >= text_.size()) {
            return kEnd;
        }
        const auto byte = static_cast<unsigned char>(text_[at]);
        // Any byte of 0x80 or above, lead or trail, reads as kOther, so no ASCII test can match
        // inside a GB18030 character.
        return byte < 0x80 ? byte : kOther;
    }

    // The bytes of the character here, and on to the next one.
    std::string_view take() {
        // Gives one byte, or two for a unit pair; callers peek or check at_end first.
        const std::string_view character = text_.substr(at_, size_at(at_));
        at_ += character.size();
        return character;
    }

private:
    std::size_t size_at(std::size_t at) const {
        const bool lead = static_cast<unsigned char>(text_[at]) >= 0x80;
        // A lead byte that is the last byte of the text stands alone as one byte, as unit_size in
        // primitives.cpp does.
        return walk_ == Walk::units && lead && at + 1 < text_.size() ? 2 : 1;
    }

    std::string_view text_;
    Walk walk_;
    std::size_t at_ = 0;
};

// The five HTML whitespace characters; kOther and kEnd are never blank.
bool is_blank(int c) {
    return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

bool is_alpha(int c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Leaves everything but 'A' to 'Z' unchanged, including kOther and kEnd.
int lower(int c) {
    return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

std::string lower(std::string_view text) {
    std::string out;
    for (const char c : text) {
        // The cast to unsigned char keeps bytes of 0x80 and above positive, so they pass through
        // lower unchanged.
        out += static_cast<char>(lower(static_cast<unsigned char>(c)));
    }
    return out;
}

// No doctype or CDATA state exists: every "<!" that does not open a comment, and every "<?", goes
// to bogus_comment.
enum class State {
    data,
    tag_open,
    end_tag_open,
    tag_name,
    before_attribute_name,
    attribute_name,
    after_attribute_name,
    before_attribute_value,
    value_double_quoted,
    value_single_quoted,
    value_unquoted,
    after_attribute_value,
    self_closing,
    comment_start,
    comment_start_dash,
    comment,
    comment_end_dash,
    comment_end,
    comment_end_bang,
    bogus_comment,
    raw_text,
    plaintext,
};

// The tag being built by the tokenizer, copied into `emitted` when it ends.
struct Tag {
    bool end = false;
    std::string name;                                             // lower case
    std::vector<std::pair<std::string, std::string>> attributes;  // names in lower case, values as written
};

// The tokenizer's states, one character at a time. After each step, `tag`
// holds the tag emitted by it, if any, and `text` whether it gave a
// character of text outside raw text.
class Tokenizer {
public:
    Tokenizer(std::string_view text, Walk walk) : in_(text, walk) {}

    bool done() const { return in_.at_end(); }
    std::size_t position() const { return in_.position(); }
    State state() const { return state_; }
    bool in_end_tag() const { return tag_.end; }

    // Reset at the start of every step, so it holds a tag only on the step that finished it.
    std::optional<Tag> emitted;
    bool gave_text = false;  // the step gave a character of text
    // Starts true, so a step that gives no text also reads as blank.
    bool gave_blank = true;  // and it was blank

    // A step either takes characters or only changes state without taking, leaving the same
    // character to be read again in the new state.
    void step() {
        emitted.reset();
        gave_text = false;
        gave_blank = true;
        const int c = in_.peek();
        switch (state_) {
            // The '<' is taken along with the change of state; any other character, kOther
            // included, is text.
            case State::data:
                if (c == '<') {
                    state_ = State::tag_open;
                } else {
                    give_text(c);
                }
                in_.take();
                return;
            // The '<' has already been taken in data, so c is the character after it.
            case State::tag_open:
                if (c == '!') {
                    in_.take();
                    // Peeks after taking the '!', so "<!--" needs the two dashes right after it.
                    if (in_.peek() == '-' && in_.peek(1) == '-') {
                        in_.take();
                        in_.take();
                        state_ = State::comment_start;
                    } else {
                        state_ = State::bogus_comment;
                    }
                } else if (c == '/') {
                    in_.take();
                    state_ = State::end_tag_open;
                } else if (is_alpha(c)) {
                    tag_ = Tag{};
                    state_ = State::tag_name;
                } else if (c == '?') {
                    // The '?' is not taken; bogus_comment consumes it.
                    state_ = State::bogus_comment;
                } else {
                    // A '<' not followed by '!', '/', '?' or a letter counts as text, and c is
                    // read again in data.
                    give_text('<');
                    state_ = State::data;
                }
                return;
            case State::end_tag_open:
                if (is_alpha(c)) {
                    tag_ = Tag{true, {}, {}};
                    state_ = State::tag_name;
                } else if (c == '>') {
                    in_.take();
                    state_ = State::data;
                } else {
                    state_ = State::bogus_comment;
                }
                return;
            case State::tag_name:
                // The blank, '/' or '>' is taken at the shared take below, after the state
                // changes.
                if (is_blank(c)) {
                    state_ = State::before_attribute_name;
                } else if (c == '/') {
                    state_ = State::self_closing;
                } else if (c == '>') {
                    emit();
                } else {
                    // Returns early so the name character is taken only once.
                    tag_.name += lower(in_.take());
                    return;
                }
                in_.take();
                return;
            case State::before_attribute_name:
                if (is_blank(c)) {
                    in_.take();
                } else if (c == '/' || c == '>') {
                    state_ = State::after_attribute_name;
                } else {
                    // A name may begin with "=".
                    tag_.attributes.emplace_back(std::string(c == '=' ? 1 : 0, '='), std::string());
                    if (c == '=') {
                        in_.take();
                    }
                    state_ = State::attribute_name;
                }
                return;
            case State::attribute_name:
                // The ending character is not taken, so after_attribute_name reads it next.
                if (is_blank(c) || c == '/' || c == '>') {
                    state_ = State::after_attribute_name;
                } else if (c == '=') {
                    in_.take();
                    state_ = State::before_attribute_value;
                } else {
                    // Names are lower-cased one character at a time, so attribute_of can compare
                    // against lower-case names.
                    tag_.attributes.back().first += lower(in_.take());
                }
                return;
            case State::after_attribute_name:
                if (is_blank(c)) {
                    in_.take();
                } else if (c == '/') {
                    in_.take();
                    state_ = State::self_closing;
                } else if (c == '=') {
                    in_.take();
                    state_ = State::before_attribute_value;
                } else if (c == '>') {
                    in_.take();
                    emit();
                } else {
                    // Any other character begins a new attribute with an empty name and is read
                    // again as its first character.
                    tag_.attributes.emplace_back();
                    state_ = State::attribute_name;
                }
                return;
            case State::before_attribute_value:
                if (is_blank(c)) {
                    in_.take();
                } else if (c == '"') {
                    in_.take();
                    state_ = State::value_double_quoted;
                } else if (c == '\'') {
                    in_.take();
                    state_ = State::value_single_quoted;
                } else if (c == '>') {
                    in_.take();
                    emit();
                } else {
                    // The first character of an unquoted value is not taken here; value_unquoted
                    // appends it.
                    state_ = State::value_unquoted;
                }
                return;
            case State::value_double_quoted:
            case State::value_single_quoted:
                // One case serves both quote styles, and the state picks the closing quote: in
                // 'p"q' the '"' stays in the value.
                if (c == (state_ == State::value_double_quoted ? '"' : '\'')) {
                    in_.take();
                    state_ = State::after_attribute_value;
                } else {
                    // Values stay as written, with references unresolved; resolved_attribute_value
                    // resolves them later.
                    tag_.attributes.back().second += in_.take();
                }
                return;
            case State::value_unquoted:
                if (is_blank(c)) {
                    in_.take();
                    state_ = State::before_attribute_name;
                } else if (c == '>') {
                    in_.take();
                    emit();
                } else {
                    tag_.attributes.back().second += in_.take();
                }
                return;
            case State::after_attribute_value:
                if (is_blank(c)) {
                    in_.take();
                    state_ = State::before_attribute_name;
                } else if (c == '/') {
                    in_.take();
                    state_ = State::self_closing;
                } else if (c == '>') {
                    in_.take();
                    emit();
                } else {
                    // No blank is needed between attributes: in `a="1"b` the 'b' is read again and
                    // starts a new attribute.
                    state_ = State::before_attribute_name;
                }
                return;
            case State::self_closing:
                // "/>" emits the tag as it is; Tag records nothing about self-closing.
                if (c == '>') {
                    in_.take();
                    emit();
                } else {
                    state_ = State::before_attribute_name;
                }
                return;
            case State::comment_start:
                // "<!-->" ends the comment at once; a '-' goes on to comment_start_dash, which
                // also accepts "<!--->".
                state_ = c == '-' ? State::comment_start_dash : c == '>' ? State::data : State::comment;
                if (c == '-' || c == '>') {
                    in_.take();
                }
                return;
            case State::comment_start_dash:
                state_ = c == '-' ? State::comment_end : c == '>' ? State::data : State::comment;
                if (c == '-' || c == '>') {
                    in_.take();
                }
                return;
            case State::comment:
                // Every character in a comment is taken and dropped; a '-' also moves to
                // comment_end_dash.
                if (c == '-') {
                    state_ = State::comment_end_dash;
                }
                in_.take();
                return;
            case State::comment_end_dash:
                if (c == '-') {
                    in_.take();
                    state_ = State::comment_end;
                } else {
                    state_ = State::comment;
                }
                return;
            case State::comment_end:
                if (c == '>') {
                    in_.take();
                    state_ = State::data;
                } else if (c == '!') {
                    in_.take();
                    state_ = State::comment_end_bang;
                } else if (c == '-') {
                    // Extra dashes, as in "--->", stay in comment_end until a '>' closes it.
                    in_.take();
                } else {
                    state_ = State::comment;
                }
                return;
            case State::comment_end_bang:
                if (c == '-') {
                    in_.take();
                    state_ = State::comment_end_dash;
                } else if (c == '>') {
                    in_.take();
                    state_ = State::data;
                } else {
                    state_ = State::comment;
                }
                return;
            case State::bogus_comment:
                if (c == '>') {
                    // A bogus comment ends at its first '>', which is taken along with it.
                    state_ = State::data;
                }
                in_.take();
                return;
            case State::raw_text:
                // Only "</" plus the element's name and a blank, '/' or '>' ends raw text. The '<'
                // and '/' are taken, and the name is read again in tag_name as an end tag. All
                // other characters give no text.
                if (c == '<' && ends_raw_text()) {
                    in_.take();
                    in_.take();
                    tag_ = Tag{true, {}, {}};
                    state_ = State::tag_name;
                } else {
                    in_.take();
                }
                return;
            case State::plaintext:
                // Plaintext never leaves this state, so the rest of the input is taken and
                // dropped.
                in_.take();
                return;
        }
    }

private:
    void give_text(int c) {
        gave_text = true;
        gave_blank = is_blank(c);
    }

    // At "<" in raw text: whether "/", the element's name and a blank, "/"
    // or ">" follow.
    bool ends_raw_text() const {
        // Offsets are counted from the '<' under the cursor: 1 is the '/', 2 the first name
        // character.
        if (in_.peek(1) != '/') {
            return false;
        }
        for (std::size_t i = 0; i < raw_element_.size(); ++i) {
            // raw_element_ is already lower case, coming from a tag name, and kOther never matches
            // a letter.
            if (lower(in_.peek(2 + i)) != raw_element_[i]) {
                return false;
            }
        }
        // For raw_element_ "title", "</title>" puts '>' at offset 7 and ends the text, while
        // "</titles" puts 's' there and does not.
        const int after = in_.peek(2 + raw_element_.size());
        return is_blank(after) || after == '/' || after == '>';
    }

    // Every emitted tag returns the tokenizer to data, except a start tag of plaintext or of a raw
    // text element, which switches it there instead.
    void emit() {
        emitted = tag_;
        state_ = State::data;
        static const std::vector<std::string> raw = {"script", "style",   "title",    "textarea", "xmp",
                                                     "iframe", "noembed", "noframes", "noscript"};
        if (!tag_.end && tag_.name == "plaintext") {
            state_ = State::plaintext;
        } else if (!tag_.end && std::find(raw.begin(), raw.end(), tag_.name) != raw.end()) {
            raw_element_ = tag_.name;
            state_ = State::raw_text;
        }
    }

    Characters in_;
    State state_ = State::data;
    Tag tag_;
    std::string raw_element_;
};

// Points into `tag`, so the pointer is valid only while that tag lives; gives nullptr when no
// attribute has that name.
const std::string* attribute_of(const Tag& tag, std::string_view name) {
    for (const auto& [attribute, value] : tag.attributes) {
        if (attribute == name) {
            return &value;  // the first of that name counts
        }
    }
    return nullptr;
}

bool names_utf16(const LabelledEncoding& encoding) {
    return encoding.name == "utf-16le" || encoding.name == "utf-16be";
}

// Swaps a UTF-16 name for UTF-8 and x-user-defined for windows-1252; every other encoding is
// returned unchanged.
LabelledEncoding as_a_meta_takes_it(const LabelledEncoding& encoding) {
    if (names_utf16(encoding)) {
        return *encoding_of_label("utf-8");
    }
    if (encoding.name == "x-user-defined") {
        return *encoding_of_label("windows-1252");
    }
    return encoding;
}

// The named references, in GB18030, by name.
const std::map<std::string, Text>& named_references_in_gb18030() {
    // Built on the first call and shared afterwards; emplace keeps the first text when two
    // references share a name.
    static const std::map<std::string, Text> table = [] {
        std::map<std::string, Text> made;
        for (const NamedReference& reference : named_references()) {
            made.emplace(std::string(reference.name), utf8_to_gb18030(reference.text));
        }
        return made;
    }();
    return table;
}

Text code_point_in_gb18030(char32_t code_point) {
    std::string utf8;
    append_utf8(utf8, code_point);
    return utf8_to_gb18030(utf8);
}

// Maps the number of a numeric reference to the code point it stands for.
char32_t numeric_reference(std::uint64_t number) {
    static const std::map<std::uint64_t, char32_t> windows_1252 = {
        {0x80, 0x20AC}, {0x82, 0x201A}, {0x83, 0x0192}, {0x84, 0x201E}, {0x85, 0x2026}, {0x86, 0x2020},
        {0x87, 0x2021}, {0x88, 0x02C6}, {0x89, 0x2030}, {0x8A, 0x0160}, {0x8B, 0x2039}, {0x8C, 0x0152},
        {0x8E, 0x017D}, {0x91, 0x2018}, {0x92, 0x2019}, {0x93, 0x201C}, {0x94, 0x201D}, {0x95, 0x2022},
        {0x96, 0x2013}, {0x97, 0x2014}, {0x98, 0x02DC}, {0x99, 0x2122}, {0x9A, 0x0161}, {0x9B, 0x203A},
        {0x9C, 0x0153}, {0x9E, 0x017E}, {0x9F, 0x0178},
    };
    // Zero, surrogates and anything above 0x10FFFF give U+FFFD. The caller caps large numbers at
    // 0x110000, so they land here too.
    if (number == 0 || number > 0x10FFFF || (number >= 0xD800 && number <= 0xDFFF)) {
        return 0xFFFD;
    }
    const auto replaced = windows_1252.find(number);
    // A number listed in the table, such as 0x80, becomes its paired code point; any other number
    // is used as it stands.
    return replaced != windows_1252.end() ? replaced->second : static_cast<char32_t>(number);
}

}  // namespace

bool stands_in_attribute_value(std::string_view text, std::size_t at, Walk walk) {
    // Walks from the start of the text, because whether a byte is inside a value depends on
    // everything before it.
    Tokenizer tokenizer(text, walk);
    while (!tokenizer.done() && tokenizer.position() < at) {
        tokenizer.step();
    }
    // A step that takes several bytes at once, such as a unit pair or the "--" of "<!--", can step
    // over `at`. The position then misses `at` and the answer is false.
    if (tokenizer.position() != at || tokenizer.in_end_tag()) {
        return false;
    }
    // The character here belongs to the value unless it ends it.
    const char c = text[at];
    switch (tokenizer.state()) {
        case State::value_double_quoted:
            return c != '"';
        case State::value_single_quoted:
            return c != '\'';
        case State::value_unquoted:
            return !is_blank(c) && c != '>';
        // c starts an unquoted value unless it is a blank, an opening quote or the '>' that emits
        // the tag.
        case State::before_attribute_value:
            // An unquoted value begins here.
            return !is_blank(c) && c != '"' && c != '\'' && c != '>';
        default:
            return false;
    }
}

std::optional<LabelledEncoding> charset_of_meta_content(std::string_view content) {
    // Lower-casing keeps each byte where it is, so an index found in `lowered` also indexes
    // `content`.
    const std::string lowered = lower(content);
    std::size_t from = 0;
    for (;;) {
        const std::size_t word = lowered.find("charset", from);
        if (word == std::string::npos) {
            return std::nullopt;
        }
        // Steps past the seven letters of "charset".
        std::size_t at = word + 7;
        while (at < content.size() && is_blank(static_cast<unsigned char>(content[at]))) {
            ++at;
        }
        if (at >= content.size() || content[at] != '=') {
            // "charset" without a following '=' is passed over, and the search resumes one byte
            // on, so "charsets; charset=gbk" still finds "gbk".
            from = word + 1;
            continue;
        }
        ++at;
        while (at < content.size() && is_blank(static_cast<unsigned char>(content[at]))) {
            ++at;
        }
        if (at >= content.size()) {
            return std::nullopt;
        }
        // A quoted label runs to the matching quote; without that quote, no encoding is given.
        if (content[at] == '"' || content[at] == '\'') {
            const std::size_t close = content.find(content[at], at + 1);
            return close == std::string_view::npos
                       ? std::nullopt
                       : encoding_of_label(content.substr(at + 1, close - at - 1));
        }
        // An unquoted label ends at a blank or ';': "charset = gbk; x" gives "gbk".
        std::size_t end = at;
        while (end < content.size() && !is_blank(static_cast<unsigned char>(content[end])) &&
               content[end] != ';') {
            ++end;
        }
        return encoding_of_label(content.substr(at, end - at));
    }
}

std::optional<LabelledEncoding> first_head_meta_encoding(std::string_view bytes) {
    static const std::vector<std::string> head_elements = {
        "html",     "head",     "base",   "basefont", "bgsound",  "link",  "meta",
        "noframes", "noscript", "script", "style",    "template", "title",
    };
    static const std::vector<std::string> head_ends = {"head", "body", "html", "br"};
    Tokenizer tokenizer(bytes, Walk::bytes);
    // Counts open <template> start tags; nothing inside a template ends the head.
    int templates = 0;
    while (!tokenizer.done()) {
        tokenizer.step();
        // Only text that is not blank and outside any template ends the head; text inside raw text
        // or comments never reaches here.
        if (tokenizer.gave_text && !tokenizer.gave_blank && templates == 0) {
            return std::nullopt;
        }
        if (!tokenizer.emitted) {
            continue;
        }
        const Tag& tag = *tokenizer.emitted;
        const auto listed = [&tag](const std::vector<std::string>& names) {
            return std::find(names.begin(), names.end(), tag.name) != names.end();
        };
        if (tag.end) {
            if (tag.name == "template") {
                // Floored at zero, so a stray </template> does not make later templates look
                // closed.
                templates = std::max(templates - 1, 0);
            } else if (listed(head_ends) && templates == 0) {
                return std::nullopt;
            }
            continue;
        }
        if (tag.name == "template") {
            ++templates;
        } else if (tag.name == "meta") {
            // A charset that names no known encoding falls through to this tag's http-equiv and
            // content. If neither gives an encoding, the walk goes on to later tags.
            if (const std::string* charset = attribute_of(tag, "charset")) {
                if (const auto encoding =
                        encoding_of_label(resolved_attribute_value(*charset, Walk::bytes))) {
                    return as_a_meta_takes_it(*encoding);
                }
            }
            const std::string* content = attribute_of(tag, "content");
            const std::string* http_equiv = attribute_of(tag, "http-equiv");
            if (content && http_equiv &&
                lower(resolved_attribute_value(*http_equiv, Walk::bytes)) == "content-type") {
                if (const auto encoding =
                        charset_of_meta_content(resolved_attribute_value(*content, Walk::bytes))) {
                    return as_a_meta_takes_it(*encoding);
                }
            }
        } else if (!listed(head_elements) && templates == 0) {
            return std::nullopt;
        }
    }
    // A tag cut off by the end of the bytes is never emitted, so its meta does not count.
    return std::nullopt;
}

// Copies the value character by character, turning each numeric reference and each named one found
// in the table into GB18030 text.
Text resolved_attribute_value(std::string_view value, Walk walk) {
    Characters in(value, walk);
    Text out;
    const auto is_digit = [](int c) {
        return c >= '0' && c <= '9';
    };
    const auto is_hex = [&](int c) {
        return is_digit(c) || (lower(c) >= 'a' && lower(c) <= 'f');
    };
    const auto is_alphanumeric = [&](int c) {
        return is_digit(c) || is_alpha(c);
    };
    while (!in.at_end()) {
        if (in.peek() != '&') {
            out += in.take();
            continue;
        }
        if (in.peek(1) == '#') {
            const bool hex = in.peek(2) == 'x' || in.peek(2) == 'X';
            // Index, counted from the '&', of the first digit: after "&#" or after "&#x".
            std::size_t digits = hex ? 3 : 2;
            std::uint64_t number = 0;
            std::size_t count = 0;
            while (hex ? is_hex(in.peek(digits + count)) : is_digit(in.peek(digits + count))) {
                const int d = lower(in.peek(digits + count));
                // Capped at 0x110000, so long digit runs cannot overflow and still fall out of
                // range in numeric_reference.
                number = std::min<std::uint64_t>(
                    number * (hex ? 16 : 10) + static_cast<std::uint64_t>(d <= '9' ? d - '0' : d - 'a' + 10),
                    0x110000);
                ++count;
            }
            // "&#" or "&#x" with no digits is copied as written, and the walk goes on after it.
            if (count == 0) {
                for (std::size_t i = 0; i < digits; ++i) {
                    out += in.take();
                }
                continue;
            }
            for (std::size_t i = 0; i < digits + count; ++i) {
                in.take();
            }
            // The ';' is optional and is dropped when present.
            if (in.peek() == ';') {
                in.take();
            }
            out += code_point_in_gb18030(numeric_reference(number));
            continue;
        }
        // The longest name of the table that follows the "&".
        std::string candidate;
        // Gathers at most 32 ASCII letters and digits after the '&'; the ';' is added only if it
        // comes right after them.
        for (std::size_t i = 1; candidate.size() < 32 && is_alphanumeric(in.peek(i)); ++i) {
            candidate += static_cast<char>(in.peek(i));
        }
        if (candidate.size() < 32 && in.peek(1 + candidate.size()) == ';') {
            candidate += ';';
        }
        const auto& table = named_references_in_gb18030();
        std::size_t length = candidate.size();
        // Shortens the candidate until a table name matches: with "ab" in the table but not "abc;"
        // or "abc", "&abc;" matches "ab".
        while (length > 0 && table.find(candidate.substr(0, length)) == table.end()) {
            --length;
        }
        if (length == 0) {
            out += in.take();
            continue;
        }
        const std::string name = candidate.substr(0, length);
        const int after = in.peek(1 + length);
        // A match without ';' that is followed by '=' or a letter or digit is left as written, so
        // "&ab=1" stays literal.
        const bool kept = name.back() != ';' && (after == '=' || is_alphanumeric(after));
        // The '&' and the matched name, as written, in case the reference is kept.
        std::string written(in.take());
        for (std::size_t i = 0; i < length; ++i) {
            written += in.take();
        }
        out += kept ? written : table.at(name);
    }
    return out;
}

}  // namespace tavrin::test
