#pragma once
// GB18030, the encoding of the Chinese Windows desktop, in which a URL goes
// out on the wire.
//
// A character takes the form the Encoding Standard's encoder gives it, from
// the standard's index (text/gb18030_index.h): the first two-byte code the
// index gives it (so U+3000 is A1 A1), else the four-byte code the ranges give
// it (U+E7C7 is 81 35 F4 37). Every Unicode scalar value has a form that
// GB18030 reads back as itself; where the standard's encoder gives none, or a
// code that reads as another character, the form is GB18030-2022's own:
//   U+E5E5: A3 A0 (the index reads A3 A0 as U+3000, as browsers do; the
//     standard's encoder refuses U+E5E5).
//   U+E78D-U+E796, U+E81E, U+E826, U+E82B, U+E82C, U+E832, U+E843, U+E854,
//     U+E864: GB18030-2022 gave their older two-byte codes (A6 D9 ...,
//     FE 59 ...) to U+FE10-U+FE19 and U+9FB4-U+9FBB, and gave them the
//     four-byte codes those characters had (84 31 82 36 ..., 82 35 90 37 ...).
//     The standard's encoder still writes the older two-byte codes, which
//     read back as the other characters.
// The six codes FE51, FE52, FE53, FE6C, FE76 and FE91 are U+E816, U+E817,
// U+E818, U+E831, U+E83B and U+E855, as the index says; the six CJK
// Extension B characters that some converters read there have four-byte
// forms of their own (U+20087 is 95 32 90 31).

#include <string>
#include <string_view>
#include <utility>

namespace tavrin {

// A text in GB18030.
class Gb18030 {
public:
    Gb18030() = default;
    explicit Gb18030(std::string bytes) : bytes_(std::move(bytes)) {}

    std::string_view view() const { return bytes_; }

private:
    std::string bytes_;
};

// `utf8` in GB18030: every character its form, each byte that is not UTF-8
// the form of U+FFFD (84 31 A4 37).
Gb18030 encode_gb18030(std::string_view utf8);

}  // namespace tavrin
