#pragma once
// The Encoding Standard's gb18030 index and ranges index, as the decoder and
// the encoder read them. The tables (kTwoByte, kRangePointers,
// kRangeCodePoints) are made at build time from third_party/whatwg-encoding
// by gb18030_index_maker; only text/ includes this header.
//
// A pointer numbers a code: (lead - 0x81) * 190 + (trail - 0x40, or - 0x41
// from 0x80 on) for a two-byte code, and ((b1 - 0x81) * 10 + b2 - 0x30) * 1260
// + (b3 - 0x81) * 10 + b4 - 0x30 for a four-byte one.

#include <cstdint>

#include "text/gb18030_index_tables.h"

namespace tavrin::gb18030_index {

inline constexpr std::uint32_t kTwoBytePointers = 126 * 190;
static_assert(kTwoByte.size() == kTwoBytePointers, "every two-byte code is a character");

// The standard's "index gb18030 ranges code point" of a four-byte pointer:
// 0 for a pointer that is no character.
char32_t ranges_code_point(std::uint32_t pointer);

// The standard's "index gb18030 ranges pointer" of a code point from U+0080
// on: the four-byte pointer the ranges give it.
std::uint32_t ranges_pointer(char32_t code_point);

}  // namespace tavrin::gb18030_index
