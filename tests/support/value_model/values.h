#pragma once
// The GB18030 value model of the Chinese Windows desktop, which the program's results must equal
// byte for byte: a Text is a run of bytes in GB18030 that never holds a zero
// byte of its own, a ByteSet a counted run of any bytes. Lengths and
// positions are 32-bit signed byte counts, and positions start at 1. The
// program itself holds UTF-8; tests hold its results against this model.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin::test {

using Text = std::string;
using ByteSet = std::string;

// Number of bytes of the text.
std::int32_t text_length(std::string_view text);

// -1, 0 or 1: bytes compared as unsigned values; a proper beginning of the
// other text is the lower one.
int text_compare(std::string_view a, std::string_view b);

// The parts one after the other, as a new text.
Text text_concat(std::initializer_list<std::string_view> parts);

// The bytes up to, and not including, the first zero byte.
Text text_from_bytes(std::string_view bytes);

}  // namespace tavrin::test
