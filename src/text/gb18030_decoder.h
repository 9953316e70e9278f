#pragma once
// Reading GB18030 (and so GBK and GB2312) as browsers read it: the decoder
// of the WHATWG Encoding Standard over its own index (text/gb18030_index.h).
// 0x80 is the euro sign, every byte sequence that is not a character becomes
// one U+FFFD, and the rest is read.

#include <cstddef>
#include <string>
#include <string_view>

#include "text/utf8.h"

namespace tavrin {

// How the decoder takes the bytes at the start of some data: as one
// character or as one U+FFFD, `length` bytes long.
struct Gb18030Sequence {
    enum class Kind : unsigned char {
        single,     // an ASCII byte, or 0x80, the euro sign
        two_byte,   // a two-byte code: every one is a character
        four_byte,  // a four-byte code: a character where the ranges give one, else one U+FFFD
        fault,      // no character: one U+FFFD; the bytes after it are read again
        unfinished, // a character begun that the data ends inside
    };
    Kind kind;
    std::size_t length;  // 0 when unfinished
};

// Where the sequence that begins `data` (not empty) ends, by the decoder's
// own rule: a lead byte (81-FE) takes a second byte 40-7E or 80-FE with it,
// or a digit, a third byte 81-FE and a digit; a lead before anything else is
// one fault alone (before FF, one fault with the FF), and a byte after it
// that is ASCII is read again.
constexpr Gb18030Sequence gb18030_sequence(std::string_view data) {
    using Kind = Gb18030Sequence::Kind;
    const auto byte = [data](std::size_t at) {
        return static_cast<unsigned char>(data[at]);
    };
    const unsigned char lead = byte(0);
    if (lead <= 0x80) {
        return {Kind::single, 1};
    }
    if (lead == 0xFF) {
        return {Kind::fault, 1};
    }
    if (data.size() < 2) {
        return {Kind::unfinished, 0};
    }
    const unsigned char second = byte(1);
    if (second >= 0x40 && second != 0x7F && second != 0xFF) {
        return {Kind::two_byte, 2};
    }
    if (second >= 0x30 && second <= 0x39) {
        if (data.size() < 3) {
            return {Kind::unfinished, 0};
        }
        const unsigned char third = byte(2);
        if (third < 0x81 || third == 0xFF) {
            return {Kind::fault, 1};  // the digit and the third byte are read again
        }
        if (data.size() < 4) {
            return {Kind::unfinished, 0};
        }
        const unsigned char fourth = byte(3);
        if (fourth < 0x30 || fourth > 0x39) {
            return {Kind::fault, 1};
        }
        return {Kind::four_byte, 4};
    }
    return {Kind::fault, second < 0x80 ? std::size_t{1} : std::size_t{2}};
}

// Appends `data` decoded to `out` (UTF-8). When `cut_at_end` is set, the
// data ends where a transfer broke off: a character begun at its very end is
// left out instead of replaced. A null `out` only counts.
Replaced append_gb18030_lossy(std::string_view data, std::string* out, bool cut_at_end = false);

}  // namespace tavrin
