#pragma once
// UTF-8 that the program may keep as it stands.
//
// The program's texts are GB18030, and a UTF-8 page used to be converted to
// GB18030 before it was searched and back to UTF-8 before the command line
// printed it. For most pages both conversions change nothing that anyone
// sees: every character that reads as strict UTF-8 comes back from the round
// trip as the same bytes, except the code points that this system's converter
// refuses. Such a page can be searched and printed as it stands.

#include <memory>
#include <string>
#include <string_view>

#include "text/values.h"

namespace tavrin {

class IconvConverter;

// The code points kept out of the as-is road: the private-use block that holds
// the code points the system's GB18030 converter refuses (U+E780 to U+E87F).
inline constexpr char32_t kFirstUnconvertedCodePoint = 0xE780;
inline constexpr char32_t kLastUnconvertedCodePoint = 0xE87F;

// Whether `bytes` is strict UTF-8 (no overlong form, no surrogate, nothing
// above U+10FFFF, no sequence cut off at the end) without any code point from
// U+E780 to U+E87F. Zero bytes count as characters. Such bytes convert to
// GB18030 and back to exactly themselves.
bool is_utf8_as_is(std::string_view bytes);

// Converts UTF-8 that `is_utf8_as_is` accepts to GB18030 with one converter
// for many texts. Runs of ASCII bytes, which read the same in both, are copied;
// only the other runs go through iconv.
class Utf8ToGb18030 {
public:
    Utf8ToGb18030();
    ~Utf8ToGb18030();
    Utf8ToGb18030(const Utf8ToGb18030&) = delete;
    Utf8ToGb18030& operator=(const Utf8ToGb18030&) = delete;

    // Appends the GB18030 form of `utf8` to `out`. A sequence that is not
    // UTF-8 after all becomes the GB18030 form of U+FFFD, as for any text
    // read from the outside.
    void append(std::string_view utf8, std::string& out);
    Text convert(std::string_view utf8);

private:
    std::unique_ptr<IconvConverter> converter_;
};

}  // namespace tavrin
