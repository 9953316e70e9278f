#pragma once
// Whether bytes read as UTF-8 or as GB18030, checked without keeping a
// converted form.

#include <cstddef>
#include <string_view>

namespace tavrin {

struct CharsetCheck {
    // Bytes from the start that are whole, valid characters: all of them when
    // the data is valid UTF-8, else up to the first fault.
    std::size_t valid_length = 0;
    // The fault is a character cut off by the end of the data: the bytes after
    // `valid_length` begin a valid character and nothing else follows.
    bool cut_at_end = false;

    bool valid(std::string_view data) const { return valid_length == data.size(); }
};

// Strict UTF-8 as the system's converter reads it: no overlong forms, no
// surrogates, nothing above U+10FFFF.
CharsetCheck check_utf8(std::string_view data);

// GB18030, which holds GBK and GB2312.
CharsetCheck check_gb18030(std::string_view data);

}  // namespace tavrin
