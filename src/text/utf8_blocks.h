#pragma once
// UTF-8 checked 64 bytes at a time with the processor's vector instructions,
// for the long runs of valid text that pages and listings mostly are.
// check_utf8 (text/utf8.h) finds the exact place of a fault itself.

#include <cstddef>

namespace tavrin::detail {

// The length of a beginning of `bytes` that is whole, valid UTF-8 ending
// where a character begins: every block of 64 bytes up to the first that
// holds a fault, less a character left unfinished at its end. 0 when the
// processor lacks the instructions (AVX2) or fewer than 64 bytes are given;
// the caller checks from there on.
std::size_t valid_utf8_blocks(const unsigned char* bytes, std::size_t size);

}  // namespace tavrin::detail
