#pragma once
// Text from a page made harmless for whoever reads it: a terminal, a list
// that another program reads, a cell of the window's lesson list.
//
// A page's text reaches a reader in titles, links, addresses and in the URLs
// that messages name. Control characters in it (below 0x20, 0x7F,
// and U+0080 to U+009F) could set colours, move the cursor, clear the screen
// or retitle the window; the invisible characters that reorder a line (a
// right-to-left override) or break it (U+2028, U+2029) would show a name
// other than the one written. Each becomes U+FFFD (the whole list is in
// text/control_characters.h), as does a byte that is not UTF-8.

#include <string>
#include <string_view>

namespace tavrin {

// Every such character becomes U+FFFD.
std::string safe_text(std::string_view utf8);

// The same for output that the command line lays out itself: the tabs and
// line feeds it placed stay (those of a cell were made spaces before).
std::string safe_text_keeping_layout(std::string_view utf8);
// The same, appended to `out`: a long text that needs no change is copied
// once.
void append_safe_text_keeping_layout(std::string& out, std::string_view utf8);
// Whether safe_text_keeping_layout would give `utf8` back as it is.
bool safe_as_it_stands_keeping_layout(std::string_view utf8);

}  // namespace tavrin
