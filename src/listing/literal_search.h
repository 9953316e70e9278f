#pragma once
// Finding a literal piece of the lesson pattern in a page.

#include <cstddef>
#include <string_view>

namespace tavrin {

// Where `piece` first occurs in `text` at or after `from`, as
// std::string_view::find answers (npos when it does not). Pages are mostly
// markup, where the first byte of a piece ('<', '"') stands every few bytes:
// 16 places are tried at once by the piece's first and last bytes together,
// and only those that hold both are compared whole.
std::size_t find_literal(std::string_view text, std::string_view piece, std::size_t from);

}  // namespace tavrin
