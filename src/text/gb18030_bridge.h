#pragma once
// UTF-8 to GB18030 and back on the system's converter, with GB18030's own
// form for every character that converter refuses or reads as another.
//
// glibc's GB18030 converter refuses 24 private-use code points in both
// directions, and reads the codes FE51, FE52, FE53, FE6C, FE76 and FE91 as six
// CJK Extension B characters, which GB18030 places elsewhere. Here every
// Unicode scalar value has one form and reads back as itself:
//   U+E78D-U+E796, U+E81E, U+E826, U+E82B, U+E82C, U+E832, U+E843, U+E854,
//     U+E864: the four-byte forms GB18030-2022 gives them (84 31 82 36 ...,
//     82 35 90 37 ...); no other character has these forms.
//   U+E816, U+E817, U+E818, U+E831, U+E83B, U+E855: FE51, FE52, FE53, FE6C,
//     FE76, FE91, their form in every edition of GB18030 and in GBK.
//   U+20087, U+20089, U+200CC, U+215D7, U+2298F, U+241FE: their four-byte
//     forms (95 32 90 31 ...), which the system's converter reads as well.
// Everything else is the system converter's.

#include <cstddef>
#include <string>
#include <string_view>

namespace tavrin {

enum class InvalidInput {
    fail,     // stop at the first invalid or cut-off sequence
    replace,  // each byte of one becomes U+FFFD, and the rest is converted
};

struct BridgeResult {
    bool ok = true;              // false only with `fail`, or when the converter is missing
    std::size_t stopped_at = 0;  // where the invalid input begins, when not ok
    bool cut_at_end = false;     // the invalid input is a character cut off by the end
};

// Appends the conversion of `input` to `*output`; with a null `output` the
// input is only checked. With `fail`, `*output` holds a part when not ok.
BridgeResult append_utf8_as_gb18030(std::string_view input, std::string* output, InvalidInput invalid);
BridgeResult append_gb18030_as_utf8(std::string_view input, std::string* output, InvalidInput invalid);

}  // namespace tavrin
