#pragma once
// The queue of lesson URLs as a text: trimmed at its two ends and cut into
// lines, by the rules the window's queue and the command line's input share.
// A text here is UTF-8.

#include <string>
#include <string_view>
#include <vector>

namespace tavrin {

// Without the spaces (U+0020) and ideographic spaces (U+3000) at its two
// ends. Tabs, line breaks and every other character stay, at the ends as
// inside.
std::string_view trim_blanks(std::string_view text);

// The pieces between separators. Empty pieces between separators are kept,
// an empty last piece after a final separator is not; the empty text has
// none.
std::vector<std::string> split_text(std::string_view text, std::string_view separator);

}  // namespace tavrin
