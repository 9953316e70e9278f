#pragma once
// Lesson URLs typed or piped into the command line, made into the lines that
// the window would resolve from its queue.

#include <string>
#include <string_view>
#include <vector>

namespace tavrin {

// `input` read as UTF-8 (a byte that is not becomes U+FFFD; a byte order
// mark at its very start is skipped), trimmed at both ends as the queue is
// (spaces and ideographic spaces only), and split into lines at LF or CR LF. An empty last line after a final
// line break makes no line; every other line is kept as it stands, empty lines and inner blanks included.
std::vector<std::string> lesson_urls_from_input(std::string_view input);

}  // namespace tavrin
