#pragma once
// What the lesson list draws of a cell that a page wrote.

#include <cstddef>
#include <string>
#include <string_view>

namespace tavrin {

// The first `characters` characters of `cell`, followed by "…" when there
// were more; on one line (text/one_line.h), and with each character that
// could reorder the line or drive a terminal replaced by U+FFFD
// (text/safe_text.h), as the command line prints it. Only the characters
// shown are looked at, so a cell of megabytes costs what a short one does.
std::string shown_cell_text(std::string_view cell, std::size_t characters);

}  // namespace tavrin
