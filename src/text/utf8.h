#pragma once
// Reading bytes as UTF-8.

#include <cstddef>
#include <string>
#include <string_view>

namespace tavrin {

// How far bytes read as a character set: see check_utf8.
struct CharsetCheck {
    // Bytes from the start that are whole, valid characters: all of them when
    // the data is valid UTF-8, else up to the first fault.
    std::size_t valid_length = 0;
    // The fault is a character cut off by the end of the data: the bytes after
    // `valid_length` begin a valid character and nothing else follows.
    bool cut_at_end = false;

    bool valid(std::string_view data) const { return valid_length == data.size(); }
};

// Appends the code point `c` (at most U+10FFFF, no surrogate) in UTF-8.
void append_utf8(std::string& out, char32_t c);

// The longest beginning of `text` of at most `bytes` bytes that ends where a
// character begins (or at the end): it cuts no character of valid UTF-8. An
// empty one when no character begins within `bytes`.
std::string_view utf8_prefix(std::string_view text, std::size_t bytes);

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
CharsetCheck check_utf8(std::string_view data);

// What a decoder could not read.
struct Replaced {
    std::size_t sequences = 0;  // each became one U+FFFD
    std::size_t bytes = 0;      // the bytes they held
};

// Appends `data` to `out` as a browser decodes UTF-8 (the WHATWG Encoding
// Standard's decoder): each maximal invalid part of a sequence becomes one
// U+FFFD, and the rest is read. When `cut_at_end` is set, the data ends where
// a transfer broke off: a character begun at its very end is left out
// instead of replaced. A null `out` only counts.
Replaced append_utf8_lossy(std::string_view data, std::string* out, bool cut_at_end = false);

// `data` with its invalid parts replaced, as above.
std::string utf8_lossy(std::string_view data);

}  // namespace tavrin
