#include "text/html_character_references.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "text/ascii_classes.h"
#include "text/utf8.h"

namespace tavrin {

namespace {

constexpr char32_t kReplacementCharacter = 0xFFFD;
constexpr char32_t kBeyondUnicode = 0x110000;

unsigned hex_value(char c) {
    if (is_ascii_digit(c)) {
        return static_cast<unsigned>(c - '0');
    }
    return static_cast<unsigned>((c | 0x20) - 'a' + 10);
}

// What the code points 0x80 to 0x9F stand for in a numeric reference: the
// windows-1252 characters of those bytes; 0 where it has none and the code
// point stays.
constexpr std::array<char16_t, 32> kWindows1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

char32_t numeric_reference_character(char32_t number) {
    if (number == 0 || number >= kBeyondUnicode || (number >= 0xD800 && number <= 0xDFFF)) {
        return kReplacementCharacter;
    }
    if (number >= 0x80 && number <= 0x9F && kWindows1252High[number - 0x80] != 0) {
        return kWindows1252High[number - 0x80];
    }
    return number;
}

// The numeric reference whose "&#" stands at `amp`: appended to `out`, and
// where the text goes on; or, without a digit, "&#" or "&#x" as written.
std::size_t append_numeric_reference(std::string_view value, std::size_t amp, std::string& out) {
    std::size_t at = amp + 2;
    const bool hex = at < value.size() && (value[at] == 'x' || value[at] == 'X');
    if (hex) {
        ++at;
    }
    const std::size_t digits = at;
    char32_t number = 0;
    while (at < value.size() && (hex ? is_ascii_hex_digit(value[at]) : is_ascii_digit(value[at]))) {
        const unsigned digit = hex ? hex_value(value[at]) : static_cast<unsigned>(value[at] - '0');
        // Once beyond Unicode it stays there, however many digits follow.
        number = std::min<char32_t>(number * (hex ? 16 : 10) + digit, kBeyondUnicode);
        ++at;
    }
    if (at == digits) {
        out.append(value.substr(amp, at - amp));
        return at;
    }
    if (at < value.size() && value[at] == ';') {
        ++at;
    }
    append_utf8(out, numeric_reference_character(number));
    return at;
}

// The longest name in the table is 32 bytes, its ";" included.
constexpr std::size_t kLongestName = 32;

}  // namespace

const NamedReference* longest_named_reference(std::string_view text) {
    // A name is letters and digits, then its ";" if it has one.
    std::size_t run = 0;
    while (run < text.size() && run < kLongestName && is_ascii_alphanumeric(text[run])) {
        ++run;
    }
    if (run < text.size() && run < kLongestName && text[run] == ';') {
        ++run;
    }
    const std::span<const NamedReference> table = named_references();
    for (std::size_t length = run; length > 0; --length) {
        const std::string_view name = text.substr(0, length);
        const auto found = std::lower_bound(
            table.begin(), table.end(), name,
            [](const NamedReference& entry, std::string_view wanted) { return entry.name < wanted; });
        if (found != table.end() && found->name == name) {
            return &*found;
        }
    }
    return nullptr;
}

std::string resolve_attribute_references(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    std::size_t at = 0;
    for (;;) {
        const std::size_t amp = value.find('&', at);
        if (amp == std::string_view::npos) {
            out.append(value.substr(at));
            return out;
        }
        out.append(value.substr(at, amp - at));
        at = amp + 1;
        if (at < value.size() && value[at] == '#') {
            at = append_numeric_reference(value, amp, out);
            continue;
        }
        const NamedReference* named = longest_named_reference(value.substr(at));
        if (named == nullptr) {
            out += '&';
            continue;
        }
        const std::size_t after = at + named->name.size();
        // In an attribute a name without its ";" before "=" or a letter or
        // digit is part of a URL's query, not a reference.
        const bool legacy_in_query = named->name.back() != ';' && after < value.size() &&
                                     (value[after] == '=' || is_ascii_alphanumeric(value[after]));
        if (legacy_in_query) {
            out.append(value.substr(amp, after - amp));
        } else {
            out.append(named->text);
        }
        at = after;
    }
}

}  // namespace tavrin
