#pragma once
// GB18030 as the Chinese Windows desktop writes and reads it, the encoding of
// the value model: every Unicode scalar value has one form, and every form
// reads back as the character it was made from. It is the Encoding Standard's
// index (encoding_index.h) where that reads a code as GB18030 does, and
// GB18030-2022's own reading, written out here, where browsers read a code as
// another character. Written apart from the program's encoder and decoder:
// plain, not fast.

#include <optional>
#include <string>
#include <string_view>

namespace tavrin::test {

// The character that one whole code (1, 2 or 4 bytes) stands for; nothing
// when the bytes are no character.
std::optional<char32_t> desktop_gb18030_character(std::string_view code);

// The form of a Unicode scalar value.
std::string desktop_gb18030_form(char32_t code_point);

// `utf8` appended to `out` in GB18030. Where no UTF-8 character begins, the
// byte becomes the form of U+FFFD when `replace` is set; otherwise the
// conversion ends there and gives false.
bool append_desktop_gb18030(std::string_view utf8, std::string& out, bool replace);

}  // namespace tavrin::test
