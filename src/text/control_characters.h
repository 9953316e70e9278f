#pragma once
// Characters that must never reach a reader as they stand. Some drive a
// terminal (colours, cursor moves, a new window title); others are invisible
// and reorder or break a line: a right-to-left override shows the title
// "abc<U+202E>txt.exe" as "abcexe.txt", a line separator splits one record in
// two for the tools that honour it. Every road out of the program replaces or
// escapes them.

#include <cstddef>
#include <string_view>

namespace tavrin {

// The length in bytes of the character that `utf8` begins with when it is one
// of these, 0 otherwise:
// - the C0 controls (U+0000 to U+001F), DEL (U+007F) and the C1 controls
//   (U+0080 to U+009F);
// - the marks, embeddings, overrides and isolates that reorder text: U+061C,
//   U+200E, U+200F, U+202A to U+202E and U+2066 to U+2069;
// - the line and paragraph separators U+2028 and U+2029.
// A byte that does not begin a valid UTF-8 form of one of them gives 0.
std::size_t control_character_length(std::string_view utf8);

// Whether a byte can begin one of these characters: a quick test before
// control_character_length.
constexpr bool may_begin_control_character(unsigned char byte) {
    return byte < 0x20 || byte == 0x7F || byte == 0xC2 || byte == 0xD8 || byte == 0xE2;
}

// The place of the first byte from `from` on that may begin one of these
// characters, or the size of `utf8`: long texts are looked through 16 bytes
// at a time. With `tab_and_line_feed_kept`, those two are passed over: they
// are the layout of the command line's own lines.
std::size_t next_possible_control_character(std::string_view utf8, std::size_t from,
                                            bool tab_and_line_feed_kept = false);

}  // namespace tavrin
