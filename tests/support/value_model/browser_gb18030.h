#pragma once
// The Encoding Standard's gb18030 decoder and encoder as its text gives them,
// step by step over the published indexes (encoding_index.h): what browsers
// do, the reference for the program's decoder and for the forms its encoder
// shares with the standard. Plain, not fast.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavrin::test {

// The standard's "index gb18030 ranges code point"; nothing for null.
std::optional<char32_t> standard_ranges_code_point(std::uint32_t pointer);

// The standard's "index gb18030 ranges pointer".
std::uint32_t standard_ranges_pointer(char32_t code_point);

// The standard's "index pointer" in index gb18030: the first pointer of the
// code point, nothing when the index has none.
std::optional<std::uint32_t> standard_index_pointer(char32_t code_point);

// The bytes of a pointer: a two-byte code, or a four-byte one.
std::string two_byte_code(std::uint32_t pointer);
std::string four_byte_code(std::uint32_t pointer);

// The standard's gb18030 decoder run over `input` to its end, each error
// U+FFFD.
std::u32string browser_gb18030_decode(std::string_view input);

}  // namespace tavrin::test
