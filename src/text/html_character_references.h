#pragma once
// Character references ("&amp;", "&#38;", "&#x26;") in an attribute's value,
// resolved as a browser's HTML tokenizer resolves them there.

#include <string>
#include <string_view>

#include "text/html_named_references.h"

namespace tavrin {

// `value` (UTF-8) with its character references resolved, as the value of an
// attribute:
// - a name of the HTML standard's table stands for its characters; the
//   longest name that follows the "&" counts ("&notin;" before "&not");
// - a name that the table also has without its ";" ("&amp", "&eacute") is
//   taken so only when neither "=" nor a letter or digit follows it:
//   "?a=1&ampb=2" and "&amp=" stay as written;
// - "&#" and decimal digits, or "&#x" and hexadecimal ones, ";" or not, stand
//   for that code point; 0, a surrogate and anything above U+10FFFF give
//   U+FFFD, and 0x80 to 0x9F the windows-1252 characters of those bytes
//   where it has one ("&#150;" is U+2013);
// - anything else, a lone "&" or a name not in the table, stays as written.
std::string resolve_attribute_references(std::string_view value);

// The longest name of the table that begins `text`, or null.
const NamedReference* longest_named_reference(std::string_view text);

}  // namespace tavrin
