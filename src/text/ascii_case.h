#pragma once
// ASCII letter case, for names compared without it (character-set names,
// HTML attribute names, file names on file systems that ignore case).

#include <algorithm>
#include <string_view>

namespace tavrin {

constexpr char ascii_lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether `a` and `b` are equal once their ASCII letters are lower case;
// other bytes must be equal as they are.
inline bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return ascii_lower(x) == ascii_lower(y);
           });
}

}  // namespace tavrin
