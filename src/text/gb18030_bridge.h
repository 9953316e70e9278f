#pragma once
// UTF-8 to GB18030 on the system's converter, with GB18030's own form for
// every character that converter refuses or reads as another.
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

#include <string>
#include <string_view>

namespace tavrin {

// Appends `utf8` in GB18030 to `out`: every character its form, each byte
// that is not UTF-8 the form of U+FFFD. False, with `out` as it was, only when
// the system has no converter between the two.
bool append_utf8_as_gb18030(std::string_view utf8, std::string& out);

}  // namespace tavrin
