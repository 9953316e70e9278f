#pragma once
// GB18030 read back to UTF-8 in the value model (desktop_gb18030.h): one
// character at a time, its bytes known by GB18030's shape.

#include <cstddef>
#include <string>
#include <string_view>

#include "text/utf8.h"

namespace tavrin::test {

// Whether bytes read as GB18030: up to the first fault, and whether that
// fault is only a character cut off by the end of the data (a lead byte, then
// the digit and the second lead of a four-byte form, and nothing else).
CharsetCheck check_gb18030(std::string_view data);

// The whole of `gb18030` in UTF-8, or false at its first fault.
bool gb18030_to_utf8_strictly(std::string_view gb18030, std::string& utf8);

// The same, each byte where a character cannot be read shown as U+FFFD.
std::string gb18030_to_utf8_replacing(std::string_view gb18030);

}  // namespace tavrin::test
